// Sending a POI file of the library to the navigator: a package is built into a GPI file
// first, a GPI file goes as it is.
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"

#include "device/GarminDeviceServiceError.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageGPIBuilder.h"
#include "formats/poi/POIPackageStore.h"
#include "platform/GuardedFileRead.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace wl {

QCoro::Task<QStringList> LibraryPOIAreaViewModel::sendSelectionToDevice(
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
    // Asked before the build, of the file system only: the build itself reads each file once
    // more through the guarded read and draws the points of one it refuses with the default.
    QStringList unreadable = builder->unreadableSymbolFiles(package);
    QByteArray bytes = co_await builder->build(package);
    const QString base = QFileInfo(packageName).completeBaseName();
    // Named before the await: a temporary built inside a co_await expression is freed twice
    // by this compiler.
    QString fileName = (base.isEmpty() ? packageName : base) + QStringLiteral(".gpi");
    const POIFileTransfer sender = transfer();
    co_await sender.uploadGPI(std::move(bytes), std::move(fileName), storage, std::move(volumeURL));
    co_return unreadable;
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
    QStringList unreadableSymbols;
    bool succeeded = false;
    try {
        if (item->kind() == LibraryPOIItem::Kind::packageFile) {
            unreadableSymbols = co_await sendSelectionToDevice(name, storage, volumeURL);
        } else {
            const std::optional<QString> path = listedPath(LibraryPOIItem::Kind::gpiFile, name);
            if (!path)
                throw std::runtime_error(QStringLiteral("\"%1\" is no longer in this folder.").arg(name).toStdString());
            QByteArray bytes = readRegularFile({ *path, m_root }, GPIFileParser::maximumFileSize);
            co_await uploadGPI(std::move(bytes), name, storage, volumeURL);
        }
        succeeded = true;
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    QString outcome
        = succeeded ? QStringLiteral("POI file saved to device.") : QStringLiteral("Save failed: ") + failure;
    // The file went, but not as the package draws it: the rider is told which symbol files
    // were left out and why.
    if (succeeded && !unreadableSymbols.isEmpty())
        outcome += QStringLiteral(" Points whose symbol file could not be read show \u201c%1\u201d:\n")
                       .arg(WaypointSymbolRegistry::defaultSymbolName())
            + unreadableSymbols.join(u'\n');
    if (!self)
        co_return outcome;
    m_isSending = false;
    m_lastSendSucceeded = succeeded;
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
