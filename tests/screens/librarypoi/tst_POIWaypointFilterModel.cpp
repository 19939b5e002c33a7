// The rows of a POI waypoint list: the file's points in the file browser's name order,
// narrowed to the names containing the search text without regard to case (accents count,
// the text taken as typed), the source's own order left alone.
#include "screens/librarypoi/POIWaypointFilterModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace wl;

namespace {

QList<ParsedPOIWaypoint> waypoints(const QStringList& names)
{
    QList<ParsedPOIWaypoint> result;
    for (const QString& name : names) {
        ParsedPOIWaypoint waypoint;
        waypoint.name = name;
        result.append(waypoint);
    }
    return result;
}

QStringList shownNames(const POIWaypointFilterModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.data(model.index(row), POIWaypointListModel::nameRole).toString());
    return names;
}

} // namespace

class TestPOIWaypointFilterModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        test::prepareEnvironment();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void sortsAndSearches_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");

        const QStringList mixed { "POI 10", "b stop", "POI 2", "Café Central", "A camp", "poi 3" };
        QTest::newRow("no search: name order, digits by value, case aside")
            << mixed << "" << QStringList { "A camp", "b stop", "Café Central", "POI 2", "poi 3", "POI 10" };
        QTest::newRow("lower case finds capitals") << mixed << "poi" << QStringList { "POI 2", "poi 3", "POI 10" };
        QTest::newRow("capitals find lower case") << mixed << "CAF" << QStringList { "Café Central" };
        QTest::newRow("accents count") << mixed << "cafe" << QStringList {};
        QTest::newRow("a point without a name is called so")
            << QStringList { "Pass", "", "  " } << "" << QStringList { "Unnamed point", "Unnamed point", "Pass" };
        QTest::newRow("one space is a search") << QStringList { "Pass", "Bridge", "Old mill" } << " "
                                               << QStringList { "Old mill" };
        QTest::newRow("equal names keep the file's order")
            << QStringList { "Camp#1", "camp", "Camp" } << "" << QStringList { "camp", "Camp", "Camp#1" };
        QTest::newRow("nothing matches") << mixed << "zzz" << QStringList {};
        QTest::newRow("empty file") << QStringList {} << "" << QStringList {};
    }

    void sortsAndSearches()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        POIWaypointListModel source;
        source.setWaypoints(waypoints(names));
        POIWaypointFilterModel model;
        model.setSource(&source);
        model.setSearchText(search);
        QCOMPARE(shownNames(model), shown);
        QCOMPARE(model.count(), int(shown.size()));
        // The file's own order stays as it was read.
        for (int row = 0; row < names.size(); ++row)
            QCOMPARE(source.waypoints().at(row).name, names.at(row));

        // The same with the order worked out ahead, as a large file's read does on the pool.
        POIWaypointListModel sortedAhead;
        sortedAhead.setWaypoints(waypoints(names), POIWaypointListModel::nameOrder(waypoints(names)));
        POIWaypointFilterModel rows;
        rows.setSource(&sortedAhead);
        rows.setSearchText(search);
        QCOMPARE(shownNames(rows), shown);
    }

    // An order that does not fit the points handed in (another file's) is not taken: the
    // list sorts them itself.
    void orderOfOtherPointsIsNotTaken()
    {
        POIWaypointListModel source;
        POIWaypointFilterModel model;
        model.setSource(&source);
        source.setWaypoints(waypoints({ "Lake", "Bridge", "Barn" }), { 0, 1 });
        QCOMPARE(shownNames(model), (QStringList { "Barn", "Bridge", "Lake" }));
        QVERIFY(source.givenNameOrder().empty());
    }

    // A newly opened file is sorted again and filtered by the search still typed; clearing
    // the search brings back every point.
    void followsTheOpenedFile()
    {
        POIWaypointListModel source;
        POIWaypointFilterModel model;
        model.setSource(&source);
        model.setSearchText(QStringLiteral("b"));
        QSignalSpy counts(&model, &POIWaypointFilterModel::countChanged);
        source.setWaypoints(waypoints({ "Lake", "Bridge", "Barn" }));
        QCOMPARE(shownNames(model), (QStringList { "Barn", "Bridge" }));
        QCOMPARE(counts.count(), 1);
        model.setSearchText(QString());
        QCOMPARE(shownNames(model), (QStringList { "Barn", "Bridge", "Lake" }));
        source.setWaypoints({});
        QCOMPARE(model.count(), 0);
    }

    // Rows carry the point's data: its id, and the number of its images.
    void rowsCarryThePoint()
    {
        QList<ParsedPOIWaypoint> points = waypoints({ "Zeta", "Alpha" });
        points[0].editDetails().images = { QUrl::fromLocalFile("/a.jpg"), QUrl::fromLocalFile("/b.jpg") };
        POIWaypointListModel source;
        source.setWaypoints(points);
        POIWaypointFilterModel model;
        model.setSource(&source);
        QCOMPARE(model.data(model.index(1), POIWaypointListModel::idRole).toString(),
            points[0].id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(model.data(model.index(1), POIWaypointFilterModel::imageCountRole).toInt(), 2);
        QCOMPARE(model.data(model.index(0), POIWaypointFilterModel::imageCountRole).toInt(), 0);
        QVERIFY(!model.data(model.index(2), POIWaypointListModel::nameRole).isValid());
    }
};

QTEST_GUILESS_MAIN(TestPOIWaypointFilterModel)
#include "tst_POIWaypointFilterModel.moc"
