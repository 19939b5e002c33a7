// The file manager's preview of device GPX files: fetching and reading, the map overlays,
// the filters, the camera and the rows of the preview list.
#include "tests/screens/filemanager/FileManagerFixture.h"

#include "platform/UuidText.h"
#include "screens/common/AppPalette.h"
#include "screens/filemanager/GPXPreviewItemListModel.h"
#include "screens/map/MapViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/WarningGuard.h"

#include <QDir>

using namespace wl;
using wl::test::awaitTask;
using wl::test::FileManagerFixture;

namespace {

// Reads the sample from the folder named by the WL_FIXTURES environment variable, so the variable
// must be set before the test runs. The overlay numbers, roles and symbol checked in
// aDeviceFileIsFetchedReadAndDrawn follow from the order and content of the five items in that
// file.
QByteArray sampleGPX()
{
    return wl::test::readFile(qEnvironmentVariable("WL_FIXTURES") + QStringLiteral("/filemanager/five-items~hand.gpx"));
}

// Keeps the order of the list, so a comparison checks the drawing order as well as the numbers.
QList<qint64> idsOf(const ExploreMarkerList& markers)
{
    QList<qint64> ids;
    for (const ExploreAnnotation& marker : markers)
        ids.append(marker.id);
    return ids;
}

QList<qint64> idsOf(const QList<ExplorePolyline>& lines)
{
    QList<qint64> ids;
    for (const ExplorePolyline& line : lines)
        ids.append(line.id);
    return ids;
}

// Lists the files in the real download folder, which may hold unrelated files. Callers therefore
// filter for "gpx_preview_" instead of expecting an empty list.
QStringList downloadFolderEntries()
{
    return QDir(dravon::MTPConfiguration::mtpDownloadDirectory()).entryList(QDir::Files);
}

// Passing nullopt as the position builds a waypoint that can be listed but not drawn. Without the
// last argument the item has no symbol at all, which differs from a symbol with an unknown name.
GPXPreviewItem waypoint(const QString& name, std::optional<Coordinate> at, std::optional<QString> symbol = {})
{
    GPXPreviewItem item;
    item.type = GPXPreviewItemType::waypoint;
    item.name = name;
    item.coordinate = at;
    item.symbol = symbol;
    return item;
}

GPXPreviewItem route(const QString& name, QList<GPXPreviewRoutePoint> points)
{
    GPXPreviewItem item;
    item.type = GPXPreviewItemType::route;
    item.name = name;
    item.routePoints = std::move(points);
    return item;
}

// The count is stored separately from the coordinates, and both come from the same list.
GPXPreviewItem track(const QString& name, QList<Coordinate> points)
{
    GPXPreviewItem item;
    item.type = GPXPreviewItemType::track;
    item.name = name;
    // Must come before the move below, since a moved-from list can no longer be relied on for its
    // size.
    item.pointCount = points.size();
    item.trackCoordinates = std::move(points);
    return item;
}

} // namespace

