/*
 * Builds the record of one listed object and provides its display texts, order, equality and hash.
 * The member functions deal with folders and missing dates, then leave the rest to static helpers
 * that need no MTPFile. Order looks at the name alone while equality compares all fields, so two
 * files can be unequal with neither less than the other. The hash takes its texts in NFC to agree
 * with an equality that goes by canonical equivalence.
 */
#include "mtp/MTPFile.h"

#include "platform/FinderOrder.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <cmath>

namespace dravon {

namespace {

constexpr qint64 latestFormattedSecond = 2147483647; // 2038-01-19 03:14:07 UTC

QString nfc(const QString& s)
{
    return s.normalized(QString::NormalizationForm_C);
}

} // namespace

MTPFile::MTPFile(QUuid id, quint32 objectId, quint32 parentId, quint32 storageId, QString name, QString path,
                 quint64 size, std::optional<QDateTime> modifiedDate, bool isDirectory, QString fileType,
                 std::optional<std::vector<MTPFile>> children)
    : m_id(id), m_objectId(objectId), m_parentId(parentId), m_storageId(storageId),
      m_name(name.isEmpty() ? QStringLiteral("Unknown") : std::move(name)), m_path(std::move(path)), m_size(size),
      m_modifiedDate(std::move(modifiedDate)), m_isDirectory(isDirectory), m_fileType(std::move(fileType)),
      m_children(std::move(children))
{
}

QString MTPFile::formatSize(quint64 size)
{
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(size);
    int unit = 0;
    // Goes up one unit per factor of 1024 and stops at TB: 1536 gives "1.5 KB", and 1024 TB stays
    // "1024.0 TB".
    if (size >= 1024) {
        value /= 1024.0;
        unit = 1;
        while (unit < 4 && value >= 1024.0) {
            value /= 1024.0;
            ++unit;
        }
    }
    // Truncating keeps the text below the next unit: 1048575 bytes read "1023.9 KB", where
    // rounding would give "1024.0 KB".
    const double whole = std::trunc(value);
    const int tenth = int(std::trunc((value - whole) * 10.0));
    return QStringLiteral("%1.%2 %3").arg(QString::number(whole, 'f', 0)).arg(tenth).arg(QLatin1String(units[unit]));
}

QString MTPFile::formatDate(const QDateTime& date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    // Compared in milliseconds, so the last instant accepted is 03:14:07.000 exactly.
    if (!date.isValid() || ms < 0 || ms > latestFormattedSecond * 1000)
        return QStringLiteral("--");
    const QDateTime local = date.toLocalTime();
    if (!local.isValid())
        return QStringLiteral("--");
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute());
}

QString MTPFile::pathExtension(const QString& name)
{
    // Without a slash lastIndexOf() gives -1, so the whole name is taken.
    const QString last = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // dot is -1 when there is none and 0 when it leads the name. "a.tar.gz" gives "gz"; "name."
    // gives nothing.
    if (dot <= 0 || dot == last.size() - 1)
        return {};
    return last.mid(dot + 1);
}

QString MTPFile::formattedSize() const
{
    return m_isDirectory ? QStringLiteral("--") : formatSize(m_size);
}

QString MTPFile::formattedDate() const
{
    return m_modifiedDate ? formatDate(*m_modifiedDate) : QStringLiteral("--");
}

QDateTime MTPFile::sortableDate() const
{
    // A missing date counts as the start of 1970 UTC, so undated files still have a place in a
    // sort by date.
    return m_modifiedDate ? *m_modifiedDate : QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
}

QString MTPFile::fileExtension() const
{
    return m_isDirectory ? QString() : pathExtension(m_name);
}

bool operator<(const MTPFile& a, const MTPFile& b)
{
    return wl::compareUnicodeScalars(a.m_name, b.m_name) < 0;
}

bool operator==(const MTPFile& a, const MTPFile& b)
{
    return a.m_id == b.m_id && a.m_objectId == b.m_objectId && a.m_parentId == b.m_parentId
        && a.m_storageId == b.m_storageId && wl::canonicallyEquivalent(a.m_name, b.m_name)
        && wl::canonicallyEquivalent(a.m_path, b.m_path) && a.m_size == b.m_size
        && a.m_modifiedDate == b.m_modifiedDate && a.m_isDirectory == b.m_isDirectory
        && wl::canonicallyEquivalent(a.m_fileType, b.m_fileType) && a.m_children == b.m_children;
}

size_t qHash(const MTPFile& file, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, file.id());
    seed = combine(seed, file.objectId());
    seed = combine(seed, file.parentId());
    seed = combine(seed, file.storageId());
    // Equal names may differ in code points, such as an accented letter written as one or as two;
    // their NFC forms hash alike.
    seed = combine(seed, nfc(file.name()));
    seed = combine(seed, nfc(file.path()));
    seed = combine(seed, file.size());
    seed = combine(seed, file.modifiedDate().has_value());
    // Equal QDateTime values can be in different time zones, so the instant is hashed and not the
    // date's own fields.
    if (file.modifiedDate())
        seed = combine(seed, file.modifiedDate()->toMSecsSinceEpoch());
    seed = combine(seed, file.isDirectory());
    seed = combine(seed, nfc(file.fileType()));
    seed = combine(seed, file.children().has_value());
    if (file.children()) {
        seed = combine(seed, file.children()->size());
        for (const MTPFile& child : *file.children())
            seed = combine(seed, qHash(child, 0));
    }
    return seed;
}

} // namespace dravon
