/*
 * Covers the small value types behind trip and vehicle lists. Sources are tested for the texts
 * they show and for equality, loading modes for their stored text, order and default. The item
 * tests change one field after another on a copy to find out which fields equality looks at, and
 * check that equal items hash alike. Trips and vehicles differ there: the imported flag of a trip
 * counts, the active flag of a vehicle does not.
 */
#include "model/TripItem.h"
#include "model/TripLoadingMode.h"
#include "model/TripSource.h"
#include "model/VehicleFileItem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class TripItemsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void sourceTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("actionTitle");
        QTest::addColumn<QString>("displayName");
        const QUrl trips = QUrl::fromLocalFile(QStringLiteral("/home/rider/Trips"));
        QTest::newRow("volume") << int(TripSource::Kind::volume) << QUrl::fromLocalFile("/media/rider/ZUMO")
                                << "Open Mounted Volume"
                                << "ZUMO";
        // The trailing slash must not produce an empty last path component; the name stays ZUMO.
        QTest::newRow("volume, trailing slash")
            << int(TripSource::Kind::volume) << QUrl::fromLocalFile("/media/rider/ZUMO/") << "Open Mounted Volume"
            << "ZUMO";
        QTest::newRow("volume, root") << int(TripSource::Kind::volume) << QUrl::fromLocalFile("/")
                                      << "Open Mounted Volume"
                                      << "/";
        // This URL has a host but no path, so there is no last component. A volume then shows the
        // local path as a whole, //nas, while a directory with the same URL shows an empty name.
        QTest::newRow("volume, no path") << int(TripSource::Kind::volume) << QUrl("file://nas") << "Open Mounted Volume"
                                         << "//nas";
        QTest::newRow("directory") << int(TripSource::Kind::directory) << trips << "Open Directory"
                                   << "Trips";
        QTest::newRow("directory, no path")
            << int(TripSource::Kind::directory) << QUrl("file://nas") << "Open Directory"
            << "";
        QTest::newRow("single file") << int(TripSource::Kind::singleFile)
                                     << QUrl::fromLocalFile("/home/rider/Trips/Alps Tour.trip")
                                     << "Open Single Trip File"
                                     << "Alps Tour.trip";
    }
    void sourceTexts()
    {
        QFETCH(int, kind);
        QFETCH(QUrl, url);
        QFETCH(QString, actionTitle);
        QFETCH(QString, displayName);
        // Kinds other than volume and directory end up as a single file, so the table cannot hold
        // an MTP row. That kind takes a name instead of a URL and has its own test.
        const TripSource source = kind == int(TripSource::Kind::volume) ? TripSource::volume(url)
            : kind == int(TripSource::Kind::directory)                  ? TripSource::directory(url)
                                                                        : TripSource::singleFile(url);
        QCOMPARE(source.actionTitle(), actionTitle);
        QCOMPARE(source.displayName(), displayName);
    }

    void mtpSource()
    {
        const TripSource source = TripSource::mtp(QStringLiteral("zūmo XT2"));
        QCOMPARE(source.actionTitle(), QStringLiteral("Connect MTP Device"));
        QCOMPARE(source.displayName(), QStringLiteral("zūmo XT2"));
        QCOMPARE(source, TripSource::mtp(QStringLiteral("zūmo XT2")));
        // Names are compared letter by letter: ū and u make two different devices.
        QVERIFY(source != TripSource::mtp(QStringLiteral("zumo XT2")));
    }

    void sourceEquality()
    {
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/media/rider/ZUMO"));
        QCOMPARE(TripSource::volume(url), TripSource::volume(url));
        // The kind is part of equality, so the same URL opened as a volume and as a directory
        // gives two sources.
        QVERIFY(TripSource::volume(url) != TripSource::directory(url));
        QVERIFY(TripSource::volume(url) != TripSource::volume(QUrl::fromLocalFile(QStringLiteral("/media/rider/SD"))));
    }

    void loadingModeRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("volume") << "volume" << int(TripLoadingMode::volume);
        QTest::newRow("singleFile") << "singleFile" << int(TripLoadingMode::singleFile);
        QTest::newRow("capital") << "Volume" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void loadingModeRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto mode = fromRawValue<TripLoadingMode>(text);
        // Checked before the value is read, so a missing mode in a valid row fails here instead of
        // being skipped by the condition below.
        QCOMPARE(mode.has_value(), expected >= 0);
        if (mode)
            QCOMPARE(int(*mode), expected);
        // The order and the default do not depend on the row; they are simply checked again with
        // each one.
        QCOMPARE(allCases<TripLoadingMode>().front(), TripLoadingMode::mtp);
        QCOMPARE(allCases<TripLoadingMode>().back(), TripLoadingMode::singleFile);
        QCOMPARE(defaultTripLoadingMode, TripLoadingMode::volume);
    }

    void tripItemEquality()
    {
        TripItem a { .fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.trip")),
            .name = QStringLiteral("Alps"),
            .mtpMetadata = MTPTripMetadata { 17, 0x10001, 4 } };
        TripItem b = a;
        b.name = QStringLiteral("Dolomites");
        b.mtpMetadata = std::nullopt;
        // Name and MTP metadata differ by now, yet the items are equal because the copy kept the
        // id.
        QCOMPARE(a, b);
        b.isImported = true;
        QVERIFY(a != b);
        // The items are unequal here but still hash alike. That is allowed: equal items must share
        // a hash, while unequal ones may, at the cost of a collision.
        QCOMPARE(qHash(a), qHash(b));
        // No id is given, so the new item gets one of its own and differs from the first despite
        // the same file and name.
        const TripItem fresh { .fileURL = a.fileURL, .name = a.name };
        QVERIFY(fresh.id != a.id);
        QVERIFY(fresh != a);
    }

    void vehicleItemEquality()
    {
        VehicleFileItem a { .name = QStringLiteral("Adventure Bike"), .mtpMetadata = MTPVehicleMetadata { 5, 1, 2 } };
        VehicleFileItem b = a;
        // Changing the active flag leaves the vehicles equal, so comparing two items does not
        // reveal a switch of the active vehicle.
        b.isActive = true;
        b.name = QStringLiteral("Other");
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // The same name is not enough, because the temporary item has its own id.
        QVERIFY(a != VehicleFileItem { .name = a.name });
    }
};

WL_TEST_MAIN(TripItemsTest)
#include "tst_TripItems.moc"
