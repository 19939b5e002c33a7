/*
 * Checks the colours and route drawings that the screens share: colour texts written and read,
 * palette colours in light and dark, and the flags and line of a previewed route. Most tests are
 * tables of input and expected result. The route tests build their points with one helper and read
 * the flags back through a real ExploreMarkerList, so the list's separate access to position and
 * colour is checked along the way. The palette test changes the application-wide palette and
 * leaves it light.
 */
#include "platform/ColorText.h"
#include "screens/common/AppPalette.h"
#include "screens/common/ExploreMarkerList.h"
#include "screens/common/RouteMarkers.h"
#include "screens/settings/RouteSettingsViewModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QGuiApplication>
#include <QPalette>

using wl::Coordinate;
using wl::ExploreAnnotation;
using wl::GPXPreviewRoutePoint;
using wl::WaypointRole;
namespace ColorText = wl::ColorText;
namespace RouteMarkers = wl::RouteMarkers;

// Test columns are stored as meta types, which is why the optional colour and the route point, the
// element of the points column, are declared. The macro has to stay outside any namespace.
Q_DECLARE_METATYPE(std::optional<QColor>)
Q_DECLARE_METATYPE(wl::GPXPreviewRoutePoint)

namespace {

GPXPreviewRoutePoint point(const char* name, bool via, QList<Coordinate> shape = {}, std::optional<QString> symbol = {})
{
    GPXPreviewRoutePoint p;
    // The first letter sets the position: A gives 47.0, B 47.1 and D 47.3, while the second value
    // stays 8.5. Points whose names start with different letters therefore never coincide; the
    // name must not be empty.
    p.coordinate = { 47.0 + double(name[0] - 'A') / 10, 8.5 };
    p.name = QString::fromLatin1(name);
    p.isViaPoint = via;
    p.extensionCoordinates = std::move(shape);
    p.symbol = std::move(symbol);
    return p;
}

// A route's flags as the map is handed them: made one by one as they are read, each one's
// position and colour readable without making it, and the same either way.
QList<ExploreAnnotation> routeFlags(const QList<GPXPreviewRoutePoint>& points, qint64 firstId)
{
    wl::ExploreMarkerList list;
    list.appendRouteFlags(points, firstId);
    QList<ExploreAnnotation> flags;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ExploreAnnotation flag = list.at(i);
        // A disagreement is reported as an empty list, which then fails the caller's comparison of
        // roles or size. An empty route also gives an empty list, but there that is the expected
        // result.
        if (list.coordinate(i) != flag.coordinate || list.color(i) != flag.color)
            return {};
        flags << flag;
    }
    return flags;
}

QStringList roles(const QList<ExploreAnnotation>& markers)
{
    // The role's integer value is the index, so these names have to follow the order of the
    // WaypointRole values.
    static const QStringList names { "start", "via", "shaping", "end" };
    QStringList result;
    for (const ExploreAnnotation& marker : markers)
        result << (marker.role ? names.at(int(*marker.role)) : QStringLiteral("none"));
    return result;
}

} // namespace

class ColorTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void writesColoursAsText_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("text");
        // The texts are expected with upper-case digits and a leading number sign, with no part
        // for opacity.
        QTest::newRow("GPX line default") << wl::RouteSettingsViewModel::defaultGPXTrackColor() << "#A378D1";
        QTest::newRow("trip line default is the standard blue") << wl::RouteSettingsViewModel::defaultTripFileTrackColor() << "#007AFF";
        QTest::newRow("black") << QColor(0, 0, 0) << "#000000";
        QTest::newRow("white") << QColor(255, 255, 255) << "#FFFFFF";
        // 0.5 × 255 = 127.5 rounds away from zero.
        QTest::newRow("half") << QColor::fromRgbF(0.5f, 0.5f, 0.5f) << "#808080";
        QTest::newRow("from HSV, converted to RGB") << QColor::fromHsv(0, 255, 255) << "#FF0000";
        // An invalid colour still gives a text, plain blue, which differs from the standard blue
        // #007AFF above.
        QTest::newRow("no sRGB form") << QColor() << "#0000FF";
    }
    void writesColoursAsText()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, text);
        QCOMPARE(ColorText::hexString(colour), text);
    }

    void readsColourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QColor>>("colour");
        QTest::newRow("upper case") << "#FF8800" << std::optional(QColor(0xFF, 0x88, 0x00));
        QTest::newRow("lower case") << "#ff8800" << std::optional(QColor(0xFF, 0x88, 0x00));
        // With its sign this text has the right length of seven characters, and a number parser
        // may accept a leading plus. It must be refused because each of the six places has to hold
        // a hexadecimal digit.
        QTest::newRow("plus sign") << "#+0ABCD" << std::optional<QColor>();
        QTest::newRow("minus sign") << "#-00001" << std::optional<QColor>();
        QTest::newRow("no number sign") << "FF8800" << std::optional<QColor>();
        QTest::newRow("too short") << "#FF880" << std::optional<QColor>();
        QTest::newRow("too long") << "#FF88000" << std::optional<QColor>();
        QTest::newRow("not hexadecimal") << "#GG0000" << std::optional<QColor>();
        QTest::newRow("sign in the middle") << "#FF-800" << std::optional<QColor>();
        QTest::newRow("two signs") << "#+-1234" << std::optional<QColor>();
        QTest::newRow("blank inside") << "#FF 800" << std::optional<QColor>();
        QTest::newRow("empty") << "" << std::optional<QColor>();
    }
    void readsColourTexts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QColor>, colour);
        const std::optional<QColor> read = ColorText::color(text);
        // Comparing presence first ends the test on a mismatch, so the value read is dereferenced
        // below only when it exists.
        QCOMPARE(read.has_value(), colour.has_value());
        if (colour) {
            QCOMPARE(read->toRgb().rgba(), colour->rgba());
            // The texts carry no opacity, so a colour that was read has to be fully opaque.
            QCOMPARE(read->alphaF(), 1.0f);
        }
    }

    void roundTripsColourTexts_data()
    {
        QTest::addColumn<QString>("text");
        // Only upper-case texts can come back unchanged. #010203 shows that leading zeros of each
        // part survive the trip.
        for (const char* text : { "#3C6B9A", "#A378D1", "#000000", "#FFFFFF", "#010203", "#FEFDFC" })
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void roundTripsColourTexts()
    {
        QFETCH(QString, text);
        // The result is dereferenced unchecked, so the rows must hold texts that can be read.
        QCOMPARE(ColorText::hexString(*ColorText::color(text)), text);
    }

    void paletteHasBothAppearancesForEveryName()
    {
        const QStringList names = wl::AppPalette::names();
        // These names must be present in the palette; the loop after this one then checks every
        // name the palette lists.
        for (const char* used : { "blue", "red", "orange", "green", "secondaryLabel", "separator" })
            QVERIFY2(names.contains(QLatin1String(used)), used);
        for (const QString& name : names) {
            QVERIFY2(wl::AppPalette::color(name, false).isValid(), qPrintable(name));
            QVERIFY2(wl::AppPalette::color(name, true).isValid(), qPrintable(name));
        }
        // Names are matched with their case: an unknown one such as Blue yields an invalid colour
        // and no substitute.
        QVERIFY(!wl::AppPalette::color(QStringLiteral("Blue"), false).isValid());
        QCOMPARE(wl::AppPalette::color(QStringLiteral("blue"), false), wl::AppPalette::standardBlue());
        QVERIFY(wl::AppPalette::color(QStringLiteral("blue"), true) != wl::AppPalette::standardBlue());

        // The appearance follows the application palette.
        wl::AppPalette palette;
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        QPalette light;
        light.setColor(QPalette::Window, QColor(240, 240, 240));
        // Starting from a known light palette makes the later change to dark a real change,
        // whatever the desktop's own setting is.
        QGuiApplication::setPalette(light);
        QCoreApplication::processEvents();
        QVERIFY(!palette.isDark());
        QGuiApplication::setPalette(dark);
        // The object may learn of the new palette only through the event loop, so the check is
        // retried while events are processed.
        QTRY_VERIFY(palette.isDark());
        // Without an explicit appearance the colour follows the current one, which is dark at this
        // point.
        QCOMPARE(palette.color(QStringLiteral("red")), wl::AppPalette::color(QStringLiteral("red"), true));
        QGuiApplication::setPalette(light);
        QTRY_VERIFY(!palette.isDark());
    }

    void routeMarkersFollowTheViaPoints_data()
    {
        QTest::addColumn<QList<GPXPreviewRoutePoint>>("points");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("pictures");
        // The first via point starts the route and the last one ends it; D, between them, keeps
        // the via flag. Points that are not via points are shaping points.
        QTest::newRow("vias and shaping points")
            << QList { point("A", true), point("B", false), point("C", false), point("D", true), point("E", true) }
            << QStringList { "start", "shaping", "shaping", "via", "end" }
            << QStringList { "BMP_MPM_GO_FLAG", "BMP_MAP_SHAPING_FLAG", "BMP_MAP_SHAPING_FLAG", "BMP_MPM_VIA_FLAG",
                   "BMP_MPM_DEST_FLAG" };
        // A single via point is the start only. No end is assigned, and C stays a shaping point
        // although it is the last of the route.
        QTest::newRow("one via point only starts")
            << QList { point("A", true), point("B", false), point("C", false) }
            << QStringList { "start", "shaping", "shaping" }
            << QStringList { "BMP_MPM_GO_FLAG", "BMP_MAP_SHAPING_FLAG", "BMP_MAP_SHAPING_FLAG" };
        QTest::newRow("no via points") << QList { point("A", false), point("B", false) }
                                       << QStringList { "shaping", "shaping" }
                                       << QStringList { "BMP_MAP_SHAPING_FLAG", "BMP_MAP_SHAPING_FLAG" };
        // Only the exact spelling finds the catalogue picture: A gets the blue flag, while B with
        // its lower-case symbol falls back to the destination flag. The roles are start and end
        // either way.
        QTest::newRow("catalogue symbols replace flags, exactly as written") << QList {
            point("A", true, {}, QStringLiteral("Flag, Blue")), point("B", true, {}, QStringLiteral("flag, blue"))
        } << QStringList { "start", "end" } << QStringList { "IOP_SYM_BLUE_FLAG", "BMP_MPM_DEST_FLAG" };
        QTest::newRow("empty route") << QList<GPXPreviewRoutePoint>() << QStringList() << QStringList();
    }
    void routeMarkersFollowTheViaPoints()
    {
        QFETCH(QList<GPXPreviewRoutePoint>, points);
        QFETCH(QStringList, roles);
        QFETCH(QStringList, pictures);
        const QList<ExploreAnnotation> markers = routeFlags(points, 100);
        // The fetched column hides the helper of the same name, hence the qualified call. Passing
        // this comparison also proves one marker per expected role before the loop reads them.
        QCOMPARE(::roles(markers), roles);
        QStringList shown;
        for (qsizetype i = 0; i < markers.size(); ++i) {
            const ExploreAnnotation& marker = markers.at(i);
            shown << marker.pngName.value_or(QString());
            // Ids count up from the first id handed in, so the third marker has 102.
            QCOMPARE(marker.id, 100 + i);
            QCOMPARE(marker.name, points.at(i).name.value_or(QString()));
            QCOMPARE(marker.coordinate, points.at(i).coordinate);
            QCOMPARE(marker.color, wl::AppPalette::standardBlue());
            // The symbol id stays unset even where a catalogue symbol supplied the picture.
            QVERIFY(!marker.symbolId);
        }
        QCOMPARE(shown, pictures);
    }

    void unnamedPointHasAnEmptyName()
    {
        GPXPreviewRoutePoint unnamed = point("A", true);
        unnamed.name.reset();
        // The size is checked before the first flag is read. It also shows that a point without a
        // name still gets its flag, and the negative first id below must pass through unchanged.
        QCOMPARE(routeFlags({ unnamed }, -5).size(), 1);
        QCOMPARE(routeFlags({ unnamed }, -5).constFirst().name, QString());
        QCOMPARE(routeFlags({ unnamed }, -5).constFirst().id, -5);
    }

    void routeLineFollowsTheRoadShape()
    {
        const QList<Coordinate> shape { { 1, 1 }, { 2, 2 }, { 3, 3 } };
        const QList<GPXPreviewRoutePoint> shaped { point("A", true), point("B", false, shape), point("C", true) };
        // The shape points follow the point that carries them: A, B, the three points of B's
        // shape, then C, six coordinates in all.
        QCOMPARE(RouteMarkers::routePolylineCoordinates(shaped),
            (QList<Coordinate> { shaped.at(0).coordinate, shaped.at(1).coordinate, { 1, 1 }, { 2, 2 }, { 3, 3 },
                shaped.at(2).coordinate }));
        const QList<GPXPreviewRoutePoint> plain { point("A", true), point("B", false), point("C", true) };
        // Without shapes the line simply joins the route points in order.
        QCOMPARE(RouteMarkers::routePolylineCoordinates(plain),
            (QList<Coordinate> { plain.at(0).coordinate, plain.at(1).coordinate, plain.at(2).coordinate }));
        QVERIFY(RouteMarkers::routePolylineCoordinates({}).isEmpty());
    }
};

// The palette test needs a QGuiApplication, so this test uses the GUI form of the main macro.
WL_TEST_GUI_MAIN(ColorTextTest)
#include "tst_ColorText.moc"
