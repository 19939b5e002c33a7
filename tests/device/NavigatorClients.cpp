/*
 * Builds MTP clients over a simulated navigator. The factory wraps the real Kalam engine in a
 * decorator that changes only the result of a scan: a device without a vendor id gets the one
 * described for its serial number in the navigator's folder. Session and device monitor each get a
 * wrapped engine of their own, so a device looks the same to both, and they share no engine state.
 * Calls other than the scan go straight through to the wrapped engine.
 */
#include "tests/device/NavigatorClients.h"

#include "mtp/KalamBridge.h"
#include "mtp/KalamEngine.h"
#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace wl::test {

namespace {

// Owns the wrapped engine and keeps no scan results, so each scan works from the description as it
// stands at that moment.
class VendorFromDescription final : public dravon::MTPProtocolEngine {
public:
    VendorFromDescription(std::unique_ptr<dravon::MTPProtocolEngine> engine, QString root)
        : m_engine(std::move(engine))
        , m_root(std::move(root))
    {
    }

    std::vector<dravon::MTPEngineDevice> scan() override
    {
        std::vector<dravon::MTPEngineDevice> devices = m_engine->scan();
        // Opened anew for each scan, so a test may change the description between two scans. If
        // the file cannot be opened, the devices go back just as the engine reported them.
        QFile file(m_root + QStringLiteral("/device.json"));
        if (!file.open(QIODevice::ReadOnly))
            return devices;
        const QJsonObject main = QJsonDocument::fromJson(file.readAll()).object();
        // The first device is described by the root object itself and further ones by its
        // "additionalDevices" array; prepending the root puts them in one list for the search by
        // serial.
        QJsonArray described = main[QStringLiteral("additionalDevices")].toArray();
        described.prepend(main);
        for (dravon::MTPEngineDevice& device : devices) {
            if (device.vendorId)
                continue;
            // The search does not stop at a match: if two entries share a serial number, the later
            // one with a "vendorId" key decides.
            for (const QJsonValue& entry : described) {
                const QJsonObject object = entry.toObject();
                if (object[QStringLiteral("serialNumber")].toString() == device.serialNumber
                    && object.contains(QStringLiteral("vendorId")))
                    device.vendorId = quint16(object[QStringLiteral("vendorId")].toInt());
            }
        }
        return devices;
    }
    std::vector<dravon::MTPEngineFile> listFiles(quint32 storageId, quint32 parentId) override
    {
        return m_engine->listFiles(storageId, parentId);
    }
    quint32 createFolder(quint32 storageId, quint32 parentId, const QString& name) override
    {
        return m_engine->createFolder(storageId, parentId, name);
    }
    qint32 deleteObject(quint32 objectId) override { return m_engine->deleteObject(objectId); }
    void downloadFile(quint32 objectId, const QString& destinationPath, const QUuid& taskId) override
    {
        m_engine->downloadFile(objectId, destinationPath, taskId);
    }
    void cancelTask(const QUuid& taskId) override { m_engine->cancelTask(taskId); }
    qint32 uploadFile(const QString& sourcePath, quint32 parentId, quint32 storageId, const QUuid& taskId) override
    {
        return m_engine->uploadFile(sourcePath, parentId, storageId, taskId);
    }
    qint32 refreshStorage(quint32 storageId) override { return m_engine->refreshStorage(storageId); }
    qint32 resetDeviceCache() override { return m_engine->resetDeviceCache(); }
    void cleanup() override { m_engine->cleanup(); }

private:
    std::unique_ptr<dravon::MTPProtocolEngine> m_engine;
    QString m_root;
};

std::unique_ptr<dravon::MTPProtocolEngine> engineFor(const QString& downloadDirectory, const QString& root)
{
    return std::make_unique<VendorFromDescription>(
        std::make_unique<dravon::KalamEngine>(std::make_unique<dravon::KalamBridge>(downloadDirectory)), root);
}

} // namespace

GarminDeviceService::ClientFactory simulatedNavigatorClients(const QString& navigatorRoot)
{
    // The folder is captured by value, because the factory can be called long after the caller's
    // string is gone.
    return [navigatorRoot](const QString& downloadDirectory, std::shared_ptr<dravon::MTPTemporaryFileManager> manager) {
        // The session gets a copy of the manager pointer here, before the client takes the
        // original by move, so both use one file manager.
        auto session = std::make_shared<dravon::MTPSession>(engineFor(downloadDirectory, navigatorRoot), manager);
        return dravon::MTPClient(std::move(session), std::move(manager),
            dravon::MTPDeviceMonitor::create(engineFor(downloadDirectory, navigatorRoot)));
    };
}

} // namespace wl::test
