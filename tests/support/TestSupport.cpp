/*
 * Pins what could make test results differ between machines (time zone, Qt's locale, standard
 * paths) and gives tests whole-file and process helpers. When a file cannot be opened or written,
 * or a redirection or limit cannot be set, qFatal ends the process, so callers have no error to
 * check. Standard output and the file size limit belong to the whole process; both are changed for
 * one scope and put back by a destructor.
 */
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace wl::test {

void prepareEnvironment()
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString fixturePath(const QString& relativePath)
{
    const QByteArray root = qgetenv("WL_FIXTURES");
    if (root.isEmpty())
        qFatal("WL_FIXTURES is not set; run the tests through ctest");
    return QDir(QString::fromLocal8Bit(root)).filePath(relativePath);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read %s", qPrintable(path));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("Cannot write %s", qPrintable(path));
}

QByteArray captureStandardOutput(const std::function<void()>& work)
{
    QTemporaryFile capture;
    if (!capture.open())
        qFatal("Cannot create a file to capture standard output");
    // Text buffered before the work still goes to the old target instead of into the capture.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    if (saved < 0 || ::dup2(capture.handle(), STDOUT_FILENO) < 0)
        qFatal("Cannot redirect standard output");
    // Flushes while the descriptor still points at the file, then puts the old one back, also when
    // the work throws.
    struct Restore {
        int saved;
        ~Restore()
        {
            std::fflush(stdout);
            ::dup2(saved, STDOUT_FILENO);
            ::close(saved);
        }
    };
    {
        Restore restore{saved};
        work();
    }
    return readFile(capture.fileName());
}

FileSizeLimit::FileSizeLimit(quint64 bytes)
    : m_previousHandler(std::signal(SIGXFSZ, SIG_IGN))
{
    rlimit previous {};
    if (::getrlimit(RLIMIT_FSIZE, &previous) != 0)
        qFatal("The file size limit cannot be read: %s", std::strerror(errno));
    m_previousCurrent = previous.rlim_cur;
    m_previousMaximum = previous.rlim_max;
    // Only the soft limit is lowered: an unprivileged process could not raise the hard one again.
    rlimit tight = previous;
    tight.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &tight) != 0)
        qFatal("The file size limit cannot be set: %s", std::strerror(errno));
}

FileSizeLimit::~FileSizeLimit()
{
    const rlimit previous { m_previousCurrent, m_previousMaximum };
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace wl::test
