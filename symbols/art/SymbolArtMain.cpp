// Draws the application's built-in waypoint symbol pictures, route-point markers and
// icons from the Material Design icon font, and lists them in a Qt resource file.
//
// Usage: wl_symbol_art <font.ttf> <codepoints.scss> <symbol-glyphs.txt> <icon-glyphs.txt> <output folder>

#include "symbols/WaypointSymbolCatalogue.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <stdexcept>

namespace {

// The insets in the drawing functions are absolute pixels laid out for a side of 64. Changing this
// number alone would shift the proportions of frames, discs and labels.
constexpr int symbolSide = 64;
constexpr int iconSide = 64;

// Ends the run from any depth: main() catches the exception and prints its message. Because it
// never returns, callers can use an iterator or file right after their check.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Turns entries such as "flag": e153 into a map from glyph name to code point, here U+E153. When a
// name occurs twice, the later entry wins.
QHash<QString, char32_t> readCodepoints(const QString& path)
{
    QHash<QString, char32_t> result;
    // Names and hexadecimal digits are matched in lower case only; text that does not fit the
    // pattern is passed over without an error.
    static const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-f]+)"));
    auto it = entry.globalMatch(QString::fromUtf8(readAll(path)));
    while (it.hasNext()) {
        const auto match = it.next();
        result.insert(match.captured(1), char32_t(match.captured(2).toUInt(nullptr, 16)));
    }
    // No match at all means the wrong file was given, which is reported here instead of later as a
    // missing glyph.
    if (result.isEmpty())
        fail(QStringLiteral("no codepoints in %1").arg(path));
    return result;
}

// Lines of whitespace-separated words; '#' starts a comment line.
QList<QStringList> readTable(const QString& path)
{
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Trimming also removes the carriage return of files with Windows line ends, which would
        // otherwise add to the last word.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Any run of blanks separates two words, so columns may be aligned freely, but a word
        // cannot contain a space. Callers check the number of words themselves.
        rows.append(trimmed.split(QRegularExpression(QStringLiteral("\\s+"))));
    }
    return rows;
}

// The colour words that occur in bitmap names. Full and shortened spellings, such as GREEN and
// GRN, must keep the same value so that related symbols match.
const std::map<QString, QColor>& namedColours()
{
    static const std::map<QString, QColor> colours {
        { QStringLiteral("RED"), QColor(0xD3, 0x2F, 0x2F) },
        { QStringLiteral("GREEN"), QColor(0x38, 0x8E, 0x3C) },
        { QStringLiteral("GRN"), QColor(0x38, 0x8E, 0x3C) },
        { QStringLiteral("BLUE"), QColor(0x19, 0x76, 0xD2) },
        { QStringLiteral("YELLOW"), QColor(0xFB, 0xC0, 0x2D) },
        { QStringLiteral("YLLW"), QColor(0xFB, 0xC0, 0x2D) },
        { QStringLiteral("WHITE"), QColor(0xFA, 0xFA, 0xFA) },
        { QStringLiteral("WHT"), QColor(0xFA, 0xFA, 0xFA) },
        { QStringLiteral("AMBER"), QColor(0xFF, 0xA0, 0x00) },
        { QStringLiteral("BLACK"), QColor(0x21, 0x21, 0x21) },
        { QStringLiteral("ORANGE"), QColor(0xF5, 0x7C, 0x00) },
        { QStringLiteral("VIOLET"), QColor(0x7B, 0x1F, 0xA2) },
    };
    return colours;
}

// Gives the colour for the third column of the symbol table. A misspelt group ends the run instead
// of producing a picture in some default colour.
QColor groupColour(const QString& group)
{
    static const QHash<QString, QColor> colours {
        { QStringLiteral("marine"), QColor(0x02, 0x77, 0xBD) },
        { QStringLiteral("service"), QColor(0x45, 0x5A, 0x64) },
        { QStringLiteral("travel"), QColor(0x15, 0x65, 0xC0) },
        { QStringLiteral("place"), QColor(0x5D, 0x40, 0x37) },
        { QStringLiteral("food"), QColor(0xE6, 0x51, 0x00) },
        { QStringLiteral("danger"), QColor(0xC6, 0x28, 0x28) },
        { QStringLiteral("outdoor"), QColor(0x2E, 0x7D, 0x32) },
        { QStringLiteral("leisure"), QColor(0x6A, 0x1B, 0x9A) },
        { QStringLiteral("medical"), QColor(0xC6, 0x28, 0x28) },
        { QStringLiteral("hunting"), QColor(0x79, 0x55, 0x48) },
        { QStringLiteral("air"), QColor(0x37, 0x47, 0x4F) },
        { QStringLiteral("favourite"), QColor(0xF9, 0xA8, 0x25) },
    };
    const auto it = colours.constFind(group);
    if (it == colours.constEnd())
        fail(QStringLiteral("unknown colour group %1").arg(group));
    return *it;
}

