/*
 * Defines the kinds of place the map search can yield and gives each a raw text spelled like its
 * enumerator. The helpers of RawEnum.h work from the table: rawValue() and fromRawValue() scan it
 * from the top, and allCases() takes its first column. JSON coding and hashing go through the same
 * texts, so a renamed text no longer matches JSON written with the old one.
 */
#pragma once

#include "model/RawEnum.h"

namespace wl {

// The kind of a place found by the map's place search. The search backend maps its own
// place types onto these; symbols are chosen from them.
enum class PointOfInterestCategory {
    airport,
    amusementPark,
    aquarium,
    atm,
    bakery,
    bank,
    beach,
    brewery,
    cafe,
    campground,
    carRental,
    evCharger,
    fireStation,
    fitnessCenter,
    foodMarket,
    gasStation,
    hospital,
    hotel,
    laundry,
    library,
    marina,
    movieTheater,
    museum,
    nationalPark,
    nightlife,
    park,
    parking,
    pharmacy,
    police,
    postOffice,
    publicTransport,
    restaurant,
    restroom,
    school,
    stadium,
    store,
    theater,
    university,
    winery,
    zoo,
};

template <> struct RawEnumTraits<PointOfInterestCategory> {
    using C = PointOfInterestCategory;
    // The pairs follow the enumerators because allCases() returns the table's order as the
    // declaration order. A new kind needs its pair and a larger size here: too small a size does
    // not compile, while too large a one leaves a spare pair of airport and a null text, which an
    // empty string would match in fromRawValue().
    static constexpr std::array<std::pair<C, const char16_t*>, 40> cases { {
        { C::airport, u"airport" },
        { C::amusementPark, u"amusementPark" },
        { C::aquarium, u"aquarium" },
        { C::atm, u"atm" },
        { C::bakery, u"bakery" },
        { C::bank, u"bank" },
        { C::beach, u"beach" },
        { C::brewery, u"brewery" },
        { C::cafe, u"cafe" },
        { C::campground, u"campground" },
        { C::carRental, u"carRental" },
        { C::evCharger, u"evCharger" },
        { C::fireStation, u"fireStation" },
        { C::fitnessCenter, u"fitnessCenter" },
        { C::foodMarket, u"foodMarket" },
        { C::gasStation, u"gasStation" },
        { C::hospital, u"hospital" },
        { C::hotel, u"hotel" },
        { C::laundry, u"laundry" },
        { C::library, u"library" },
        { C::marina, u"marina" },
        { C::movieTheater, u"movieTheater" },
        { C::museum, u"museum" },
        { C::nationalPark, u"nationalPark" },
        { C::nightlife, u"nightlife" },
        { C::park, u"park" },
        { C::parking, u"parking" },
        { C::pharmacy, u"pharmacy" },
        { C::police, u"police" },
        { C::postOffice, u"postOffice" },
        { C::publicTransport, u"publicTransport" },
        { C::restaurant, u"restaurant" },
        { C::restroom, u"restroom" },
        { C::school, u"school" },
        { C::stadium, u"stadium" },
        { C::store, u"store" },
        { C::theater, u"theater" },
        { C::university, u"university" },
        { C::winery, u"winery" },
        { C::zoo, u"zoo" },
    } };
};

// Hashes the raw text, so the result does not depend on an enumerator's position.
inline size_t qHash(PointOfInterestCategory category, size_t seed = 0)
{
    return rawValueHash(category, seed);
}

} // namespace wl
