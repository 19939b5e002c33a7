/*
 * Decides whether a path lies in a folder by resolving both on disk and comparing the results as
 * text. The joining functions put their finished path through that test, while the lookups without
 * regard to case accept only names found in a directory listing. Answers reflect the disk at the
 * time of the call, and joined paths are returned as joined, not in the resolved form that was
 * compared.
 */
#include "platform/SafePath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace wl {

namespace {

QString normalised(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Not there (yet): resolve the deepest existing ancestor and append the rest.
    const QString cleaned = QDir::cleanPath(QDir(path).absolutePath());
    QString head = cleaned;
    QString tail;
    // If /data/link points to /mnt and holds no "new", then /data/link/new/a.txt moves "/a.txt"
    // and "/new" into the tail and returns /mnt/new/a.txt.
    while (!head.isEmpty() && head != QLatin1String("/")) {
        const QString resolved = QFileInfo(head).canonicalFilePath();
        if (!resolved.isEmpty())
            return QDir::cleanPath(resolved + tail);
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash < 0)
            break;
        tail = head.mid(slash) + tail;
        head = head.left(slash);
    }
    return cleaned;
}

} // namespace

QString resolveSymbolicLinks(const QString& path)
{
    return normalised(path);
}

std::optional<QString> safeComponent(QStringView name)
{
    QString result = name.toString();
    for (QChar& c : result) {
        if (c == u'/' || c == u'\\' || c == QChar(0))
            c = u'_';
    }
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return std::nullopt;
    return result;
}

bool isInside(const QString& folder, const QString& path)
{
    const QString base = normalised(folder);
    const QString target = normalised(path);
    if (target == base)
        return true;
    // The closing slash keeps /data/maps2 from counting as inside /data/maps; the root already
    // ends with one.
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    return target.startsWith(prefix);
}

std::optional<QString> joinInside(const QString& folder, QStringView name)
{
    const auto component = safeComponent(name);
    if (!component)
        return std::nullopt;
    const QString joined = QDir(folder).filePath(*component);
    // isInside accepts the folder itself, so the second test refuses a name that resolves back to
    // it, such as a link to the folder.
    if (!isInside(folder, joined) || normalised(joined) == normalised(folder))
        return std::nullopt;
    return joined;
}

std::optional<QString> resolveInside(const QString& folder, QStringView relativePath)
{
    // A leading slash has to be refused before the split, which skips empty parts and would read
    // "/images/a.jpg" as a relative path.
    if (relativePath.isEmpty() || relativePath.startsWith(u'/') || relativePath.contains(QChar(0))
        || relativePath.contains(u'\\'))
        return std::nullopt;
    QString current = folder;
    for (const QStringView part : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"." || part == u"..")
            return std::nullopt;
        current = QDir(current).filePath(part.toString());
    }
    // Tested on the finished path, since a link at any component may lead out of the folder.
    if (current == folder || !isInside(folder, current))
        return std::nullopt;
    return current;
}

std::optional<QString> findChildCaseInsensitive(const QString& folder, QStringView name)
{
    const auto component = safeComponent(name);
    // A name that had to be changed is refused, so "a/b" is not looked up as "a_b".
    if (!component || *component != name)
        return std::nullopt;
    const QDir dir(folder);
    QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorting makes the choice repeatable: with "POI" and "Poi" present, "poi" finds "POI".
    std::sort(entries.begin(), entries.end());
    if (entries.contains(*component))
        return dir.filePath(*component);
    for (const QString& entry : entries) {
        if (entry.compare(*component, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return std::nullopt;
}

std::optional<QString> findPathCaseInsensitive(const QString& root, QStringView relativePath)
{
    // A path without parts returns the root itself.
    QString current = root;
    for (const QStringView part : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        const auto child = findChildCaseInsensitive(current, part);
        if (!child)
            return std::nullopt;
        current = *child;
    }
    return current;
}

} // namespace wl
