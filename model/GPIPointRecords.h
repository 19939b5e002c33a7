#pragma once

#include "model/OptionalHash.h"
#include "model/OutOfLine.h"

#include <QByteArray>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QUrl>

namespace wl {

// The contents of a GPI waypoint's address sub-record.
struct GPIPOIAddress {
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> state;
    std::optional<QString> postalCode;
    std::optional<QString> street;
    std::optional<QString> houseNumber;

    friend bool operator==(const GPIPOIAddress&, const GPIPOIAddress&) = default;
};

inline size_t qHash(const GPIPOIAddress& a, size_t seed = 0)
{
    for (const auto* field : { &a.city, &a.country, &a.state, &a.postalCode, &a.street, &a.houseNumber })
        seed = qHashOptional(*field, seed);
    return seed;
}

// The contents of a GPI waypoint's contact sub-record.
struct GPIPOIContact {
    std::optional<QString> phone;
    std::optional<QString> phone2;
    std::optional<QString> fax;
    std::optional<QString> email;
    std::optional<QString> link;

    friend bool operator==(const GPIPOIContact&, const GPIPOIContact&) = default;
};

inline size_t qHash(const GPIPOIContact& c, size_t seed = 0)
{
    for (const auto* field : { &c.phone, &c.phone2, &c.fax, &c.email, &c.link })
        seed = qHashOptional(*field, seed);
    return seed;
}

// The contents of a GPI waypoint's description sub-record.
struct GPIPOIDescription {
    QString text;
    std::optional<QString> url;

    friend bool operator==(const GPIPOIDescription&, const GPIPOIDescription&) = default;
};

inline size_t qHash(const GPIPOIDescription& d, size_t seed = 0)
{
    return qHashOptional(d.url, qHash(d.text, seed));
}

// A waypoint sub-record the application does not interpret, kept byte for byte (its
// 16-bit type field through the end of its payload) so that writing the point again
// loses nothing.
struct GPIRawExtraRecord {
    quint16 type = 0;
    QByteArray data;

    friend bool operator==(const GPIRawExtraRecord&, const GPIRawExtraRecord&) = default;
};

inline size_t qHash(const GPIRawExtraRecord& r, size_t seed = 0)
{
    return qHash(r.data, qHashMulti(seed, r.type));
}

// The symbol of a GPI waypoint as the reader found it. The points of one category that
// use the same bitmap share one of these.
struct GPIPointSymbol : QSharedData {
    std::optional<QString> name; // a "Symbol:" prefix is already removed
    std::optional<QUrl> imageURL;
    std::optional<QByteArray> bitmapPayload; // begins with the bitmap's 16-bit number
};

// What only a few waypoints of a GPI file carry: a postal address, contact details, a
// description, photos, a sound, and sub-records the application does not interpret. A file
// may give every point a photo or a sound, so the rarer parts are out of line here too.
struct GPIPointDetails {
    OutOfLine<GPIPOIAddress> address;
    OutOfLine<GPIPOIContact> contact;
    OutOfLine<GPIPOIDescription> poiDescription;
    QList<QUrl> images;
    std::optional<QUrl> audioURL;
    QList<GPIRawExtraRecord> rawExtraRecords;

    friend bool operator==(const GPIPointDetails&, const GPIPointDetails&) = default;
};

} // namespace wl
