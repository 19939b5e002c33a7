#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One symbol of the user's custom symbol library. Its id names its two files.
struct CustomSymbolEntry {
    QUuid id;
    QString name;
    QUuid folderId;
    bool useWhiteOutline = false;
    QDateTime createdAt;

    friend bool operator==(const CustomSymbolEntry&, const CustomSymbolEntry&) = default;

    QJsonObject toJson() const;
    // Throws JsonDecodeError when a required key is missing or has the wrong kind.
    static CustomSymbolEntry fromJson(const QJsonObject& object);
};

// A folder of the custom symbol library. A folder without a parent id is kept and
// written back, but it is nobody's child, not even the root's.
struct CustomSymbolFolder {
    QUuid id;
    QString name;
    std::optional<QUuid> parentId;

    friend bool operator==(const CustomSymbolFolder&, const CustomSymbolFolder&) = default;

    QJsonObject toJson() const;
    static CustomSymbolFolder fromJson(const QJsonObject& object);
};

// The library's index ("index.json"); lists keep the order of creation.
struct CustomSymbolIndex {
    QList<CustomSymbolFolder> folders;
    QList<CustomSymbolEntry> entries;

    friend bool operator==(const CustomSymbolIndex&, const CustomSymbolIndex&) = default;

    // Pretty-printed with sorted keys, so the top level reads "entries" then "folders".
    QByteArray encode() const;
    // The library's top level; it has no folder record of its own.
    static QUuid rootFolderId();

    // The whole file or nothing: throws JsonDecodeError on malformed JSON or any bad record.
    // A damaged index (edited by hand, written by a broken program) is repaired so that the
    // folders form a tree: a folder record with the root's id and every later record of an
    // id already read (folder or symbol) are left out, and a folder that is its own ancestor
    // moves to the top level.
    static CustomSymbolIndex decode(const QByteArray& bytes);

    // The most an index file may hold: tens of thousands of symbols take a few megabytes.
    static constexpr qint64 maxFileSize = qint64(64) << 20;
    // The bytes of the index file at `path`, read as any file in the library is (a regular file
    // within maxFileSize); nothing when it cannot be read, with the reason in `error`.
    static std::optional<QByteArray> readFile(const QString& path, QString& error);
};

size_t qHash(const CustomSymbolEntry& entry, size_t seed = 0);
size_t qHash(const CustomSymbolFolder& folder, size_t seed = 0);

} // namespace wl
