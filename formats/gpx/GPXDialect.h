#pragma once

#include "formats/gpx/GPXEventReader.h"
#include "model/GPXTransportationMode.h"
#include "model/RoutingMode.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <cstdint>
#include <optional>

namespace wl::gpx {

// The shared vocabulary of every GPX file the application reads or writes: GPX 1.1,
// Garmin's GpxExtensions v3 ("gpxx"), Garmin's TripExtensions v1/v2 ("trp") and the
// application's own elements ("gpxwl"). Readers never resolve namespaces: element names
// are compared as written, prefix included, or by their local name.

inline constexpr char16_t gpxNamespace[] = u"http://www.topografix.com/GPX/1/1";
inline constexpr char16_t gpxSchemaLocation[] = u"http://www.topografix.com/GPX/1/1/gpx.xsd";
inline constexpr char16_t gpxxPrefix[] = u"gpxx";
inline constexpr char16_t gpxxNamespace[] = u"http://www.garmin.com/xmlschemas/GpxExtensions/v3";
inline constexpr char16_t gpxxSchemaLocation[] = u"http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd";
inline constexpr char16_t trpPrefix[] = u"trp";
inline constexpr char16_t trpV1Namespace[] = u"http://www.garmin.com/xmlschemas/TripExtensions/v1";
inline constexpr char16_t trpV1SchemaLocation[] = u"http://www.garmin.com/xmlschemas/TripExtensionsv1.xsd";
inline constexpr char16_t trpV2Namespace[] = u"http://www.garmin.com/xmlschemas/TripExtensions/v2";
inline constexpr char16_t trpV2SchemaLocation[] = u"http://www.garmin.com/xmlschemas/TripExtensionsv2.xsd";
inline constexpr char16_t gpxwlPrefix[] = u"gpxwl";
inline constexpr char16_t gpxwlNamespace[] = u"https://www.wanderloom.app/wanderloom/gpx-extensions/v1";
inline constexpr char16_t gpxwlSchemaLocation[]
    = u"https://www.wanderloom.app/wanderloom/gpx-extensions/v1/WanderloomGpxExtensionsv1.xsd";
inline constexpr char16_t xsiNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char16_t creator[] = u"Wanderloom";

// Which TripExtensions namespace a file declares, if any.
enum class TripExtensionsVersion { none, v1, v2 };

// The vocabularies the readers tell apart, known by namespace whatever prefix a file gives
// them: GPX (1.1 or 1.0), Garmin's GpxExtensions v3, TripExtensions (v1 or v2), the
// application's own, and any other.
enum class Vocabulary : std::uint8_t { gpx, gpxx, trp, gpxwl, other };
// The vocabulary of a namespace a file declares. No namespace at all (an empty default
// namespace) reads as GPX: many files never declare one.
Vocabulary vocabularyOf(QByteArrayView uri, bool isDefault);
// The vocabulary of a prefix no element in scope declares: no prefix is GPX, and the
// application's own prefixes keep their meaning.
Vocabulary undeclaredVocabulary(QStringView prefix);

enum class GPXVersion { gpx11, gpx10 };
// The GPX version a namespace names: GPX 1.1's namespace, also as some programs write it
// with https, or GPX 1.0's; nothing for another.
std::optional<GPXVersion> gpxNamespaceVersion(QByteArrayView uri);
// The version of a document by the namespace of its root, and by its version attribute
// only where the root has no namespace: the elements are read by their namespace, so a
// file in GPX 1.0's namespace is GPX 1.0 whatever version it claims.
GPXVersion documentVersion(QByteArrayView rootNamespace, std::optional<QByteArrayView> versionAttribute);

// The XML declaration and root start tag writers put at the top of a file:
// version, creator, the default namespace, xmlns:gpxx, xmlns:trp (when declared),
// xmlns:gpxwl (when declared), xmlns:xsi and xsi:schemaLocation with namespace and
// schema location in pairs, in that order. Ends with ">" and a line break.
QString documentStart(TripExtensionsVersion trip, bool ownElements);

// The part of a name after its first colon, or the whole name when it has none.
QStringView localName(QStringView qualifiedName);

// A number of an attribute or an element text, read in the C locale: the number must
// take up the whole text. Infinite and not-a-number values are not numbers here, so
// they never reach a position, an elevation or a writer.
std::optional<double> number(QStringView text);
std::optional<double> number(QByteArrayView utf8);
// A latitude (-90 to 90) or longitude (-180 to 180) in decimal degrees; anything else,
// or a value that is not a number, gives nothing.
std::optional<double> latitude(QStringView text);
std::optional<double> longitude(QStringView text);

// The `lat` or `lon` attribute (matched by its name as written) read as latitude(...) or
// longitude(...); a missing attribute gives nothing too.
std::optional<double> latitudeAttribute(const QXmlStreamAttributes& attributes);
std::optional<double> longitudeAttribute(const QXmlStreamAttributes& attributes);
std::optional<double> latitudeAttribute(const GPXAttributes& attributes);
std::optional<double> longitudeAttribute(const GPXAttributes& attributes);

// The trimmed text of an element (white space and line breaks at both ends removed).
QStringView trimmed(QStringView text);
// The text without the white space trimmed() removes at its start (of UTF-8, the ASCII
// blanks among it): a reader that gathers an element's text in chunks keeps nothing of a
// run of blanks before it.
QStringView withoutLeadingBlanks(QStringView text);
QByteArrayView withoutLeadingBlanks(QByteArrayView utf8);

// trp:CalculationMode: "FasterTime", "ShorterDistance", "Direct", "Adventurous" in any
// capitalisation; an empty or other text carries no mode.
std::optional<RoutingMode> calculationMode(QStringView text);
QString calculationModeText(RoutingMode mode);

// trp:TransportationMode as written: "Automotive", "Motorcycling", "Offroad"; `unknown`
// has no text. (Reading is transportationModeFromGpxText: any other text is motorcycling.)
std::optional<QString> transportationModeText(GPXTransportationMode mode);

// trp:AdventurousLevel: "Faster", "FastAndAdventurous", "Adventurous", "ExtraAdventurous"
// (any capitalisation) give 0 to 3; a whole number 1 to 4 gives the number minus one;
// anything else gives nothing.
std::optional<std::uint8_t> adventurousLevel(QStringView text);
// The written spelling of a level 0 to 3; nothing for other values.
std::optional<QString> adventurousLevelText(std::uint8_t level);

// gpxwl options: true when the text, lower-cased, is "true".
bool optionFlag(QStringView text);
inline QString optionFlagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// gpxx:Subclass: standard Base64 with padding; any other character, a line break
// included, makes the text unreadable (nothing).
std::optional<QByteArray> subclassBytes(QStringView text);

// Coordinates as every GPX writer prints them: seven decimals in the C locale. A longitude
// that prints as 180.0000000 is written -180.0000000 (GPX 1.1 allows [-180, 180)).
QString latitudeText(double degrees);
QString longitudeText(double degrees);

// Element text and attribute values of writers: &, <, >, " and ' as entities. Characters
// XML 1.0 does not allow (controls other than tab, line feed and carriage return, lone
// surrogates, U+FFFE and U+FFFF) are dropped by both helpers.
QString escaped(QStringView text);
// Character data kept as raw XML by the import reader: &, <, > and " as entities;
// apostrophes stay.
QString escapedKeepingApostrophes(QStringView text);
void appendEscapedKeepingApostrophes(QString& out, QStringView text);
// Appends to a text that may grow long, such as XML kept from a file: the array is grown
// ahead of need by reserving, which moves a large block instead of copying it, so that it
// never holds twice its size while it grows (as growing by appending alone would).
void appendGrowing(QByteArray& out, QByteArrayView bytes);
// Character data and attribute values as the XML parser hands them over (UTF-8 of
// characters XML allows, so there is nothing to drop), escaped straight into UTF-8, so a
// kept text never passes through UTF-16, and so that a parser reads back exactly what was
// read: text as escaped() does, a carriage return as "&#13;" (a parser would read a raw
// one as a line feed); an attribute value as escapedKeepingApostrophes() does, a tab, line
// feed or carriage return as a character reference (a parser would read a raw one as a
// space).
void appendEscapedText(QByteArray& out, QByteArrayView utf8);
void appendEscapedAttributeValue(QByteArray& out, QByteArrayView utf8);
// The text as a writer keeps it: the characters both helpers above drop are left out,
// nothing is escaped.
QString writableText(QStringView text);

} // namespace wl::gpx
