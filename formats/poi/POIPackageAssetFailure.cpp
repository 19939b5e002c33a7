#include "formats/poi/POIPackageAssetFailure.h"

#include "formats/audio/TTSPCMRecorder.h"
#include "model/POIPackageStoreError.h"

#include <QFileInfo>

namespace wl {

namespace {

struct Wording {
    // What became of the rider's file and what to do about it; empty where nothing the
    // rider can change would help, and the description stands alone.
    QString advice;
    QString description;
};

Wording wordingOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const POIPackageStoreError& store) {
        const QString description = store.errorDescription();
        if (store.isSoundNotMono()) {
            const QString file = QFileInfo(store.assetURL().toLocalFile()).fileName();
            return { QStringLiteral("\"%1\" was left out: sounds must be mono. Export it as mono from a sound "
                                    "editor and choose it again.")
                         .arg(file),
                description };
        }
        return { {}, description };
    } catch (const TTSPCMRecorder::RenderError& render) {
        if (render.kind() == TTSPCMRecorder::RenderError::Kind::noAudioDelivered)
            return { QStringLiteral("no spoken alert could be made from the point's name. Give it a name of "
                                    "words the voice can say, or choose a sound for it yourself."),
                render.message() };
        return { {}, render.message() };
    } catch (const std::exception& other) {
        return { {}, QString::fromUtf8(other.what()) };
    } catch (...) {
        return { {}, QStringLiteral("An unknown error occurred.") };
    }
}

} // namespace

QString describePOIPackageAssetError(const std::exception_ptr& error)
{
    const Wording wording = wordingOf(error);
    return wording.advice.isEmpty() ? wording.description
                                    : wording.advice + QStringLiteral(" Detail: ") + wording.description;
}

QString describePOIPackageAssetFailure(const QString& point, POIPackageAsset asset, const std::exception_ptr& error)
{
    const QString what = asset == POIPackageAsset::image ? QStringLiteral("image") : QStringLiteral("audio");
    return point + QStringLiteral(": ") + what + QStringLiteral(" (") + describePOIPackageAssetError(error) + u')';
}

} // namespace wl
