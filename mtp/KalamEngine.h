/*
 * Puts the general MTPProtocolEngine interface in front of one KalamBridge, so that a caller such
 * as the device monitor can hold the engine by its base type and never deal with the bridge.
 */
#pragma once

#include "mtp/DravonExport.h"
#include "mtp/KalamBridge.h"
#include "mtp/MTPProtocolEngine.h"

#include <memory>

namespace dravon {

// The protocol engine over the engine library: each operation goes through its own bridge.
class DRAVON_EXPORT KalamEngine final : public MTPProtocolEngine {
public:
    explicit KalamEngine(std::unique_ptr<KalamBridge> bridge);

    std::vector<MTPEngineDevice> scan() override;
    std::vector<MTPEngineFile> listFiles(quint32 storageId, quint32 parentId) override;
    quint32 createFolder(quint32 storageId, quint32 parentId, const QString& name) override;
    qint32 deleteObject(quint32 objectId) override;
    // Returns nothing, so the caller must make up taskId beforehand and keep it: it is the handle
    // cancelTask() takes.
    void downloadFile(quint32 objectId, const QString& destinationPath, const QUuid& taskId) override;
    void cancelTask(const QUuid& taskId) override;
    qint32 uploadFile(const QString& sourcePath, quint32 parentId, quint32 storageId, const QUuid& taskId) override;
    qint32 refreshStorage(quint32 storageId) override;
    qint32 resetDeviceCache() override;
    void cleanup() override;

private:
    // Held by unique_ptr, so the engine cannot be copied.
    std::unique_ptr<KalamBridge> m_bridge;
};

} // namespace dravon
