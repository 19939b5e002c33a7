/*
 * Pins how the POI import value types behave: which texts turn into an enum value, which folder a
 * storage location leads to, and which fields decide equality. Qt Test runs a slot ending in _data
 * first to fill a table, then runs the slot of the same name once per row, where QFETCH reads the
 * columns by name. The slots share no state, so one of them can run alone or in a different order.
 */
#include "model/POIFileItem.h"
#include "model/POIImportEntry.h"
#include "model/POIMapSearchResult.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class POIImportModelsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name once, ahead of the test slots, so the guard is in place
    // before the first of them runs.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void storageLocationRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: no location
        QTest::newRow("internal") << "internal" << int(POIStorageLocation::internalStorage);
        QTest::newRow("sdCard") << "sdCard" << int(POIStorageLocation::sdCard);
        QTest::newRow("case name") << "internalStorage" << -1;
        QTest::newRow("SDCard") << "SDCard" << -1;
        QTest::newRow("sd_card") << "sd_card" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void storageLocationRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto location = fromRawValue<POIStorageLocation>(text);
        // Rows with -1 stop here, since value() below needs a location to be present.
        if (expected < 0) {
            QVERIFY(!location);
            return;
        }
        QCOMPARE(int(location.value()), expected);
        QCOMPARE(id(*location), text);
        // A seed other than zero shows that the hash passes its seed on to the text hash instead
        // of dropping it.
        QCOMPARE(qHash(*location, 3), qHash(text, 3));
    }

    void storageLocationFolders()
    {
        // The root has no trailing slash, so the separator has to come from directoryURL().
        const QUrl root = QUrl::fromLocalFile("/Volumes/NAV");
        QCOMPARE(directoryURL(POIStorageLocation::internalStorage, root), QUrl::fromLocalFile("/Volumes/NAV/POI"));
        QCOMPARE(directoryURL(POIStorageLocation::sdCard, root), QUrl::fromLocalFile("/Volumes/NAV/Garmin/POI"));
        const auto& cases = allCases<POIStorageLocation>();
        QCOMPARE(cases.size(), std::size_t(2));
        QCOMPARE(cases.front(), POIStorageLocation::internalStorage);
    }

    void pointKindRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("viaPoint") << "viaPoint" << true;
        QTest::newRow("shapingPoint") << "shapingPoint" << true;
        QTest::newRow("via") << "via" << false;
        QTest::newRow("ViaPoint") << "ViaPoint" << false;
        QTest::newRow("via_point") << "via_point" << false;
    }
    void pointKindRawValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto kind = fromRawValue<POIPointKind>(text);
        QCOMPARE(kind.has_value(), valid);
        if (valid)
            QCOMPARE(rawValue(*kind), text);
        const auto& cases = allCases<POIPointKind>();
        // The table above uses two of the four kinds. The count and both ends of the list are
        // fixed here, while the order of the middle two is left open.
        QCOMPARE(cases.size(), std::size_t(4));
        QCOMPARE(cases.front(), POIPointKind::waypoint);
        QCOMPARE(cases.back(), POIPointKind::shapingPoint);
    }

    // Each row changes one field of an otherwise equal copy.
    void importEntryEquality_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("equal");
        QTest::newRow("unchanged copy") << 0 << true;
        QTest::newRow("no audio vs empty audio") << 1 << false;
        QTest::newRow("raw records swapped") << 2 << false;
        QTest::newRow("other bitmap file") << 3 << false;
        QTest::newRow("kind") << 4 << false;
        QTest::newRow("empty address vs none") << 5 << false;
        QTest::newRow("longitude") << 6 << false;
        QTest::newRow("same audio bytes again") << 7 << true;
    }
    void importEntryEquality()
    {
        QFETCH(int, change);
        QFETCH(bool, equal);
        POIImportEntry entry;
        entry.name = "Pass";
        entry.coordinate = { 46.5, 8.4 };
        entry.symbol = "Flag, Blue";
        // The length is given because each array holds a zero byte, where the constructor without
        // a length would stop reading.
        entry.rawExtraRecords = { { 1, QByteArray("\x01\x00", 2) }, { 2, QByteArray("\x02\x00", 2) } };
        entry.bitmapPayloadURL = QUrl::fromLocalFile("/lib/a.png");
        entry.address = GPIPOIAddress {};
        POIImportEntry other = entry;
        switch (change) {
        case 1:
            // QByteArray treats null and empty as equal, so this row can only differ if the field
            // keeps "no audio" as a state of its own.
            other.audioData = QByteArray("");
            break;
        case 2:
            std::swap(other.rawExtraRecords[0], other.rawExtraRecords[1]);
            break;
        case 3:
            other.bitmapPayloadURL = QUrl::fromLocalFile("/lib/b.png");
            break;
        case 4:
            other.kind = POIPointKind::viaPoint;
            break;
        case 5:
            other.address.reset();
            break;
        case 6:
            // This is the next double above 8.4, so a comparison with even a tiny tolerance would
            // wrongly call the entries equal.
            other.coordinate.longitude = std::nextafter(8.4, 9.0);
            break;
        case 7:
            // Both sides get their own array, so equality has to come from the bytes and not from
            // a shared buffer.
            entry.audioData = QByteArray("ID3", 3);
            other.audioData = QByteArray("ID3", 3);
            break;
        }
        QCOMPARE(entry == other, equal);
    }

    void listEntriesCompareById()
    {
        POIFileItem file { QUuid::createUuid(), "Cameras.gpi", std::nullopt, MTPPOIMetadata { 10, 0x10001, 5 },
            POIStorageLocation::internalStorage, 1234 };
        POIFileItem renamed = file;
        renamed.name = "Other.gpi";
        QVERIFY(file == renamed);
        // Equal values must hash alike, so a field that equality ignores, such as the name, must
        // stay out of the hash too.
        QCOMPARE(qHash(file), qHash(renamed));
        POIFileItem relisted = file;
        relisted.id = QUuid::createUuid();
        QVERIFY(file != relisted);

        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        QVERIFY((MTPPOIMetadata { 10, 0x10001, 5 }) != (MTPPOIMetadata { 10, 0x20001, 5 }));

        POIMapSearchResult place { QUuid::createUuid(), "Hotel", "Main St 1, Bern", { 46.9, 7.4 },
            PointOfInterestCategory::hotel };
        POIMapSearchResult samePlace = place;
        // The category is optional. Dropping it leaves the result equal, as the id alone decides.
        samePlace.category.reset();
        QVERIFY(place == samePlace);
        QCOMPARE(qHash(place), qHash(samePlace));
        samePlace.id = QUuid::createUuid();
        QVERIFY(place != samePlace);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// it.
WL_TEST_MAIN(POIImportModelsTest)
#include "tst_POIImportModels.moc"