// Draws glyphs of one icon font, found by name through the code point map. It keeps no state
// between pictures, so the order of the calls does not matter.
class Artist {
public:
    Artist(const QString& family, QHash<QString, char32_t> codepoints)
        : m_family(family)
        , m_codepoints(std::move(codepoints))
    {
    }

    static QImage canvas(int side)
    {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so without this fill the area around the drawing
        // would hold random data.
        image.fill(Qt::transparent);
        return image;
    }

    // The glyph's outline, centred on the centre of `box` and scaled to fit it.
    QPainterPath glyph(const QString& name, const QRectF& box) const
    {
        const auto it = m_codepoints.constFind(name);
        if (it == m_codepoints.constEnd())
            fail(QStringLiteral("no glyph named %1").arg(name));
        QFont font(m_family);
        // The size only gives the outline enough detail, because the path is scaled to the box
        // afterwards. The final size therefore depends on the box alone.
        font.setPixelSize(256);
        QPainterPath path;
        // The code point is passed as UTF-32, so one beyond U+FFFF also works; Qt makes the
        // surrogate pair.
        path.addText(0, 0, font, QString::fromUcs4(&*it, 1));
        const QRectF bounds = path.boundingRect();
        // Guards the divisions below, which need a width and a height above zero.
        if (bounds.isEmpty())
            fail(QStringLiteral("glyph %1 is empty").arg(name));
        // The smaller of the two ratios keeps the proportions and makes both sides fit. An outline
        // of 200 by 100 in a box of 56 by 56 gets 0.28, not 0.56, and becomes 56 by 28.
        const double scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
        // QTransform applies the last call first: the outline's centre moves to the origin, is
        // scaled there, and then goes to the centre of the box. In another order the scaling would
        // also move the glyph.
        QTransform transform;
        transform.translate(box.center().x(), box.center().y());
        transform.scale(scale, scale);
        transform.translate(-bounds.center().x(), -bounds.center().y());
        return transform.map(path);
    }

    QImage glyphOnly(const QString& name, const QColor& colour, int side, double rotation = 0) const
    {
        QImage image = canvas(side);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the middle and back makes the rotation turn about the centre of the
        // picture. Positive angles turn clockwise, since y grows downwards.
        p.translate(side / 2.0, side / 2.0);
        p.rotate(rotation);
        p.translate(-side / 2.0, -side / 2.0);
        // The margin is 6 % of the side: for 64 pixels 3.84 on each edge, which leaves a box of
        // 56.32.
        const double m = side * 0.06;
        p.fillPath(glyph(name, QRectF(m, m, side - 2 * m, side - 2 * m)), colour);
        return image;
    }

    // A white rounded tile with a coloured border and the glyph in the same colour.
    QImage tile(const QString& name, const QColor& colour) const
    {
        const int side = symbolSide;
        QImage image = canvas(side);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the rectangle's edge at 4, so the border covers 2 to 6 and is not
        // cut off by the picture's edge. The glyph's box runs from 14 to 50, well clear of it.
        p.setPen(QPen(colour, 4));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(4, 4, side - 8, side - 8), 12, 12);
        p.fillPath(glyph(name, QRectF(14, 14, side - 28, side - 28)), colour);
        return image;
    }

private:
    QString m_family;
    QHash<QString, char32_t> m_codepoints;
};

// A light fill such as WHITE (lightness 250) gets a fixed grey outline, as a slightly darker white
// would hardly show on a light map. Other colours are darkened to 1/1.6 of their brightness;
// YELLOW, at about 148, is among them.
QColor outlineOf(const QColor& colour)
{
    return colour.lightness() > 200 ? QColor(0x61, 0x61, 0x61) : colour.darker(160);
}

