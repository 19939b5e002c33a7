/*
 * Checks how waypoint symbol names, codes, references and place categories turn into pictures,
 * file URLs and icon names. Table tests call static functions or use a default-built registry,
 * while tests of extracted, custom or package pictures build a registry from a fixture's temporary
 * folders. The fixture must be filled first: a test sets the source string, writes pictures, then
 * asks the registry and judges by size, colour or URL scheme which place the answer came from.
 * Extracted pictures are 10 by 10 and built-in symbols 64 by 64, so size alone tells them apart.
 */
#include "symbols/IconSet.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

using namespace wl;

namespace {

// Its text form is lower case, while the custom picture's expected file name is upper case, so a
// lookup that copied the reference unchanged would fail.
const QUuid someId = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789"));

// A registry over temporary folders with a symbol source the test sets.
struct Fixture {
    // Must stay the first member: the paths below are initialised from root.path(), and members
    // are initialised in declaration order. The folder is deleted with the fixture, so tests
    // declare the fixture before the registry that uses it.
    QTemporaryDir root;
    // Shared with the callback made in sources(), so a test can write a new value through this
    // pointer and the callback returns it on its next call.
    std::shared_ptr<QString> source = std::make_shared<QString>();
    QString extracted = root.path() + QStringLiteral("/GarminSymbols");
    QString custom = root.path() + QStringLiteral("/CustomSymbols");

    // Starts from the default sources and replaces three fields, so the resource directory stays
    // the built-in one unless a test changes it. With false the extracted folder is an empty
    // optional, which is a different case from a path to a folder that does not exist.
    WaypointSymbolRegistry::Sources sources(bool withExtractedFolder = true) const
    {
        WaypointSymbolRegistry::Sources s = WaypointSymbolRegistry::defaultSources();
        // Captures a copy of the pointer, not of the text or of the fixture, so the string is read
        // at call time and stays alive as long as the callback does.
        s.symbolSource = [source = source] { return *source; };
        s.garminSymbolsDirectory = withExtractedFolder ? std::optional<QString>(extracted) : std::nullopt;
        s.customSymbolsDirectory = custom;
        return s;
    }

    // Writes a 10 by 10 PNG of one colour under the given name. A failed QVERIFY returns from this
    // helper only; the calling test is marked as failed but by default carries on.
    void extract(const QString& iopName, QColor colour) const
    {
        QDir().mkpath(extracted);
        QImage image(10, 10, QImage::Format_RGBA8888);
        image.fill(colour);
        QVERIFY(image.save(extracted + QLatin1Char('/') + iopName + QStringLiteral(".png")));
    }
};

// A missing image gives an invalid QColor, which equals no real colour, so a comparison fails
// cleanly instead of reading an empty optional.
QColor centre(const std::optional<QImage>& image)
{
    return image ? image->pixelColor(image->width() / 2, image->height() / 2) : QColor();
}

} // namespace

