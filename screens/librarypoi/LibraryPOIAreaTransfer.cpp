// Sending a POI file of the library to the navigator: a package is built into a GPI file
// first, a GPI file goes as it is.
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"

#include "device/DeviceErrorReason.h"
#include "device/GarminDeviceServiceError.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageGPIBuilder.h"
#include "formats/poi/POIPackageStore.h"
#include "platform/BackgroundFileRead.h"
#include "platform/CancellationToken.h"
#include "platform/GuardedFileRead.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace wl {

namespace {

// Adds the files that reading the package or building its file left out, each line once.
void addLeftOutFiles(LibraryPOIAreaViewModel::LeftOutOfSend& result, const QList<POIPackageLeftOutFile>& files)
{
    for (const POIPackageLeftOutFile& file : files) {
        const bool symbol = file.kind == POIPackageLeftOutFile::Kind::symbol;
        const QString line = symbol
            ? QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read: %2").arg(file.fileName, file.reason)
            : QStringLiteral("The %1 \u201c%2\u201d of \u201c%3\u201d couldn\u2019t be read: %4")
                  .arg(file.kind == POIPackageLeftOutFile::Kind::picture ? QStringLiteral("picture")
                                                                         : QStringLiteral("sound"),
                      file.fileName, file.waypointName, file.reason);
        QStringList& lines = symbol ? result.symbolFiles : result.pictureAndSoundFiles;
        if (!lines.contains(line))
            lines.append(line);
    }
}

} // namespace

QCoro::Task<LibraryPOIAreaViewModel::LeftOutOfSend> LibraryPOIAreaViewModel::sendSelectionToDevice(
    QString packageName, POIStorageLocation storage, std::optional<QUrl> volumeURL)
{
    const std::optional<QString> path = entryPath(packageName);
    if (!path)
        throw std::runtime_error(QStringLiteral("\"%1\" cannot be used as a package name.").arg(packageName).toStdString());
    const QUrl url = QUrl::fromLocalFile(*path);
    // The open package is sent as it was last loaded or saved; any other is read from disk.
    POIPackage package;
    if (m_loadedPackage && QDir::cleanPath(m_loadedPackage->url.toLocalFile()) == QDir::cleanPath(*path)) {
        package = *m_loadedPackage;
    } else {
        POIPackageStore* store = m_services.packageStore;
        package = co_await store->load(url);
    }
    const std::shared_ptr<const POIPackageGPIBuilder> builder = m_services.gpiBuilder;
    // Symbol files are asked for before the build, of the file system only: the build itself
    // reads each file once more through the guarded read and draws the points of one it
    // refuses with the default.
    LeftOutOfSend leftOut { builder->unreadableSymbolFiles(package), {} };
    addLeftOutFiles(leftOut, package.leftOutFiles);
    // A picture or sound can also fail in the build's own read (a FIFO, a file past its
    // limit, a picture that does not decode): those are named too.
    POIPackageGPIBuilder::Built built = co_await builder->buildReporting(package);
    addLeftOutFiles(leftOut, built.leftOut);
    QByteArray bytes = std::move(built.bytes);
    const QString base = QFileInfo(packageName).completeBaseName();
    // Named before the await: a temporary built inside a co_await expression is freed twice
    // by this compiler.
    QString fileName = (base.isEmpty() ? packageName : base) + QStringLiteral(".gpi");
    const POIFileTransfer sender = transfer();
    co_await sender.uploadGPI(std::move(bytes), std::move(fileName), storage, std::move(volumeURL));
    co_return leftOut;
}

QCoro::Task<> LibraryPOIAreaViewModel::uploadGPI(
    QByteArray data, QString fileName, POIStorageLocation storage, std::optional<QUrl> volumeURL)
{
    const POIFileTransfer sender = transfer();
    co_await sender.uploadGPI(std::move(data), std::move(fileName), storage, std::move(volumeURL));
}

QCoro::Task<QString> LibraryPOIAreaViewModel::sendSelectedItemToDevice(
    POIStorageLocation storage, std::optional<QUrl> volumeURL)
{
    // A running send keeps its own outcome; this one is refused with its own.
    if (m_isSending)
        co_return QStringLiteral("Save failed: Another POI file is being saved to the device. Try again when it is done.");
    const std::optional<LibraryPOIItem> item = selectedItem();
    if (m_selectedItemIds.size() != 1 || !item || item->kind() == LibraryPOIItem::Kind::folder) {
        // A copy: this library's co_return moves from a non-const lvalue it is given.
        const QString refusal = QStringLiteral("Save failed: Select one POI file or package to save on the device.");
        m_lastSendSucceeded = false;
        m_lastSendLostNavigator = false;
        m_sentFileName.clear();
        m_sendResult = refusal;
        emit sendingChanged();
        co_return refusal;
    }
    const QString name = item->name();
    m_isSending = true;
    m_sendResult.clear();
    m_lastSendSucceeded = false;
    m_sentFileName = item->kind() == LibraryPOIItem::Kind::packageFile
        ? QFileInfo(name).completeBaseName() + QStringLiteral(".gpi")
        : name;
    emit sendingChanged();

    QPointer<LibraryPOIAreaViewModel> self(this);
    QString failure;
    LeftOutOfSend leftOut;
    bool succeeded = false;
    bool lostNavigator = false;
    try {
        if (item->kind() == LibraryPOIItem::Kind::packageFile) {
            leftOut = co_await sendSelectionToDevice(name, storage, volumeURL);
        } else {
            const std::optional<QString> path = listedPath(LibraryPOIItem::Kind::gpiFile, name);
            if (!path)
                throw std::runtime_error(QStringLiteral("\"%1\" is no longer in this folder.").arg(name).toStdString());
            QByteArray bytes = co_await readRegularFileOnPool({ *path, m_root }, GPIFileParser::maximumFileSize);
            if (!self)
                throw CancelledError();
            co_await uploadGPI(std::move(bytes), name, storage, volumeURL);
        }
        succeeded = true;
    } catch (...) {
        failure = errorDescription(std::current_exception());
        lostNavigator = tellsNavigatorGone(std::current_exception());
    }
    QString outcome
        = succeeded ? QStringLiteral("POI file saved to device.") : QStringLiteral("Save failed: ") + failure;
    // The file went, but not as the package draws it: the rider is told which files were left
    // out and why.
    if (succeeded && !leftOut.symbolFiles.isEmpty())
        outcome += QStringLiteral(" Points whose symbol file could not be read show \u201c%1\u201d:\n")
                       .arg(WaypointSymbolRegistry::defaultSymbolName())
            + leftOut.symbolFiles.join(u'\n');
    if (succeeded && !leftOut.pictureAndSoundFiles.isEmpty())
        outcome += (leftOut.symbolFiles.isEmpty() ? QStringLiteral(" ") : QStringLiteral("\n"))
            + QStringLiteral("Points whose picture or sound could not be read go without it:\n")
            + leftOut.pictureAndSoundFiles.join(u'\n');
    if (!self)
        co_return outcome;
    m_isSending = false;
    m_lastSendSucceeded = succeeded;
    m_lastSendLostNavigator = lostNavigator;
    m_sendResult = outcome;
    emit sendingChanged();
    co_return outcome;
}

void LibraryPOIAreaViewModel::requestSendToDevice(bool sdCard, const QUrl& volumeURL)
{
    sendSelectedItemToDevice(sdCard ? POIStorageLocation::sdCard : POIStorageLocation::internalStorage,
        volumeURL.isEmpty() ? std::nullopt : std::optional<QUrl>(volumeURL));
}

} // namespace wl