// Each test gets its own fixture and map from init, so no preview, filter or selection carries
// over. The tests drive the model and then read the results from the map, the row model and the
// detail map.
class FileManagerPreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileManagerFixture> f;
    std::unique_ptr<MapViewModel> map;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        f = std::make_unique<FileManagerFixture>();
        map = std::make_unique<MapViewModel>(nullptr);
        // The tests read lastKnownRegion directly after a selection or a filter change, without
        // waiting for a camera movement to end.
        map->setAnimateCamera(false);
        f->model->setMapViewModel(map.get());
    }
    void cleanup()
    {
        // The model was given a bare pointer to the map, so the fixture that holds the model goes
        // first. Left to the destructor, the members would be destroyed in reverse order, the map
        // before the model.
        f.reset();
        map.reset();
    }

    void aDeviceFileIsFetchedReadAndDrawn()
    {
        f->device.navigator.addFile("GPX/Alps.gpx", sampleGPX());
        f->device.navigator.addFile("GPX/broken.gpx", "<gpx><wpt");
        // The content is valid here, so a failed preview of this file comes from the download
        // fault set below, while broken.gpx arrives but cannot be parsed.
        f->device.navigator.addFile("GPX/gone.gpx", sampleGPX());
        f->device.navigator.setFaults(QJsonObject { { "downloadFails", QJsonArray { "gone.gpx" } } });
        f->device.navigator.activate();
        f->connect();
        awaitTask(f->model->openFolder(*f->row("GPX")));

        awaitTask(f->model->previewGPX(*f->row("Alps.gpx")));
        QVERIFY(f->model->gpxPreview());
        QCOMPARE(f->model->previewFileName(), QStringLiteral("Alps.gpx"));
        QCOMPARE(f->model->gpxPreview()->items.size(), 5);
        QVERIFY(!f->model->isLoadingPreview());
        // Opening a file shows its items but selects none of them.
        QCOMPARE(f->model->selectedPreviewItem(), std::nullopt);

        // One running number: waypoint 1, the lonely track none, the pass line 2, the
        // one-point route no line but its flag 3, the loop's line 4 and its flags 5 to 7.
        QCOMPARE(idsOf(map->exploreAnnotations()), (QList<qint64> { 1, 3, 5, 6, 7 }));
        QCOMPARE(idsOf(map->explorePolylines()), (QList<qint64> { 2, 4 }));
        QCOMPARE(map->exploreAnnotations()[0].pngName, WaypointSymbolRegistry::nameToIOPName().value("Flag, Blue"));
        // List positions are not overlay numbers: position 1 is flag 3, the only point of the
        // one-point route, and it counts as a start. Positions 3 and 4 are flags 6 and 7 of the
        // loop.
        QCOMPARE(map->exploreAnnotations()[1].role, std::optional<WaypointRole>(WaypointRole::start));
        QCOMPARE(map->exploreAnnotations()[1].pngName, std::optional<QString>("BMP_MPM_GO_FLAG"));
        QCOMPARE(map->exploreAnnotations()[3].role, std::optional<WaypointRole>(WaypointRole::shaping));
        QCOMPARE(map->exploreAnnotations()[4].role, std::optional<WaypointRole>(WaypointRole::end));
        // A route's flags are drawn as every other screen draws them, in the system blue.
        QCOMPARE(map->exploreAnnotations()[1].color, AppPalette::standardBlue());
        QCOMPARE(map->explorePolylines()[0].color, QColor(48, 176, 199));
        QVERIFY(map->lastKnownRegion().has_value());
        // The temporary copy must be gone after a successful read too, not just after a failure.
        QVERIFY(downloadFolderEntries().filter("gpx_preview_").isEmpty());

        // Failures name themselves and leave the earlier preview and no temporary file.
        awaitTask(f->model->previewGPX(*f->row("broken.gpx")));
        QVERIFY(f->model->errorMessage()->startsWith("GPX preview failed: "));
        awaitTask(f->model->previewGPX(*f->row("gone.gpx")));
        QVERIFY(f->model->errorMessage()->startsWith("GPX preview failed: "));
        QCOMPARE(f->model->previewFileName(), QStringLiteral("Alps.gpx"));
        QVERIFY(downloadFolderEntries().filter("gpx_preview_").isEmpty());
        QVERIFY(!f->model->isLoadingPreview());

        // Disconnecting (the area left, or another navigator chosen) drops the preview of the
        // old navigator's file and clears the map; closing the preview does the same.
        QVERIFY(!map->exploreAnnotations().isEmpty());
        awaitTask(f->model->disconnectDevice());
        QVERIFY(!f->model->hasPreview());
        QVERIFY(map->exploreAnnotations().isEmpty());
        QVERIFY(map->explorePolylines().isEmpty());
        // The preview is loaded a second time so that closePreview has overlays to clear. The
        // folder has to be opened again before the file's row can be looked up.
        f->connect();
        awaitTask(f->model->openFolder(*f->row("GPX")));
        awaitTask(f->model->previewGPX(*f->row("Alps.gpx")));
        QVERIFY(f->model->hasPreview());
        f->model->closePreview();
        QVERIFY(!f->model->hasPreview());
        QVERIFY(map->exploreAnnotations().isEmpty());
        QVERIFY(map->explorePolylines().isEmpty());
    }

    // Needs no device: a hand-made document is put straight into the model. Its items cover the
    // edge cases of a missing position, an unknown symbol, a single-point route and a single-point
    // track.
    void overlaysFiltersAndCamera()
    {
        GPXPreviewRoutePoint only;
        only.coordinate = { 46, 10 };
        const GPXPreviewItem nowhere = waypoint("Nowhere", std::nullopt);
        const GPXPreviewItem camp = waypoint("Camp", Coordinate { 48.1, 11.5 }, QStringLiteral("No such symbol"));
        const GPXPreviewItem single = route("Single", { only });
        const GPXPreviewItem dot = track("Dot", { { 47, 11 } });
        const GPXPreviewItem pass = track("Pass", { { 47, 11 }, { 47.5, 11.5 } });
        f->model->applyPreviewDocumentState(
            GPXPreviewDocument { "hand.gpx", { nowhere, camp, single, dot, pass } }, std::nullopt, false);
        f->model->showPreviewOnMap(false);
        // The waypoint without a position gets no marker and no number.
        QCOMPARE(idsOf(map->exploreAnnotations()), (QList<qint64> { 1, 2 }));
        // An unknown symbol name costs the marker its picture but not its place on the map.
        QCOMPARE(map->exploreAnnotations()[0].pngName, std::nullopt);
        // Camp takes 1 and the flag of Single takes 2. Dot has one point, which makes no line, so
        // it uses no number and Pass gets 3.
        QCOMPARE(idsOf(map->explorePolylines()), (QList<qint64> { 3 }));

        // The list rows: summary lines and the fallback icon of an unknown symbol.
        GPXPreviewItemListModel* rows = f->model->previewItemsModel();
        QCOMPARE(rows->count(), 5);
        const auto summary
            = [&](int row) { return rows->data(rows->index(row), GPXPreviewItemListModel::summaryRole).toString(); };
        // Without a position the summary falls back to the type name.
        QCOMPARE(summary(0), QStringLiteral("Waypoint"));
        QCOMPARE(summary(1), QStringLiteral("48.1000, 11.5000"));
        // The point was left at its default for isViaPoint, and that default counts as a via
        // point.
        QCOMPARE(summary(2), QStringLiteral("1 via point"));
        QCOMPARE(summary(3), QStringLiteral("1 point"));
        QCOMPARE(
            rows->data(rows->index(1), GPXPreviewItemListModel::symbolNameRole).toString(), QStringLiteral("mappin"));
        QCOMPARE(rows->data(rows->index(1), GPXPreviewItemListModel::symbolImageRole).toUrl(), QUrl());

        // Selecting the waypoint centres the map on it at a 0.02-degree span.
        f->model->selectPreviewItem(camp);
        QCOMPARE(f->model->selectedPreviewItemId(), uuidText(camp.id));
        QVERIFY(map->lastKnownRegion());
        QCOMPARE(map->lastKnownRegion()->centre.latitude, 48.1);
        QCOMPARE(map->lastKnownRegion()->centre.longitude, 11.5);
        QCOMPARE(map->lastKnownRegion()->latitudeSpan, 0.02);
        const QVariantMap detail = f->model->selectedPreviewDetail();
        // The detail shows six decimals and a degree sign, where the list row of the same waypoint
        // shows four decimals and no sign.
        QCOMPARE(detail["latitude"].toString(), QStringLiteral("48.100000\u00B0"));
        QCOMPARE(detail["longitude"].toString(), QStringLiteral("11.500000\u00B0"));
        // The detail keeps the name as written in the file, although the row falls back to another
        // icon.
        QCOMPARE(detail["symbol"].toString(), QStringLiteral("No such symbol"));
        // A track of several points fits the camera to it.
        f->model->selectPreviewItem(pass);
        // Pass runs from latitude 47 to 47.5, a span of 0.5 degrees. The bound of 0.4 is well
        // above the 0.02 left by the waypoint, so it proves that the camera was fitted anew.
        QVERIFY(map->lastKnownRegion()->latitudeSpan > 0.4);

        // All types off: no overlays, and the camera stays.
        f->model->toggleFilter("waypoint");
        f->model->toggleFilter("track");
        // Taken after two types are off and before the last one goes, so the comparison covers
        // just the step that leaves nothing to draw.
        const std::optional<GeoRegion> before = map->lastKnownRegion();
        f->model->toggleFilter("route");
        QVERIFY(f->model->gpxPreviewFilters().isEmpty());
        // An empty filter set means that nothing is shown. It is not read as "no filter".
        QVERIFY(!f->model->isFilterActive("all"));
        QCOMPARE(rows->count(), 0);
        QVERIFY(map->exploreAnnotations().isEmpty());
        QVERIFY(map->explorePolylines().isEmpty());
        QCOMPARE(map->lastKnownRegion()->centre.latitude, before->centre.latitude);
        f->model->showAllTypes();
        QVERIFY(f->model->isFilterActive("all"));
        QCOMPARE(rows->count(), 5);
        // The overlays return without another call to showPreviewOnMap, and numbering starts
        // afresh, so Pass is 3 again.
        QCOMPARE(idsOf(map->explorePolylines()), (QList<qint64> { 3 }));

        // Closing the detail clears the selection and keeps the preview.
        f->model->closePreviewDetail();
        QCOMPARE(f->model->selectedPreviewItem(), std::nullopt);
        QVERIFY(f->model->hasPreview());
    }

    // Checks the totals and the point table for a mixed route, then for a route without points.
    void routeDetailCountsItsPoints()
    {
        GPXPreviewRoutePoint a;
        a.coordinate = { 46, 10 };
        a.name = QStringLiteral("A");
        GPXPreviewRoutePoint shaping;
        shaping.coordinate = { 46.5, 10.5 };
        shaping.isViaPoint = false;
        const GPXPreviewItem empty = route("Empty", {});
        const GPXPreviewItem two = route("Two", { a, shaping });
        // The selection is handed over together with the document, so the detail is ready without
        // a call to selectPreviewItem.
        f->model->applyPreviewDocumentState(GPXPreviewDocument { "r.gpx", { empty, two } }, two, false);
        QVariantMap detail = f->model->selectedPreviewDetail();
        QCOMPARE(detail["totalPoints"].toString(), QStringLiteral("2"));
        // Of the two points only A counts, because the other has isViaPoint set to false.
        QCOMPARE(detail["viaPoints"].toString(), QStringLiteral("1"));
        const QVariantList table = detail["routePointRows"].toList();
        QCOMPARE(table.size(), 2);
        QCOMPARE(table[0].toMap()["name"].toString(), QStringLiteral("A"));
        QCOMPARE(table[0].toMap()["role"].toString(), QStringLiteral("start"));
        // A point without a name is labelled with its position at four decimals, while the
        // coordinates column below uses five.
        QCOMPARE(table[1].toMap()["name"].toString(), QStringLiteral("46.5000, 10.5000"));
        // Being last does not make a point the end: with isViaPoint false it stays a shaping
        // point.
        QCOMPARE(table[1].toMap()["role"].toString(), QStringLiteral("shaping"));
        QCOMPARE(table[1].toMap()["coordinates"].toString(), QStringLiteral("46.50000, 10.50000"));
        f->model->selectPreviewItem(empty);
        // The detail is a map held by value, so it has to be fetched again after the selection
        // changes.
        detail = f->model->selectedPreviewDetail();
        QCOMPARE(detail["totalPoints"].toString(), QStringLiteral("0"));
        QCOMPARE(detail["viaPoints"].toString(), QStringLiteral("0"));
        QVERIFY(detail["routePointRows"].toList().isEmpty());
        GPXPreviewItemListModel* rows = f->model->previewItemsModel();
        // Zero takes the plural, unlike the "1 via point" of a single-point route.
        QCOMPARE(rows->data(rows->index(0), GPXPreviewItemListModel::summaryRole).toString(),
            QStringLiteral("0 via points"));
    }
};

// Supplies main and runs the private slots as tests. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FileManagerPreviewTest)
#include "tst_FileManagerPreview.moc"
