/*
 * Turns a caught exception into words for the rider. wordingOf() rethrows the exception to sort it
 * by type and gives a description, with advice where there is some; describePOIPackageAssetError()
 * joins the two, and the describePOIPackageAssetFailure() overloads wrap the result, or a given
 * reason, in one line through failureLine().
 */
#include "formats/poi/POIPackageAssetFailure.h"

#include "formats/audio/TTSPCMRecorder.h"
#include "model/POIPackageStoreError.h"

#include <QFileInfo>
#include <QUuid>

namespace wl {

namespace {

struct Wording {
    // What became of the rider's file and what to do about it; empty where nothing the
    // rider can change would help, and the description stands alone.
    QString advice;
    QString description;
};

// The pointer must hold an exception, as rethrowing a null one is undefined. The first matching
// handler wins, so the specific types have to stand before std::exception, or their advice would
// be lost.
Wording wordingOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const POIPackageStoreError& store) {
        const QString description = store.errorDescription();
        const QString file = QFileInfo(store.assetURL().toLocalFile()).fileName();
        if (store.isSoundNotMono()) {
            return { QStringLiteral("%1 was left out: sounds must be mono. Export it as mono from a sound editor "
                                    "and choose it again.")
                         .arg(describePOIPackageAssetFile(POIPackageAsset::audio, file)),
                description };
        }
        if (store.isPictureNotReadable()) {
            return { QStringLiteral("%1 was left out: it could not be read as a picture. Save it as a JPEG or PNG "
                                    "file with a picture editor and choose it again.")
                         .arg(describePOIPackageAssetFile(POIPackageAsset::image, file)),
                description };
        }
        // Other store errors carry no advice, so the description is shown alone.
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

// "Point: image (what happened)".
QString failureLine(const QString& point, POIPackageAsset asset, const QString& what)
{
    const QString kind = asset == POIPackageAsset::image ? QStringLiteral("image") : QStringLiteral("audio");
    return point + QStringLiteral(": ") + kind + QStringLiteral(" (") + what + u')';
}

} // namespace

QString describePOIPackageAssetFile(POIPackageAsset asset, const QString& fileName)
{
    // Text that is no UUID parses to a null one: "horn.mp3" has the base name "horn" and is
    // quoted, while a name made of a UUID and a suffix becomes "its picture" or "its sound".
    if (QUuid::fromString(QFileInfo(fileName).completeBaseName()).isNull())
        return u'"' + fileName + u'"';
    return asset == POIPackageAsset::image ? QStringLiteral("its picture") : QStringLiteral("its sound");
}

QString describePOIPackageAssetError(const std::exception_ptr& error)
{
    const Wording wording = wordingOf(error);
    return wording.advice.isEmpty() ? wording.description
                                    : wording.advice + QStringLiteral(" Detail: ") + wording.description;
}

QString describePOIPackageAssetFailure(const QString& point, POIPackageAsset asset, const std::exception_ptr& error)
{
    return failureLine(point, asset, describePOIPackageAssetError(error));
}

QString describePOIPackageAssetFailure(
    const QString& point, POIPackageAsset asset, const QString& fileName, const QString& why)
{
    // With the point "Summit", a sound "horn.mp3" and the reason "is missing", the line reads:
    // Summit: audio ("horn.mp3" is missing).
    return failureLine(point, asset, describePOIPackageAssetFile(asset, fileName) + u' ' + why);
}

} // namespace wl
