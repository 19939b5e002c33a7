#include "app/MainWindowLoader.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>

Q_IMPORT_QML_PLUGIN(Wanderloom_AppPlugin)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsEmptyStateUntilASourceIsLoaded()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->title(), QStringLiteral("Wanderloom"));

        auto* label = window->findChild<QQuickItem*>(QStringLiteral("emptyStateLabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Select a source and load to see content"));
        QVERIFY(label->isVisible());
    }

    void executableQuitsCleanlyOnSigterm()
    {
        const QString executable = qEnvironmentVariable("WANDERLOOM_EXECUTABLE");
        QVERIFY(!executable.isEmpty());
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(executable, {});
        QVERIFY(app.waitForStarted(10000));
        // Give the window time to come up, so the signal arrives in a running event loop.
        QVERIFY(!app.waitForFinished(3000));
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
};

WL_TEST_GUI_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
