/*
 * Checks how packages become GPX text and come back, including what the parser drops, replaces,
 * logs or refuses. document() wraps snippets of metadata and waypoints into a whole GPX text,
 * which read() takes together with the package URL. That URL locates the asset files and supplies
 * the name printed in log lines, so tests concerned with assets prepare a temporary folder before
 * reading. Log lines arrive on standard output and are captured around read(), because their exact
 * text or number is part of the result. Each _data slot fills the table for the test function of
 * the same name.
 */
#include "formats/poi/POIPackageGPXParser.h"
#include "model/POIPackageStoreError.h"
#include "platform/GuardedFileRead.h"
#include "platform/UuidText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QTemporaryDir>

using namespace wl;

namespace {

// This id appears in the asset file names and in the golden file. The identifier test also reads
// its lower-case spelling and expects the same value, so letter case does not distinguish ids.
const QUuid firstID = *parseUuid(u"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
const QUuid secondID = *parseUuid(u"FFFFFFFF-0000-4000-8000-000000000001");
const QUuid customID = *parseUuid(u"11111111-2222-4333-8444-555555555555");

// Builds the package as read() returns it from the golden file: fields the file does not mention
// stay unset. The first waypoint fills nearly all fields, the second little more than id, position
// and symbol, so both branches of the optional fields are exercised. Changing a value here means
// changing the fixture too.
POIPackage namedTwoWaypoints(const QUrl& url)
{
    POIPackage package;
    package.url = url;
    package.fileType = POIPackageFileType::tourGuide;
    package.categoryMode = POIPackageCategoryMode::named(QStringLiteral("Pubs & \"Bars\""));
    POIPackageWaypoint first;
    first.id = firstID;
    // Ampersand and angle brackets must be escaped on writing and restored on reading; the
    // category name adds double quotes and the comment an apostrophe to the same check.
    first.name = QStringLiteral("Fish & Chips <Bar>");
    first.coordinate = { -33.5, 151.2093 };
    first.comment = QStringLiteral("Rider's stop");
    first.description = QStringLiteral("Open > 9");
    first.imageRelativePath = QStringLiteral("images/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg");
    first.audioRelativePath = QStringLiteral("audio/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.mp3");
    // A bare file name without its folder: the matching file lies at symbols/symbol-001.bmp inside
    // the package, whereas image and audio paths carry their folder themselves.
    first.symbol = POIPackageSymbolReference::packageEmbedded(QStringLiteral("symbol-001.bmp"));
    first.proximityDistanceMeters = 250;
    POIPackageWaypoint second;
    second.id = secondID;
    // Coordinates are written with seven decimals, so -0.0000001 is the smallest step that
    // survives. Fewer digits would give zero, and exponent notation would not match the golden
    // text.
    second.coordinate = { 0, -0.0000001 };
    second.symbol = POIPackageSymbolReference::libraryCustom(customID);
    package.waypoints = { first, second };
    return package;
}

// Differs from namedTwoWaypoints() in holding empty strings and a zero distance where the other
// has unset optionals. Both must produce the same bytes, but the two packages are not
// interchangeable for comparison after reading, since an absent element comes back unset.
POIPackage namedTwoWaypointsAsWritten(const QUrl& url)
{
    POIPackage package = namedTwoWaypoints(url);
    // Written only when not empty or at least one metre; these do not change the file.
    package.waypoints[1].comment = QString();
    package.waypoints[1].imageRelativePath = QString();
    package.waypoints[1].proximityDistanceMeters = 0;
    return package;
}

// Declares the gpxwl and gpxx prefixes on the root, so snippets may use them freely. Metadata goes
// before the waypoints, the order GPX 1.1 prescribes. Either part may be empty; without metadata
// there is no package block, and read() then logs that it uses defaults.
QByteArray document(const QByteArray& metadata, const QByteArray& waypoints)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" "
           "xmlns:gpxwl=\"https://www.wanderloom.app/wanderloom/gpx-extensions/v1\" "
           "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\n"
        + metadata + waypoints + "</gpx>\n";
}

// Wraps settings in the place where the parser looks for them, metadata then extensions. An empty
// argument still yields a block, which is enough to keep the line about defaults out of the log.
QByteArray packageBlock(const QByteArray& content)
{
    return "<metadata><extensions><gpxwl:POIPackage>" + content + "</gpxwl:POIPackage></extensions></metadata>\n";
}

// Creates a one-byte file and its parent folder. For "images/a.jpg" the folder made is "images".
// The content is irrelevant to the tests using it, since they need the asset to exist and do not
// look inside.
void touch(const QString& folder, const QString& relativePath)
{
    QDir(folder).mkpath(QFileInfo(relativePath).path());
    test::writeFile(folder + u'/' + relativePath, "x");
}

} // namespace

class POIPackageGPXParserTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so the setting is in force for all
    // the tests of the class.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Both rows pass packages without a URL. The read-back test writes a package that has one and
    // expects the same fixture bytes, so the folder location must not leak into the file.
    void writesTheGoldenFile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<POIPackage>("package");
        QTest::newRow("named, two waypoints") << "poi/named-two-waypoints~hand.gpx" << namedTwoWaypointsAsWritten({});
        POIPackage empty;
        empty.categoryMode = POIPackageCategoryMode::perSymbolType();
        QTest::newRow("per symbol, no waypoints") << "poi/per-symbol-empty~hand.gpx" << empty;
    }

    void writesTheGoldenFile()
    {
        QFETCH(QString, fixture);
        QFETCH(POIPackage, package);
        const QByteArray expected = test::readFile(test::fixturePath(fixture));
        // Comparison is done on UTF-8 bytes and not on strings, because the bytes are what ends up
        // on disk, including line ends and the final newline.
        const QByteArray written = POIPackageGPXParser::write(package).toUtf8();
        // A length mismatch ends the test here with two plain numbers, before the long byte arrays
        // are compared.
        QCOMPARE(written.size(), expected.size());
        QCOMPARE(written, expected);
    }

    // Goes the full circle: fixture bytes to contents, contents to package, package to the same
    // bytes. Equality after one direction alone could hide a value that is lost in reading and
    // also left out in writing.
    void readsTheGoldenFileBackAndWritesItAgain()
    {
        QTemporaryDir folder;
        // The three assets named by the golden file have to exist, since read() logs a line for a
        // missing one and the log is expected to be empty below.
        touch(folder.path(), QStringLiteral("images/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg"));
        touch(folder.path(), QStringLiteral("audio/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.mp3"));
        touch(folder.path(), QStringLiteral("symbols/symbol-001.bmp"));
        const QUrl url = QUrl::fromLocalFile(folder.path());
        const QByteArray bytes = test::readFile(test::fixturePath(QStringLiteral("poi/named-two-waypoints~hand.gpx")));

        POIPackageGPXParser::Contents contents;
        const QByteArray log = test::captureStandardOutput([&] { contents = POIPackageGPXParser::read(bytes, url); });
        QCOMPARE(log, QByteArray());
        // Contents has no URL of its own, so the package is put together by hand from the URL and
        // the three parts that were read.
        POIPackage package;
        package.url = url;
        package.fileType = contents.fileType;
        package.categoryMode = contents.categoryMode;
        package.waypoints = contents.waypoints;
        // Compared with the variant that has unset optionals: the file has no comment, image or
        // proximity for the second waypoint, and reading must not turn that into empty strings or
        // zero.
        QCOMPARE(package, namedTwoWaypoints(url));
        QCOMPARE(POIPackageGPXParser::write(package).toUtf8(), bytes);
    }

    // A longitude that prints as 180.0000000 is written as -180 (GPX 1.1 allows
    // [-180, 180)), and texts lose what XML 1.0 forbids, so the file reads back.
    void writesOnlyWhatGPXAllows()
    {
        POIPackage package;
        package.categoryMode = POIPackageCategoryMode::named(QStringLiteral("Edge\u0002"));
        POIPackageWaypoint edge;
        edge.id = firstID;
        // NUL and U+0019 are control characters that XML 1.0 does not admit even as character
        // references. They are removed without a substitute, so "Date", NUL, "line", U+0019
        // becomes "Dateline".
        edge.name = QStringLiteral("Date") + QChar(0) + QStringLiteral("line\u0019");
        // A high surrogate without its partner is no character and has no valid UTF-8 form;
        // dropping it leaves "ab".
        edge.comment = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        // Rounded to seven decimals, 179.99999996 becomes 180.0000000. The range check therefore
        // has to look at the rounded value, because the raw number is still below 180.
        edge.coordinate = { -16.5, 179.99999996 };
        edge.symbol = POIPackageSymbolReference::garminStandard(QStringLiteral("Flag, Blue"));
        package.waypoints = { edge };
        const QString written = POIPackageGPXParser::write(package);
        QVERIFY2(
            written.contains(QStringLiteral("<wpt lat=\"-16.5000000\" lon=\"-180.0000000\">")), qPrintable(written));

        // An empty URL suffices here, as the waypoint refers to no image, audio or embedded symbol
        // that would have to be found in a folder.
        const auto contents = POIPackageGPXParser::read(written.toUtf8(), QUrl());
        QCOMPARE(contents.categoryMode, POIPackageCategoryMode::named(QStringLiteral("Edge")));
        QCOMPARE(contents.waypoints.size(), 1);
        QCOMPARE(contents.waypoints[0].name, QStringLiteral("Dateline"));
        QCOMPARE(contents.waypoints[0].comment, std::optional<QString>(QStringLiteral("ab")));
        QCOMPARE(contents.waypoints[0].coordinate.longitude, -180.0);
    }

    // The count column tells whether the waypoint survives at all. Bad coordinates discard the
    // whole waypoint, while a bad proximity or link costs just that field. Rows with count 0 fill
    // the remaining columns merely because each row must supply a value for each column.
    void readsWaypointFields_data()
    {
        QTest::addColumn<QByteArray>("wpt");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<qint64>>("proximity");
        QTest::addColumn<std::optional<QString>>("image");
        QTest::addColumn<QString>("symbol");

        const auto none = std::optional<qint64>();
        const auto noPath = std::optional<QString>();
        // Coordinates are parsed strictly, so the blank before 47.1 rejects the waypoint. Element
        // texts are treated differently: the name " A " in a later row is trimmed to "A".
        QTest::newRow("leading space in lat") << QByteArray("<wpt lat=\" 47.1\" lon=\"8\"><name>A</name></wpt>") << 0
                                              << QString() << none << noPath << QString();
        QTest::newRow("lon missing") << QByteArray("<wpt lat=\"47.1\"><name>A</name></wpt>") << 0 << QString() << none
                                     << noPath << QString();
        // Proximity is cut to whole metres, not rounded: 150.9 gives 150, where rounding would
        // give 151.
        QTest::newRow("fraction cut off")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><name> A </name><extensions><gpxx:WaypointExtension>"
                          "<gpxx:Proximity>150.9</gpxx:Proximity></gpxx:WaypointExtension></extensions></wpt>")
            << 1 << "A" << std::optional<qint64>(150) << noPath << QString();
        QTest::newRow("proximity not a number")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><extensions><gpxx:WaypointExtension>"
                          "<gpxx:Proximity>abc</gpxx:Proximity></gpxx:WaypointExtension></extensions></wpt>")
            << 1 << "" << none << noPath << QString();
        // 1e300 is a valid double but far above the qint64 maximum of about 9.2e18. Converting it
        // would be undefined behaviour in C++, so the value has to be range-checked first and is
        // left unset.
        QTest::newRow("proximity beyond 64 bits")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><extensions><gpxx:WaypointExtension>"
                          "<gpxx:Proximity>1e300</gpxx:Proximity></gpxx:WaypointExtension></extensions></wpt>")
            << 1 << "" << none << noPath << QString();
        QTest::newRow("proximity outside the extension")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><extensions><gpxx:Proximity>5</gpxx:Proximity></extensions></wpt>")
            << 1 << "" << none << noPath << QString();
        // The file named here exists in the folder, so the unset image comes from the missing type
        // and not from a missing asset. The image/png row rests on the same ground.
        QTest::newRow("link without type")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><link href=\"images/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg\"/>"
                          "</wpt>")
            << 1 << "" << none << noPath << QString();
        QTest::newRow("link of type image/png")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><link href=\"images/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg\">"
                          "<type>image/png</type></link></wpt>")
            << 1 << "" << none << noPath << QString();
        // Blanks around the media type are ignored. The empty sym element yields an empty symbol
        // encoding, the same as in rows that have no sym element.
        QTest::newRow("image link") << QByteArray(
            "<wpt lat=\"1\" lon=\"2\"><link href=\"images/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg\">"
            "<type> image/jpeg </type></link><sym></sym></wpt>")
                                    << 1 << "" << none
                                    << std::optional<QString>("images/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg")
                                    << QString();
        QTest::newRow("standard symbol") << QByteArray("<wpt lat=\"1\" lon=\"2\"><sym>Fuel</sym></wpt>") << 1 << ""
                                         << none << noPath << "Fuel";
    }

    void readsWaypointFields()
    {
        QFETCH(QByteArray, wpt);
        QFETCH(int, count);
        QTemporaryDir folder;
        touch(folder.path(), QStringLiteral("images/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg"));
        const auto contents = POIPackageGPXParser::read(
            document(packageBlock("<gpxwl:FileType>POI</gpxwl:FileType>"), wpt), QUrl::fromLocalFile(folder.path()));
        QCOMPARE(contents.waypoints.size(), count);
        // Without a waypoint, first() would have nothing to return, and the other columns hold
        // just fillers.
        if (count == 0)
            return;
        const POIPackageWaypoint& waypoint = contents.waypoints.first();
        QTEST(waypoint.name, "name");
        QTEST(waypoint.proximityDistanceMeters, "proximity");
        QTEST(waypoint.imageRelativePath, "image");
        QTEST(waypoint.symbol.encoded(), "symbol");
        // No row supplies a WaypointID, so this shows that an id is made up for each waypoint that
        // comes without one.
        QVERIFY(!waypoint.id.isNull());
    }

    // Settings fall back one by one: a missing or unknown value takes its own default and leaves
    // the others as read. The log line is reserved for the case that no block is found, hence the
    // separate logsDefault column.
    void readsPackageSettings_data()
    {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<POIPackageFileType>("fileType");
        QTest::addColumn<POIPackageCategoryMode>("mode");
        QTest::addColumn<bool>("logsDefault");

        QTest::newRow("per symbol drops the name")
            << packageBlock("<gpxwl:FileType>TourGuide</gpxwl:FileType><gpxwl:CategoryMode>PerSymbolType"
                            "</gpxwl:CategoryMode><gpxwl:CategoryName>X</gpxwl:CategoryName>")
            << POIPackageFileType::tourGuide << POIPackageCategoryMode::perSymbolType() << false;
        QTest::newRow("named without a name")
            << packageBlock("<gpxwl:CategoryMode>Named</gpxwl:CategoryMode>") << POIPackageFileType::poi
            << POIPackageCategoryMode::named("Imported") << false;
        // An element that is present but empty counts as a chosen name. The default "Imported"
        // applies when the element is absent, as in the row above.
        QTest::newRow("empty name stays empty")
            << packageBlock("<gpxwl:CategoryName></gpxwl:CategoryName>") << POIPackageFileType::poi
            << POIPackageCategoryMode::named("") << false;
        // Values are matched with regard to case: "tourguide" is not "TourGuide" and falls back to
        // poi, while the category name beside it is still taken.
        QTest::newRow("unknown file type")
            << packageBlock("<gpxwl:FileType>tourguide</gpxwl:FileType><gpxwl:CategoryName>A</gpxwl:CategoryName>")
            << POIPackageFileType::poi << POIPackageCategoryMode::named("A") << false;
        // document() declares no ext prefix. The reader is still expected to come back with
        // defaults and a log line instead of an error.
        QTest::newRow("other prefix") << QByteArray(
            "<metadata><extensions><ext:POIPackage><ext:FileType>TourGuide</ext:FileType>"
            "</ext:POIPackage></extensions></metadata>")
                                      << POIPackageFileType::poi << POIPackageCategoryMode::named("Imported") << true;
        QTest::newRow("block outside metadata")
            << QByteArray("<extensions><gpxwl:POIPackage><gpxwl:FileType>TourGuide</gpxwl:FileType>"
                          "</gpxwl:POIPackage></extensions>")
            << POIPackageFileType::poi << POIPackageCategoryMode::named("Imported") << true;
    }

    void readsPackageSettings()
    {
        QFETCH(QByteArray, metadata);
        QFETCH(bool, logsDefault);
        QTemporaryDir folder;
        // This path is not created on disk. Its last component is what the log line must show, and
        // no asset is looked up because the document has no waypoints.
        const QString path = folder.path() + QStringLiteral("/Alps.wlpoi");
        POIPackageGPXParser::Contents contents;
        const QByteArray log = test::captureStandardOutput(
            [&] { contents = POIPackageGPXParser::read(document(metadata, {}), QUrl::fromLocalFile(path)); });
        QTEST(contents.fileType, "fileType");
        QTEST(contents.categoryMode, "mode");
        QCOMPARE(log,
            logsDefault ? QByteArray("[POIPackageGPXParser] No gpxwl:POIPackage block found in Alps.wlpoi; defaulting "
                                     "to FileType=POI, CategoryMode=Named('Imported').\n")
                        : QByteArray());
    }

    // A readable id is kept so that the waypoint stays the same across loads. An unreadable and an
    // absent one are each replaced, and the replacements must differ, or two waypoints would share
    // one identity.
    void keepsWaypointIdentifiersOrMakesNewOnes()
    {
        const QByteArray wpts = "<wpt lat=\"1\" lon=\"2\"><extensions><gpxwl:WaypointID>"
                                "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9</gpxwl:WaypointID></extensions></wpt>"
                                "<wpt lat=\"1\" lon=\"2\"><extensions><gpxwl:WaypointID>nope</gpxwl:WaypointID>"
                                "</extensions></wpt>"
                                "<wpt lat=\"1\" lon=\"2\"/>";
        const auto contents = POIPackageGPXParser::read(document({}, wpts), QUrl::fromLocalFile(QDir::tempPath()));
        QCOMPARE(contents.waypoints.size(), 3);
        QCOMPARE(contents.waypoints[0].id, firstID);
        QVERIFY(!contents.waypoints[1].id.isNull());
        QVERIFY(!contents.waypoints[2].id.isNull());
        QVERIFY(contents.waypoints[1].id != contents.waypoints[2].id);
    }

    // A missing file is reported but its path stays in the waypoint, so saving such a package
    // again does not lose the reference. The log names the asset, the waypoint and the package.
    void logsMissingAssetsAndKeepsTheirPaths()
    {
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/Alps.wlpoi");
        QDir().mkpath(path);
        const QByteArray wpt = "<wpt lat=\"1\" lon=\"2\"><link href=\"audio/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.mp3\">"
                               "<type>audio/mpeg</type></link><extensions><gpxwl:WaypointID>"
                               "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9</gpxwl:WaypointID></extensions></wpt>";
        POIPackageGPXParser::Contents contents;
        // The empty package block keeps the line about defaults out of the output, which lets the
        // whole log be compared with one expected line.
        const QByteArray log = test::captureStandardOutput(
            [&] { contents = POIPackageGPXParser::read(document(packageBlock({}), wpt), QUrl::fromLocalFile(path)); });
        QCOMPARE(log,
            QByteArray("[POIPackageGPXParser] Missing audio asset audio/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.mp3 "
                       "referenced by waypoint 0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9 in Alps.wlpoi.\n"));
        QCOMPARE(contents.waypoints.first().audioRelativePath,
            std::optional<QString>("audio/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.mp3"));
    }

    // Covers two kinds of rejection. Most rows fail by the form of the path alone: "..", an
    // absolute path, a second folder level, empty or dot parts, a backslash. The last row is well
    // formed and fails once links are resolved.
    void ignoresPathsThatLeaveThePackage_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QByteArray>("symbol");
        // Whether both paths have the form of a file of the package, which a link then leads
        // out of; the others name no file of the package at all.
        QTest::addColumn<bool>("linkedOut");
        QTest::newRow("parent folder") << QByteArray("../secret.jpg") << QByteArray("Package:../secret.bmp") << false;
        QTest::newRow("through images") << QByteArray("images/../../secret.jpg")
                                        << QByteArray("Package:symbol-001.bmp/../../../secret.bmp") << false;
        QTest::newRow("absolute") << QByteArray("/etc/passwd") << QByteArray("Package:/etc/passwd") << false;
        QTest::newRow("deeper than one folder")
            << QByteArray("images/2024/holiday.jpg") << QByteArray("Package:2024/holiday.bmp") << false;
        QTest::newRow("empty and dot parts")
            << QByteArray("images//holiday.jpg") << QByteArray("Package:./symbol-001.bmp") << false;
        QTest::newRow("a dot folder") << QByteArray("./holiday.jpg") << QByteArray("Package:..") << false;
        QTest::newRow("backslash") << QByteArray("images\\holiday.jpg") << QByteArray("Package:a\\b.bmp") << false;
        QTest::newRow("linked out of the folder") << QByteArray("images/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg")
                                                  << QByteArray("Package:symbol-002.bmp") << true;
    }

    // In each case the waypoint itself survives without its picture and with the standard symbol
    // "Flag, Blue". The rejection shows up both in the log and in leftOutFiles.
    void ignoresPathsThatLeaveThePackage()
    {
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, symbol);
        QFETCH(bool, linkedOut);
        QTemporaryDir root;
        const QString package = root.path() + QStringLiteral("/Shared.wlpoi");
        const QString outside = root.path() + QStringLiteral("/outside");
        QDir().mkpath(package + QStringLiteral("/symbols"));
        QDir().mkpath(outside);
        // The targets of the links exist, so in the linked row the files could be reached. Their
        // rejection therefore cannot be mistaken for a missing asset.
        test::writeFile(outside + QStringLiteral("/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.jpg"), "private");
        test::writeFile(outside + QStringLiteral("/symbol-002.bmp"), "private");
        // QFile::link takes the target first and the name of the link second. Here the whole
        // images folder is a link, while for symbols a single file inside a real folder is one, so
        // both levels are tested.
        QVERIFY(QFile::link(outside, package + QStringLiteral("/images")));
        QVERIFY(QFile::link(
            outside + QStringLiteral("/symbol-002.bmp"), package + QStringLiteral("/symbols/symbol-002.bmp")));

        const QByteArray wpt = "<wpt lat=\"1\" lon=\"2\"><name>Pass</name><link href=\"" + image
            + "\"><type>image/jpeg</type></link>" + "<sym>" + symbol + "</sym></wpt>";
        POIPackageGPXParser::Contents contents;
        const QByteArray log = test::captureStandardOutput([&] {
            contents = POIPackageGPXParser::read(document(packageBlock({}), wpt), QUrl::fromLocalFile(package));
        });
        QCOMPARE(contents.waypoints.size(), 1);
        QCOMPARE(contents.waypoints.first().imageRelativePath, std::nullopt);
        QCOMPARE(contents.waypoints.first().symbol, POIPackageSymbolReference::garminStandard("Flag, Blue"));
        // One line for the picture and one for the symbol; neither rejection may swallow the
        // other.
        QCOMPARE(log.count("[POIPackageGPXParser] Ignoring "), 2);
        QVERIFY(log.contains(image));
        // What was dropped is kept for whoever uses the package, to tell the rider.
        const QString reason = linkedOut ? linkLeadsOutReason(package) : notAFileOfThePackageReason();
        // The order is fixed: symbol first, then picture, although the link precedes sym in the
        // GPX. mid(8) removes the eight characters of "Package:", so "Package:../secret.bmp" is
        // listed as "../secret.bmp".
        const QList<POIPackageLeftOutFile> leftOut {
            { QStringLiteral("Pass"), POIPackageLeftOutFile::Kind::symbol, QString::fromUtf8(symbol.mid(8)), reason },
            { QStringLiteral("Pass"), POIPackageLeftOutFile::Kind::picture, QString::fromUtf8(image), reason },
        };
        QCOMPARE(contents.leftOutFiles, leftOut);
    }

    // The rows cover text that ends too early, a document type that defines an entity, and text
    // that is no XML. Each must end in an exception, not in partly filled contents.
    void refusesMalformedXML_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unclosed") << QByteArray("<gpx><wpt lat=\"1\" lon=\"2\">");
        QTest::newRow("entity definitions")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"b\">]><gpx>&a;</gpx>");
        QTest::newRow("not xml") << QByteArray("hello");
    }

    void refusesMalformedXML()
    {
        QFETCH(QByteArray, bytes);
        try {
            POIPackageGPXParser::read(bytes, QUrl::fromLocalFile(QDir::tempPath()));
            // Reached when read() returns normally, which would mean the bad text was accepted. An
            // exception of another type is not caught below and also fails the test.
            QFAIL("no error");
        } catch (const POIPackageStoreError& error) {
            QCOMPARE(error.kind(), POIPackageStoreError::Kind::invalidGPX);
            // The fixed introduction is checked exactly, but of the detail just that there is one,
            // as its wording depends on what went wrong.
            QVERIFY(error.errorDescription().startsWith("Failed to read package GPX: "));
            QVERIFY(error.detail().size() > 0);
        }
    }
};

WL_TEST_MAIN(POIPackageGPXParserTest)
#include "tst_POIPackageGPXParser.moc"
