#pragma once

#include "mtp/DravonExport.h"
#include "mtp/ExactJson.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace dravon {

// One storage of a device.
class DRAVON_EXPORT MTPStorage {
public:
    MTPStorage(QUuid id, quint32 storageId, quint64 maxCapacity, quint64 freeSpace, QString description);

    QUuid id() const { return m_id; }
    quint32 storageId() const { return m_storageId; }
    quint64 maxCapacity() const { return m_maxCapacity; }
    quint64 freeSpace() const { return m_freeSpace; }
    const QString& description() const { return m_description; }

    // A storage that reports more free space than capacity counts as empty (0 used).
    quint64 usedSpace() const;
    double usagePercentage() const;

    // {"id","storageId","maxCapacity","freeSpace","description"}, UUID upper-case.
    json::Value toJson() const;
    static MTPStorage fromJson(const json::Value& value); // throws wl::JsonDecodeError

private:
    QUuid m_id;
    quint32 m_storageId;
    quint64 m_maxCapacity;
    quint64 m_freeSpace;
    QString m_description;
};

// What a device reports of its MTP support.
class DRAVON_EXPORT MTPSupportInfo {
public:
    MTPSupportInfo(QUuid id, QString mtpVersion, QString deviceVersion, QString vendorExtension);

    QUuid id() const { return m_id; }
    const QString& mtpVersion() const { return m_mtpVersion; }
    const QString& deviceVersion() const { return m_deviceVersion; }
    const QString& vendorExtension() const { return m_vendorExtension; }

    json::Value toJson() const;
    static MTPSupportInfo fromJson(const json::Value& value); // throws wl::JsonDecodeError

private:
    QUuid m_id;
    QString m_mtpVersion;
    QString m_deviceVersion;
    QString m_vendorExtension;
};

// One device found in a scan. Equality and hashing use `id` alone.
class DRAVON_EXPORT MTPDevice {
public:
    MTPDevice(QUuid id, qint64 deviceIndex, QString name, QString manufacturer, QString model, QString serialNumber,
              std::optional<qint64> batteryLevel, std::vector<MTPStorage> storageInfo,
              std::optional<MTPSupportInfo> mtpSupportInfo, bool isConnected);

    QUuid id() const { return m_id; }
    qint64 deviceIndex() const { return m_deviceIndex; }
    const QString& name() const { return m_name; }
    const QString& manufacturer() const { return m_manufacturer; }
    const QString& model() const { return m_model; }
    const QString& serialNumber() const { return m_serialNumber; }
    std::optional<qint64> batteryLevel() const { return m_batteryLevel; }

    const std::vector<MTPStorage>& storageInfo() const { return m_storageInfo; }
    void setStorageInfo(std::vector<MTPStorage> storages) { m_storageInfo = std::move(storages); }
    const std::optional<MTPSupportInfo>& mtpSupportInfo() const { return m_mtpSupportInfo; }
    void setMtpSupportInfo(std::optional<MTPSupportInfo> info) { m_mtpSupportInfo = std::move(info); }
    // The USB vendor id the engine reported, if any.
    std::optional<quint16> vendorId() const { return m_vendorId; }
    void setVendorId(std::optional<quint16> vendorId) { m_vendorId = vendorId; }
    // Only devices reported with the navigator maker's vendor id (0x091E) are written to.
    bool isGarminVendor() const { return m_vendorId == garminVendorId; }
    static constexpr quint16 garminVendorId = 0x091E;

    bool isConnected() const { return m_isConnected; }
    void setConnected(bool connected) { m_isConnected = connected; }

    // The name, unless it is empty or "Unknown Device"; then manufacturer and model.
    QString displayName() const;
    // The model, or manufacturer and model when the name does not already carry the maker.
    QString displayModel() const;
    quint64 totalCapacity() const;
    quint64 totalFreeSpace() const;

    friend bool operator==(const MTPDevice& a, const MTPDevice& b) { return a.m_id == b.m_id; }

private:
    bool hasName() const;

    QUuid m_id;
    qint64 m_deviceIndex;
    QString m_name;
    QString m_manufacturer;
    QString m_model;
    QString m_serialNumber;
    std::optional<qint64> m_batteryLevel;
    std::vector<MTPStorage> m_storageInfo;
    std::optional<MTPSupportInfo> m_mtpSupportInfo;
    bool m_isConnected;
    std::optional<quint16> m_vendorId;
};

DRAVON_EXPORT size_t qHash(const MTPDevice& device, size_t seed = 0);

} // namespace dravon
