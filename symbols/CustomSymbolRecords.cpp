/*
 * Converts the symbol library's index between its JSON bytes and the record structs. Encoding
 * turns each record into a JSON object and gathers the objects in list order. Decoding goes the
 * other way through the strict readers, which throw on a bad value, then drops repeated records
 * and breaks parent loops. Because that repair comes last, it can rely on unique folder ids, and
 * code that walks the decoded folders meets no loop.
 */
#include "symbols/CustomSymbolRecords.h"

#include "platform/GuardedFileRead.h"
#include "platform/StrictJson.h"
#include "platform/UuidText.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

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

// Walks up from each folder until it reaches the root, a folder without a parent, an id with no
// record or an id already met. With A under B and B under A, the walk from A goes to B and back to
// A, so A moves to the root; the walk from B then finds A, then the root, and B stays under A. So
// the loop's first folder in list order is the one that moves. Ids must be unique, since
// `positions` holds one index per id.
void breakParentLoops(QList<CustomSymbolFolder>& folders)
{
    QHash<QUuid, qsizetype> positions;
    for (qsizetype i = 0; i < folders.size(); ++i)
        positions.insert(folders[i].id, i);
    for (CustomSymbolFolder& folder : folders) {
        QSet<QUuid> path { folder.id };
        std::optional<QUuid> parent = folder.parentId;
        while (parent && *parent != CustomSymbolIndex::rootFolderId() && positions.contains(*parent)) {
            if (*parent == folder.id) {
                // The folder is its own ancestor: it moves to the top level, which ends the loop
                // for every folder in it.
                folder.parentId = CustomSymbolIndex::rootFolderId();
                break;
            }
            // A loop further up is ended at a folder of its own.
            if (path.contains(*parent))
                break;
            // Remembering the path is what ends the walk for a folder that hangs below a loop
            // without being in it: with C under A in the loop above, C meets A a second time and
            // keeps its parent.
            path.insert(*parent);
            parent = folders[positions.value(*parent)].parentId;
        }
    }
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
    // A folder without a parent writes no key at all, and fromJson reads a missing key as no
    // parent, so the difference from a child of the root survives a save.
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

QUuid CustomSymbolIndex::rootFolderId()
{
    // Parsed once, on the first call; the literal is a valid UUID, so the optional is dereferenced
    // without a check.
    static const QUuid root = *parseUuid(u"00000000-0000-0000-0000-000000000001");
    return root;
}

std::optional<QByteArray> CustomSymbolIndex::readFile(const QString& path, QString& error)
{
    return tryReadRegularFile(GuardedPath(path), maxFileSize, error);
}

CustomSymbolIndex CustomSymbolIndex::decode(const QByteArray& bytes)
{
    const QJsonObject root = json::parseObject(bytes);
    CustomSymbolIndex index;
    const QJsonArray folderArray = json::requireArray(root, QStringLiteral("folders"));
    const QJsonArray entryArray = json::requireArray(root, QStringLiteral("entries"));
    QSet<QUuid> folderIds;
    for (const QJsonValue& value : folderArray) {
        CustomSymbolFolder folder = CustomSymbolFolder::fromJson(json::toObject(value, QStringLiteral("folders")));
        // Checked only after the record has been parsed, so a malformed record fails the decode
        // even when it would have been left out as a repeat.
        if (folder.id == rootFolderId() || folderIds.contains(folder.id))
            continue;
        folderIds.insert(folder.id);
        index.folders.append(std::move(folder));
    }
    QSet<QUuid> entryIds;
    for (const QJsonValue& value : entryArray) {
        CustomSymbolEntry entry = CustomSymbolEntry::fromJson(json::toObject(value, QStringLiteral("entries")));
        if (entryIds.contains(entry.id))
            continue;
        entryIds.insert(entry.id);
        index.entries.append(std::move(entry));
    }
    // Must follow the loop that drops repeated folders, because it looks parents up by id.
    breakParentLoops(index.folders);
    return index;
}


// Covers the same fields as operator==, so equal entries hash alike.
size_t qHash(const CustomSymbolEntry& entry, size_t seed)
{
    return qHashMulti(seed, entry.id, entry.name, entry.folderId, entry.useWhiteOutline, entry.createdAt);
}

// The parent goes in as text, empty when there is none, and has_value() is mixed in as well to
// keep the two cases apart.
size_t qHash(const CustomSymbolFolder& folder, size_t seed)
{
    return qHashMulti(seed, folder.id, folder.name, folder.parentId ? folder.parentId->toString() : QString(),
        folder.parentId.has_value());
}

} // namespace wl
