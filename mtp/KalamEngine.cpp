/*
 * Serves the MTPEngine types from a KalamBridge, copying device and file records field by field
 * and passing the other calls on. scan(), listFiles() and downloadFile() let the bridge's
 * exceptions through, while numbers returned by the raw table's functions go back unread for the
 * caller to judge.
 */
#include "mtp/KalamEngine.h"

#include "platform/UuidText.h"

namespace dravon {

// Takes sole ownership of the bridge, which must not be null: the methods below use it unchecked.
KalamEngine::KalamEngine(std::unique_ptr<KalamBridge> bridge) : m_bridge(std::move(bridge)) {}

std::vector<MTPEngineDevice> KalamEngine::scan()
{
    std::vector<MTPEngineDevice> devices;
    for (const KalamDevice& d : m_bridge->scan()) {
        // Filled by position, so the order must follow the fields of MTPEngineDevice. The empty
        // braces are the storage list, filled next.
        MTPEngineDevice device{d.id, d.name, d.manufacturer, d.model, d.serialNumber, {},
                               d.mtpSupport.mtpVersion, d.mtpSupport.deviceVersion, d.mtpSupport.vendorExtension, d.vendorId};
        for (const KalamStorage& s : d.storage)
            device.storage.push_back(MTPEngineStorage{s.id, s.description, s.freeSpace, s.maxCapacity});
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<MTPEngineFile> KalamEngine::listFiles(quint32 storageId, quint32 parentId)
{
    std::vector<MTPEngineFile> files;
    for (const KalamFile& f : m_bridge->listFiles(storageId, parentId))
        files.push_back(MTPEngineFile{f.id, f.parentId, f.storageId, f.name, f.size, f.isFolder, f.modTime});
    return files;
}

quint32 KalamEngine::createFolder(quint32 storageId, quint32 parentId, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    return m_bridge->api().kalamCreateFolder(storageId, parentId, utf8.constData());
}

qint32 KalamEngine::deleteObject(quint32 objectId)
{
    return m_bridge->api().kalamDeleteObject(objectId);
}

void KalamEngine::downloadFile(quint32 objectId, const QString& destinationPath, const QUuid& taskId)
{
    m_bridge->downloadFile(objectId, destinationPath, taskId);
}

void KalamEngine::cancelTask(const QUuid& taskId)
{
    m_bridge->cancelTask(taskId);
}

qint32 KalamEngine::uploadFile(const QString& sourcePath, quint32 parentId, quint32 storageId, const QUuid& taskId)
{
    const QByteArray path = sourcePath.toUtf8();
    // The same text form as in KalamBridge::cancelTask(), so both calls name a task alike.
    const QByteArray task = wl::uuidText(taskId).toLatin1();
    // The engine takes storageId before parentId, the reverse of this method's parameters; both
    // are quint32, so the compiler would accept a swap.
    return m_bridge->api().kalamUploadFile(storageId, parentId, path.constData(), task.constData());
}

qint32 KalamEngine::refreshStorage(quint32 storageId)
{
    return m_bridge->api().kalamRefreshStorage(storageId);
}

qint32 KalamEngine::resetDeviceCache()
{
    return m_bridge->api().kalamResetDeviceCache();
}

void KalamEngine::cleanup()
{
    m_bridge->api().kalamCleanupLeakedStrings();
    m_bridge->api().kalamCleanupDevicePool();
}

} // namespace dravon
