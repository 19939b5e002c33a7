#pragma once

#include "mtp/DravonExport.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace dravon {

// One object (file or folder) on a device's storage, as a listing gives it.
class DRAVON_EXPORT MTPFile {
public:
    // An empty name becomes "Unknown"; everything else is stored unchanged.
    MTPFile(QUuid id, quint32 objectId, quint32 parentId, quint32 storageId, QString name, QString path, quint64 size,
            std::optional<QDateTime> modifiedDate, bool isDirectory, QString fileType,
            std::optional<std::vector<MTPFile>> children);

    QUuid id() const { return m_id; }
    quint32 objectId() const { return m_objectId; }
    quint32 parentId() const { return m_parentId; }
    quint32 storageId() const { return m_storageId; }
    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }
    quint64 size() const { return m_size; }
    const std::optional<QDateTime>& modifiedDate() const { return m_modifiedDate; }
    bool isDirectory() const { return m_isDirectory; }
    const QString& fileType() const { return m_fileType; }
    const std::optional<std::vector<MTPFile>>& children() const { return m_children; }
    void setChildren(std::optional<std::vector<MTPFile>> children) { m_children = std::move(children); }

    // "--" for a folder; otherwise "512.0 B", "1.5 KB" ... up to TB, the tenth truncated.
    QString formattedSize() const;
    // "yyyy-MM-dd HH:mm" in the local time zone; "--" without a date or outside 1970..2038-01-19 03:14:07 UTC.
    QString formattedDate() const;
    QDateTime sortableDate() const;
    // Empty for a folder; otherwise the name's extension as written.
    QString fileExtension() const;

    static QString formatSize(quint64 size);
    static QString formatDate(const QDateTime& date);
    // The text after the last dot of the name's last component, without the dot; empty
    // when there is no dot or the only dot starts the name (".hidden") or ends it.
    static QString pathExtension(const QString& name);

    // Unicode scalar order of the NFC names: case-sensitive, no locale, folders not first.
    friend DRAVON_EXPORT bool operator<(const MTPFile& a, const MTPFile& b);
    friend bool operator>(const MTPFile& a, const MTPFile& b) { return b < a; }
    friend bool operator<=(const MTPFile& a, const MTPFile& b) { return !(b < a); }
    friend bool operator>=(const MTPFile& a, const MTPFile& b) { return !(a < b); }
    // All eleven fields; texts by canonical equivalence.
    friend DRAVON_EXPORT bool operator==(const MTPFile& a, const MTPFile& b);

private:
    QUuid m_id;
    quint32 m_objectId;
    quint32 m_parentId;
    quint32 m_storageId;
    QString m_name;
    QString m_path;
    quint64 m_size;
    std::optional<QDateTime> m_modifiedDate;
    bool m_isDirectory;
    QString m_fileType;
    std::optional<std::vector<MTPFile>> m_children;
};

DRAVON_EXPORT size_t qHash(const MTPFile& file, size_t seed = 0);

} // namespace dravon
