#include "app/MainWindowLoader.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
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

    void executableQuitsCleanlyOnSigterm_data()
    {
        QTest::addColumn<QByteArray>("signalAfter");
        // Once the window is up, the signal reaches a running event loop.
        QTest::newRow("window ready") << QByteArray("[WanderloomApp] Main window ready\n");
        // The launch line comes before the application object and the window are made; a
        // signal then must not end the process before its shut-down work.
        QTest::newRow("during start-up") << QByteArray("[WanderloomApp] DOWNLOAD_DIR set at launch: ");
    }
    void executableQuitsCleanlyOnSigterm()
    {
        QFETCH(QByteArray, signalAfter);
        const QString executable = qEnvironmentVariable("WANDERLOOM_EXECUTABLE");
        QVERIFY(!executable.isEmpty());
        // The download folder lies below a cache folder reached through a symbolic link.
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("real-cache")));
        QVERIFY(QFile::link(home.filePath(QStringLiteral("real-cache")), home.filePath(QStringLiteral("cache"))));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("DOWNLOAD_DIR"), QStringLiteral("/somewhere/else"));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(executable, {});
        QVERIFY(app.waitForStarted(10000));

        // Waits for the line however long start-up takes on a busy machine, not a fixed time.
        QByteArray output;
        QDeadlineTimer deadline(std::chrono::minutes(2));
        while (!output.contains(signalAfter) && app.state() == QProcess::Running && !deadline.hasExpired()) {
            app.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
            output += app.readAllStandardOutput();
        }
        QVERIFY2(output.contains(signalAfter), output.constData());
        QCOMPARE(app.state(), QProcess::Running);
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        const QString downloads = QFileInfo(home.filePath(QStringLiteral("real-cache"))).canonicalFilePath()
            + QStringLiteral("/WanderloomMTPTrips");
        QVERIFY(QFileInfo(downloads).isDir());
        output += app.readAllStandardOutput();
        QCOMPARE(output,
            "[WanderloomApp] DOWNLOAD_DIR set at launch: " + downloads.toUtf8()
                + "\n[WanderloomApp] Main window ready"
                  "\n[WanderloomApp] MTP device pool cleaned up at termination\n");
    }
};

WL_TEST_GUI_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
