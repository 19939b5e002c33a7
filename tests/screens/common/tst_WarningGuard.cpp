/*
 * Proves that a printed warning or critical message fails the test function it belongs to, unless
 * it is expected or known noise. The executable plays two roles: started normally it runs a table
 * of cases, and for each one it starts itself again with WL_PROVOKE set, so that the child runs
 * the named provocations instead. The parent then judges the child by its exit code and its merged
 * output. A failure that is wanted thus stays in the child and doesn't fail the outer run.
 */
#include "tests/support/WarningGuard.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringListModel>
#include <QThread>
#include <QtTest/QtTest>

#include <memory>

// The guard is seen at work in a child process of this test: each function of
// MessageProvocations runs there alone, and the test reads whether it failed and why.
class MessageProvocations : public QObject {
    Q_OBJECT

    // Returns once the test's own thread has had the turn in which the guard tells it.
    static void warnOnAnotherThread()
    {
        // Waiting for the thread guarantees that the warning has been issued before events are
        // processed; otherwise that turn could come too early to deliver it.
        std::unique_ptr<QThread> worker(QThread::create([] { qWarning("a worker's file could not be read"); }));
        worker->start();
        QVERIFY(worker->wait());
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // QTest runs initTestCase even when functions are picked by name on the command line, so
        // the guard is in place for every provocation.
        wl::test::failOnWarnings();
    }

    void qmlConsoleError()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject { Component.onCompleted: console.error(\"a script gave up\") }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        // The object is created despite the script's message, so this check passes and only the
        // guard can fail the function. The other provocations that check something work the same
        // way.
        QVERIFY(object);
    }

    void qmlBindingTypeError()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Reading a property of undefined throws inside the binding; the engine reports the
        // TypeError as a warning and still creates the object.
        component.setData("import QtQml\nQtObject { property int count: undefined.length }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY(object);
    }

    void critical()
    {
        qCritical("a file could not be read");
    }

    void warningOfAnotherThread()
    {
        warnOnAnotherThread();
    }

    void warningOfCategory()
    {
        // The category keeps the bare pointer it is given, so the byte array must outlive it.
        const QByteArray category = qgetenv("WL_PROVOKE_CATEGORY");
        const QLoggingCategory named(category.constData());
        qCWarning(named, "something went wrong");
    }

    void badModelIndex()
    {
        QStringListModel model(QStringList{QStringLiteral("one")});
        // With a single row, index(3, 0) yields an invalid index. checkIndex then returns false,
        // as verified here, and also prints the warning this case is about.
        QVERIFY(!model.checkIndex(model.index(3, 0), QAbstractItemModel::CheckIndexOption::IndexIsValid));
    }

    void qtNoise()
    {
        qWarning("This plugin does not support raise()");
    }

    void ignoredWarning()
    {
        // QTest has to be told before the message is printed, and the text must match exactly.
        QTest::ignoreMessage(QtWarningMsg, "a file could not be read");
        qWarning("a file could not be read");
    }

    void expectedCriticalAndWorkerWarning()
    {
        // Both expectations are objects that must stay in scope until their messages have arrived,
        // including the worker's, which is delivered during the turn taken inside
        // warnOnAnotherThread.
        const wl::test::ExpectedMessage critical(QtCriticalMsg, QRegularExpression(QStringLiteral("^a file")));
        const wl::test::ExpectedMessage warning(QtWarningMsg, QRegularExpression(QStringLiteral("^a worker's")));
        qCritical("a file could not be read");
        warnOnAnotherThread();
    }

    void expectedMessageNeverPrinted()
    {
        // Nothing matching is printed before the expectation goes out of scope, and that alone
        // must fail the function.
        const wl::test::ExpectedMessage critical(QtCriticalMsg, QRegularExpression(QStringLiteral("^a file")));
    }

    // The worker's warning comes in this function, which gives its thread no turn after it.
    void warningOfAnotherThreadAsItsFunctionEnds()
    {
        std::unique_ptr<QThread> worker(QThread::create([] { qWarning("a worker's file could not be read"); }));
        worker->start();
        QVERIFY(worker->wait());
    }

    void passesWithTurns()
    {
        // These turns give a message left over from the previous function a chance to surface
        // here, where it must not be blamed on this one.
        QCoreApplication::processEvents();
        QTest::qWait(0);
    }

    void warningAsTheProcessEnds()
    {
        // Post routines run while the application object is being destroyed, after qExec has
        // returned, so no test function is left to take the failure.
        qAddPostRoutine([] { qWarning("a file was left open"); });
    }
};

class tst_WarningGuard : public QObject {
    Q_OBJECT

private slots:
    void aMessageFailsItsTestFunctionUnlessExpectedOrNoise_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("told");
        // Functions run after the first in the same process: none of them fails.
        QTest::addColumn<QStringList>("later");
        // Whether the failure is the first function's, rather than the run's as it ends.
        QTest::addColumn<bool>("itsFunctionFails");