enum class Shape { circle, smallCircle, square, block, triangle };

// Fills one basic shape with the colour, outlines it through outlineOf() and, if a label is given,
// puts it in white on top.
QImage shape(Shape kind, const QColor& colour, const QString& label = {})
{
    const int side = symbolSide;
    QImage image = Artist::canvas(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(outlineOf(colour), 3));
    p.setBrush(colour);
    switch (kind) {
    // The insets fix the sizes: 6 on each side leaves a circle of 52 pixels, 18 leaves one of 28.
    // The outline adds 1.5 pixels all round.
    case Shape::circle:
        p.drawEllipse(QRectF(6, 6, side - 12, side - 12));
        break;
    case Shape::smallCircle:
        p.drawEllipse(QRectF(18, 18, side - 36, side - 36));
        break;
    case Shape::square:
        p.drawRect(QRectF(8, 8, side - 16, side - 16));
        break;
    case Shape::block:
        p.drawRoundedRect(QRectF(8, 8, side - 16, side - 16), 8, 8);
        break;
    case Shape::triangle: {
        const QPolygonF triangle { QPointF(side / 2.0, 6), QPointF(side - 5, side - 9), QPointF(5, side - 9) };
        p.drawPolygon(triangle);
        break;
    }
    }
    if (!label.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(34);
        // The label is drawn as an outline so that it can be centred by the area it really covers.
        // Centring by font metrics would include the room for accents and descenders and place a
        // single letter off the middle.
        QPainterPath text;
        text.addText(0, 0, font, label);
        const QRectF b = text.boundingRect();
        p.fillPath(text.translated(side / 2.0 - b.center().x(), side / 2.0 - b.center().y()), Qt::white);
    }
    return image;
}

// A navigation buoy: a circle, split vertically when it has two colours.
QImage buoy(const QColor& left, const QColor& right)
{
    const int side = symbolSide;
    QImage image = Artist::canvas(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(10, 10, side - 20, side - 20);
    // The halves are filled without a pen; otherwise each would get its own outline, with a line
    // down the middle even on a buoy of one colour.
    p.setPen(Qt::NoPen);
    p.setBrush(left);
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 90 degrees and spanning 180 fills the left half; the second pie starts at -90 and fills
    // the right half.
    p.drawPie(circle, 90 * 16, 180 * 16);
    p.setBrush(right);
    p.drawPie(circle, -90 * 16, 180 * 16);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x42, 0x42, 0x42), 3));
    p.drawEllipse(circle);
    // A short stem from the top of the circle, at y = 10, up to y = 2.
    p.drawLine(QPointF(side / 2.0, 2), QPointF(side / 2.0, 10));
    return image;
}

QColor colourWord(const QString& word)
{
    const auto it = namedColours().find(word);
    if (it == namedColours().end())
        fail(QStringLiteral("unknown colour %1").arg(word));
    return it->second;
}