// Qt Test finds the private slots by name and pairs each one with the slot of the same name plus
// "_data", running it once per row. Renaming one of a pair breaks the link between them.
class WaypointSymbolRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void tablesAreOneToOne()
    {
        // Equal sizes alone would not prove the tables one to one. 197 names giving 197 distinct
        // values shows that no two names share a value; the code table having the same value set
        // with 197 keys shows the same for codes.
        const auto& names = WaypointSymbolRegistry::nameToIOPName();
        const auto& codes = WaypointSymbolRegistry::codeToIOPName();
        QCOMPARE(names.size(), 197);
        QCOMPARE(codes.size(), 197);
        const QList<QString> fromNames = names.values();
        const QList<QString> fromCodes = codes.values();
        QCOMPARE(QSet<QString>(fromNames.cbegin(), fromNames.cend()).size(), 197);
        QCOMPARE(
            QSet<QString>(fromNames.cbegin(), fromNames.cend()), QSet<QString>(fromCodes.cbegin(), fromCodes.cend()));
        // Keys are matched with their exact case, so this count guards their spelling:
        // capitalising a key such as "flag" would change the total and break lookups of the old
        // form.
        int lowerCase = 0;
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            QVERIFY(it.value().startsWith(QLatin1String("IOP_SYM_")));
            lowerCase += it.key().front().isLower();
        }
        QCOMPARE(lowerCase, 12);
        QVERIFY(names.contains(WaypointSymbolRegistry::defaultSymbolName()));
    }

    // The near misses differ from "Flag, Blue" by one letter's case or one space and must find
    // nothing, so the lookup neither folds case nor trims.
    void lookups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("iopName"); // empty: not in the catalogue
        QTest::newRow("default") << "Flag, Blue"
                                 << "IOP_SYM_BLUE_FLAG";
        QTest::newRow("flag is another symbol") << "flag"
                                                << "IOP_SYM_AMERICAN_FLAG";
        QTest::newRow("lower-case b") << "Flag, blue"
                                      << "";
        QTest::newRow("no space") << "Flag,Blue"
                                  << "";
        QTest::newRow("trailing space") << "Flag, Blue "
                                        << "";
        QTest::newRow("code 0") << "Anchor"
                                << "IOP_SYM_ANCHOR";
        QTest::newRow("slash") << "Navaid, Red/White"
                               << "IOP_SYM_BUOY_RED_WHT";
        QTest::newRow("parentheses") << "City (Medium)"
                                     << "IOP_SYM_MEDIUM_CITY";
        QTest::newRow("digit first") << "Medical Facility"
                                     << "IOP_SYM_1ST_AID";
        QTest::newRow("last") << "Parachute Area"
                              << "IOP_SYM_PARACHUTE_AREA";
    }
    void lookups()
    {
        QFETCH(QString, name);
        QFETCH(QString, iopName);
        // value() gives a default-constructed string for an absent key, and a null QString equals
        // an empty one, so the empty column stands for "not found".
        QCOMPARE(WaypointSymbolRegistry::nameToIOPName().value(name), iopName);
        const WaypointSymbolRegistry registry;
        // The picture lookup must agree with the table: a picture exactly when the name is listed.
        QCOMPARE(registry.imageForSymbolName(name).has_value(), !iopName.isEmpty());
    }

    void codes_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("iopName");
        QTest::newRow("8284") << qint64(8284) << "IOP_SYM_BLUE_FLAG";
        // Zero is a real code, so it can't be used to mean "no symbol".
        QTest::newRow("0") << qint64(0) << "IOP_SYM_ANCHOR";
        QTest::newRow("16395") << qint64(16395) << "IOP_SYM_PARACHUTE_AREA";
        QTest::newRow("8490") << qint64(8490) << "IOP_SYM_HEART";
        // Numbers that the table skips, plus a negative one; each must give an empty name rather
        // than a neighbour's.
        for (qint64 missing : { 2, 3, 15, 8201, -1 })
            QTest::addRow("%lld", missing) << missing << "";
    }
    void codes()
    {
        QFETCH(qint64, code);
        QFETCH(QString, iopName);
        QCOMPARE(WaypointSymbolRegistry::codeToIOPName().value(code), iopName);
    }

    void everySymbolAndMarkerHasABuiltInPicture()
    {
        // Each catalogue entry is reached by two routes, its IOP name for the image and its
        // display name for the URL, and both must lead to identical pixels.
        const WaypointSymbolRegistry registry;
        QSet<QByteArray> distinct;
        for (const WaypointSymbol& symbol : waypointSymbolCatalogue()) {
            const QString name = QString::fromUtf16(symbol.displayName);
            const auto image = registry.imageForIOPName(QString::fromLatin1(symbol.iopName));
            QVERIFY2(image && image->size() == QSize(64, 64), qPrintable(name));
            const auto url = registry.imageURLForSymbolName(name);
            QVERIFY2(url && url->scheme() == QLatin1String("qrc"), qPrintable(name));
            // QImage opens resource paths but not "qrc:" URLs, so the URL is first turned into a
            // path.
            const QImage fromFile(WaypointSymbolRegistry::filePath(*url));
            QCOMPARE(fromFile, *image);
            // Copies the raw pixels, so the set does not depend on the image staying alive. The
            // comparison is exact: two pictures that differ in a single pixel count as distinct.
            distinct.insert(QByteArray(reinterpret_cast<const char*>(image->constBits()), image->sizeInBytes()));
        }
        // A picker shows them side by side: no two symbols may look the same.
        QCOMPARE(distinct.size(), 197);
        for (WaypointRole role : { WaypointRole::start, WaypointRole::via, WaypointRole::shaping, WaypointRole::end })
            QVERIFY(registry.routePointMarkerImage(role).has_value());
    }

    void symbolSourceChoosesTheSet_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("extracted");
        // Only the exact text "garmin" selects the extracted set; another case, another word or an
        // empty value gives the built-in one.
        QTest::newRow("garmin") << "garmin" << true;
        QTest::newRow("capital G") << "Garmin" << false;
        QTest::newRow("bundled") << "bundled" << false;
        QTest::newRow("no value") << "" << false;
    }
    void symbolSourceChoosesTheSet()
    {
        QFETCH(QString, source);
        QFETCH(bool, extracted);
        Fixture f;
        *f.source = source;
        // The extracted picture exists in every row, so the source string alone decides the
        // outcome.
        f.extract(QStringLiteral("IOP_SYM_ANCHOR"), Qt::red);
        const WaypointSymbolRegistry registry(f.sources());
        const WaypointSymbolRegistry builtIn;
        const auto anchor = registry.imageForSymbolName(QStringLiteral("Anchor"));
        QVERIFY(anchor);
        QCOMPARE(anchor->size(), extracted ? QSize(10, 10) : QSize(64, 64));
        const auto url = registry.imageURLForSymbolName(QStringLiteral("Anchor"));
        // An extracted picture has a file URL and a built-in one does not, so image and URL must
        // switch sets together.
        QCOMPARE(url->isLocalFile(), extracted);
        // A symbol missing from the extracted set falls back to the built-in picture and file.
        QCOMPARE(registry.imageForSymbolName(QStringLiteral("Lighthouse")),
            builtIn.imageForSymbolName(QStringLiteral("Lighthouse")));
        QCOMPARE(registry.imageURLForSymbolName(QStringLiteral("Lighthouse")),
            builtIn.imageURLForSymbolName(QStringLiteral("Lighthouse")));
    }

    void noExtractedFolderMeansBuiltIn()
    {
        Fixture f;
        *f.source = QStringLiteral("garmin");
        // The source asks for the extracted set but there is no folder, so both lookups must fall
        // back to the built-in picture.
        const WaypointSymbolRegistry registry(f.sources(false));
        QVERIFY(!registry.garminSymbolsDirectory());
        QCOMPARE(registry.imageForSymbolName(QStringLiteral("Bell"))->size(), QSize(64, 64));
        QCOMPARE(registry.imageURLForSymbolName(QStringLiteral("Bell"))->scheme(), QStringLiteral("qrc"));
    }

    void extractedPicturesAreCachedUntilCleared()
    {
        Fixture f;
        *f.source = QStringLiteral("garmin");
        f.extract(QStringLiteral("IOP_SYM_BELL"), Qt::green);
        const WaypointSymbolRegistry registry(f.sources());
        // This first lookup has to come before the file is removed, because it is what puts the
        // green picture in the cache.
        QCOMPARE(centre(registry.imageForIOPName(QStringLiteral("IOP_SYM_BELL"))), QColor(Qt::green));
        QVERIFY(QFile::remove(f.extracted + QStringLiteral("/IOP_SYM_BELL.png")));
        QCOMPARE(centre(registry.imageForIOPName(QStringLiteral("IOP_SYM_BELL"))), QColor(Qt::green));
        // The URL lookup is not answered from the image cache: the file is gone, so there is no
        // URL although the picture can still be had.
        QVERIFY(!registry.extractedImageURL(QStringLiteral("IOP_SYM_BELL")));
        // After clearing, the next lookup goes back to the folder, finds no file and falls back,
        // which shows as a change from 10 by 10 to 64 by 64.
        registry.clearExtractedImageCache();
        QCOMPARE(registry.imageForIOPName(QStringLiteral("IOP_SYM_BELL"))->size(), QSize(64, 64));
    }

    void resourceImagesByFileName()
    {
        const WaypointSymbolRegistry registry;
        QVERIFY(registry.resourceImage(QStringLiteral("IOP_SYM_STAR")));
        QVERIFY(registry.resourceImage(QStringLiteral("BMP_MPM_VIA_FLAG")));
        QVERIFY(!registry.resourceImage(QStringLiteral("IOP_SYM_NOTHING")));
        // Seen from qrc:/wl/symbols this path would lead to the icon folder, yet it must give
        // nothing: the argument is a plain file name without extension.
        QVERIFY(!registry.resourceImage(QStringLiteral("../icons/mappin")));
    }

    void missingMarkerLeavesOthers()
    {
        Fixture f;
        WaypointSymbolRegistry::Sources sources = f.sources();
        // Has to be set before the registry is built from these sources. The folder then stands in
        // for the built-in resources, with no second fallback behind it.
        sources.resourceDirectory = f.root.path() + QStringLiteral("/pictures");
        QDir().mkpath(sources.resourceDirectory);
        const WaypointSymbolRegistry builtIn;
        // Copies three of the four markers and leaves out the shaping one, so a single gap can be
        // seen not to affect the other roles.
        for (const char* name : { "BMP_MPM_GO_FLAG", "BMP_MPM_VIA_FLAG", "BMP_MPM_DEST_FLAG" })
            QVERIFY(builtIn.resourceImage(QLatin1String(name))
                        ->save(sources.resourceDirectory + QLatin1Char('/') + QLatin1String(name)
                            + QStringLiteral(".png")));
        const WaypointSymbolRegistry registry(sources);
        QVERIFY(registry.routePointMarkerImage(WaypointRole::start));
        QVERIFY(registry.routePointMarkerImage(WaypointRole::via));
        QVERIFY(!registry.routePointMarkerImage(WaypointRole::shaping));
        QVERIFY(registry.routePointMarkerImage(WaypointRole::end));
        // No symbol pictures in that folder: every lookup gives nothing.
        QVERIFY(!registry.imageForSymbolName(QStringLiteral("Flag, Blue")));
        QVERIFY(!registry.imageURLForSymbolName(QStringLiteral("Flag, Blue")));
    }

    void resolvesReferences_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("withPackage");
        QTest::addColumn<QString>("expected"); // a path relative to the fixture root, "qrc:…", or empty for none
        // Blanks, tabs and line breaks around a reference are trimmed here, unlike in
        // sfSymbolName(), which keeps a line break.
        QTest::newRow("catalogue name, padded") << " \tFlag, Blue\n"
                                                << false << "qrc:/wl/symbols/IOP_SYM_BLUE_FLAG.png";
        QTest::newRow("unknown name") << "Flag, Purple" << false << "";
        QTest::newRow("empty") << "  \n" << false << "";
        QTest::newRow("package without package") << "Package:pump.bmp" << false << "";
        // No such file is created by the test, so a URL coming back does not mean that a picture
        // exists there.
        QTest::newRow("package") << "Package:pump.bmp" << true << "Fuel.wlpoi/symbols/pump.bmp";
        QTest::newRow("package, nothing after prefix") << "Package:" << true << "";
        // Each slash becomes an underscore, so "../../secret" turns into the single file name
        // ".._.._secret" inside the symbols folder.
        QTest::newRow("package, path outside") << "Package:../../secret" << true << "Fuel.wlpoi/symbols/.._.._secret";
        // The text is read as a UUID and written again in upper case, so either case of a
        // reference names the same file.
        QTest::newRow("custom, lower case") << "Custom:" + someId.toString(QUuid::WithoutBraces) << false
                                            << "CustomSymbols/0A1B2C3D-4E5F-6789-ABCD-EF0123456789.png";
        // Once the prefix is recognised the rest must be a UUID; "Flag, Blue" is not then tried as
        // a catalogue name.
        QTest::newRow("custom, not a uuid") << "Custom:Flag, Blue" << false << "";
        QTest::newRow("custom, lower-case prefix") << "custom:" + someId.toString(QUuid::WithoutBraces) << false << "";
    }
    void resolvesReferences()
    {
        QFETCH(QString, reference);
        QFETCH(bool, withPackage);
        QFETCH(QString, expected);
        Fixture f;
        const WaypointSymbolRegistry registry(f.sources());
        const std::optional<QString> package
            = withPackage ? std::optional<QString>(f.root.path() + QStringLiteral("/Fuel.wlpoi")) : std::nullopt;
        const auto url = registry.resolveImage(reference, package);
        // The temporary root differs on each run, so rows hold relative paths that are joined to
        // it here; "qrc:" values are compared as they stand.
        if (expected.isEmpty())
            QCOMPARE(url, std::nullopt);
        else if (expected.startsWith(QLatin1String("qrc:")))
            QCOMPARE(url, std::optional<QUrl>(QUrl(expected)));
        else
            QCOMPARE(url, std::optional<QUrl>(QUrl::fromLocalFile(f.root.path() + QLatin1Char('/') + expected)));
    }

    // A package whose "symbols" folder is a link to another folder: its files are not the
    // package's, and no reference held in memory reaches them.
    void aLinkedSymbolsFolderLeadsNowhere()
    {
        Fixture f;
        const QString outside = f.root.path() + QStringLiteral("/Outside");
        const QString package = f.root.path() + QStringLiteral("/Fuel.wlpoi");
        QVERIFY(QDir().mkpath(outside) && QDir().mkpath(package));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The picture really exists and could be opened through the link, so an empty result can't
        // be put down to a missing file.
        QVERIFY(image.save(outside + QStringLiteral("/pump.bmp")));
        QVERIFY(QFile::link(outside, package + QStringLiteral("/symbols")));
        const WaypointSymbolRegistry registry(f.sources());
        QCOMPARE(registry.resolveImage(QStringLiteral("Package:pump.bmp"), package), std::nullopt);
    }

    void sfSymbolNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("padded table name") << "  Gas Station\t"
                                           << "fuelpump.fill";
        // Spaces and tabs are trimmed but a line break is not, so this name misses the table and
        // gets the general icon.
        QTest::newRow("line break is not trimmed") << "Gas Station\n"
                                                   << "mappin";
        QTest::newRow("longer than a table name") << "Gas Station North"
                                                  << "mappin";
        // "Camping" contains the letters "pin", as does "shopping", so these rows fail if the pin
        // rule is applied before the more specific ones.
        QTest::newRow("camping has pin") << "Camping"
                                         << "tent.fill";
        QTest::newRow("shopping") << "shopping"
                                  << "bag.fill";
        QTest::newRow("shopping center") << "Shopping Center"
                                         << "bag.fill";
        // The shape word wins over the colour word: "Flag, Red" gives a flag, whereas "Navaid,
        // Red" has no such shape and gives the coloured circle.
        QTest::newRow("flag before colour") << "Flag, Red"
                                            << "flag.fill";
        QTest::newRow("pin") << "Pin, Red"
                             << "mappin";
        QTest::newRow("marker") << "Red Marker"
                                << "mappin";
        QTest::newRow("block") << "Block, Green"
                               << "circle.fill";
        QTest::newRow("square") << "Square, Yellow"
                                << "square.fill";
        QTest::newRow("coloured diamond") << "Diamond, Orange"
                                          << "diamond.fill";
        // "Triangle" counts only as the whole name. With a colour added, the colour decides and
        // the result is a circle.
        QTest::newRow("triangle") << "Triangle, Blue"
                                  << "circle.fill";
        QTest::newRow("whole triangle") << "Triangle"
                                        << "triangle.fill";
        QTest::newRow("navaid red") << "Navaid, Red"
                                    << "circle.fill";
        QTest::newRow("navaid violet") << "Navaid, Violet"
                                       << "mappin";
        QTest::newRow("circle with x") << "Circle with X"
                                       << "mappin";
        // The name "cross" gives the plus icon, while the icon called "cross" belongs to
        // "Cemetery"; symbol names and icon names are separate sets.
        QTest::newRow("cross") << "cross"
                               << "plus";
        QTest::newRow("cemetery") << "Cemetery"
                                  << "cross";
        QTest::newRow("empty") << ""
                               << "mappin";
        QTest::newRow("blanks") << "   "
                                << "mappin";
        QTest::newRow("waypoint") << "WayPoint"
                                  << "mappin";
        QTest::newRow("bed & breakfast") << "Bed & Breakfast"
                                         << "bed.double.fill";
    }
    void sfSymbolNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QCOMPARE(WaypointSymbolRegistry::sfSymbolName(name), icon);
    }

    void everyIconNameIsInTheIconSet()
    {
        // These are checked along with all the table's names, so that icons chosen by words
        // outside the table are covered too.
        QStringList names { QStringLiteral("waypoint"), QStringLiteral("red diamond"), QStringLiteral("cross"),
            QStringLiteral("square"), QStringLiteral("star"), QStringLiteral("ferry"), QStringLiteral("tunnel"),
            QStringLiteral("coffee"), QStringLiteral("grocery store"), QStringLiteral("landmark"),
            QStringLiteral("fire"), QStringLiteral("atm") };
        for (auto it = WaypointSymbolRegistry::nameToIOPName().cbegin();
             it != WaypointSymbolRegistry::nameToIOPName().cend(); ++it)
            names.append(it.key());
        for (const QString& name : names) {
            const QString icon = WaypointSymbolRegistry::sfSymbolName(name);
            QVERIFY2(IconSet::icon(icon).has_value(), qPrintable(name + QStringLiteral(" → ") + icon));
        }
        QCOMPARE(IconSet::iconURL(QStringLiteral("fork.knife")),
            std::optional<QUrl>(QUrl(QStringLiteral("qrc:/wl/icons/fork.knife.png"))));
        // An unknown icon gives an empty optional, not a URL to a file that isn't there.
        QVERIFY(!IconSet::iconURL(QStringLiteral("no.such.icon")));
    }

    void pointOfInterestCategories_data()
    {
        QTest::addColumn<QString>("category"); // empty: no category
        QTest::addColumn<QString>("symbol");
        QTest::newRow("none") << ""
                              << "Waypoint";
        // Several categories share a symbol, here cafe and brewery, so a category can't be
        // recovered from its symbol name.
        QTest::newRow("cafe") << "cafe"
                              << "Restaurant";
        QTest::newRow("brewery") << "brewery"
                                 << "Restaurant";
        QTest::newRow("gas station") << "gasStation"
                                     << "Gas Station";
        QTest::newRow("hotel") << "hotel"
                               << "Lodging";
        QTest::newRow("parking") << "parking"
                                 << "Parking Area";
        QTest::newRow("atm") << "atm"
                             << "Bank";
        QTest::newRow("pharmacy") << "pharmacy"
                                  << "Medical Facility";
        QTest::newRow("police") << "police"
                                << "Police Station";
        QTest::newRow("airport") << "airport"
                                 << "Airport";
        QTest::newRow("library") << "library"
                                 << "Museum";
        QTest::newRow("campground") << "campground"
                                    << "Park";
        QTest::newRow("national park") << "nationalPark"
                                       << "Park";
        QTest::newRow("beach") << "beach"
                               << "Beach";
        QTest::newRow("marina") << "marina"
                                << "Marina";
        // A valid category without a symbol of its own gives "Waypoint", the same answer as no
        // category at all.
        QTest::newRow("zoo") << "zoo"
                             << "Waypoint";
        QTest::newRow("school") << "school"
                                << "Waypoint";
    }
    void pointOfInterestCategories()
    {
        QFETCH(QString, category);
        QFETCH(QString, symbol);
        std::optional<PointOfInterestCategory> value;
        if (!category.isEmpty()) {
            value = fromRawValue<PointOfInterestCategory>(category);
            // Catches a misspelt row. Without it an unknown raw value would be passed on as "no
            // category" and a row expecting "Waypoint" would pass by accident.
            QVERIFY(value);
        }
        QCOMPARE(WaypointSymbolRegistry::symbolName(value), symbol);
        // Every symbol given for a place is a catalogue name, except the plain "Waypoint".
        QVERIFY(symbol == QLatin1String("Waypoint") || WaypointSymbolRegistry::nameToIOPName().contains(symbol));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after the class definition.
WL_TEST_GUI_MAIN(WaypointSymbolRegistryTest)
#include "tst_WaypointSymbolRegistry.moc"
