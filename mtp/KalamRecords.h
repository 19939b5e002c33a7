#pragma once

#include "mtp/ExactJson.h"

#include <QString>

#include <optional>
#include <vector>

namespace dravon {

// The JSON records of the engine library, read strictly: every key listed is required,
// numbers must be integers that fit, extra keys are ignored.

struct KalamStorage {
    quint32 id = 0;
    QString description;
    quint64 freeSpace = 0;
    quint64 maxCapacity = 0;
};

struct KalamMTPSupport {
    QString mtpVersion;
    QString deviceVersion;
    QString vendorExtension;
};

struct KalamDevice {
    qint64 id = 0;
    QString name;
    QString manufacturer;
    QString model;
    QString serialNumber;
    std::vector<KalamStorage> storage;
    KalamMTPSupport mtpSupport;
    // USB vendor id; absent in the answers of engines that do not report it.
    std::optional<quint16> vendorId;
};

struct KalamFile {
    quint32 id = 0;
    quint32 parentId = 0;
    quint32 storageId = 0;
    QString name;
    quint64 size = 0;
    bool isFolder = false;
    qint64 modTime = 0;
};

// What Kalam_ListFiles answers instead of an array when it fails.
struct KalamError {
    QString error;
    QString message;
};

// Each throws wl::JsonDecodeError when the text does not have the record's shape.
std::vector<KalamDevice> decodeKalamDevices(const QByteArray& utf8);
std::vector<KalamFile> decodeKalamFiles(const QByteArray& utf8);
KalamError decodeKalamError(const QByteArray& utf8);

} // namespace dravon
