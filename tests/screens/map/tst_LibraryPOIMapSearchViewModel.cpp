/*
 * Checks the place search of the map against a scripted loopback geocoder, from typed text to
 * results, map markers and camera moves. A query passes through a debounce, becomes one HTTP
 * request, is parsed by NominatimGeocoder and ends up both in the search view model's results and
 * as annotations on the MapViewModel. Parsing is also tested on its own, without a network. The
 * view models share one settings file, whose geocoder endpoint has to be written before a search
 * is made. Much of the work happens in the event loop, so the tests poll with QTRY macros and use
 * scripted delays to hold a search open long enough to observe it.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "screens/map/LibraryPOIMapSearchViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/map/NominatimGeocoder.h"
#include "tests/screens/map/LoopbackGeocoder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using wl::LibraryPOIMapSearchViewModel;
using wl::MapViewModel;
using wl::test::LoopbackGeocoder;

namespace {

// Two places that differ in what the parser has to handle: the first has a name, the second an
// empty one, which comes out as "Unknown". The coordinates differ too, so a test can tell which of
// the two a marker or the camera belongs to.
const QByteArray twoStations = "["
    + LoopbackGeocoder::place("Aral", "48.1", "11.5", "Aral, Hauptstrasse 1, 80331 Munich, Germany") + ","
    + LoopbackGeocoder::place("", "48.2", "11.6", "Somewhere, Germany", "shop", "bakery") + "]";

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. init and cleanup run around every test and every data row, so no
// results, focus or scripted answers carry over.
class TestLibraryPOIMapSearchViewModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init();
    void cleanup();
    void parsesTheGeocodersAnswer_data();
    void parsesTheGeocodersAnswer();
    void refusesAnswersThatAreNoPlaces_data();
    void refusesAnswersThatAreNoPlaces();
    void searchesTheSettledQueryInTheLastRegion();
    void blankAndRepeatedQueriesSearchNothing();
    void keepsOldResultsWhileANewSearchRuns();
    void dropsAnAnswerThatArrivesAfterANewerSearchStarted();
    void failureAndNothingFound_data();
    void failureAndNothingFound();
    void focusFliesTheMapToOneResult();
    void clearEmptiesResultsMarkersAndMessage();

private:
    // Declared in order of dependency: each later object may use the earlier ones through plain
    // pointers, so these five unique_ptrs are the owners and decide the lifetimes.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<wl::Settings> m_settings;
    std::unique_ptr<LoopbackGeocoder> m_geocoder;
    std::unique_ptr<MapViewModel> m_map;
    std::unique_ptr<LibraryPOIMapSearchViewModel> m_search;
};

void TestLibraryPOIMapSearchViewModel::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // The settings live in a temporary folder, so a run neither reads nor changes the user's own
    // settings.
    m_settings = std::make_unique<wl::Settings>(m_folder->filePath(QStringLiteral("settings.ini")));
    m_geocoder = std::make_unique<LoopbackGeocoder>();
    // Points the search at the loopback server. It is set before the view models are built, so it
    // holds whether they read it at construction or at search time.
    m_settings->setValue(wl::SettingsKeys::mapGeocoderEndpoint, m_geocoder->endpoint());
    m_map = std::make_unique<MapViewModel>(m_settings.get());
    m_search = std::make_unique<LibraryPOIMapSearchViewModel>(m_settings.get());
    m_search->setMapViewModel(m_map.get());
}

void TestLibraryPOIMapSearchViewModel::cleanup()
{
    // Tears down in the reverse order of init. The search goes first because it writes markers to
    // the map and may still have a debounce or request pending, as at the end of the blank query
    // test.
    m_search.reset();
    m_map.reset();
    m_geocoder.reset();
    m_settings.reset();
    m_folder.reset();
}

void TestLibraryPOIMapSearchViewModel::parsesTheGeocodersAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<QString>("category");

    QTest::newRow("named fuel station") << LoopbackGeocoder::place("Aral", "48.1", "11.5",
        "Aral, Hauptstrasse 1, Munich") << "Aral"
                                        << "Hauptstrasse 1, Munich" << 48.1 << "gasStation";
    // Covers a negative latitude and a class without a matching category. With no name to strip,
    // the whole display name becomes the subtitle.
    QTest::newRow("without a name") << LoopbackGeocoder::place("", "-33.9", "18.4", "Cape Town, South Africa", "place",
        "city") << "Unknown"
                                    << "Cape Town, South Africa" << -33.9 << "";
    // Once the name is taken off the front of the display name nothing is left, so the subtitle
    // must be absent rather than an empty string.
    QTest::newRow("name is the whole display name")
        << LoopbackGeocoder::place("Alps", "46.5", "10", "Alps", "natural", "mountain_range") << "Alps"
        << "" << 46.5 << "";
    QTest::newRow("any shop is a store") << LoopbackGeocoder::place("Louis", "50", "8", "Louis, Frankfurt", "shop",
        "motorcycle") << "Louis"
                                         << "Frankfurt" << 50.0 << "store";
    // Here lat and lon are JSON numbers instead of strings, and the category sits under "class",
    // the key of Nominatim's plain json format; the jsonv2 format that the search asks for calls
    // it "category".
    QTest::newRow("numbers as numbers, older class key") << QByteArray(
        R"({"lat":47.25,"lon":9.5,"class":"tourism","type":"camp_site","name":"Camp","display_name":"Camp, Lake"})")
                                                         << "Camp"
                                                         << "Lake" << 47.25 << "campground";
}

void TestLibraryPOIMapSearchViewModel::parsesTheGeocodersAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, name);
    QFETCH(QString, subtitle);
    QFETCH(double, latitude);
    QFETCH(QString, category);
    // Each row holds a single object, so the brackets turn it into the list the parser expects.
    const QList<wl::POIMapSearchResult> results = wl::NominatimGeocoder::parseResults("[" + answer + "]");
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].name, name);
    QCOMPARE(results[0].subtitle.value_or(QString()), subtitle);
    // The line above treats a missing subtitle and an empty one alike. This one tells them apart:
    // an empty expected text means there must be no value at all.
    QCOMPARE(results[0].subtitle.has_value(), !subtitle.isEmpty());
    QCOMPARE(results[0].coordinate.latitude, latitude);
    // An empty expected text stands for a result without a category.
    QCOMPARE(results[0].category ? wl::rawValue(*results[0].category) : QString(), category);
}

void TestLibraryPOIMapSearchViewModel::refusesAnswersThatAreNoPlaces_data()
{
    // Each row must make the parser throw, not return an empty list, because an empty list means a
    // successful search that found nothing. The last five rows are valid JSON lists with one bad
    // entry.
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>");
    QTest::newRow("an object, not a list") << QByteArray(R"({"error":"rate limited"})");
    QTest::newRow("latitude not a number") << QByteArray(R"([{"lat":"north","lon":"1","name":"x"}])");
    QTest::newRow("latitude missing") << QByteArray(R"([{"lon":"1","name":"x"}])");
    QTest::newRow("latitude out of range") << QByteArray(R"([{"lat":"91","lon":"1","name":"x"}])");
    // "nan" can pass a text-to-number conversion, so a failed conversion alone would not catch it;
    // the value itself has to be checked as well.
    QTest::newRow("longitude not finite") << QByteArray(R"([{"lat":"1","lon":"nan","name":"x"}])");
    QTest::newRow("name of the wrong kind") << QByteArray(R"([{"lat":"1","lon":"1","name":5}])");
}

void TestLibraryPOIMapSearchViewModel::refusesAnswersThatAreNoPlaces()
{
    QFETCH(QByteArray, answer);
    QVERIFY_THROWS_EXCEPTION(wl::GeocoderError, wl::NominatimGeocoder::parseResults(answer));
}

void TestLibraryPOIMapSearchViewModel::searchesTheSettledQueryInTheLastRegion()
{
    // A script entry gives the HTTP status, the body and a delay in milliseconds. The 400 ms keep
    // the search loading long enough for the polling below to see it.
    m_geocoder->script(QStringLiteral("fuel"), { "200 OK", twoStations, 400 });
    m_map->setLastKnownRegion(wl::GeoRegion { { 48, 11 }, 2, 4 });
    // No event loop runs between these three calls, so the debounce cannot fire for "f" or "fu".
    m_search->setQuery(QStringLiteral("f"));
    m_search->setQuery(QStringLiteral("fu"));
    m_search->setQuery(QStringLiteral(" fuel "));
    // Loading is still off during the debounce, so the test first waits for it to start; waiting
    // just for it to end would succeed at once, before anything was sent.
    QTRY_VERIFY(m_search->isLoading());
    QTRY_VERIFY(!m_search->isLoading());
    // Only the settled text was searched, trimmed, with the visible region as a preference.
    QCOMPARE(m_geocoder->requests().size(), 1);
    const QUrlQuery& query = m_geocoder->requests()[0].query;
    QCOMPARE(query.queryItemValue(QStringLiteral("q")), QStringLiteral("fuel"));
    // The order is left, top, right, bottom. Centre 48, 11 with spans 2 and 4 gives longitudes 11
    // - 2 = 9 and 11 + 2 = 13, and latitudes 48 + 1 = 49 and 48 - 1 = 47.
    QCOMPARE(query.queryItemValue(QStringLiteral("viewbox")), QStringLiteral("9.000000,49.000000,13.000000,47.000000"));
    QCOMPARE(query.queryItemValue(QStringLiteral("format")), QStringLiteral("jsonv2"));
    QVERIFY(m_geocoder->requests()[0].userAgent.startsWith("Wanderloom/"));

    QCOMPARE(m_search->results().size(), 2);
    QCOMPARE(m_search->results()[0].name, QStringLiteral("Aral"));
    QCOMPARE(m_search->results()[1].name, QStringLiteral("Unknown"));
    // The texts quote the query as typed, spaces included, although the request carried it
    // trimmed.
    QCOMPARE(m_search->headerText(), QStringLiteral("2 results for ' fuel '"));
    QCOMPARE(m_search->noResultsText(), QStringLiteral("No results for ' fuel ' in the visible area."));
    QVERIFY(!m_search->errorMessage());
    // Mirrored on the map in the same order, none focused.
    QCOMPARE(m_map->mapSearchAnnotations().size(), 2);
    QCOMPARE(m_map->mapSearchAnnotations()[0].id, m_search->results()[0].id);
    QCOMPARE(m_map->mapSearchAnnotations()[1].coordinate, (wl::Coordinate { 48.2, 11.6 }));
    QVERIFY(!m_map->mapSearchAnnotations()[0].isFocused);
}

void TestLibraryPOIMapSearchViewModel::blankAndRepeatedQueriesSearchNothing()
{
    m_geocoder->script(QStringLiteral("fuel"), { "200 OK", twoStations, 0 });
    m_search->setQuery(QStringLiteral("fuel"));
    QTRY_COMPARE(m_search->results().size(), 2);
    // Back to the same text within the debounce: not searched again.
    m_search->setQuery(QStringLiteral("fuels"));
    m_search->setQuery(QStringLiteral("fuel"));
    // Twice the debounce time gives a wrongly started search the chance to reach the server and be
    // counted.
    QTest::qWait(2 * LibraryPOIMapSearchViewModel::debounceMs);
    QCOMPARE(m_geocoder->requests().size(), 1);
    // Spaces only: cleared, no request.
    m_search->setQuery(QStringLiteral("   "));
    QTRY_VERIFY(m_search->results().isEmpty());
    QVERIFY(m_map->mapSearchAnnotations().isEmpty());
    QCOMPARE(m_geocoder->requests().size(), 1);
    // hasQuery ignores surrounding white space, tabs included, and follows the text at once,
    // without waiting for the debounce.
    QVERIFY(!m_search->hasQuery());
    m_search->setQuery(QStringLiteral(" \tx "));
    QVERIFY(m_search->hasQuery());
}

void TestLibraryPOIMapSearchViewModel::keepsOldResultsWhileANewSearchRuns()
{
    m_geocoder->script(QStringLiteral("fuel"), { "200 OK", twoStations, 400 });
    m_geocoder->script(QStringLiteral("hotel"),
        { "200 OK", "[" + LoopbackGeocoder::place("Post", "47", "11", "Post, Tyrol", "tourism", "hotel") + "]", 600 });
    QCOMPARE(m_search->headerText(), QStringLiteral("0 results for ''"));
    m_search->setQuery(QStringLiteral("fuel"));
    // "Searching…" appears while loading with no results to show. With older results on screen the
    // header keeps counting those, as checked below.
    QTRY_COMPARE(m_search->headerText(), QStringLiteral("Searching\u2026"));
    QTRY_COMPARE(m_search->results().size(), 2);
    m_search->setQuery(QStringLiteral("hotel"));
    QTRY_VERIFY(m_search->isLoading());
    QCOMPARE(m_search->results().size(), 2);
    QCOMPARE(m_map->mapSearchAnnotations().size(), 2);
    // The count still belongs to the fuel results while the quoted text is already the new query.
    QCOMPARE(m_search->headerText(), QStringLiteral("2 results for 'hotel'"));
    QTRY_VERIFY(!m_search->isLoading());
    QCOMPARE(m_search->headerText(), QStringLiteral("1 result for 'hotel'"));
    QCOMPARE(m_search->results()[0].category, wl::PointOfInterestCategory::hotel);
}

void TestLibraryPOIMapSearchViewModel::dropsAnAnswerThatArrivesAfterANewerSearchStarted()
{
    m_geocoder->script(
        QStringLiteral("slow"), { "200 OK", "[" + LoopbackGeocoder::place("Old", "10", "10", "Old place") + "]", 900 });
    m_geocoder->script(
        QStringLiteral("fast"), { "200 OK", "[" + LoopbackGeocoder::place("New", "20", "20", "New place") + "]", 0 });
    m_search->setQuery(QStringLiteral("slow"));
    // Waits until the slow request has reached the server. Otherwise the debounce would swallow
    // "slow" and no late answer would exist to be dropped.
    QTRY_COMPARE(m_geocoder->requests().size(), 1);
    m_search->setQuery(QStringLiteral("fast"));
    // Relies on loading staying on from the slow search through the debounce of the fast one. If
    // it went off in between, this wait would end early and the next check would find no results.
    QTRY_VERIFY(!m_search->isLoading());
    QCOMPARE(m_search->results().size(), 1);
    QCOMPARE(m_search->results()[0].name, QStringLiteral("New"));
    // Long after the slow answer was due, the newer results still stand.
    QTest::qWait(1200);
    QCOMPARE(m_search->results().size(), 1);
    QCOMPARE(m_search->results()[0].name, QStringLiteral("New"));
    QCOMPARE(m_map->mapSearchAnnotations().size(), 1);
    QCOMPARE(m_map->mapSearchAnnotations()[0].name, QStringLiteral("New"));
    QVERIFY(!m_search->isLoading());
}

void TestLibraryPOIMapSearchViewModel::failureAndNothingFound_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // An empty list is a success: no results, and no error message either.
    QTest::newRow("nothing found") << QByteArray("200 OK") << QByteArray("[]") << QString();
    QTest::newRow("server error") << QByteArray("503 Service Unavailable") << QByteArray("busy")
                                  << QStringLiteral("The place search service answered with HTTP status 503.");
    QTest::newRow("unreadable answer") << QByteArray("200 OK") << QByteArray("<html>")
                                       << QStringLiteral(
                                              "The place search service sent an answer that could not be read");
}

void TestLibraryPOIMapSearchViewModel::failureAndNothingFound()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    m_geocoder->script(QStringLiteral("fuel"), { "200 OK", twoStations, 0 });
    m_geocoder->script(QStringLiteral("nowhere"), { status, body, 0 });
    m_search->setQuery(QStringLiteral("fuel"));
    QTRY_COMPARE(m_search->results().size(), 2);
    // Sets a focus so that the test can show it is dropped together with the result it pointed to.
    m_search->focusResult(m_search->results()[0].id);
    m_search->setQuery(QStringLiteral("nowhere"));
    // Until the second request arrives, loading may still be off from the first search, and the
    // checks below would then look at the old fuel results.
    QTRY_COMPARE(m_geocoder->requests().size(), 2);
    QTRY_VERIFY(!m_search->isLoading());
    QVERIFY(m_search->results().isEmpty());
    QVERIFY(m_map->mapSearchAnnotations().isEmpty());
    QVERIFY(!m_search->focusedResultId());
    QCOMPARE(m_search->errorMessage().has_value(), !message.isEmpty());
    // Compares just the beginning, since details may follow the fixed text. Every string starts
    // with an empty one, so for "nothing found" it is the line above that does the checking.
    QVERIFY(m_search->errorMessageText().startsWith(message));
    QCOMPARE(m_search->headerText(), QStringLiteral("0 results for 'nowhere'"));
}

void TestLibraryPOIMapSearchViewModel::focusFliesTheMapToOneResult()
{
    m_geocoder->script(QStringLiteral("fuel"), { "200 OK", twoStations, 0 });
    m_search->setQuery(QStringLiteral("fuel"));
    QTRY_COMPARE(m_search->results().size(), 2);
    const QUuid second = m_search->results()[1].id;
    // An id that matches no result is ignored: nothing gets focused and the camera receives no
    // region.
    m_search->focusResult(QUuid::createUuid());
    QVERIFY(!m_search->focusedResultId());
    QVERIFY(!m_map->cameraPosition().region);

    // The id is also accepted in the text form that uuidText produces.
    m_search->focusResult(wl::uuidText(second));
    QCOMPARE(m_search->focusedResultId(), second);
    QVERIFY(!m_map->mapSearchAnnotations()[0].isFocused);
    QVERIFY(m_map->mapSearchAnnotations()[1].isFocused);
    // The region was empty before this focus, so the value read here comes from it. A span of
    // 0.005 degrees is roughly 550 m from north to south.
    const wl::GeoRegion region = *m_map->cameraPosition().region;
    QCOMPARE(region.centre, (wl::GeoPoint { 48.2, 11.6 }));
    QCOMPARE(region.latitudeSpan, 0.005);
    QCOMPARE(region.longitudeSpan, 0.005);
    QVERIFY(m_map->cameraPosition().animated);
    // The flight also updates the last known region, which a later search sends as its preferred
    // area.
    QCOMPARE(m_map->lastKnownRegion()->centre, region.centre);
}

void TestLibraryPOIMapSearchViewModel::clearEmptiesResultsMarkersAndMessage()
{
    m_geocoder->script(QStringLiteral("fuel"), { "200 OK", twoStations, 0 });
    m_geocoder->script(QStringLiteral("slow"), { "200 OK", twoStations, 800 });
    m_search->setQuery(QStringLiteral("fuel"));
    QTRY_COMPARE(m_search->results().size(), 2);
    m_search->setQuery(QStringLiteral("slow"));
    QTRY_VERIFY(m_search->isLoading());
    // clear takes effect at once, so the checks below need no polling. It drops the older fuel
    // results and ends the running search but leaves the query text in place.
    m_search->clear();
    QVERIFY(!m_search->isLoading());
    QVERIFY(m_search->results().isEmpty());
    QVERIFY(m_map->mapSearchAnnotations().isEmpty());
    QCOMPARE(m_search->query(), QStringLiteral("slow"));
    // The cancelled search reports nothing later.
    QTest::qWait(1100);
    QVERIFY(m_search->results().isEmpty());
    // Cancelling must not surface as a failed request. The wait of 1100 ms outlasts the scripted
    // 800 ms, so a late answer would have shown up by now.
    QVERIFY(!m_search->errorMessage());
}

// The moc output is included at the end of this source because the Q_OBJECT class is defined here
// and not in a header; the generated code needs the full class above it.
WL_TEST_MAIN(TestLibraryPOIMapSearchViewModel)
#include "tst_LibraryPOIMapSearchViewModel.moc"
