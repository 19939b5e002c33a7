/*
 * Paints map markers from the id in their picture URL and checks pixels, sharing and the refusal
 * of malformed ids. An annotation is turned into a URL, idOf cuts the id out of it, and paint
 * receives only that id and a scale, so the id has to carry the whole look. The tests start from
 * the marker made by ringed and change single properties, or single fields of its id.
 */
#include "screens/map/MapContent.h"
#include "screens/map/MapMarkerLook.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QGuiApplication>

namespace {

// A red disc with a white ring and no glyph, so the pixel in the middle shows the plain fill.
wl::MapAnnotation ringed()
{
    wl::MapAnnotation a;
    a.kind = QStringLiteral("waypoint");
    a.size = 20;
    a.fill = QColor(255, 0, 0);
    a.ring = QColor(255, 255, 255);
    a.ringWidth = 2;
    a.shadowRadius = 4;
    a.glyph.clear();
    return a;
}

QString idOf(const wl::MapAnnotation& a)
{
    // Takes everything from the fourth part on, past the scheme, the empty part between the two
    // slashes and the host. The id keeps the slashes between its own fields.
    return wl::MapMarkerLook::url(a).toString().section(u'/', 3);
}

// The colour at a distance from the picture's centre, in points, at one pixel per point.
QColor at(const QImage& image, double dx, double dy)
{
    return image.pixelColor(static_cast<int>(image.width() / 2.0 + dx), static_cast<int>(image.height() / 2.0 + dy));
}

} // namespace

class TestMapMarkerLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void discRingAndShadow();
    void glyphIsTintedAndTurned();
    void markersThatLookAlikeShareOnePicture();
    void idsThatNameNoLookGiveNoPicture_data();
    void idsThatNameNoLookGiveNoPicture();
};

void TestMapMarkerLook::discRingAndShadow()
{
    const wl::MapAnnotation a = ringed();
    // The disc's 20 points plus 2 of shadow on each side.
    QCOMPARE(wl::MapMarkerLook::extent(a), 24.0);
    const QImage image = wl::MapMarkerLook::paint(idOf(a), 1.0);
    QCOMPARE(image.size(), QSize(24, 24));
    QCOMPARE(at(image, 0, 0), QColor(255, 0, 0));
    // The ring lies inside the disc's edge (radius 10, two wide).
    QCOMPARE(at(image, 8.5, 0), QColor(255, 255, 255));
    // The shadow reaches two points beyond the disc: black, a sixth opaque.
    const QColor shadow = at(image, 0, 11);
    QCOMPARE(shadow.red(), 0);
    // A sixth of 255 is about 42; the range leaves room for smoothing.
    QVERIFY2(shadow.alpha() > 30 && shadow.alpha() < 55, qPrintable(QString::number(shadow.alpha())));
    // The corner is about 16 points from the centre, beyond the shadow's reach of 12.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    // Twice the scale gives twice the pixels for a sharp picture on a dense screen.
    QCOMPARE(wl::MapMarkerLook::paint(idOf(a), 2.0).size(), QSize(48, 48));
}

void TestMapMarkerLook::glyphIsTintedAndTurned()
{
    wl::MapAnnotation a = ringed();
    a.fill = QColor(0, 0, 255);
    a.glyph = QStringLiteral("arrow.down.to.line");
    a.glyphColour = QColor(0, 255, 0);
    a.glyphSize = 14;
    const QImage upright = wl::MapMarkerLook::paint(idOf(a), 2.0);
    int green = 0;
    for (int y = 0; y < upright.height(); ++y) {
        for (int x = 0; x < upright.width(); ++x) {
            const QColor c = upright.pixelColor(x, y);
            // Counts only nearly pure green, which leaves out the blue fill, the white ring and
            // the blended edges of the glyph.
            green += c.green() > 200 && c.red() < 60 && c.blue() < 60 ? 1 : 0;
        }
    }
    QVERIFY2(green > 20, qPrintable(QString::number(green)));
    a.rotation = 90;
    // The rotation has to be part of the id, or both calls would paint the same picture.
    QVERIFY(wl::MapMarkerLook::paint(idOf(a), 2.0) != upright);
    // The waypoint being placed has its glyph on a disc of the ring's colour.
    a.rotation = 0;
    a.kind = QStringLiteral("newWaypoint");
    a.glyph.clear();
    a.ring = QColor(255, 128, 0);
    const QImage placed = wl::MapMarkerLook::paint(idOf(a), 1.0);
    // The fill is still blue here, so orange in the middle can only come from the ring's colour.
    QCOMPARE(at(placed, 0, 0), QColor(255, 128, 0));
}

void TestMapMarkerLook::markersThatLookAlikeShareOnePicture()
{
    wl::MapAnnotation a = ringed();
    wl::MapAnnotation b = ringed();
    // Key, title and position do not affect the look, so they must stay out of the URL; the fill
    // does affect it.
    b.key = QStringLiteral("another");
    b.title = QStringLiteral("Another");
    b.position = { 47, 8 };
    QCOMPARE(wl::MapMarkerLook::url(a), wl::MapMarkerLook::url(b));
    b.fill = QColor(0, 128, 0);
    QVERIFY(wl::MapMarkerLook::url(a) != wl::MapMarkerLook::url(b));
    // A glyph name with characters a URL reserves survives the trip.
    a.glyph = QStringLiteral("a/b?c#d e");
    // The id is split at slashes, so an unescaped one in the glyph name would shift the fields
    // after it.
    QVERIFY(!wl::MapMarkerLook::paint(idOf(a), 1.0).isNull());
}

void TestMapMarkerLook::idsThatNameNoLookGiveNoPicture_data()
{
    QTest::addColumn<QString>("id");
    const QString good = idOf(ringed());
    // The unchanged id has to paint, otherwise the rows below would pass without their altered
    // field being the reason.
    QVERIFY(!wl::MapMarkerLook::paint(good, 1.0).isNull());
    QStringList fields = good.split(u'/');
    QTest::newRow("empty") << QString();
    QTest::newRow("missing field") << QStringList(fields.mid(0, 12)).join(u'/');
    QTest::newRow("another version") << QStringList(QStringList { QStringLiteral("2") } + fields.mid(1)).join(u'/');
    QStringList badColour = fields;
    badColour[2] = QStringLiteral("zz0000ff");
    QTest::newRow("bad colour") << badColour.join(u'/');
    QStringList huge = fields;
    huge[1] = QStringLiteral("100000");
    QTest::newRow("larger than any marker") << huge.join(u'/');
    QStringList notANumber = fields;
    // QString's number parsing accepts this text as a double, so a successful conversion alone is
    // not enough to refuse it.
    notANumber[4] = QStringLiteral("nan");
    QTest::newRow("not a number") << notANumber.join(u'/');
}

void TestMapMarkerLook::idsThatNameNoLookGiveNoPicture()
{
    QFETCH(QString, id);
    // A null image is the answer to each malformed id.
    QVERIFY(wl::MapMarkerLook::paint(id, 1.0).isNull());
}

QTEST_MAIN(TestMapMarkerLook)
#include "tst_MapMarkerLook.moc"
