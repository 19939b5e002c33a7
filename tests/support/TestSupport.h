#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QtTest/QtTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace wl::test {

// Puts the process into the deterministic state every test expects: test-mode
// standard paths, the C locale for Qt and the UTC time zone.
void prepareEnvironment();

// The checked-in fixture at tests/fixtures/<relativePath>.
QString fixturePath(const QString& relativePath);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Runs a task to completion in a nested event loop and returns its result, rethrowing
// the exception it ended with. (QCoro::waitFor never returns when the task throws.)
template <typename T>
T awaitTask(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(inner);
            else
                result = co_await std::move(inner);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Runs `work` with the process's standard output sent to a temporary file and returns
// what was written meanwhile (the log lines of the system go to standard output).
QByteArray captureStandardOutput(const std::function<void()>& work);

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
