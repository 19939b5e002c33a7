/*
 * Turns the engine library's UTF-8 JSON answers into plain C++ records. Each public function
 * parses the whole text, checks the outermost shape and then builds records through the small
 * helpers above it. A wrong field anywhere throws out of the whole call, so the caller gets a
 * complete result or none, never the records read before the fault.
 */
#include "mtp/KalamRecords.h"

#include "platform/StrictJson.h"

namespace dravon {

namespace {

// Returns a reference into the document, so the document must outlive the loop over it. An error
// object sent in place of a list is refused here.
const std::vector<json::Value>& topLevelArray(const json::Value& document)
{
    if (!document.isArray())
        throw wl::JsonDecodeError(QStringLiteral("Expected a JSON array"));
    return document.elements();
}

KalamStorage storageFrom(const json::Value& v)
{
    json::expectObject(v, QStringLiteral("storage"));
    return KalamStorage{json::requireUInt32(v, QStringLiteral("id")), json::requireString(v, QStringLiteral("description")),
                        json::requireUInt64(v, QStringLiteral("freeSpace")),
                        json::requireUInt64(v, QStringLiteral("maxCapacity"))};
}

// The storage key must hold an array, but an empty one is accepted and gives a device without
// storages.
KalamDevice deviceFrom(const json::Value& v)
{
    json::expectObject(v, QStringLiteral("device"));
    KalamDevice device;
    device.id = json::requireInt64(v, QStringLiteral("id"));
    device.name = json::requireString(v, QStringLiteral("name"));
    device.manufacturer = json::requireString(v, QStringLiteral("manufacturer"));
    device.model = json::requireString(v, QStringLiteral("model"));
    device.serialNumber = json::requireString(v, QStringLiteral("serialNumber"));
    for (const json::Value& s : json::requireArray(v, QStringLiteral("storage")))
        device.storage.push_back(storageFrom(s));
    const json::Value& support = json::requireObject(v, QStringLiteral("mtpSupport"));
    device.mtpSupport = KalamMTPSupport{json::requireString(support, QStringLiteral("mtpVersion")),
                                        json::requireString(support, QStringLiteral("deviceVersion")),
                                        json::requireString(support, QStringLiteral("vendorExtension"))};
    // A missing key and an explicit null both leave vendorId empty; a value of another kind still
    // goes through the strict read and can throw.
    if (const json::Value* vendor = v.find(QStringLiteral("vendorId")); vendor && vendor->kind() != json::Value::Kind::null) {
        const quint32 value = json::requireUInt32(v, QStringLiteral("vendorId"));
        // Checked before narrowing, because the cast keeps only the low 16 bits: 0x10001 would
        // otherwise pass as vendor 1.
        if (value > 0xFFFF)
            throw wl::JsonDecodeError(QStringLiteral("vendorId is out of range"));
        device.vendorId = static_cast<quint16>(value);
    }
    return device;
}

KalamFile fileFrom(const json::Value& v)
{
    json::expectObject(v, QStringLiteral("file"));
    return KalamFile{json::requireUInt32(v, QStringLiteral("id")),
                     json::requireUInt32(v, QStringLiteral("parentId")),
                     json::requireUInt32(v, QStringLiteral("storageId")),
                     json::requireString(v, QStringLiteral("name")),
                     json::requireUInt64(v, QStringLiteral("size")),
                     json::requireBool(v, QStringLiteral("isFolder")),
                     json::requireInt64(v, QStringLiteral("modTime"))};
}

} // namespace

std::vector<KalamDevice> decodeKalamDevices(const QByteArray& utf8)
{
    // Kept in a named variable because topLevelArray() only refers into it; parsing inside the
    // loop header could leave the loop reading a destroyed value.
    const json::Value document = json::parse(utf8);
    std::vector<KalamDevice> devices;
    for (const json::Value& v : topLevelArray(document))
        devices.push_back(deviceFrom(v));
    return devices;
}

std::vector<KalamFile> decodeKalamFiles(const QByteArray& utf8)
{
    const json::Value document = json::parse(utf8);
    std::vector<KalamFile> files;
    for (const json::Value& v : topLevelArray(document))
        files.push_back(fileFrom(v));
    return files;
}

// Expects an object at the top, the opposite of the two list decoders, so one text cannot satisfy
// both this and decodeKalamFiles().
KalamError decodeKalamError(const QByteArray& utf8)
{
    const json::Value document = json::parse(utf8);
    json::expectObject(document, QStringLiteral("error"));
    return KalamError{json::requireString(document, QStringLiteral("error")),
                      json::requireString(document, QStringLiteral("message"))};
}

} // namespace dravon
