#include "app/MainWindowLoader.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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
        // Give the window time to come up, so the signal arrives in a running event loop.
        QVERIFY(!app.waitForFinished(3000));
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        const QString downloads = QFileInfo(home.filePath(QStringLiteral("real-cache"))).canonicalFilePath()
            + QStringLiteral("/WanderloomMTPTrips");
        QVERIFY(QFileInfo(downloads).isDir());
        const QByteArray output = app.readAllStandardOutput();
        QCOMPARE(output,
                 "[WanderloomApp] DOWNLOAD_DIR set at launch: " + downloads.toUtf8()
                     + "\n[WanderloomApp] MTP device pool cleaned up at termination\n");
    }
};

WL_TEST_GUI_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
