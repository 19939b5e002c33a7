/*
 * Chooses a small icon for a waypoint symbol name and a waypoint symbol name for a place category.
 * For icons, the name is lower-cased and trimmed, compared whole with a fixed table, and then
 * searched for words such as a flag or a colour, so the exact answers win over the looser ones. A
 * name that matches nothing gets the plain pin, which is why the result is never empty. Neither
 * direction keeps state or reads anything but its argument and constant data, so calls do not
 * affect one another.
 */
#include "symbols/WaypointSymbolRegistry.h"

namespace wl {

namespace {

// One row of the table below. Both pointers refer to string literals, so they stay valid for the
// whole run and nothing has to be freed.
struct NamedIcon {
    const char16_t* name;
    const char16_t* icon;
};

// Whole symbol names (lower case) with their icons, in the order they are tested.
constexpr NamedIcon iconsByName[] = {
    { u"campground", u"tent.fill" },
    { u"camping", u"tent.fill" },
    { u"camp", u"tent.fill" },
    { u"lodging", u"bed.double.fill" },
    { u"hotel", u"bed.double.fill" },
    { u"motel", u"bed.double.fill" },
    { u"bed & breakfast", u"bed.double.fill" },
    { u"rv park", u"caravan.fill" },
    { u"gas station", u"fuelpump.fill" },
    { u"fuel", u"fuelpump.fill" },
    { u"gas", u"fuelpump.fill" },
    { u"parking area", u"parkingsign" },
    { u"parking", u"parkingsign" },
    { u"car park", u"parkingsign" },
    { u"car rental", u"car.fill" },
    { u"car repair", u"wrench.fill" },
    { u"mechanic", u"wrench.fill" },
    { u"garage", u"wrench.fill" },
    { u"airport", u"airplane" },
    { u"ferry", u"ferry.fill" },
    { u"bridge", u"arrow.left.arrow.right" },
    { u"tunnel", u"rectangle.portrait.arrowtriangle.2.inward" },
    { u"restaurant", u"fork.knife" },
    { u"food", u"fork.knife" },
    { u"dining", u"fork.knife" },
    { u"bar", u"wineglass.fill" },
    { u"pub", u"wineglass.fill" },
    { u"nightlife", u"wineglass.fill" },
    { u"fast food", u"takeoutbag.and.cup.and.straw.fill" },
    { u"coffee shop", u"cup.and.saucer.fill" },
    { u"cafe", u"cup.and.saucer.fill" },
    { u"coffee", u"cup.and.saucer.fill" },
    { u"pizza", u"fork.knife" },
    { u"golf course", u"figure.golf" },
    { u"golf", u"figure.golf" },
    { u"swimming area", u"figure.pool.swim" },
    { u"swimming pool", u"figure.pool.swim" },
    { u"pool", u"figure.pool.swim" },
    { u"ski resort", u"figure.skiing.downhill" },
    { u"skiing", u"figure.skiing.downhill" },
    { u"park", u"tree.fill" },
    { u"national park", u"tree.fill" },
    { u"state park", u"tree.fill" },
    { u"beach", u"beach.umbrella.fill" },
    { u"fishing area", u"fish.fill" },
    { u"fishing", u"fish.fill" },
    { u"trail head", u"figure.hiking" },
    { u"hiking", u"figure.hiking" },
    { u"trail", u"figure.hiking" },
    { u"bike trail", u"bicycle" },
    { u"biking", u"bicycle" },
    { u"scenic area", u"binoculars.fill" },
    { u"viewpoint", u"binoculars.fill" },
    { u"overlook", u"binoculars.fill" },
    { u"hospital", u"cross.fill" },
    { u"medical facility", u"cross.fill" },
    { u"pharmacy", u"pills.fill" },
    { u"drug store", u"pills.fill" },
    { u"police station", u"shield.fill" },
    { u"police", u"shield.fill" },
    { u"fire station", u"flame.fill" },
    { u"fire", u"flame.fill" },
    { u"bank", u"banknote.fill" },
    { u"atm", u"banknote.fill" },
    { u"post office", u"envelope.fill" },
    { u"information", u"info.circle.fill" },
    { u"info", u"info.circle.fill" },
    { u"tourist information", u"info.circle.fill" },
    { u"restroom", u"figure.stand" },
    { u"toilet", u"figure.stand" },
    { u"wc", u"figure.stand" },
    { u"shopping center", u"bag.fill" },
    { u"mall", u"bag.fill" },
    { u"shopping", u"bag.fill" },
    { u"department store", u"storefront.fill" },
    { u"grocery store", u"cart.fill" },
    { u"supermarket", u"cart.fill" },
    { u"museum", u"building.columns.fill" },
    { u"theater", u"theatermasks.fill" },
    { u"cinema", u"theatermasks.fill" },
    { u"amusement park", u"star.fill" },
    { u"zoo", u"tortoise.fill" },
    { u"landmark", u"building.columns" },
    { u"monument", u"building.columns" },
    { u"church", u"building.fill" },
    { u"place of worship", u"building.fill" },
    { u"cemetery", u"cross" },
    { u"marina", u"sailboat.fill" },
    { u"boat ramp", u"sailboat.fill" },
    { u"dam", u"water.waves" },
    { u"drinking water", u"drop.fill" },
    { u"water", u"drop.fill" },
    { u"danger area", u"exclamationmark.triangle.fill" },
    { u"danger", u"exclamationmark.triangle.fill" },
    { u"restricted area", u"nosign" },
    { u"circle", u"circle.fill" },
    { u"square", u"square.fill" },
    { u"diamond", u"diamond.fill" },
    { u"triangle", u"triangle.fill" },
    { u"star", u"star.fill" },
    { u"cross", u"plus" },
};

// Adding or removing a row stops the build until this number is changed with it, so a row cannot
// get lost unnoticed in an edit.
static_assert(std::size(iconsByName) == 101);

// Tests for a run of letters anywhere in the text, not for a separate word, and respects case.
// Callers therefore pass the lower-cased name and a lower-case ASCII word.
bool contains(const QString& text, const char* word)
{
    return text.contains(QLatin1String(word));
}

} // namespace

// Works from the most exact test to the loosest and returns at the first hit. " Gas Station "
// becomes "gas station" and hits the table, giving "fuelpump.fill"; "Flag, Blue" is not in the
// table but contains "flag", giving "flag.fill"; "Circle, Green" gets as far as the colours and
// gives "circle.fill".
QString WaypointSymbolRegistry::sfSymbolName(const QString& symbolName)
{
    // Only spaces and tabs are trimmed: a name with a line break at its end is no table name.
    QString name = symbolName.toLower();
    qsizetype begin = 0;
    qsizetype end = name.size();
    // The tab needs its own test because Unicode files it under control characters, not under
    // space separators. The category test also takes in other spaces, such as the no-break space.
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    // Both loops stop where begin and end meet, so a name made only of blanks ends as an empty
    // text without reading outside the string.
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    name = name.mid(begin, end - begin);

    // An empty name and the generic "waypoint" are settled here, before the table is walked.
    if (name.isEmpty() || name == QLatin1String("waypoint"))
        return QStringLiteral("mappin");
    // The comparison is for equality, so "park" does not catch "parking" or "car park". A new
    // spelling needs its own row, written in lower case, or it can never match.
    for (const NamedIcon& entry : iconsByName) {
        if (name == QStringView(entry.name))
            return QString::fromUtf16(entry.icon);
    }
    // Comes before the colours: "flag, red" contains "red" as well and would otherwise end as a
    // circle.
    if (contains(name, "flag"))
        return QStringLiteral("flag.fill");
    // Also has to precede the colours, so that "pin, blue" stays a pin.
    if (contains(name, "pin") || contains(name, "marker"))
        return QStringLiteral("mappin");
    // The first colour of this list found in the name decides, and every path below the test
    // returns. The colour itself is not part of the result; it only marks the name as one of the
    // coloured shapes.
    for (const char* colour : { "red", "green", "blue", "yellow", "white", "orange" }) {
        if (!contains(name, colour))
            continue;
        if (contains(name, "circle"))
            return QStringLiteral("circle.fill");
        if (contains(name, "square"))
            return QStringLiteral("square.fill");
        if (contains(name, "diamond"))
            return QStringLiteral("diamond.fill");
        // A coloured name with none of the three shapes, such as "block, blue", is shown as a
        // circle.
        return QStringLiteral("circle.fill");
    }
    return QStringLiteral("mappin");
}

// Several categories share one symbol, so the mapping cannot be reversed: a cafe and a winery both
// come back as "Restaurant".
QString WaypointSymbolRegistry::symbolName(std::optional<PointOfInterestCategory> category)
{
    if (!category)
        return QStringLiteral("Waypoint");
    using C = PointOfInterestCategory;
    // There is no default label, which lets the compiler warn when a new category is added to the
    // enumeration and not handled here.
    switch (*category) {
    case C::restaurant:
    case C::cafe:
    case C::bakery:
    case C::foodMarket:
    case C::winery:
    case C::brewery:
        return QStringLiteral("Restaurant");
    case C::gasStation:
        return QStringLiteral("Gas Station");
    case C::hotel:
        return QStringLiteral("Lodging");
    case C::parking:
        return QStringLiteral("Parking Area");
    case C::atm:
    case C::bank:
        return QStringLiteral("Bank");
    case C::hospital:
    case C::pharmacy:
        return QStringLiteral("Medical Facility");
    case C::police:
        return QStringLiteral("Police Station");
    case C::airport:
        return QStringLiteral("Airport");
    case C::museum:
    case C::library:
        return QStringLiteral("Museum");
    case C::park:
    case C::nationalPark:
    case C::campground:
        return QStringLiteral("Park");
    case C::beach:
        return QStringLiteral("Beach");
    case C::marina:
        return QStringLiteral("Marina");
    // These categories have no symbol of their own. They are listed so that the switch stays
    // complete, and they leave it for the general name below.
    case C::amusementPark:
    case C::aquarium:
    case C::carRental:
    case C::laundry:
    case C::restroom:
    case C::stadium:
    case C::university:
    case C::evCharger:
    case C::fireStation:
    case C::fitnessCenter:
    case C::movieTheater:
    case C::nightlife:
    case C::postOffice:
    case C::publicTransport:
    case C::school:
    case C::store:
    case C::theater:
    case C::zoo:
        break;
    }
    return QStringLiteral("Waypoint");
}

} // namespace wl
