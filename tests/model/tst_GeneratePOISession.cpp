/*
 * Checks the state behind generating a POI file: its defaults, its reset, the filters over its
 * entries and the equality of its small value types. The defaults are written down once in a
 * helper, which is used for a new session and again after a reset, so both must end in the same
 * state. Values that come from the arguments of reset() are checked by the tests themselves. Spies
 * found through the meta-object make sure that a reset reports every property. The filter tests
 * then follow entries from the full list to the visible ones and on to the included ones.
 */
#include "model/GeneratePOISession.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>

using namespace wl;

Q_DECLARE_METATYPE(GeneratePOIEntry)

namespace {
// A spy on every change signal of the session, by property name.
std::map<QByteArray, std::unique_ptr<QSignalSpy>> spyAll(GeneratePOISession& session)
{
    // The spies are held by pointer because a QSignalSpy cannot be copied. They watch the session
    // passed in, so it has to live as long as they are needed.
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = session.metaObject();
    // Starting at propertyOffset() skips the objectName inherited from QObject, which a reset has
    // no reason to touch.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The spy is built from the notify signal's signature, with the "2" that SIGNAL() would
        // put in front. A property without a notify signal would leave a spy that stays at zero.
        spies[property.name()]
            = std::make_unique<QSignalSpy>(&session, "2" + property.notifySignal().methodSignature());
    }
    return spies;
}

// Holds the 20 values that do not depend on the arguments of reset(). A failed check returns from
// this helper only: the test is marked as failed, but the calling slot goes on.
void verifyFreshState(const GeneratePOISession& s)
{
    QVERIFY(!s.sourceFileURL());
    QVERIFY(!s.parsedDocument());
    QCOMPARE(s.storage(), POIStorageLocation::internalStorage);
    QCOMPARE(s.fileType(), POIFileType::standard);
    QCOMPARE(s.categoryMode(), POICategoryMode::named);
    // QString compares null and empty as equal, so either passes here.
    QCOMPARE(s.categoryName(), QString());
    QCOMPARE(s.bulkEditSymbol(), QStringLiteral("Flag, Blue"));
    QVERIFY(!s.autoGenerateTTS());
    // All four kind filters start switched on, so a fresh session hides no entry because of its
    // kind.
    QVERIFY(s.includeStandaloneWaypoints());
    QVERIFY(s.includeRoutePoints());
    QVERIFY(s.includeViaPoints());
    QVERIFY(s.includeShapingPoints());
    QVERIFY(s.entries().isEmpty());
    QVERIFY(!s.lastGeneratedLibraryURL());
    QVERIFY(!s.isLoadingFile());
    QVERIFY(!s.isGenerating());
    QVERIFY(!s.generationProgress());
    QVERIFY(!s.errorMessage());
    QVERIFY(!s.shouldClose());
    QVERIFY(!s.assetAccessRequest());
}
} // namespace

class GeneratePOISessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void initialState()
    {
        GeneratePOISession session;
        verifyFreshState(session);
        QCOMPARE(session.target(), GeneratePOITarget::device);
        QCOMPARE(session.defaultTarget(), GeneratePOITarget::device);
        QVERIFY(!session.isDeviceConnected());
        QVERIFY(!session.isSDCardAvailable());
        QVERIFY(!session.tripSource());
        QVERIFY(!session.volumeURL());
        QVERIFY(!session.libraryTargetFolder());
    }

    // The target follows the default except in one case: a default of device without a connected
    // device falls back to library. A library default stays library whether or not a device is
    // connected.
    void resetTarget_data()
    {
        QTest::addColumn<GeneratePOITarget>("defaultTarget");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<GeneratePOITarget>("target");
        QTest::newRow("device, connected") << GeneratePOITarget::device << true << GeneratePOITarget::device;
        QTest::newRow("device, not connected") << GeneratePOITarget::device << false << GeneratePOITarget::library;
        QTest::newRow("library, connected") << GeneratePOITarget::library << true << GeneratePOITarget::library;
        QTest::newRow("library, not connected") << GeneratePOITarget::library << false << GeneratePOITarget::library;
    }
    void resetTarget()
    {
        QFETCH(GeneratePOITarget, defaultTarget);
        QFETCH(bool, connected);
        QFETCH(GeneratePOITarget, target);
        GeneratePOISession session;
        session.reset(defaultTarget, connected, false, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(session.target(), target);
        // The fallback changes only the current target. The default keeps what was asked for, so
        // device without a connection ends as target library and default device.
        QCOMPARE(session.defaultTarget(), defaultTarget);
        QCOMPARE(session.isDeviceConnected(), connected);
    }

    // A reset must put back every default and send each change signal exactly once, even for a
    // property whose value stays the same.
    void resetRestoresEveryDefaultAndNotifiesEachOnce()
    {
        GeneratePOISession session;
        // These 21 setters move the 20 values of verifyFreshState() and the target away from their
        // initial state. Without them the reset could do nothing and still pass the check of the
        // defaults.
        session.setSourceFileURL(QUrl::fromLocalFile(QStringLiteral("/tmp/alps.gpx")));
        session.setParsedDocument(GPXImportDocument {});
        session.setTarget(GeneratePOITarget::library);
        session.setStorage(POIStorageLocation::sdCard);
        session.setFileType(POIFileType::tourGuide);
        session.setCategoryMode(POICategoryMode::perSymbolType);
        session.setCategoryName(QStringLiteral("Cafés"));
        session.setBulkEditSymbol(QStringLiteral("Restaurant"));
        session.setAutoGenerateTTS(true);
        session.setIncludeStandaloneWaypoints(false);
        session.setIncludeRoutePoints(false);
        session.setIncludeViaPoints(false);
        session.setIncludeShapingPoints(false);
        session.setEntries({ GeneratePOIEntry { .name = QStringLiteral("Pass") } });
        session.setLastGeneratedLibraryURL(QUrl::fromLocalFile(QStringLiteral("/tmp/out.gpi")));
        session.setIsLoadingFile(true);
        session.setIsGenerating(true);
        session.setGenerationProgress(QStringLiteral("Writing…"));
        session.setErrorMessage(QStringLiteral("Disk full"));
        session.setShouldClose(true);
        session.setAssetAccessRequest(AssetAccessRequest { QUrl::fromLocalFile(QStringLiteral("/tmp")), { "a.jpg" } });

        // The spies are created after the setters above, so they count only what the reset sends.
        const auto spies = spyAll(session);
        // 27 is the sum of the 20 values in verifyFreshState() and the 7 checked one by one after
        // the reset. A new property changes this number and should then get its own check in one
        // of the two places.
        QCOMPARE(spies.size(), std::size_t(27));
        const auto source = TripSource::volume(QUrl::fromLocalFile(QStringLiteral("/media/ZUMO")));
        const QUrl volume = QUrl::fromLocalFile(QStringLiteral("/media/ZUMO"));
        const QStringList folder { QStringLiteral("Tours"), QStringLiteral("2026") };
        // The target is library before and after this call and must still notify once. Connection
        // and SD card are true here, against false in a new session, so that values not passed on
        // would show.
        session.reset(GeneratePOITarget::library, true, true, source, volume, folder);

        verifyFreshState(session);
        QCOMPARE(session.target(), GeneratePOITarget::library);
        QCOMPARE(session.defaultTarget(), GeneratePOITarget::library);
        QVERIFY(session.isDeviceConnected());
        QVERIFY(session.isSDCardAvailable());
        QCOMPARE(session.tripSource(), source);
        QCOMPARE(session.volumeURL(), volume);
        QCOMPARE(session.libraryTargetFolder(), folder);
        // The message is the property's name, so a failure tells which signal was missing or sent
        // twice.
        for (const auto& [name, spy] : spies)
            QVERIFY2(spy->count() == 1, name.constData());
    }

    void kindFilters_data()
    {
        // The point kinds are passed as plain integers and turned back into the enum when the
        // entries are built.
        QTest::addColumn<QList<int>>("kinds"); // POIPointKind per row
        QTest::addColumn<QList<bool>>("included"); // isIncluded per row
        QTest::addColumn<bool>("showVia");
        QTest::addColumn<int>("presentKinds");
        // Expected results are given as row numbers: visibleRows after the kind filter,
        // includedRows after the entry's own isIncluded flag as well.
        QTest::addColumn<QList<int>>("visibleRows");
        QTest::addColumn<QList<int>>("includedRows");
        const int wp = int(POIPointKind::waypoint), rp = int(POIPointKind::routePoint),
                  via = int(POIPointKind::viaPoint), sp = int(POIPointKind::shapingPoint);
        QTest::newRow("no rows") << QList<int>{} << QList<bool>{} << true << 0 << QList<int>{} << QList<int>{};
        QTest::newRow("one kind") << QList<int>{rp, rp} << QList<bool>{true, true} << true << 1 << QList<int>{0, 1}
                                  << QList<int>{0, 1};
        QTest::newRow("waypoint and via") << QList<int>{wp, via} << QList<bool>{true, true} << true << 2
                                          << QList<int>{0, 1} << QList<int>{0, 1};
        // With via points hidden, rows 0 and 2 drop out of both lists although they are marked as
        // included. The number of kinds stays 3 (via, waypoint, shaping point): it ignores the
        // filter and counts the two via rows once.
        QTest::newRow("via hidden still counts") << QList<int>{via, wp, via, sp} << QList<bool>{true, true, true, true}
                                                 << false << 3 << QList<int>{1, 3} << QList<int>{1, 3};
        // Row 0 is switched off by its own flag and not by a filter. It stays in the visible list,
        // where it can be switched on again, and is missing only from the included one.
        QTest::newRow("excluded row stays visible") << QList<int>{wp, sp} << QList<bool>{false, true} << true << 2
                                                    << QList<int>{0, 1} << QList<int>{1};
    }
    void kindFilters()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(QList<bool>, included);
        QFETCH(bool, showVia);
        QFETCH(int, presentKinds);
        QFETCH(QList<int>, visibleRows);
        QFETCH(QList<int>, includedRows);
        GeneratePOISession session;
        QList<GeneratePOIEntry> entries;
        // Each entry is named after its row number, which lets the filtered lists be traced back
        // to the rows they came from.
        for (qsizetype i = 0; i < kinds.size(); ++i)
            entries.append(GeneratePOIEntry{.isIncluded = included[i], .name = QString::number(i),
                                            .kind = POIPointKind(kinds[i])});
        session.setEntries(entries);
        // Only the via filter is varied; the other three keep their default of on.
        session.setIncludeViaPoints(showVia);

        QCOMPARE(session.presentPointKindCount(), presentKinds);
        // The expected value comes from the unfiltered kinds, so these four must report a kind
        // even while its filter hides it.
        QCOMPARE(session.hasWaypointEntries(), kinds.contains(int(POIPointKind::waypoint)));
        QCOMPARE(session.hasRoutePointEntries(), kinds.contains(int(POIPointKind::routePoint)));
        QCOMPARE(session.hasViaPointEntries(), kinds.contains(int(POIPointKind::viaPoint)));
        QCOMPARE(session.hasShapingPointEntries(), kinds.contains(int(POIPointKind::shapingPoint)));
        // Reads the row numbers back from the names. The lists are compared in order, so a filter
        // that rearranged entries would fail too.
        auto rowsOf = [](const QList<GeneratePOIEntry>& list) {
            QList<int> rows;
            for (const GeneratePOIEntry& e : list)
                rows.append(e.name.toInt());
            return rows;
        };
        QCOMPARE(rowsOf(session.visibleEntries()), visibleRows);
        QCOMPARE(rowsOf(session.includedEntries()), includedRows);
    }

    void entryEquality()
    {
        const GeneratePOIEntry a { .name = QStringLiteral("Pass"),
            .coordinate = { 46.57, 8.41 },
            .symbol = QStringLiteral("Flag, Blue"),
            .imageURL = QUrl::fromLocalFile(QStringLiteral("/tmp/pass.jpg")) };
        // The copy takes over the id as well. Before each later change b is set back to a, so
        // every check differs in a single field and shows that this field counts.
        GeneratePOIEntry b = a;
        QCOMPARE(a, b);
        // Unlike a parsed waypoint, an entry is compared by all the fields tried here, but a
        // different id alone is enough to make it unequal.
        b.id = QUuid::createUuid();
        QVERIFY(a != b);
        b = a;
        // A comment that is set to an empty string is not the same as a comment that was never
        // set.
        b.comment = QString();
        QVERIFY(a != b);
        b = a;
        b.imageURL = std::nullopt;
        QVERIFY(a != b);
        b = a;
        // The coordinate is compared without a generous tolerance: a difference of 0.000000001
        // degrees already makes the entries unequal.
        b.coordinate.longitude = 8.410000001;
        QVERIFY(a != b);
        b = a;
        b.isIncluded = false;
        QVERIFY(a != b);
        b = a;
        b.kind = POIPointKind::viaPoint;
        QVERIFY(a != b);
    }

    void enumerationRawValues()
    {
        QCOMPARE(fromRawValue<POICategoryMode>(u"perSymbolType"), POICategoryMode::perSymbolType);
        // The whole text has to match; the beginning of a valid name gives no value.
        QVERIFY(!fromRawValue<POICategoryMode>(u"perSymbol"));
        QCOMPARE(fromRawValue<POIFileType>(u"tourGuide"), POIFileType::tourGuide);
        // Upper and lower case matter, so a raw value written with a capital T is not recognized.
        QVERIFY(!fromRawValue<POIFileType>(u"TourGuide"));
        QCOMPARE(fromRawValue<GeneratePOITarget>(u"library"), GeneratePOITarget::library);
        QVERIFY(!fromRawValue<GeneratePOITarget>(u""));
        QCOMPARE(allCases<POIFileType>().front(), POIFileType::standard);
        // An enum value hashes like its raw text, so changing that text changes the hash too.
        QCOMPARE(qHash(POICategoryMode::named), qHash(QStringLiteral("named")));
    }

    void assetAccessRequestEquality()
    {
        const QUrl dir = QUrl::fromLocalFile(QStringLiteral("/home/rider/Photos"));
        QCOMPARE(AssetAccessRequest({ dir, { "a.jpg", "b.jpg" } }), AssetAccessRequest({ dir, { "a.jpg", "b.jpg" } }));
        // The same two names in another order make a different request, because the names are
        // compared as a list and not as a set.
        QVERIFY(AssetAccessRequest({ dir, { "a.jpg", "b.jpg" } }) != AssetAccessRequest({ dir, { "b.jpg", "a.jpg" } }));
    }
};

WL_TEST_MAIN(GeneratePOISessionTest)
#include "tst_GeneratePOISession.moc"
