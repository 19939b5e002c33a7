#include "app/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace wl {

namespace {

QString samePath(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

InstanceLock::InstanceLock(const QStringList& folders)
{
    QStringList taken;
    for (const QString& folder : folders) {
        QDir().mkpath(folder);
        // One folder named twice (or through a link) is locked once: a second lock of its
        // file would be refused as if another run held it.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && taken.contains(canonical)) {
            m_folders.append(samePath(folder));
            continue;
        }
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(fileName));
        const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0) {
            m_outcome = Outcome::notPossible;
        } else if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            m_outcome = errno == EWOULDBLOCK ? Outcome::heldByAnotherRun : Outcome::notPossible;
            ::close(descriptor);
        } else {
            m_descriptors.push_back(descriptor);
            m_folders.append(samePath(folder));
            taken.append(canonical);
            continue;
        }
        m_failedFolder = folder;
        letGo();
        return;
    }
}

bool InstanceLock::holds(const QString& folder) const
{
    return isClaimed() && m_folders.contains(samePath(folder));
}

InstanceLock::~InstanceLock()
{
    letGo();
}

void InstanceLock::letGo()
{
    // Closing the file lets go of its lock; the file stays for the next run.
    for (const int descriptor : m_descriptors)
        ::close(descriptor);
    m_descriptors.clear();
    m_folders.clear();
}

} // namespace wl