// Symbols whose picture follows from their bitmap name.
std::optional<QImage> drawnByRule(const Artist& artist, const QString& suffix)
{
    // Matches a colour followed by a shape, with an optional size word in front: "SM_RED_CIRCLE"
    // gives SM, RED and CIRCLE. The anchors make the whole suffix fit, so longer names that merely
    // contain such a part are left alone.
    static const QRegularExpression colourShape(
        QStringLiteral("^(?:(SM)_)?(RED|GREEN|BLUE|YLLW|YELLOW)_(FLAG|PIN|BLOCK|CIRCLE|TRIANGLE)$"));
    // The reverse order is accepted for the spelling YLLW only, as in "FLAG_YLLW".
    static const QRegularExpression shapeColour(QStringLiteral("^(FLAG|PIN|CIRCLE|SQUARE)_(YLLW)$"));
    // A single letter A to D or digit 1 to 4 on a coloured disc, such as "BLUE_3".
    static const QRegularExpression letter(QStringLiteral("^(RED|BLUE)_([A-D1-4])$"));
    // One or two colour words, left half first. A word cannot contain an underscore, so
    // "BUOY_GRN_RED" splits in only one way.
    static const QRegularExpression navaid(QStringLiteral("^BUOY_([A-Z]+)(?:_([A-Z]+))?$"));
    // Clockwise angles by which the upward arrow glyph is turned.
    static const QHash<QString, double> arrows {
        { QStringLiteral("UP"), 0 },
        { QStringLiteral("UP_RIGHT"), 45 },
        { QStringLiteral("RIGHT"), 90 },
        { QStringLiteral("DOWN_RIGHT"), 135 },
        { QStringLiteral("DOWN"), 180 },
        { QStringLiteral("DOWN_LEFT"), 225 },
        { QStringLiteral("LEFT"), 270 },
        { QStringLiteral("UP_LEFT"), 315 },
    };

    // Only the first two patterns fill these and go on to the choice by kind below; the other
    // branches return their picture, or nothing, directly.
    QString kind;
    QColor colour;
    bool small = false;
    if (const auto m = colourShape.match(suffix); m.hasMatch()) {
        // Only the circle takes the size into account below.
        small = !m.captured(1).isEmpty();
        colour = colourWord(m.captured(2));
        kind = m.captured(3);
    } else if (const auto m2 = shapeColour.match(suffix); m2.hasMatch()) {
        kind = m2.captured(1);
        colour = colourWord(m2.captured(2));
    } else if (const auto m3 = letter.match(suffix); m3.hasMatch()) {
        return shape(Shape::circle, colourWord(m3.captured(1)), m3.captured(2));
    } else if (const auto m4 = navaid.match(suffix); m4.hasMatch()) {
        // A word missing from namedColours() ends the run here, whereas an unknown arrow direction
        // gives nothing and leaves the error to the caller.
        const QColor left = colourWord(m4.captured(1));
        return buoy(left, m4.captured(2).isEmpty() ? left : colourWord(m4.captured(2)));
    } else if (suffix.startsWith(QLatin1String("ARROW_"))) {
        // Skips the six characters of "ARROW_", so "ARROW_UP_LEFT" is looked up as "UP_LEFT" and
        // turned by 315 degrees.
        const auto it = arrows.constFind(suffix.mid(6));
        if (it == arrows.constEnd())
            return std::nullopt;
        return artist.glyphOnly(QStringLiteral("arrow_upward"), QColor(0x42, 0x42, 0x42), symbolSide, *it);
    } else {
        return std::nullopt;
    }
    if (kind == QLatin1String("FLAG"))
        return artist.glyphOnly(QStringLiteral("flag"), colour, symbolSide);
    if (kind == QLatin1String("PIN"))
        return artist.glyphOnly(QStringLiteral("place"), colour, symbolSide);
    if (kind == QLatin1String("BLOCK"))
        return shape(Shape::block, colour);
    if (kind == QLatin1String("CIRCLE"))
        return shape(small ? Shape::smallCircle : Shape::circle, colour);
    if (kind == QLatin1String("SQUARE"))
        return shape(Shape::square, colour);
    // TRIANGLE is the only kind left that the two patterns can deliver. A new shape word in either
    // pattern needs its own test above, or it would be drawn as a triangle.
    return shape(Shape::triangle, colour);
}

// Draws start and destination as coloured glyphs and the two kinds of intermediate point as discs.
// Any name other than the three tested gets the small grey disc of a shaping point.
QImage marker(const Artist& artist, const QString& name)
{
    const int side = symbolSide;
    if (name == QLatin1String("BMP_MPM_GO_FLAG"))
        return artist.glyphOnly(QStringLiteral("flag"), QColor(0x2E, 0x7D, 0x32), side);
    if (name == QLatin1String("BMP_MPM_DEST_FLAG"))
        return artist.glyphOnly(QStringLiteral("sports_score"), QColor(0xC6, 0x28, 0x28), side);
    QImage image = Artist::canvas(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("BMP_MPM_VIA_FLAG")) {
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(QColor(0x19, 0x76, 0xD2));
        // The via disc is 44 pixels wide with a white dot of 14 in the middle, against 24 for a
        // shaping point, so the two can be told apart by size as well as by colour.
        p.drawEllipse(QRectF(10, 10, side - 20, side - 20));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(side / 2.0 - 7, side / 2.0 - 7, 14, 14));
    } else {
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(0x75, 0x75, 0x75));
        p.drawEllipse(QRectF(20, 20, side - 40, side - 40));
    }
    return image;
}

