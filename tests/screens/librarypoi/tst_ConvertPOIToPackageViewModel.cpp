// A library GPI file converted into a package beside it: the points compared, the next
// free name taken, failures shown, the GPI file left as it was.
#include "LibraryPOITestLibrary.h"

#include "screens/librarypoi/ConvertPOIToPackageViewModel.h"
#include "tests/support/WarningGuard.h"

using namespace wl;
using wl::test::awaitTask;
using Library = wl::test::LibraryPOITestLibrary;

class TestConvertPOIToPackageViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }


    void convertsAGPIFileIntoAPackageBesideIt()
    {
        Library t;
        QList<POIImportEntry> entries = Library::points(3, QStringLiteral("Pass"));
        entries[1].proximityAlertEnabled = true;
        entries[1].proximityAlertDistanceMeters = 250;
        entries[2].comment = QStringLiteral("Steep");
        const QString gpi = t.writeGPI(QStringLiteral("Alps.2024.gpi"), entries);
        const QByteArray original = test::readFile(gpi);
        ConvertPOIToPackageViewModel model(&t.store);
        QList<QUrl> reported;
        QSignalSpy converting(&model, &ConvertPOIToPackageViewModel::isConvertingChanged);
        awaitTask(model.convert(QUrl::fromLocalFile(gpi), QUrl::fromLocalFile(t.root()),
            [&reported](QUrl url) { reported.append(url); }));
        QCOMPARE(converting.count(), 2);
        QVERIFY(!model.isConverting());
        QVERIFY(!model.errorMessage());
        QCOMPARE(reported, (QList<QUrl> { QUrl::fromLocalFile(t.path(QStringLiteral("Alps.2024.wlpoi"))) }));
        QCOMPARE(test::readFile(gpi), original);

        const POIPackage package = t.readPackage(QStringLiteral("Alps.2024.wlpoi"));
        const QList<ParsedPOIWaypoint> points
            = GPIFileParser::parseWaypoints(original, { POISymbolBitmapCache::Category::session, QUrl() }).waypoints;
        QCOMPARE(package.waypoints.size(), points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            QCOMPARE(package.waypoints.at(i).name, points.at(i).name);
            QVERIFY(qAbs(package.waypoints.at(i).coordinate.latitude - points.at(i).coordinate.latitude) < 1e-6);
            QVERIFY(qAbs(package.waypoints.at(i).coordinate.longitude - points.at(i).coordinate.longitude) < 1e-6);
        }
        QCOMPARE(package.waypoints.at(1).proximityDistanceMeters, std::optional<qint64>(250));
        QCOMPARE(package.waypoints.at(2).comment, std::optional<QString>(QStringLiteral("Steep")));

        // A second conversion takes the next free name and reports exactly that one.
        reported.clear();
        awaitTask(model.convert(QUrl::fromLocalFile(gpi), QUrl::fromLocalFile(t.root()),
            [&reported](QUrl url) { reported.append(url); }));
        QCOMPARE(reported, (QList<QUrl> { QUrl::fromLocalFile(t.path(QStringLiteral("Alps.2024 2.wlpoi"))) }));
        QCOMPARE(model.createdURL(), reported.at(0));

        // The area lists and opens the new package.
        t.reload();
        awaitTask(t.model->openPackage(QStringLiteral("Alps.2024 2.wlpoi")));
        QCOMPARE(t.waypointNames(), (QStringList { "Pass 1", "Pass 2", "Pass 3" }));
    }

    // A GPI file whose name takes (nearly) all the bytes a name may: the package's name is
    // cut as every name made from a rider's text is, with room for the next free variant.
    void aGPIFileWithALongNameIsConvertedUnderAShorterName_data()
    {
        QTest::addColumn<QString>("base"); // of the GPI file
        QTest::addColumn<QString>("package");
        QTest::newRow("254 bytes") << QString(250, u'a') << QString(234, u'a');
        QTest::newRow("255 bytes") << QString(251, u'b') << QString(234, u'b');
        // Two bytes a character: cut at a whole one.
        QTest::newRow("255 bytes of two-byte characters, and one")
            << QString(125, QChar(0xE9)) + u'c' << QString(117, QChar(0xE9));
    }
    void aGPIFileWithALongNameIsConvertedUnderAShorterName()
    {
        QFETCH(QString, base);
        QFETCH(QString, package);
        Library t;
        const QString name = base + QStringLiteral(".gpi");
        QVERIFY(name.toUtf8().size() >= 254 && name.toUtf8().size() <= 255);
        const QString gpi = t.writeGPI(name, Library::points(2, QStringLiteral("Pass")));
        ConvertPOIToPackageViewModel model(&t.store);
        awaitTask(model.convert(QUrl::fromLocalFile(gpi), QUrl::fromLocalFile(t.root())));
        QCOMPARE(model.errorMessageText(), QString());
        QCOMPARE(model.createdURL(), QUrl::fromLocalFile(t.path(package + QStringLiteral(".wlpoi"))));
        QCOMPARE(t.readPackage(package + QStringLiteral(".wlpoi")).waypoints.size(), 2);

        // Again: the next free name, which fits too.
        awaitTask(model.convert(QUrl::fromLocalFile(gpi), QUrl::fromLocalFile(t.root())));
        QCOMPARE(model.errorMessageText(), QString());
        QCOMPARE(model.createdURL(), QUrl::fromLocalFile(t.path(package + QStringLiteral(" 2.wlpoi"))));
        QCOMPARE(t.readPackage(package + QStringLiteral(" 2.wlpoi")).waypoints.size(), 2);
    }

    // A sound of the file that cannot be put in: the package is made, and beside "Created"
    // the sheet says which point's sound did not go in, after what a package cannot hold.
    void soundsThatDidNotGoInAreListed()
    {
        Library t;
        // The hand-made file's sound is no MP3 the encoder reads.
        const QString gpi = t.path(QStringLiteral("Alps.gpi"));
        QVERIFY(QFile::copy(test::fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi")), gpi));
        ConvertPOIToPackageViewModel model(&t.store);
        test::captureStandardOutput([&] { awaitTask(model.convert(QUrl::fromLocalFile(gpi), QUrl::fromLocalFile(t.root()))); });
        QCOMPARE(model.createdURL(), QUrl::fromLocalFile(t.path(QStringLiteral("Alps.wlpoi"))));
        const QString message = model.errorMessageText();
        const QStringList lines = message.split(u'\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Not everything went in:"));
        QCOMPARE(lines[1],
            QStringLiteral(
                "A package cannot hold the addresses of 1 point, the contact data of 1 point; they were left out."));
        QVERIFY2(lines[2].startsWith(QStringLiteral("Pass: audio (")), qPrintable(message));
        QCOMPARE(t.readPackage(QStringLiteral("Alps.wlpoi")).waypoints.size(), 2);
    }

    // A file with points that could not be read: the package holds the others, and the
    // sheet says how many went in, how many did not and why.
    void pointsThatCouldNotBeReadAreTold()
    {
        Library t;
        const QString gpi = t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(3, QStringLiteral("Pass")));
        QByteArray bytes = test::readFile(gpi);
        // The second point's main part is cut to 10 bytes: too short for a position and a name.
        const qsizetype second = bytes.indexOf(QByteArray("Pass 2")) - 11 - 8 - 12;
        QCOMPARE(bytes.mid(second, 2), QByteArray::fromHex("0200"));
        bytes[second + 8] = char(10);
        test::writeFile(gpi, bytes);
        ConvertPOIToPackageViewModel model(&t.store);
        test::captureStandardOutput(
            [&] { awaitTask(model.convert(QUrl::fromLocalFile(gpi), QUrl::fromLocalFile(t.root()))); });
        QCOMPARE(model.createdURL(), QUrl::fromLocalFile(t.path(QStringLiteral("Alps.wlpoi"))));
        QCOMPARE(model.errorMessageText(),
            QStringLiteral("Not everything went in:\nNot every point went in: 2 of the file\u2019s 3 points could be "
                           "read; 1 could not, as its record is too short to hold a position and a name."));
        QCOMPARE(t.readPackage(QStringLiteral("Alps.wlpoi")).waypoints.size(), 2);
    }

    void aFailedConversionIsShownAndClearedByTheNext()
    {
        Library t;
        test::writeFile(t.path(QStringLiteral("notes.txt")), "x");
        ConvertPOIToPackageViewModel model(&t.store);
        bool called = false;
        awaitTask(model.convert(QUrl::fromLocalFile(t.path(QStringLiteral("notes.txt"))), QUrl::fromLocalFile(t.root()),
            [&called](QUrl) { called = true; }));
        QVERIFY(!called);
        QCOMPARE(model.errorMessageText(),
            QStringLiteral("Invalid POI package: Source file does not have a .gpi extension: notes.txt"));
        QVERIFY(!QFileInfo::exists(t.path(QStringLiteral("notes.wlpoi"))));

        const QString gpi = t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(1));
        QSignalSpy errors(&model, &ConvertPOIToPackageViewModel::errorMessageChanged);
        awaitTask(model.convert(QUrl::fromLocalFile(gpi), QUrl::fromLocalFile(t.root())));
        QVERIFY(!model.errorMessage());
        QVERIFY(errors.count() >= 1);
        QCOMPARE(model.createdURL(), QUrl::fromLocalFile(t.path(QStringLiteral("Alps.wlpoi"))));
    }
};

WL_TEST_GUI_MAIN(TestConvertPOIToPackageViewModel)
#include "tst_ConvertPOIToPackageViewModel.moc"
