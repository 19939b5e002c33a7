/*
 * Checks how parsed POI points behave as values. A waypoint is compared and hashed by its id
 * alone, while the address, contact, description and raw records compare by content, so two kinds
 * of equality live side by side. Optional details are read through accessors and written through
 * editDetails(), and a write must stay in the copy it was made on. A table covers how a flag byte
 * and the waypoints' audio links combine into one audio answer.
 */
#include "model/ParsedPOIWaypoint.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class GPIPointRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void waypointsCompareById()
    {
        ParsedPOIWaypoint a;
        a.name = "Fuel";
        ParsedPOIWaypoint sameId = a;
        // Name and coordinate now differ while the id was copied with the rest, so a comparison
        // that looked at content would fail here.
        sameId.name = "Café";
        sameId.coordinate = { 47.1, 8.2 };
        QVERIFY(a == sameId);
        QCOMPARE(qHash(a), qHash(sameId));

        ParsedPOIWaypoint otherId = a;
        otherId.id = QUuid::createUuid();
        QVERIFY(a != otherId);
        // Two default-built points must not share an id, or every unfilled point would count as
        // the same one.
        QVERIFY(ParsedPOIWaypoint {}.id != ParsedPOIWaypoint {}.id);
    }

    // A copy of a point owns its details: changing them leaves the original as it was. A
    // point without any reads as empty.
    void detailsBelongToEachCopy()
    {
        const ParsedPOIWaypoint none;
        QVERIFY(!none.symbolName() && !none.symbolImageURL() && !none.symbolBitmapPayload());
        QVERIFY(!none.address() && !none.contact() && !none.poiDescription() && !none.audioURL());
        QVERIFY(none.images().isEmpty() && none.rawExtraRecords().isEmpty());

        ParsedPOIWaypoint original;
        original.editDetails().audioURL = QUrl::fromLocalFile("/tmp/a.mp3");
        original.editDetails().images = { QUrl::fromLocalFile("/tmp/a.jpg") };
        original.editDetails().address = GPIPOIAddress { "Bern", "CH", std::nullopt, std::nullopt, std::nullopt, "3" };
        ParsedPOIWaypoint copy = original;
        copy.editDetails().audioURL.reset();
        // The address was set before the copy was made, so it can be dereferenced here. Writing
        // one nested field shows that the copy is deep enough for the address as well.
        copy.editDetails().address->city = "Thun";
        QCOMPARE(original.audioURL(), QUrl::fromLocalFile("/tmp/a.mp3"));
        QCOMPARE(original.address()->city, QStringLiteral("Bern"));
        QVERIFY(!copy.audioURL());
        QCOMPARE(copy.images(), original.images());
        QCOMPARE(copy.id, original.id);
    }

    // The answer is true when bit 0x04 of the flags is set or a waypoint has audio. Flags 5 (4 +
    // 1) and 0x0C (8 + 4) contain that bit, so they give true even for an empty list. 0xFB has
    // every bit except 0x04, so three silent waypoints give false.
    void anyHasAudio_data()
    {
        QTest::addColumn<int>("waypointCount");
        QTest::addColumn<int>("audioAt"); // -1: no waypoint has audio
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty, flag 4") << 0 << -1 << 4 << true;
        QTest::newRow("empty, flag 5") << 0 << -1 << 5 << true;
        QTest::newRow("empty, flag 0x0C") << 0 << -1 << 0x0C << true;
        QTest::newRow("empty, flag 0") << 0 << -1 << 0 << false;
        QTest::newRow("empty, flag 1") << 0 << -1 << 1 << false;
        QTest::newRow("empty, flag 2") << 0 << -1 << 2 << false;
        QTest::newRow("empty, flag 8") << 0 << -1 << 8 << false;
        QTest::newRow("no audio, flag 0xFB") << 3 << -1 << 0xFB << false;
        QTest::newRow("no audio, flag 4") << 3 << -1 << 4 << true;
        QTest::newRow("only last has audio, flag 0") << 3 << 2 << 0 << true;
        QTest::newRow("first has audio, flag 0") << 3 << 0 << 0 << true;
    }
    void anyHasAudio()
    {
        QFETCH(int, waypointCount);
        QFETCH(int, audioAt);
        QFETCH(int, flags);
        QFETCH(bool, expected);
        QList<ParsedPOIWaypoint> waypoints(waypointCount);
        // The -1 rows must skip this, since it is not a valid index.
        if (audioAt >= 0)
            waypoints[audioAt].editDetails().audioURL = QUrl::fromLocalFile("/tmp/a.mp3");
        QCOMPARE(ParsedPOIWaypoint::anyHasAudio(waypoints, quint8(flags)), expected);
    }

    void subRecordEquality()
    {
        GPIPOIAddress empty;
        // A street that is present but empty is not the same as no street, and equality has to
        // keep the two apart.
        empty.street = QString("");
        GPIPOIAddress none;
        QVERIFY(empty != none);
        GPIPOIAddress full { "Bern", "CH", "BE", "3000", "Bundesplatz", "3" };
        GPIPOIAddress copy = full;
        QVERIFY(full == copy);
        QCOMPARE(qHash(full), qHash(copy));
        copy.houseNumber.reset();
        QVERIFY(full != copy);

        const GPIPOIContact contact { "+41 1", std::nullopt, std::nullopt, "a@b.ch", "https://x.ch" };
        QVERIFY(contact == (GPIPOIContact { "+41 1", std::nullopt, std::nullopt, "a@b.ch", "https://x.ch" }));
        // Only the second field differs: an empty string here, absent above.
        QVERIFY(contact != (GPIPOIContact { "+41 1", QString(""), std::nullopt, "a@b.ch", "https://x.ch" }));
        QCOMPARE(qHash(contact), qHash(GPIPOIContact(contact)));

        QVERIFY((GPIPOIDescription { "Text", std::nullopt }) != (GPIPOIDescription { "Text", QString("") }));
        QVERIFY((GPIPOIDescription { "Text", "u" }) == (GPIPOIDescription { "Text", "u" }));
    }

    void rawExtraRecords()
    {
        // The length is passed because the data contains zero bytes; without it the array would
        // end at the first one.
        const QByteArray bytes("\x0e\x00\x04\x00\x00\x00\xaa\xbb\xcc\xdd", 10);
        const GPIRawExtraRecord record { 14, bytes };
        QVERIFY(record == (GPIRawExtraRecord { 14, bytes }));
        QCOMPARE(qHash(record), qHash(GPIRawExtraRecord { 14, bytes }));
        QVERIFY(record != (GPIRawExtraRecord { 15, bytes }));
        // Same type number with the last byte cut off, which shows that the payload takes part in
        // equality too.
        QVERIFY(record != (GPIRawExtraRecord { 14, bytes.left(9) }));
    }
};

WL_TEST_MAIN(GPIPointRecordsTest)
#include "tst_GPIPointRecords.moc"