// Writes the PNG and records its path relative to the output folder, such as "symbols/X.png". The
// resource list lies in that folder, and the resource compiler resolves entries from the place of
// the list.
void save(const QImage& image, const QString& folder, const QString& name, QStringList& files)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(path, "PNG"))
        fail(QStringLiteral("cannot write %1").arg(path));
    files.append(QDir(folder).dirName() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int run(const QStringList& args)
{
    // Qt's argument list starts with the program name, so five arguments make six entries.
    if (args.size() != 6)
        fail(QStringLiteral(
            "usage: wl_symbol_art <font.ttf> <codepoints.scss> <symbol-glyphs.txt> <icon-glyphs.txt> <output folder>"));
    const int fontId = QFontDatabase::addApplicationFont(args[1]);
    if (fontId < 0)
        fail(QStringLiteral("cannot load the icon font %1").arg(args[1]));
    // The family name comes from the font file itself; the glyphs are then requested under that
    // name.
    const QString family = QFontDatabase::applicationFontFamilies(fontId).value(0);
    const Artist artist(family, readCodepoints(args[2]));

    // Maps a bitmap name without its "IOP_SYM_" prefix to its whole row: suffix, glyph name and
    // colour group. A suffix listed twice keeps its last row.
    QHash<QString, QStringList> glyphOf;
    for (const QStringList& row : readTable(args[3])) {
        if (row.size() != 3)
            fail(QStringLiteral("bad symbol glyph line: %1").arg(row.join(QLatin1Char(' '))));
        glyphOf.insert(row[0], row);
    }

    const QString out = args[5];
    const QString symbolFolder = out + QStringLiteral("/symbols");
    const QString iconFolder = out + QStringLiteral("/icons");
    // The folders must exist before the first picture is saved, since QImage::save() does not
    // create them.
    if (!QDir().mkpath(symbolFolder) || !QDir().mkpath(iconFolder))
        fail(QStringLiteral("cannot create %1").arg(out));

    QStringList files;
    for (const wl::WaypointSymbol& symbol : wl::waypointSymbolCatalogue()) {
        const QString name = QString::fromLatin1(symbol.iopName);
        // Drops the eight characters of "IOP_SYM_".
        const QString suffix = name.mid(8);
        // The table comes before the naming rules, so a row in it can override a picture that
        // would otherwise follow from the name. A symbol covered by neither ends the run, so a
        // finished run has a picture for each catalogue entry.
        if (const auto it = glyphOf.constFind(suffix); it != glyphOf.constEnd()) {
            save(artist.tile((*it)[1], groupColour((*it)[2])), symbolFolder, name, files);
        } else if (auto image = drawnByRule(artist, suffix)) {
            save(*image, symbolFolder, name, files);
        } else {
            fail(QStringLiteral("no picture for %1").arg(name));
        }
    }
    // The registry looks for the route point markers under these same four names, so a change has
    // to be made in both places.
    for (const char* name : { "BMP_MPM_GO_FLAG", "BMP_MPM_VIA_FLAG", "BMP_MAP_SHAPING_FLAG", "BMP_MPM_DEST_FLAG" })
        save(marker(artist, QString::fromLatin1(name)), symbolFolder, QString::fromLatin1(name), files);
    // Icons are drawn black, for the screens to tint.
    for (const QStringList& row : readTable(args[4])) {
        // An icon row holds the name of the file to write and then the name of the glyph.
        if (row.size() != 2)
            fail(QStringLiteral("bad icon line: %1").arg(row.join(QLatin1Char(' '))));
        save(artist.glyphOnly(row[1], Qt::black, iconSide), iconFolder, row[0], files);
    }

    // Written last, after the pictures it lists have been saved; a run that fails earlier does not
    // touch an existing list.
    QFile qrc(out + QStringLiteral("/wl_symbol_art.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(qrc.fileName()));
    QTextStream stream(&qrc);
    // The prefix and the relative paths together give names such as ":/wl/symbols/X.png", which is
    // where the registry's default sources look.
    stream << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/wl\">\n";
    for (const QString& file : files)
        stream << "  <file>" << file << "</file>\n";
    stream << "</qresource>\n</RCC>\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before fonts can be loaded or text turned into outlines, so
    // it is created before run().
    QGuiApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const std::exception& error) {
        // Errors from fail() end up here, and the exit status of 1 lets a build that calls the
        // tool stop.
        std::fprintf(stderr, "wl_symbol_art: %s\n", error.what());
        return 1;
    }
}