        QTest::newRow("QML console.error")
            << "qmlConsoleError" << QByteArray() << true << "a script gave up" << QStringList() << true;
        QTest::newRow("QML type error") << "qmlBindingTypeError" << QByteArray() << true << "TypeError" << QStringList()
                                        << true;
        QTest::newRow("qCritical") << "critical" << QByteArray() << true << "a file could not be read" << QStringList()
                                   << true;
        QTest::newRow("worker thread") << "warningOfAnotherThread" << QByteArray() << true
                                       << "a worker's file could not be read" << QStringList() << true;
        QTest::newRow("qt.svg") << "warningOfCategory" << QByteArray("qt.svg") << true << "something went wrong"
                                << QStringList() << true;
        QTest::newRow("app category") << "warningOfCategory" << QByteArray("wl.device") << true
                                      << "something went wrong" << QStringList() << true;
        QTest::newRow("bad model index") << "badModelIndex" << QByteArray() << true << "is not valid" << QStringList()
                                         << true;
        QTest::newRow("named Qt noise") << "qtNoise" << QByteArray() << false << QString() << QStringList() << true;
        QTest::newRow("QTest::ignoreMessage")
            << "ignoredWarning" << QByteArray() << false << QString() << QStringList() << true;
        QTest::newRow("expected critical and worker warning")
            << "expectedCriticalAndWorkerWarning" << QByteArray() << false << QString() << QStringList() << true;
        QTest::newRow("expected but never printed") << "expectedMessageNeverPrinted" << QByteArray() << true
                                                    << "An expected message was not printed" << QStringList() << true;
        // The late warning must fail the function that caused it, while passesWithTurns, run next
        // in the same child, still passes.
        QTest::newRow("worker thread, its function ending without a turn")
            << "warningOfAnotherThreadAsItsFunctionEnds" << QByteArray() << true << "a worker's file could not be read"
            << QStringList { QStringLiteral("passesWithTurns") } << true;
        // All test functions pass here, yet the exit code must be nonzero and the message must be
        // marked as printed outside any function.
        QTest::newRow("after the last test function")
            << "warningAsTheProcessEnds" << QByteArray() << true << "a file was left open (while no test function ran)"
            << QStringList() << false;
    }

    void aMessageFailsItsTestFunctionUnlessExpectedOrNoise()
    {
        QFETCH(QString, function);
        QFETCH(QByteArray, category);
        QFETCH(bool, fails);
        QFETCH(QString, told);
        QFETCH(QStringList, later);
        QFETCH(bool, itsFunctionFails);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its mere presence makes main choose the provocations; the value isn't looked at.
        environment.insert(QStringLiteral("WL_PROVOKE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WL_PROVOKE_CATEGORY"), QString::fromLatin1(category));
        child.setProcessEnvironment(environment);
        // Messages may go to standard error and results to standard output; merged, one string
        // holds both for the searches below.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // QTest takes the arguments as names of the functions to run, in this order.
        child.start(QCoreApplication::applicationFilePath(), QStringList { function } + later);
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        // A crash is ruled out first, since it could otherwise pass for the nonzero exit code of a
        // wanted failure.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(output));
        QVERIFY2((child.exitCode() != 0) == fails, qPrintable(output));
        if (fails) {
            // The comparison works both ways: for warningAsTheProcessEnds the function's FAIL!
            // line must be absent, for the other failing rows it must be present.
            QVERIFY2(output.contains(QLatin1String("FAIL!  : MessageProvocations::") + function) == itsFunctionFails,
                qPrintable(output));
            QVERIFY2(output.contains(told), qPrintable(output));
        }
        for (const QString& passing : std::as_const(later))
            QVERIFY2(output.contains(QLatin1String("PASS   : MessageProvocations::") + passing), qPrintable(output));
    }
};

int main(int argc, char** argv)
{
    // Built before either role is chosen and destroyed after qExec returns, which is when a
    // child's post routines run.
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("WL_PROVOKE")) {
        MessageProvocations provocations;
        return QTest::qExec(&provocations, argc, argv);
    }
    tst_WarningGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WarningGuard.moc"
