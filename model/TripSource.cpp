/*
 * Derives the texts a trip source is shown by: the action title from its kind alone, the name from
 * the device name or the end of the path.
 */
#include "model/TripSource.h"

namespace wl {

QString lastPathComponent(const QUrl& url)
{
    const QString path = url.path();
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return path.isEmpty() ? QString() : QStringLiteral("/");
    // The search starts before the trailing slashes; without a slash lastIndexOf gives -1 and
    // start becomes 0. For "/a/b//" end is 4 and start is 3, which leaves "b".
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    return path.mid(start, end - start);
}

QString TripSource::actionTitle() const
{
    switch (m_kind) {
    case Kind::mtp:
        return QStringLiteral("Connect MTP Device");
    case Kind::volume:
        return QStringLiteral("Open Mounted Volume");
    case Kind::directory:
        return QStringLiteral("Open Directory");
    case Kind::singleFile:
        return QStringLiteral("Open Single Trip File");
    }
    return {};
}

QString TripSource::displayName() const
{
    switch (m_kind) {
    case Kind::mtp:
        return m_deviceName;
    case Kind::volume: {
        const QString last = lastPathComponent(m_path);
        return last.isEmpty() ? m_path.toString(QUrl::PreferLocalFile) : last;
    }
    case Kind::directory:
    case Kind::singleFile:
        return lastPathComponent(m_path);
    }
    return {};
}

} // namespace wl
