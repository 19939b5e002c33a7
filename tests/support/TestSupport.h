#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QtTest/QtTest>

#include "tests/support/AwaitTask.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <functional>

namespace wl::test {

// Puts the process into the deterministic state every test expects: test-mode
// standard paths, the C locale for Qt and the UTC time zone.
void prepareEnvironment();

// The checked-in fixture at tests/fixtures/<relativePath>.
QString fixturePath(const QString& relativePath);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Runs `work` with the process's standard output sent to a temporary file and returns
// what was written meanwhile (the log lines of the system go to standard output).
QByteArray captureStandardOutput(const std::function<void()>& work);

// Holds every file this process writes to `bytes` while it lives, whoever runs the test: a
// write past it fails (EFBIG, "File too large") instead of ending the process, as a full disk
// would stop it short. The limit and the signal's handling are put back at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(quint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*m_previousHandler)(int);
    quint64 m_previousCurrent;
    quint64 m_previousMaximum;
};

} // namespace wl::test

// QTEST_MAIN with the environment prepared first; GUI-less unless the test needs a QGuiApplication.
#define WL_TEST_MAIN(TestClass)                                                                                        \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        wl::test::prepareEnvironment();                                                                                \
        QCoreApplication app(argc, argv);                                                                              \
        TestClass tc;                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

#define WL_TEST_GUI_MAIN(TestClass)                                                                                    \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        wl::test::prepareEnvironment();                                                                                \
        QGuiApplication app(argc, argv);                                                                               \
        TestClass tc;                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
