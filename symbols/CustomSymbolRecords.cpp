#include "symbols/CustomSymbolRecords.h"

#include "platform/StrictJson.h"
#include "platform/UuidText.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>

namespace wl {

namespace {

QUuid requireUuid(const QJsonObject& object, const QString& key)
{
    const QString text = json::requireString(object, key);
    const auto uuid = parseUuid(text);
    if (!uuid)
        throw JsonDecodeError(QStringLiteral("Expected a UUID for \"%1\"").arg(key));
    return *uuid;
}

} // namespace

QJsonObject CustomSymbolEntry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("createdAt"), json::fromDate(createdAt));
    object.insert(QStringLiteral("folderId"), uuidText(folderId));
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("useWhiteOutline"), useWhiteOutline);
    return object;
}

CustomSymbolEntry CustomSymbolEntry::fromJson(const QJsonObject& object)
{
    CustomSymbolEntry entry;
    entry.id = requireUuid(object, QStringLiteral("id"));
    entry.name = json::requireString(object, QStringLiteral("name"));
    entry.folderId = requireUuid(object, QStringLiteral("folderId"));
    entry.useWhiteOutline = json::requireBool(object, QStringLiteral("useWhiteOutline"));
    entry.createdAt = json::requireDate(object, QStringLiteral("createdAt"));
    return entry;
}

QJsonObject CustomSymbolFolder::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("name"), name);
    if (parentId)
        object.insert(QStringLiteral("parentId"), uuidText(*parentId));
    return object;
}

CustomSymbolFolder CustomSymbolFolder::fromJson(const QJsonObject& object)
{
    CustomSymbolFolder folder;
    folder.id = requireUuid(object, QStringLiteral("id"));
    folder.name = json::requireString(object, QStringLiteral("name"));
    if (const auto parent = json::optionalString(object, QStringLiteral("parentId"))) {
        const auto uuid = parseUuid(*parent);
        if (!uuid)
            throw JsonDecodeError(QStringLiteral("Expected a UUID for \"parentId\""));
        folder.parentId = *uuid;
    }
    return folder;
}

QByteArray CustomSymbolIndex::encode() const
{
    QJsonArray folderArray;
    for (const CustomSymbolFolder& folder : folders)
        folderArray.append(folder.toJson());
    QJsonArray entryArray;
    for (const CustomSymbolEntry& entry : entries)
        entryArray.append(entry.toJson());
    QJsonObject root;
    root.insert(QStringLiteral("entries"), entryArray);
    root.insert(QStringLiteral("folders"), folderArray);
    // QJsonObject keeps its keys sorted, which gives the sorted layout readers expect.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

CustomSymbolIndex CustomSymbolIndex::decode(const QByteArray& bytes)
{
    const QJsonObject root = json::parseObject(bytes);
    CustomSymbolIndex index;
    const QJsonArray folderArray = json::requireArray(root, QStringLiteral("folders"));
    const QJsonArray entryArray = json::requireArray(root, QStringLiteral("entries"));
    for (const QJsonValue& value : folderArray)
        index.folders.append(CustomSymbolFolder::fromJson(json::toObject(value, QStringLiteral("folders"))));
    for (const QJsonValue& value : entryArray)
        index.entries.append(CustomSymbolEntry::fromJson(json::toObject(value, QStringLiteral("entries"))));
    return index;
}

size_t qHash(const CustomSymbolEntry& entry, size_t seed)
{
    return qHashMulti(seed, entry.id, entry.name, entry.folderId, entry.useWhiteOutline, entry.createdAt);
}

size_t qHash(const CustomSymbolFolder& folder, size_t seed)
{
    return qHashMulti(seed, folder.id, folder.name, folder.parentId ? folder.parentId->toString() : QString(),
        folder.parentId.has_value());
}

} // namespace wl
