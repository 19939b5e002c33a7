#include "vehicles/usd/UsdModelReader.h"

#include "platform/CancellationToken.h"
#include "platform/GuardedFileRead.h"
#include "vehicles/usd/UsdMeshExtractor.h"
#include "vehicles/usd/UsdReadError.h"
#include "vehicles/usd/UsdaParser.h"
#include "vehicles/usd/UsdcCrateReader.h"
#include "vehicles/usd/UsdzArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wl::usd {

namespace {

constexpr qint64 maxFileSize = qint64(1) << 30;

bool isPackage(const QByteArray& bytes)
{
    return bytes.startsWith("PK\x03\x04");
}

UsdLayer readLoneLayer(const QByteArray& bytes)
{
    if (bytes.startsWith("PXR-USDC"))
        return UsdcCrateReader::read(bytes);
    if (bytes.startsWith("#usda"))
        return UsdaParser::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    throw UsdReadError("The file is not a 3D model in a format this program reads (USDZ, USDC or USDA).");
}

// An asset path of a layer made relative to the layer's folder: "./a/../b.png" gives
// "b.png"; a path that is absolute or climbs above that folder gives nothing.
std::optional<std::string> insideFolder(std::string asset)
{
    // "package.usdz[inner.png]" names a file inside a nested package; only its inner part
    // can be meant when the layer is itself the package's root.
    if (!asset.empty() && asset.back() == ']') {
        size_t open = asset.find('[');
        if (open != std::string::npos)
            asset = asset.substr(open + 1, asset.size() - open - 2);
    }
    if (asset.empty() || asset.front() == '/' || asset.find('\\') != std::string::npos
        || asset.find(':') != std::string::npos || asset.find('\0') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= asset.size()) {
        size_t slash = asset.find('/', start);
        if (slash == std::string::npos)
            slash = asset.size();
        std::string part = asset.substr(start, slash - start);
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    if (parts.empty())
        return std::nullopt;
    std::string out = parts.front();
    for (size_t i = 1; i < parts.size(); ++i)
        out += "/" + parts[i];
    return out;
}

} // namespace

UsdLayer UsdModelReader::readLayer(const QByteArray& bytes)
{
    if (!isPackage(bytes))
        return readLoneLayer(bytes);
    UsdzArchive archive(bytes);
    return readLoneLayer(archive.data(archive.entries().front()));
}

VehicleModel UsdModelReader::loadBytes(const QByteArray& bytes, const QString& folder)
{
    if (isPackage(bytes)) {
        UsdzArchive archive(bytes);
        const auto& root = archive.entries().front();
        QByteArray rootBytes = archive.data(root);
        if (!rootBytes.startsWith("PXR-USDC") && !rootBytes.startsWith("#usda"))
            throw UsdReadError("The model package does not start with a model layer.");
        UsdLayer layer = readLoneLayer(rootBytes);
        // Asset paths are relative to the root layer, which may sit in a folder of the package.
        std::string rootFolder
            = root.name.substr(0, root.name.rfind('/') == std::string::npos ? 0 : root.name.rfind('/') + 1);
        auto resolve = [&](const std::string& asset) -> std::optional<QByteArray> {
            auto inside = insideFolder(rootFolder + asset);
            return inside ? archive.read(*inside) : std::nullopt;
        };
        return UsdMeshExtractor::extract(layer, resolve);
    }
    UsdLayer layer = readLoneLayer(bytes);
    auto resolve = [&](const std::string& asset) -> std::optional<QByteArray> {
        auto inside = insideFolder(asset);
        if (!inside || folder.isEmpty())
            return std::nullopt;
        // A link inside the folder may still lead out of it: the real path decides.
        const QString root = QFileInfo(folder).canonicalFilePath();
        const QString target = QFileInfo(QDir(folder).filePath(QString::fromStdString(*inside))).canonicalFilePath();
        if (root.isEmpty() || !target.startsWith(root + QLatin1Char('/')))
            return std::nullopt;
        QString error;
        return tryReadRegularFile({ target, root }, maxFileSize, error);
    };
    return UsdMeshExtractor::extract(layer, resolve);
}

VehicleModel UsdModelReader::load(const QString& filePath, const std::atomic_bool* cancelled)
{
    const auto checkpoint = [cancelled] {
        if (cancelled && cancelled->load(std::memory_order_acquire))
            throw CancelledError();
    };
    checkpoint();
    QFile file;
    if (const std::optional<QString> refusal = openRegularFile(file, filePath))
        throw UsdReadError("The model file " + QFileInfo(filePath).fileName().toStdString()
            + " cannot be opened: " + refusal->toStdString());
    if (file.size() > maxFileSize)
        throw UsdReadError("The model file is larger than 1 GB and is not read.");
    // Read in pieces, so that a read nobody wants any more stops soon and lets go of its memory.
    constexpr qint64 piece = qint64(8) << 20;
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size()));
    while (bytes.size() < file.size()) {
        checkpoint();
        const QByteArray read = file.read(std::min(piece, file.size() - bytes.size()));
        if (read.isEmpty())
            break;
        bytes += read;
    }
    if (bytes.size() != file.size())
        throw UsdReadError("The model file " + QFileInfo(filePath).fileName().toStdString()
            + " cannot be read: " + file.errorString().toStdString());
    checkpoint();
    return loadBytes(bytes, QFileInfo(filePath).absolutePath());
}

} // namespace wl::usd
