/*
 * Checks which rows the sidebar model offers for a source, when it explains a refused Explore
 * database, and that the frame's icons can be loaded. The tests feed the model a source name,
 * availability flags and, where rows matter, a screen catalogue, then read its state back without
 * opening a window. A device row needs two things at once: the source must offer the area and the
 * catalogue must hold a screen for it. The catalogue can be filled after the model is connected,
 * and the model announces each change to its rows.
 */
#include "app/FrameIcons.h"
#include "app/SidebarViewModel.h"
#include "screens/common/AppIcons.h"
#include "screens/common/AreaScreenCatalogue.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QGuiApplication>
#include <QSignalSpy>

using wl::AreaScreenCatalogue;
using wl::DeviceArea;
using wl::LibraryArea;
using wl::SidebarViewModel;

namespace {

// Reduces each row map to its "area" value and keeps the order, so comparing the result checks the
// sequence as well as the contents. A row without that key gives an empty string rather than being
// skipped.
QStringList rowAreas(const QVariantList& rows)
{
    QStringList result;
    for (const QVariant& row : rows)
        result << row.toMap().value(QStringLiteral("area")).toString();
    return result;
}

} // namespace

class SidebarViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void offeredAreas_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("systemFolder");
        QTest::addColumn<bool>("vehicleFolder");
        QTest::addColumn<bool>("exploreDatabase");
        QTest::addColumn<QStringList>("areas");
        QTest::addColumn<bool>("extendedFeatures");
        QTest::addColumn<bool>("snapshot");

        // The list is in the order the rows must appear, not just a set of names; over MTP
        // "fileManager" follows as the ninth entry.
        const QStringList volumeAll { "routes", "waypoints", "trips", "explore", "poi", "themes", "vehicles",
            "trackLogs" };
        // All three flags are true here and in the directory case, yet only "trips" is expected:
        // the flags add areas for a volume or MTP, not for these sources.
        QTest::newRow("no source") << "" << true << true << true << QStringList { "trips" } << false << false;
        QTest::newRow("directory") << "directory" << true << true << true << QStringList { "trips" } << false << false;
        QTest::newRow("single file") << "singleFile" << false << false << false << QStringList { "trips" } << false
                                     << false;
        QTest::newRow("volume with everything") << "volume" << true << true << true << volumeAll << false << false;
        QTest::newRow("MTP with everything")
            << "mtp" << true << true << true << volumeAll + QStringList { "fileManager" } << false << true;
        // Against the full MTP case, "trips" and "explore" drop out, so nine areas become seven,
        // and this is the one case that expects the extended features.
        QTest::newRow("MTP with hidden system folder")
            << "mtp" << false << true << false
            << QStringList { "routes", "waypoints", "poi", "themes", "vehicles", "trackLogs", "fileManager" } << true
            << true;
        QTest::newRow("volume without vehicles or Explore")
            << "volume" << true << false << false
            << QStringList { "routes", "waypoints", "trips", "poi", "themes", "trackLogs" } << false << false;
    }

    // With a screen for every area, the rows are the areas the source offers, in order.
    void offeredAreas()
    {
        QFETCH(QString, source);
        QFETCH(bool, systemFolder);
        QFETCH(bool, vehicleFolder);
        QFETCH(bool, exploreDatabase);
        QFETCH(QStringList, areas);
        QFETCH(bool, extendedFeatures);
        QFETCH(bool, snapshot);

        // Declared before the model, so it is destroyed after it; the model is given a pointer to
        // it.
        AreaScreenCatalogue catalogue;
        // Every area gets the same URL because only the presence of a screen matters here; what
        // remains to decide the rows is the source and its flags.
        for (const DeviceArea area : wl::allCases<DeviceArea>())
            catalogue.registerScreen(area, QUrl(QStringLiteral("qrc:/screen.qml")));
        SidebarViewModel sidebar;
        sidebar.setCatalogue(&catalogue);
        sidebar.setActiveSource(source);
        // The flags are set by property name. QObject accepts an unknown name as a dynamic
        // property, so a misspelling would not fail here but only show up as wrong rows below.
        sidebar.setProperty("isSystemFolderAvailable", systemFolder);
        sidebar.setProperty("isVehicleFolderAvailable", vehicleFolder);
        sidebar.setProperty("isExploreDatabaseAvailable", exploreDatabase);

        QCOMPARE(sidebar.activeSource(), source);
        QCOMPARE(sidebar.hasActiveSource(), !source.isEmpty());
        QCOMPARE(rowAreas(sidebar.deviceRows()), areas);
        QCOMPARE(sidebar.showsExtendedFeatures(), extendedFeatures);
        QCOMPARE(sidebar.canTakeDeviceSnapshotFlag(), snapshot);
    }

    // Why the navigator's Explore database could not be opened is said while its area would be
    // offered but is not; nowhere else.
    void aRefusedExploreDatabaseIsSaid_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("systemFolder");
        QTest::addColumn<bool>("exploreDatabase");
        QTest::addColumn<bool>("said");
        // The notice needs a volume or MTP source, a system folder and a closed database. The four
        // cases after the first two each break one of these conditions and expect silence.
        QTest::newRow("volume, database refused") << "volume" << true << false << true;
        QTest::newRow("MTP, database refused") << "mtp" << true << false << true;
        QTest::newRow("database open") << "volume" << true << true << false;
        QTest::newRow("hidden system folder") << "mtp" << false << false << false;
        QTest::newRow("directory") << "directory" << true << false << false;
        QTest::newRow("no source") << "" << true << false << false;
    }
    void aRefusedExploreDatabaseIsSaid()
    {
        QFETCH(QString, source);
        QFETCH(bool, systemFolder);
        QFETCH(bool, exploreDatabase);
        QFETCH(bool, said);
        // No catalogue is set, so the notice must not depend on a registered Explore screen.
        SidebarViewModel sidebar;
        sidebar.setActiveSource(source);
        sidebar.setProperty("isSystemFolderAvailable", systemFolder);
        sidebar.setProperty("isExploreDatabaseAvailable", exploreDatabase);
        // The spy starts after the source and flags are set, so it counts only the signal from
        // setting the error. That one signal is expected even where the notice stays empty.
        QSignalSpy changed(&sidebar, &SidebarViewModel::sourceChanged);
        sidebar.setProperty("exploreError", QStringLiteral("The file \u201cExplore.db\u201d couldn\u2019t be read: Not a regular file."));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(sidebar.property("exploreNotice").toString(),
            said ? QStringLiteral("Explore is not available: The file \u201cExplore.db\u201d couldn\u2019t be read: Not a regular file.")
                 : QString());
        // Clearing the error must empty the notice even though the database still counts as
        // unavailable.
        sidebar.setProperty("exploreError", QString());
        QCOMPARE(sidebar.property("exploreNotice").toString(), QString());
    }

    // An area without a screen is never offered; registering its screen adds its row.
    void areasWithoutAScreenAreNotOffered()
    {
        AreaScreenCatalogue catalogue;
        SidebarViewModel sidebar;
        sidebar.setCatalogue(&catalogue);
        sidebar.setActiveSource(QStringLiteral("mtp"));
        // A source is already active, so the empty lists come from the empty catalogue alone.
        QVERIFY(sidebar.deviceRows().isEmpty());
        QVERIFY(sidebar.libraryRows().isEmpty());

        QSignalSpy rowsSpy(&sidebar, &SidebarViewModel::rowsChanged);
        catalogue.registerScreen(DeviceArea::poi, QUrl(QStringLiteral("qrc:/poi.qml")));
        catalogue.registerScreen(DeviceArea::routes, QUrl(QStringLiteral("qrc:/routes.qml")));
        catalogue.registerScreen(LibraryArea::symbols, QUrl(QStringLiteral("qrc:/symbols.qml")));
        catalogue.registerScreen(LibraryArea::gpxFiles, QUrl(QStringLiteral("qrc:/gpx.qml")));
        // Each registration announces itself separately: two device and two library screens make
        // four signals.
        QCOMPARE(rowsSpy.count(), 4);
        // "poi" was registered before "routes" but comes second, so the row order does not follow
        // registration order; the library rows show the same.
        QCOMPARE(rowAreas(sidebar.deviceRows()), (QStringList { "routes", "poi" }));
        QCOMPARE(rowAreas(sidebar.libraryRows()), (QStringList { "gpxFiles", "symbols" }));
        const QVariantMap gpx = sidebar.libraryRows().constFirst().toMap();
        QCOMPARE(gpx.value(QStringLiteral("title")).toString(), QStringLiteral("GPX Files"));
        QCOMPARE(gpx.value(QStringLiteral("symbol")).toString(),
            QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"));

        // The first argument names a device area, the second a library area, which wins when it is
        // not empty: "routes" with "symbols" gives the symbols screen. An area without a screen
        // gives an empty URL, and so does "poi" as a library area, with no fallback to "routes".
        QCOMPARE(catalogue.screenFor(QStringLiteral("routes"), QString()), QUrl(QStringLiteral("qrc:/routes.qml")));
        QCOMPARE(catalogue.screenFor(QStringLiteral("routes"), QStringLiteral("symbols")),
            QUrl(QStringLiteral("qrc:/symbols.qml")));
        QCOMPARE(catalogue.screenFor(QStringLiteral("trips"), QString()), QUrl());
        QCOMPARE(catalogue.screenFor(QStringLiteral("routes"), QStringLiteral("poi")), QUrl());
    }

    void everyFrameIconExists()
    {
        wl::AppIcons icons;
        for (const QString& name : wl::FrameIcons::iconNames()) {
            const QUrl url = icons.url(name);
            QVERIFY2(!url.isEmpty(), qPrintable(name));
            // QImage reads resources by a path starting with a colon, not by a qrc URL, so
            // "qrc:/a.svg" becomes ":/a.svg". A null image means the name is mapped but its file
            // is absent or cannot be decoded.
            QVERIFY2(!QImage(QLatin1Char(':') + url.path()).isNull(), qPrintable(name));
        }
        // An unknown name gives an empty URL, which is what lets the first check in the loop catch
        // an unmapped icon.
        QCOMPARE(icons.url(QStringLiteral("no.such.icon")), QUrl());
    }
};

WL_TEST_GUI_MAIN(SidebarViewModelTest)
#include "tst_SidebarViewModel.moc"
