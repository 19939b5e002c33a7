/*
 * Checks the view models behind the settings panes without any window, against a store kept in an
 * ini file in a temporary folder. The two large tests are table-driven: one puts values into the
 * store and reads what a pane shows, the other sets a pane's property and reads what reaches the
 * store. Both build a Panes over the store that init() makes anew for each row and look up the
 * pane under test by name. The remaining tests cover the weighting pickers, typed distances in
 * different locales, and the conversion between colours and their stored text.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/ColorText.h"
#include "screens/settings/ImportDefaultsSettingsViewModel.h"
#include "screens/settings/KurvigerSettingsViewModel.h"
#include "screens/settings/MapSettingsViewModel.h"
#include "screens/settings/POISettingsViewModel.h"
#include "screens/settings/RouteSettingsViewModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace wl;

// QTest columns hold metatypes, so the function type must be declared as one before addColumn and
// QFETCH can carry it. The macro has to stand at global scope, outside the unnamed namespace.
// Reader below is an alias of this same type and needs no declaration of its own.
Q_DECLARE_METATYPE(std::function<QVariant(QObject*)>)

namespace {

using Reader = std::function<QVariant(QObject*)>;

// Every pane of the settings window over one store, as the window builds them.
struct Panes {
    // All five panes receive the same store pointer, so a value written through one is what the
    // others would read. The caller owns the store and must keep it alive as long as the panes.
    explicit Panes(Settings* settings)
        : map(settings)
        , routes(settings)
        , importDefaults(settings)
        , poi(settings)
        , kurviger(settings)
    {
    }
    MapSettingsViewModel map;
    RouteSettingsViewModel routes;
    ImportDefaultsSettingsViewModel importDefaults;
    POISettingsViewModel poi;
    KurvigerSettingsViewModel kurviger;

    // Turns the short name in a test row into the pane to examine. Any name not tested for here
    // falls through to the Kurviger pane, so a misspelt one gives no error at this point. The
    // pointer belongs to this struct and is valid no longer than it.
    QObject* pane(const QString& name)
    {
        if (name == "map")
            return &map;
        if (name == "routes")
            return &routes;
        if (name == "import")
            return &importDefaults;
        if (name == "poi")
            return &poi;
        return &kurviger;
    }
};

// Colours compare by their stored text: the default colours are made from fractions.
QVariant comparable(const QVariant& value)
{
    // A colour is reduced to its "#RRGGBB" text, so two colours that differ below the 8-bit step
    // count as equal. Other values pass through unchanged, and both sides of a comparison must go
    // through here.
    if (value.typeId() == QMetaType::QColor)
        return ColorText::hexString(value.value<QColor>());
    return value;
}

// The lambda keeps the pointer and not a copy of the text, so the name must outlive the test data;
// string literals do. A property that does not exist reads as an invalid QVariant and so fails the
// comparison with a valid expected value.
Reader readProperty(const char* name)
{
    return [name](QObject* pane) { return comparable(pane->property(name)); };
}

// Reads one entry of the list of selected weightings. The cast is unchecked, so this reader
// belongs only in rows whose pane is "kurviger". Rows 0 to 6 are the routing modes and row 7 is
// the default weighting.
Reader kurvigerRow(int row)
{
    return [row](QObject* pane) {
        return QVariant(static_cast<KurvigerSettingsViewModel*>(pane)->selectedWeights().at(row));
    };
}

} // namespace

// QtTest calls init() and cleanup() around each data row, not just around each test function, so
// no row sees what an earlier one stored. The data functions run before init() and therefore must
// not touch m_settings.
class SettingsPanesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Declared after the folder, so it is also destroyed before it should cleanup() not have run.
    std::unique_ptr<Settings> m_settings;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        // A new folder means no ini file yet, which the tests rely on when they check that a key
        // is absent at the start.
        m_folder = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<Settings>(m_folder->filePath(QStringLiteral("defaults.ini")));
    }
    void cleanup()
    {
        // The store goes first because its file lies in the folder, and destroying the
        // QTemporaryDir removes the folder with everything in it.
        m_settings.reset();
        m_folder.reset();
    }

    // What each pane shows for a key that is absent, stored, or stored as something the
    // pane cannot read (which shows the key's default and stays stored).
    void eachKeyReadsAsDefaultStoredOrFallback_data()
    {
        // A row names a pane, a key and a reader, then gives the value shown while the key is
        // absent, a readable stored value with what it shows as, and a value that must be refused.
        // Stored and shown differ where the pane shows an index or a colour instead of the raw
        // value.
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QVariant>("shownByDefault");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("shownWhenStored");
        QTest::addColumn<QVariant>("bad");

        const QColor red = QColor::fromRgb(255, 0, 0);
        const QColor gpxDefault = QColor::fromRgb(0xA3, 0x78, 0xD1);
        const QColor blue = QColor::fromRgb(0x00, 0x7A, 0xFF);
        QTest::newRow("mapAlwaysLightAppearance")
            << "map"
            << "mapAlwaysLightAppearance" << readProperty("alwaysLightAppearance") << QVariant(false) << QVariant(true)
            << QVariant(true) << QVariant("yes");
        QTest::newRow("route.tripFileTrackColor")
            << "routes"
            << "route.tripFileTrackColor" << readProperty("tripFileTrackColor") << QVariant(blue) << QVariant("#FF0000")
            << QVariant(red) << QVariant("FF0000");
        // Lower-case digits are read like upper-case ones. The refused text has seven digits
        // instead of six, so a reader that merely cut off the surplus would show red and fail
        // here.
        QTest::newRow("route.gpxTrackColor lower-case digits")
            << "routes"
            << "route.gpxTrackColor" << readProperty("gpxTrackColor") << QVariant(gpxDefault) << QVariant("#ff0000")
            << QVariant(red) << QVariant("#FF00000");
        QTest::newRow("route.gpxTrackColor too short")
            << "routes"
            << "route.gpxTrackColor" << readProperty("gpxTrackColor") << QVariant(gpxDefault) << QVariant("#00FF00")
            << QVariant(QColor::fromRgb(0, 255, 0)) << QVariant("#FF000");
        QTest::newRow("route.gpxTrackColor not hexadecimal")
            << "routes"
            << "route.gpxTrackColor" << readProperty("gpxTrackColor") << QVariant(gpxDefault) << QVariant("#0000FF")
            << QVariant(QColor::fromRgb(0, 0, 255)) << QVariant("#GG0000");
        QTest::newRow("line.trackWidth") << "routes"
                                         << "line.trackWidth" << readProperty("trackWidth") << QVariant(4.0)
                                         << QVariant(12.0) << QVariant(12.0) << QVariant("wide");
        QTest::newRow("line.gpxRouteWidth") << "routes"
                                            << "line.gpxRouteWidth" << readProperty("gpxRouteWidth") << QVariant(5.0)
                                            << QVariant(7.0) << QVariant(7.0) << QVariant("nan");
        QTest::newRow("line.tripFileRouteWidth")
            << "routes"
            << "line.tripFileRouteWidth" << readProperty("tripFileRouteWidth") << QVariant(5.0) << QVariant(1.0)
            << QVariant(1.0) << QVariant(QByteArray("5"));
        QTest::newRow("import.defaultSymbol")
            << "import"
            << "import.defaultSymbol" << readProperty("defaultSymbolIndex") << QVariant(0) << QVariant("Parking Area")
            << QVariant(11) << QVariant(true);
        // The picker's index and the stored number are different scales: index 2 is stored as 4
        // and the default index 3 as 7. The number 2 is a possible index but not a stored mode, so
        // it must lead to index 3 and not to 2.
        QTest::newRow("import.defaultRoutingMode")
            << "import"
            << "import.defaultRoutingMode" << readProperty("defaultRoutingModeIndex") << QVariant(3)
            << QVariant(qint64(4)) << QVariant(2) << QVariant(qint64(2));
        // Levels are stored from 1 and shown from 0, so a stored 1 is index 0 and the default
        // index 2 is Level 3. The number 9 names no level and shows the default.
        QTest::newRow("import.defaultAdventurousLevel")
            << "import"
            << "import.defaultAdventurousLevel" << readProperty("defaultAdventurousLevelIndex") << QVariant(2)
            << QVariant(qint64(1)) << QVariant(0) << QVariant(qint64(9));
        QTest::newRow("import.defaultScenicRoads")
            << "import"
            << "import.defaultScenicRoads" << readProperty("defaultScenicRoads") << QVariant(true) << QVariant(false)
            << QVariant(false) << QVariant("no");
        // A number is not taken for a switch. Were 0 read as false, the pane would show false
        // instead of the default true.
        QTest::newRow("import.defaultPopularPaths")
            << "import"
            << "import.defaultPopularPaths" << readProperty("defaultPopularPaths") << QVariant(true) << QVariant(false)
            << QVariant(false) << QVariant(qint64(0));
        QTest::newRow("import.defaultHillsAndCurves")
            << "import"
            << "import.defaultHillsAndCurves" << readProperty("defaultHillsAndCurves") << QVariant(true)
            << QVariant(false) << QVariant(false) << QVariant("off");
        QTest::newRow("import.coordinateTolerance")
            << "import"
            << "import.coordinateTolerance" << readProperty("coordinateTolerance") << QVariant(10.0) << QVariant(10.5)
            << QVariant(10.5) << QVariant("ten");
        QTest::newRow("import.defaultProximityAlertDistance")
            << "import"
            << "import.defaultProximityAlertDistance" << readProperty("defaultProximityAlertDistance")
            << QVariant(qint64(100)) << QVariant(qint64(250)) << QVariant(qint64(250)) << QVariant("far");
        // The refused value has a multiplication sign where the stored form has the letter x. The
        // sign belongs to the label shown to the user, so a label that found its way into the
        // store is not read as a size.
        QTest::newRow("poi.exportSymbolSize") << "poi"
                                              << "poi.exportSymbolSize" << readProperty("exportSymbolSizeIndex")
                                              << QVariant(0) << QVariant("80x80") << QVariant(2) << QVariant("80×80");
        QTest::newRow("poi.importDefaultProximityAlert")
            << "poi"
            << "poi.importDefaultProximityAlert" << readProperty("importDefaultProximityAlert") << QVariant(false)
            << QVariant(true) << QVariant(true) << QVariant("maybe");
        QTest::newRow("poi.importDefaultProximityDistance")
            << "poi"
            << "poi.importDefaultProximityDistance" << readProperty("importDefaultProximityDistance")
            << QVariant(qint64(500)) << QVariant(qint64(12000)) << QVariant(qint64(12000)) << QVariant("12.5");

        // The order is the pane's row order: modes.at(row) supplies the end of the key and
        // kurvigerRow(row) reads the same position. Both lists must stay equally long and in step;
        // row 4, for example, is adventurousLevel2 with default index 3.
        const QStringList modes { "fasterTime", "shorterDistance", "direct", "adventurousLevel1", "adventurousLevel2",
            "adventurousLevel3", "adventurousLevel4" };
        // Defaults: Fastest, Fastest, Beeline, Curvy (fast), Curvy, Curvy, Curvy Booster.
        const QList<int> defaults { 1, 1, 0, 2, 3, 3, 4 };
        for (int row = 0; row < modes.size(); ++row) {
            const QString key = "kurviger.weight." + modes.at(row);
            // The stored values are raw names such as "curvaturebooster", shown as index 4.
            // "Fastest" is a label and not a raw name, so it falls back to the row's default.
            QTest::newRow(qPrintable(key)) << "kurviger" << key << kurvigerRow(row) << QVariant(defaults.at(row))
                                           << QVariant("curvaturebooster") << QVariant(4) << QVariant("Fastest");
        }
        QTest::newRow("kurviger.defaultWeight") << "kurviger"
                                                << "kurviger.defaultWeight" << kurvigerRow(7) << QVariant(3)
                                                << QVariant("beeline") << QVariant(0) << QVariant("");
    }
    void eachKeyReadsAsDefaultStoredOrFallback()
    {
        QFETCH(QString, pane);
        QFETCH(QString, key);
        QFETCH(Reader, read);
        QFETCH(QVariant, shownByDefault);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, shownWhenStored);
        QFETCH(QVariant, bad);

        // The panes are built before anything is stored and the same object is read after each
        // change. This shows that a pane follows the store instead of keeping what it found when
        // it was made.
        Panes panes(m_settings.get());
        QObject* shown = panes.pane(pane);
        QCOMPARE(read(shown), comparable(shownByDefault));
        // Showing a default must not write it, or an absent key could no longer be told from a
        // chosen one.
        QVERIFY(!m_settings->contains(key));

        m_settings->setValue(key, stored);
        QCOMPARE(read(shown), comparable(shownWhenStored));

        m_settings->setValue(key, bad);
        QCOMPARE(read(shown), comparable(shownByDefault));
        // The pane falls back for display only: the unreadable value is still in the store as it
        // was.
        QCOMPARE(m_settings->value(key), bad);

        // Values come back as text from the file of a later run.
        m_settings->setValue(key, stored);
        // The second store opens the same file while the first is still alive, so pending changes
        // must be on disk before it is created.
        m_settings->sync();
        Settings reopened(m_folder->filePath(QStringLiteral("defaults.ini")));
        Panes again(&reopened);
        QCOMPARE(read(again.pane(pane)), comparable(shownWhenStored));
    }

    // What each control writes when the user changes it, and nothing before.
    void controlsWriteTheirKeys_data()
    {
        // The chosen value is what the control hands to the property, and the written one is what
        // must be in the store afterwards. They differ where the pane limits, converts or
        // normalises the input.
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("chosen");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("written");

        QTest::newRow("light appearance")
            << "map"
            << "alwaysLightAppearance" << QVariant(true) << "mapAlwaysLightAppearance" << QVariant(true);
        QTest::newRow("pure red") << "routes"
                                  << "tripFileTrackColor" << QVariant(QColor(Qt::red)) << "route.tripFileTrackColor"
                                  << QVariant("#FF0000");
        // The stored form has six digits and no place for alpha, so 128 is dropped and the three
        // other components are kept exactly.
        QTest::newRow("half opacity is stored opaque")
            << "routes"
            << "gpxTrackColor" << QVariant(QColor::fromRgb(0x12, 0xAB, 0x3C, 128)) << "route.gpxTrackColor"
            << QVariant("#12AB3C");
        // Input beyond a limit is stored as the limit and not refused: 21 becomes 20, and in the
        // next row 0 becomes 1.
        QTest::newRow("width held at 20") << "routes"
                                          << "trackWidth" << QVariant(21.0) << "line.trackWidth" << QVariant(20.0);
        QTest::newRow("width held at 1") << "routes"
                                         << "tripFileRouteWidth" << QVariant(0.0) << "line.tripFileRouteWidth"
                                         << QVariant(1.0);
        QTest::newRow("Parking Area") << "import"
                                      << "defaultSymbolIndex" << QVariant(11) << "import.defaultSymbol"
                                      << QVariant("Parking Area");
        // The write side of the index conversion: 2 becomes 4 here and 3 becomes 7 below. The
        // expected values are qint64, matching the type used in the reading test.
        QTest::newRow("Direct stores 4") << "import"
                                         << "defaultRoutingModeIndex" << QVariant(2) << "import.defaultRoutingMode"
                                         << QVariant(qint64(4));
        QTest::newRow("Adventurous stores 7")
            << "import"
            << "defaultRoutingModeIndex" << QVariant(3) << "import.defaultRoutingMode" << QVariant(qint64(7));
        QTest::newRow("Level 1 stores 1")
            << "import"
            << "defaultAdventurousLevelIndex" << QVariant(0) << "import.defaultAdventurousLevel" << QVariant(qint64(1));
        QTest::newRow("tolerance held at 100")
            << "import"
            << "coordinateTolerance" << QVariant(100.5) << "import.coordinateTolerance" << QVariant(100.0);
        QTest::newRow("distance held at 99999") << "import"
                                                << "defaultProximityAlertDistance" << QVariant(qint64(100049))
                                                << "import.defaultProximityAlertDistance" << QVariant(qint64(99999));
        QTest::newRow("48×48 stores 48x48")
            << "poi"
            << "exportSymbolSizeIndex" << QVariant(1) << "poi.exportSymbolSize" << QVariant("48x48");
    }
    void controlsWriteTheirKeys()
    {
        QFETCH(QString, pane);
        QFETCH(QString, property);
        QFETCH(QVariant, chosen);
        QFETCH(QString, key);
        QFETCH(QVariant, written);

        Panes panes(m_settings.get());
        QObject* shown = panes.pane(pane);
        // The string form of SIGNAL is needed because the pane is known here only as a QObject,
        // which has no valuesChanged member to take the address of. The name is looked up at run
        // time.
        QSignalSpy changed(shown, SIGNAL(valuesChanged()));
        QVERIFY(!m_settings->contains(key));
        // setProperty returns false when the class declares no such property, even though it then
        // adds a dynamic one. The check therefore catches a misspelt name in a row.
        QVERIFY(shown->setProperty(qPrintable(property), chosen));
        QCOMPARE(m_settings->value(key), written);
        // One change must be announced exactly once, also when the value was limited on the way.
        QCOMPARE(changed.size(), 1);
    }

    void kurvigerPickersWriteRawValues()
    {
        KurvigerSettingsViewModel pane(m_settings.get());
        // The position in this list is the number that chooseWeight() takes as its second argument
        // and that selectedWeights() reports.
        QCOMPARE(pane.weightLabels(), QStringList({ "Beeline", "Fastest", "Curvy (fast)", "Curvy", "Curvy Booster" }));
        // "Curvy (fast)" for "Adventurous Level 2".
        pane.chooseWeight(4, 2);
        QCOMPARE(m_settings->value("kurviger.weight.adventurousLevel2"), QVariant("curvaturefastest"));
        pane.chooseWeight(7, 0);
        // Row 7 follows the seven modes and has a key of its own, outside the "kurviger.weight."
        // group.
        QCOMPARE(m_settings->value("kurviger.defaultWeight"), QVariant("beeline"));
        // Rows and weightings out of range write nothing.
        pane.chooseWeight(8, 0);
        // Valid weightings are 0 to 4, so 5 and -1 are the nearest values outside. Both calls aim
        // at row 0, whose key is the one checked below.
        pane.chooseWeight(0, 5);
        pane.chooseWeight(0, -1);
        QVERIFY(!m_settings->contains("kurviger.weight.fasterTime"));
    }

    void proximityDistanceFieldReadsWholeNumbersOfTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // Columns after the typed text: whether it is accepted, what the store then holds, and
        // what the field shows. An invalid QVariant means that the key stays absent, and the field
        // then shows the default of 500.
        QTest::newRow("beyond the help's range") << "en_US"
                                                 << "12000" << true << QVariant(qint64(12000)) << "12,000";
        // The dot groups thousands in German, so this is twelve thousand. The same character in
        // the next row is an English decimal point and makes the number a fraction, which is
        // refused.
        QTest::newRow("grouped in German") << "de_DE"
                                           << "12.000" << true << QVariant(qint64(12000)) << "12.000";
        QTest::newRow("a fraction") << "en_US"
                                    << "12.5" << false << QVariant() << "500";
        QTest::newRow("text") << "en_US"
                              << "far" << false << QVariant() << "500";
        QTest::newRow("empty") << "en_US"
                               << "" << false << QVariant() << "500";
    }
    void proximityDistanceFieldReadsWholeNumbersOfTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        POISettingsViewModel pane(m_settings.get());
        // The locale governs both the reading of the typed text and the grouping of the shown one,
        // so it is set before either is used.
        pane.setLocale(QLocale(locale));
        QCOMPARE(pane.setImportDefaultProximityDistanceText(typed), accepted);
        QCOMPARE(m_settings->value("poi.importDefaultProximityDistance"), stored);
        QCOMPARE(pane.importDefaultProximityDistanceText(), shown);
    }

    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("colour"); // invalid: unreadable
        QTest::newRow("upper case") << "#A378D1" << QVariant(QColor::fromRgb(0xA3, 0x78, 0xD1));
        QTest::newRow("lower case") << "#a378d1" << QVariant(QColor::fromRgb(0xA3, 0x78, 0xD1));
        QTest::newRow("black") << "#000000" << QVariant(QColor::fromRgb(0, 0, 0));
        QTest::newRow("no hash") << "A378D1" << QVariant();
        QTest::newRow("five digits") << "#A378D" << QVariant();
        QTest::newRow("seven digits") << "#A378D10" << QVariant();
        // QString::toInt takes a leading plus sign in base 16, so checking the length and
        // converting would not be enough to refuse this seven-character text. The next row does
        // the same with a leading space, which the conversion skips.
        QTest::newRow("sign") << "#+378D1" << QVariant();
        QTest::newRow("space") << "# 378D1" << QVariant();
        QTest::newRow("empty") << "" << QVariant();
    }
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, colour);
        const std::optional<QColor> read = ColorText::color(text);
        // An unreadable text must give no value at all, not a black or otherwise substituted
        // colour.
        QCOMPARE(read.has_value(), colour.isValid());
        if (read) {
            QCOMPARE(*read, colour.value<QColor>());
            // Writing the colour back gives the text it was read from, in upper case whatever the
            // input used.
            QCOMPARE(ColorText::hexString(*read), text.toUpper());
        }
    }

    void colourTextOfDefaultsAndOddColours()
    {
        QCOMPARE(ColorText::hexString(RouteSettingsViewModel::defaultGPXTrackColor()), QStringLiteral("#A378D1"));
        QCOMPARE(ColorText::hexString(RouteSettingsViewModel::defaultTripFileTrackColor()), QStringLiteral("#007AFF"));
        // An invalid colour still has a text, and it is blue.
        QCOMPARE(ColorText::hexString(QColor()), QStringLiteral("#0000FF"));
        // Hue 0 at full saturation and value is pure red. The text must come from the RGB form,
        // whichever colour model the QColor was made in.
        QCOMPARE(ColorText::hexString(QColor::fromHsvF(0.0f, 1.0f, 1.0f)), QStringLiteral("#FF0000"));
        // 0.5 × 255 = 127.5 rounds up.
        QCOMPARE(ColorText::hexString(QColor::fromRgbF(0.5f, 0.0f, 1.0f)), QStringLiteral("#8000FF"));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below, after the definition.
WL_TEST_GUI_MAIN(SettingsPanesTest)
#include "tst_SettingsPanes.moc"
