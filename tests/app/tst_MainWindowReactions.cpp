#include "app/AppState.h"
#include "app/MainWindowReactions.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace wl;

class MainWindowReactionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<Settings> m_settings;

    static QStringList names(const QList<SourceChangeStep>& steps)
    {
        QStringList result;
        for (const SourceChangeStep step : steps)
            result.append(stepName(step));
        return result;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init() { m_settings = std::make_unique<Settings>(m_folder.filePath(QStringLiteral("settings.ini"))); }
    void cleanup() { m_settings.reset(); }

    // Every change of source clears the selections and the map and ends in Trips; the file
    // manager is reset only while it is shown; a single trip file of one trip opens it; a
    // navigator without its system folder moves on to Routes.
    void sourceChangeSteps_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shownArea");
        QTest::addColumn<bool>("systemFolder");
        QTest::addColumn<int>("tripCount");
        QTest::addColumn<QStringList>("extra"); // besides the common steps
        QTest::newRow("dropped") << ""
                                 << "trips" << false << 0 << QStringList();
        QTest::newRow("mtp with system folder") << "mtp"
                                                << "routes" << true << 3 << QStringList();
        QTest::newRow("mtp without system folder") << "mtp"
                                                   << "trips" << false << 0 << QStringList { "selectRoutesLater" };
        QTest::newRow("volume without system folder") << "volume"
                                                      << "trips" << false << 0 << QStringList { "selectRoutesLater" };
        QTest::newRow("directory without system folder") << "directory"
                                                         << "trips" << false << 1 << QStringList();
        QTest::newRow("single file of one trip") << "singleFile"
                                                 << "trips" << false << 1 << QStringList { "selectSingleTrip" };
        QTest::newRow("single file without trips") << "singleFile"
                                                   << "trips" << false << 0 << QStringList();
        QTest::newRow("directory of one trip") << "directory"
                                               << "trips" << false << 1 << QStringList();
        QTest::newRow("while the file manager is shown")
            << "mtp"
            << "fileManager" << true << 0 << QStringList { "resetFileManager" };
    }
    void sourceChangeSteps()
    {
        QFETCH(QString, source);
        QFETCH(QString, shownArea);
        QFETCH(bool, systemFolder);
        QFETCH(int, tripCount);
        QFETCH(QStringList, extra);
        std::optional<TripSource::Kind> kind;
        if (source == QLatin1String("mtp"))
            kind = TripSource::Kind::mtp;
        else if (source == QLatin1String("volume"))
            kind = TripSource::Kind::volume;
        else if (source == QLatin1String("directory"))
            kind = TripSource::Kind::directory;
        else if (source == QLatin1String("singleFile"))
            kind = TripSource::Kind::singleFile;

        QStringList expected { "clearSelectedTrip", "clearSelectedWaypoint", "clearRouteSelection", "resetTrackLogs",
            "clearPOIList" };
        if (extra.contains(QStringLiteral("resetFileManager")))
            expected.append(QStringLiteral("resetFileManager"));
        expected += QStringList { "selectTrips", "clearMap", "updateGPXProviders", "configurePOIList", "clearThemes",
            "clearVehicles", "deactivateExplore" };
        for (const QString& step : extra) {
            if (step != QLatin1String("resetFileManager"))
                expected.append(step);
        }
        QCOMPARE(names(wl::sourceChangeSteps(kind, *fromRawValue<DeviceArea>(shownArea), systemFolder, tripCount)),
            expected);
    }

    // The window object runs the area steps on the AppState and the handlers the areas added
    // for the rest, in order; the move to Routes comes after the change and only for the
    // latest change.
    void theWindowObjectRunsTheSteps()
    {
        AppState appState(m_settings.get());
        appState.setSelectedArea(DeviceArea::fileManager);
        MainWindowReactions reactions;
        reactions.setAppState(&appState);
        QStringList asked;
        QList<DeviceArea> areaWhenAsked;
        for (int step = int(SourceChangeStep::clearSelectedTrip); step <= int(SourceChangeStep::selectRoutesLater);
             ++step) {
            reactions.addStepHandler(SourceChangeStep(step), [&, step] {
                asked.append(stepName(SourceChangeStep(step)));
                areaWhenAsked.append(appState.selectedArea());
            });
        }

        reactions.handleSourceChange(QStringLiteral("mtp"), false, 0);
        QCOMPARE(asked,
            (QStringList { "clearSelectedTrip", "clearSelectedWaypoint", "clearRouteSelection", "resetTrackLogs",
                "clearPOIList", "resetFileManager", "clearMap", "updateGPXProviders", "configurePOIList", "clearThemes",
                "clearVehicles", "deactivateExplore" }));
        // The file manager is reset while it is still the area shown; the map is cleared after
        // the move to Trips.
        QCOMPARE(areaWhenAsked.at(5), DeviceArea::fileManager);
        QCOMPARE(areaWhenAsked.at(6), DeviceArea::trips);
        QCOMPARE(appState.selectedArea(), DeviceArea::trips);
        QTRY_COMPARE(appState.selectedArea(), DeviceArea::routes);

        // A newer change before the deferred move lands: the older move is dropped.
        asked.clear();
        reactions.handleSourceChange(QStringLiteral("volume"), false, 0);
        reactions.handleSourceChange(QStringLiteral("directory"), false, 2);
        // Deferred the same way after both changes: it runs after the older move's turn.
        bool turnPassed = false;
        QTimer::singleShot(0, &reactions, [&turnPassed] { turnPassed = true; });
        QTRY_VERIFY(turnPassed);
        QCOMPARE(appState.selectedArea(), DeviceArea::trips);
        QVERIFY(!asked.contains(QStringLiteral("selectSingleTrip")));

        asked.clear();
        reactions.handleSourceChange(QStringLiteral("singleFile"), false, 1);
        QCOMPARE(asked.constLast(), QStringLiteral("selectSingleTrip"));
        QVERIFY(!asked.contains(QStringLiteral("resetFileManager")));
    }

    // The Explore database going while Explore is shown moves the window to the area the
    // navigator still offers; anywhere else, or when the database comes, the area stays.
    void exploreDatabaseChange_data()
    {
        QTest::addColumn<DeviceArea>("shown");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("systemFolder");
        QTest::addColumn<DeviceArea>("expected");
        QTest::newRow("gone, system folder") << DeviceArea::explore << false << true << DeviceArea::trips;
        QTest::newRow("gone, no system folder") << DeviceArea::explore << false << false << DeviceArea::routes;
        QTest::newRow("came") << DeviceArea::explore << true << true << DeviceArea::explore;
        QTest::newRow("gone, elsewhere") << DeviceArea::waypoints << false << true << DeviceArea::waypoints;
    }
    void exploreDatabaseChange()
    {
        QFETCH(DeviceArea, shown);
        QFETCH(bool, available);
        QFETCH(bool, systemFolder);
        QFETCH(DeviceArea, expected);
        AppState appState(m_settings.get());
        appState.setSelectedArea(shown);
        MainWindowReactions reactions;
        reactions.setAppState(&appState);
        reactions.handleExploreDatabaseChange(available, systemFolder);
        QCOMPARE(appState.selectedArea(), expected);
    }

    // Clearing the trip selection clears the map (every handler of the step, in order);
    // choosing a trip runs nothing.
    void tripSelectionClearsTheMapOnlyWhenCleared()
    {
        MainWindowReactions reactions;
        QStringList ran;
        reactions.addStepHandler(SourceChangeStep::clearMap, [&ran] { ran << QStringLiteral("map"); });
        reactions.addStepHandler(SourceChangeStep::clearMap, [&ran] { ran << QStringLiteral("map again"); });
        reactions.addStepHandler(SourceChangeStep::clearSelectedTrip, [&ran] { ran << QStringLiteral("trip"); });
        reactions.handleTripSelectionChange(true);
        QVERIFY(ran.isEmpty());
        reactions.handleTripSelectionChange(false);
        QCOMPARE(ran, (QStringList { "map", "map again" }));
    }
};

QTEST_GUILESS_MAIN(MainWindowReactionsTest)
#include "tst_MainWindowReactions.moc"
