#pragma once

#include "mtp/DravonExport.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace dravon {

// The engine's own records, copied unchanged from what the engine library reports; the
// monitor and the session turn them into MTPDevice and MTPFile.

struct MTPEngineStorage {
    quint32 id = 0;
    QString description;
    quint64 freeSpace = 0;
    quint64 maxCapacity = 0;
};

struct MTPEngineDevice {
    qint64 id = 0;
    QString name;
    QString manufacturer;
    QString model;
    QString serialNumber;
    std::vector<MTPEngineStorage> storage;
    QString mtpVersion;
    QString deviceVersion;
    QString vendorExtension;
    std::optional<quint16> vendorId; // USB vendor id, when the engine reports it
};

struct MTPEngineFile {
    quint32 id = 0;
    quint32 parentId = 0;
    quint32 storageId = 0;
    QString name;
    quint64 size = 0;
    bool isFolder = false;
    qint64 modTime = 0; // seconds since 1970-01-01 00:00:00 UTC
};

// How the monitor and sessions reach a device. Every call is synchronous and blocks the
// caller's executor until the engine returns. Raw results are the engine's values
// unchanged: the session reads them.
class DRAVON_EXPORT MTPProtocolEngine {
public:
    virtual ~MTPProtocolEngine() = default;

    // The devices attached; throws when the scan itself failed (MTPError::ScanFailed), which
    // says nothing about what is attached.
    virtual std::vector<MTPEngineDevice> scan() = 0;
    virtual std::vector<MTPEngineFile> listFiles(quint32 storageId, quint32 parentId) = 0;
    virtual quint32 createFolder(quint32 storageId, quint32 parentId, const QString& name) = 0;
    virtual qint32 deleteObject(quint32 objectId) = 0;
    virtual void downloadFile(quint32 objectId, const QString& destinationPath, const QUuid& taskId) = 0;
    // May come from any thread while another call of the same engine runs (the transfer).
    virtual void cancelTask(const QUuid& taskId) = 0;
    virtual qint32 uploadFile(const QString& sourcePath, quint32 parentId, quint32 storageId, const QUuid& taskId) = 0;
    virtual qint32 refreshStorage(quint32 storageId) = 0;
    virtual qint32 resetDeviceCache() = 0;
    // Kalam_CleanupLeakedStrings, then Kalam_CleanupDevicePool.
    virtual void cleanup() = 0;
};

} // namespace dravon
