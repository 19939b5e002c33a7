#include "platform/ConcurrentTask.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"

#include <QCoro/QCoroTask>
#include <QThread>

#include <stdexcept>

namespace {

class CustomError : public std::runtime_error {
public:
    explicit CustomError(int code) : std::runtime_error("custom"), code(code) {}
    int code;
};

} // namespace

class ConcurrentTaskTest : public QObject {
    Q_OBJECT

private slots:
    void resultComesFromAnotherThread()
    {
        QThread* caller = QThread::currentThread();
        auto worker = wl::test::awaitTask(wl::runConcurrently([] { return QThread::currentThread(); }));
        QVERIFY(worker != caller);
    }

    void exceptionKeepsItsType()
    {
        try {
            wl::test::awaitTask(wl::runConcurrently([]() -> int { throw CustomError(7); }));
            QFAIL("no exception reached the caller");
        } catch (const CustomError& error) {
            QCOMPARE(error.code, 7);
        }
        try {
            wl::test::awaitTask(wl::runConcurrently([] { throw CustomError(9); }));
            QFAIL("no exception reached the caller");
        } catch (const CustomError& error) {
            QCOMPARE(error.code, 9);
        }
    }
};

WL_TEST_MAIN(ConcurrentTaskTest)
#include "tst_ConcurrentTask.moc"
