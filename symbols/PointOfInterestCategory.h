/*
 * Defines the place categories and, through RawEnumTraits, a text for each that is spelled like
 * its enumerator. The enum and the table are separate lists, so a change to one has to be repeated
 * in the other.
 */
#pragma once

#include "model/RawEnum.h"

namespace wl {

// Categories of places found by the map's place search.
enum class PointOfInterestCategory {
    // No enumerator is given a number, so inserting one shifts the values of those after it; the
    // texts in the table do not depend on the order.
    restaurant,
    cafe,
    bakery,
    foodMarket,
    winery,
    brewery,
    gasStation,
    hotel,
    parking,
    atm,
    bank,
    hospital,
    pharmacy,
    police,
    airport,
    museum,
    library,
    park,
    nationalPark,
    campground,
    beach,
    marina,
    // Places with no waypoint symbol of their own.
    evCharger,
    fireStation,
    fitnessCenter,
    movieTheater,
    nightlife,
    postOffice,
    publicTransport,
    school,
    store,
    theater,
    zoo,
};

template <> struct RawEnumTraits<PointOfInterestCategory> {
    using C = PointOfInterestCategory;
    // The count covers the 22 categories down to marina and the 11 from evCharger on. Raise it
    // with each new row: too small a count does not compile, while too large a one compiles and
    // fills the rest with restaurant and a null text.
    static constexpr std::array<std::pair<C, const char16_t*>, 33> cases { {
        { C::restaurant, u"restaurant" },
        { C::cafe, u"cafe" },
        { C::bakery, u"bakery" },
        { C::foodMarket, u"foodMarket" },
        { C::winery, u"winery" },
        { C::brewery, u"brewery" },
        { C::gasStation, u"gasStation" },
        { C::hotel, u"hotel" },
        { C::parking, u"parking" },
        { C::atm, u"atm" },
        { C::bank, u"bank" },
        { C::hospital, u"hospital" },
        { C::pharmacy, u"pharmacy" },
        { C::police, u"police" },
        { C::airport, u"airport" },
        { C::museum, u"museum" },
        { C::library, u"library" },
        { C::park, u"park" },
        { C::nationalPark, u"nationalPark" },
        { C::campground, u"campground" },
        { C::beach, u"beach" },
        { C::marina, u"marina" },
        { C::evCharger, u"evCharger" },
        { C::fireStation, u"fireStation" },
        { C::fitnessCenter, u"fitnessCenter" },
        { C::movieTheater, u"movieTheater" },
        { C::nightlife, u"nightlife" },
        { C::postOffice, u"postOffice" },
        { C::publicTransport, u"publicTransport" },
        { C::school, u"school" },
        { C::store, u"store" },
        { C::theater, u"theater" },
        { C::zoo, u"zoo" },
    } };
};

} // namespace wl
