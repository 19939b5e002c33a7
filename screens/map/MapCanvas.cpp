#include "screens/map/MapCanvas.h"

#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"
#include "screens/map/MapAnnotationModel.h"
#include "screens/map/MapContent.h"
#include "screens/map/MapFitRoom.h"
#include "screens/map/MapMarkerLook.h"
#include "screens/map/MapSymbolImageProvider.h"
#include "screens/map/MapViewModel.h"
#include "screens/map/ScaleBarLength.h"

#include <QDir>
#include <QHash>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

namespace wl {

namespace {

const QColor backgroundColour(0xe9, 0xe6, 0xdf);
const QColor graticuleColour(0xc4, 0xbf, 0xb3);
constexpr double scaleBarMaximumPixels = 120;
// The scale bar's margin at either side of the map (MapView lays it out with it).
constexpr double scaleBarMargin = 12;
// Traffic servers update every minute or two.
constexpr int trafficRefreshMilliseconds = 120 * 1000;

int tileZoomFor(double zoom)
{
    return std::clamp(static_cast<int>(std::lround(zoom)), 0, static_cast<int>(MapCamera::maximumZoom));
}

double numberOf(const QVariantMap& map, const char* key)
{
    bool ok = false;
    const double value = map.value(QLatin1String(key)).toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

// The screen position of the world's top-left corner (the copy nearest the centre).
QPointF worldOrigin(const MapCamera& camera)
{
    const QPointF centre = webMercator::project(camera.centre());
    return { camera.viewport().width() / 2.0 - centre.x() * camera.worldSize(),
        camera.viewport().height() / 2.0 - centre.y() * camera.worldSize() };
}

// Holds the tiles' textures across frames; it lives on the render thread with the scene graph,
// so its textures are released there. A texture is made again when its tile's image changed
// (a refreshed traffic tile keeps its key).
class TileLayerNode : public QSGNode {
public:
    ~TileLayerNode() override
    {
        for (const auto& [image, texture] : std::as_const(textures))
            delete texture;
    }
    QHash<TileKey, std::pair<qint64, QSGTexture*>> textures;
};

// The layer's nodes are changed in place, never replaced, so the scene graph keeps its batches.
// A texture is deleted only once no node shows it any more: where the world is narrower
// than the view one tile shows at several places, and nodes are matched to tiles by
// position, so nodes further on may still show the texture a changed tile replaces; each
// node's change has the renderer compare its material with the other nodes' materials.
void updateTileLayer(TileLayerNode* tiles, const std::vector<MapCanvas::VisibleTile>& visible, QQuickWindow* window)
{
    QSet<TileKey> used;
    std::vector<std::unique_ptr<QSGTexture>> replaced;
    QSGNode* tileNode = tiles->firstChild();
    if (window) {
        for (const MapCanvas::VisibleTile& tile : visible) {
            std::pair<qint64, QSGTexture*>& texture = tiles->textures[tile.key];
            if (!texture.second || texture.first != tile.image.cacheKey()) {
                replaced.emplace_back(texture.second);
                texture = { tile.image.cacheKey(), window->createTextureFromImage(tile.image) };
            }
            used.insert(tile.key);
            auto* node = static_cast<QSGSimpleTextureNode*>(tileNode);
            if (!node) {
                node = new QSGSimpleTextureNode;
                node->setFiltering(QSGTexture::Linear);
                tiles->appendChildNode(node);
            }
            if (node->texture() != texture.second)
                node->setTexture(texture.second);
            if (node->rect() != tile.rect)
                node->setRect(tile.rect);
            tileNode = node->nextSibling();
        }
    }
    while (tileNode) {
        QSGNode* next = tileNode->nextSibling();
        tiles->removeChildNode(tileNode);
        delete tileNode;
        tileNode = next;
    }
    for (auto it = tiles->textures.begin(); it != tiles->textures.end();) {
        if (!used.contains(it.key())) {
            delete it.value().second;
            it = tiles->textures.erase(it);
        } else {
            ++it;
        }
    }
}

// A marker's dot, placed on the world.
MapMarker dotOf(GeoPoint position, QColor colour)
{
    return { position, colour, 3, webMercator::project(position) };
}

MapMarker dotOf(const MapAnnotation& a)
{
    return dotOf(a.position, MapContent::dotColour(a));
}

class CanvasRootNode : public QSGNode {
public:
    QSGSimpleRectNode* background = nullptr;
    QSGTransformNode* turn = nullptr;
    QSGGeometryNode* graticule = nullptr;
    std::vector<QPointF> graticulePoints;
    TileLayerNode* tiles = nullptr;
    TileLayerNode* traffic = nullptr;
    QSGNode* vectors = nullptr;
};

} // namespace

MapCanvas::MapCanvas(QQuickItem* parent)
    : QQuickItem(parent)
    , m_camera(QSizeF(256, 256), GeoPoint {}, 0)
    , m_annotations(new MapAnnotationModel(this))
{
    connect(m_annotations, &MapAnnotationModel::completeChanged, this, &MapCanvas::reportMarkersComplete);
    connect(m_annotations, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (last - first + 1 >= manyMarkersLetGo)
            collectGarbageOnceDeleted();
    });
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_wheelSettle.setSingleShot(true);
    m_wheelSettle.setInterval(250);
    connect(&m_wheelSettle, &QTimer::timeout, this, &MapCanvas::cameraMoveEnded);
    m_turnAnimation.setStartValue(1.0);
    m_turnAnimation.setEndValue(0.0);
    m_turnAnimation.setDuration(300);
    m_turnAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_turnAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_camera.setBearing(m_turnFrom * value.toDouble());
        cameraMoved(false);
    });
    connect(&m_turnAnimation, &QVariantAnimation::finished, this, [this] {
        m_camera.setBearing(0);
        cameraMoved(true);
    });
    m_trafficRefresh.setInterval(trafficRefreshMilliseconds);
    connect(&m_trafficRefresh, &QTimer::timeout, this, [this] {
        if (m_trafficLoader) {
            m_trafficLoader->refresh();
            polish();
        }
    });
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { animationStep(value.toDouble()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        animationStep(1.0);
        emit cameraMoveEnded();
    });
    connect(this, &MapCanvas::cameraMoveEnded, this, [this] {
        if (m_viewModel)
            m_viewModel->setLastKnownRegion(m_camera.region());
    });
    connect(this, &MapCanvas::clicked, this, [this](double latitude, double longitude) {
        if (m_viewModel && m_viewModel->editingMode() != MapEditingMode::none)
            m_viewModel->updateEditingCoordinateAt(latitude, longitude);
    });
}

void MapCanvas::setViewModel(MapViewModel* model)
{
    if (model == m_viewModel)
        return;
    if (m_viewModel)
        m_viewModel->disconnect(this);
    m_viewModel = model;
    if (m_viewModel) {
        connect(m_viewModel, &MapViewModel::assigned, this,
            [this](MapViewModel::Property property) { modelAssigned(static_cast<int>(property)); });
        connect(m_viewModel, &MapViewModel::lineStyleChanged, this, &MapCanvas::lineContentChanged);
        connect(m_viewModel, &MapViewModel::tileSourceChanged, this, [this] {
            setTileUrlTemplate(m_viewModel->tileUrlTemplate());
            setTrafficTileUrlTemplate(m_viewModel->trafficTileUrlTemplate());
        });
        setTileUrlTemplate(m_viewModel->tileUrlTemplate());
        setTrafficTileUrlTemplate(m_viewModel->trafficTileUrlTemplate());
        applyModelCamera();
    }
    contentChanged();
    emit viewModelChanged();
}

void MapCanvas::modelAssigned(int property)
{
    switch (static_cast<MapViewModel::Property>(property)) {
    case MapViewModel::Property::cameraPosition:
        applyModelCamera();
        return;
    case MapViewModel::Property::animateCamera:
    case MapViewModel::Property::mapStyleOption:
    case MapViewModel::Property::showsTraffic:
    case MapViewModel::Property::displayMode:
    case MapViewModel::Property::topInsetFraction:
    case MapViewModel::Property::bottomInsetFraction:
    case MapViewModel::Property::highlightedWaypointId:
    case MapViewModel::Property::editingOriginalCoordinate:
        return;
    // An operation assigns several layers in a row; they are drawn once, at the next polish.
    case MapViewModel::Property::routePolyline:
    case MapViewModel::Property::routePolylineGPX:
    case MapViewModel::Property::explorePolylines:
    case MapViewModel::Property::trackLogPolyline:
        lineContentChanged();
        return;
    default:
        markerContentChanged();
    }
}

void MapCanvas::applyModelCamera()
{
    if (!m_viewModel || !m_viewModel->cameraPosition().region)
        return;
    if (width() < 1 || height() < 1) {
        // Without a size there is no zoom that shows the region; it is shown once laid out.
        m_regionPending = true;
        return;
    }
    m_regionPending = false;
    const MapViewModel::CameraPosition& position = m_viewModel->cameraPosition();
    MapCamera target = m_camera;
    m_fit = position.fit;
    if (!fittedCamera(target)) {
        m_fit.reset();
        if (!target.showRegion(*position.region))
            return;
    }
    m_animation.stop();
    if (!position.animated || !window() || !isVisible()) {
        m_camera = target;
        cameraMoved(true);
        return;
    }
    m_animationFrom = webMercator::project(m_camera.centre());
    m_animationTo = webMercator::project(target.centre());
    // East-west the shorter way round, across the 180° meridian if that is nearer.
    m_animationTo.rx() -= std::round(m_animationTo.x() - m_animationFrom.x());
    m_zoomFrom = m_camera.zoom();
    m_zoomTo = target.zoom();
    m_animation.setDuration(static_cast<int>(std::lround(position.animationSeconds * 1000)));
    m_animation.start();
}

std::vector<QRectF> MapCanvas::fitCovered(const MapCamera& camera) const
{
    std::vector<QRectF> covered = m_covered;
    if (!m_fit)
        return covered;
    // The shares of the height the area said its panels cover count as covered too; where a
    // panel's own rectangle is known as well, the larger of the two decides.
    const double w = camera.viewport().width();
    const double h = camera.viewport().height();
    const double top = m_fit->topInset;
    const double bottom = m_fit->bottomInset;
    if (std::isfinite(top + bottom) && top + bottom > 0 && top + bottom < 1) {
        if (top > 0)
            covered.emplace_back(0, 0, w, top * h);
        if (bottom > 0)
            covered.emplace_back(0, h - bottom * h, w, bottom * h);
    }
    return covered;
}

bool MapCanvas::fittedCamera(MapCamera& camera) const
{
    if (!m_fit)
        return false;
    return camera.showRegion(m_fit->content, wl::fitRoom(camera, m_fit->content, fitCovered(camera)));
}

void MapCanvas::refit()
{
    if (!m_fit || width() < 1 || height() < 1)
        return;
    MapCamera target = m_camera;
    if (!fittedCamera(target))
        return;
    if (m_animation.state() == QAbstractAnimation::Running) {
        // On its way: the rest of the way leads to the new target.
        m_animationTo = webMercator::project(target.centre());
        m_animationTo.rx() -= std::round(m_animationTo.x() - m_animationFrom.x());
        m_zoomTo = target.zoom();
        return;
    }
    if (target.zoom() == m_camera.zoom() && target.centre() == m_camera.centre())
        return;
    m_camera = target;
    cameraMoved(true);
}

void MapCanvas::animationStep(double progress)
{
    const QPointF world = m_animationFrom + (m_animationTo - m_animationFrom) * progress;
    m_camera.setZoom(m_zoomFrom + (m_zoomTo - m_zoomFrom) * progress);
    m_camera.setCentre(webMercator::unproject(world));
    cameraMoved(false);
}

void MapCanvas::contentChanged()
{
    lineContentChanged();
    markerContentChanged();
}

void MapCanvas::lineContentChanged()
{
    m_linesDirty = true;
    polish();
    reportLinesComplete();
}

void MapCanvas::markerContentChanged()
{
    m_markersDirty = true;
    polish();
    reportMarkersComplete();
}

void MapCanvas::dropLinesJob()
{
    if (!m_linesJob)
        return;
    m_linesJobToken.cancel();
    m_linesJob.reset();
}

void MapCanvas::dropDotsJob()
{
    if (!m_dotsJob)
        return;
    m_dotsJobToken.cancel();
    m_dotsJob.reset();
}

void MapCanvas::rebuildLines()
{
    m_linesDirty = false;
    dropLinesJob();
    if (!m_viewModel) {
        reportLinesComplete();
        return;
    }
    std::vector<MapLine> lines = MapContent::lines(*m_viewModel, m_viewModel->lineStyle());
    std::size_t points = 0;
    for (const MapLine& line : lines)
        points += line.points.size();
    if (points < linePointsMadeAside) {
        setMapLines(std::move(lines));
        reportLinesComplete();
        return;
    }
    // Placing tens of thousands of points on the world and simplifying them for each zoom
    // level takes longer than a frame: it is done aside, for the zoom levels the camera shows
    // on its way to where it is heading, while the map goes on showing what it showed.
    int fromZoom = tileZoomFor(m_camera.zoom());
    int toZoom = fromZoom;
    if (m_animation.state() == QAbstractAnimation::Running) {
        fromZoom = std::min(fromZoom, tileZoomFor(m_zoomTo));
        toZoom = std::max(toZoom, tileZoomFor(m_zoomTo));
    }
    m_linesJobToken = CancellationToken();
    m_linesJob = std::make_unique<QFutureWatcher<std::optional<MapVectorLayer::PreparedLines>>>();
    connect(m_linesJob.get(), &QFutureWatcherBase::finished, this, [this] {
        std::optional<MapVectorLayer::PreparedLines> ready = m_linesJob->future().takeResult();
        m_linesJob.release()->deleteLater();
        // None when the application has ended meanwhile: nothing is drawn any more.
        if (ready) {
            m_vectors.setPreparedLines(std::move(*ready));
            update();
        }
        reportLinesComplete();
    });
    auto job = [lines = std::move(lines), fromZoom, toZoom, token = m_linesJobToken]() mutable {
        return MapVectorLayer::prepareLines(std::move(lines), fromZoom, toZoom, [&token] {
            token.throwIfCancelled();
            stopIfApplicationEnds();
        });
    };
    m_linesJob->setFuture(runWatchedJob(std::move(job)));
    reportLinesComplete();
}

void MapCanvas::layOutDotsAside()
{
    const std::optional<double> worldSize = m_vectors.wantedDotLayout();
    if (!worldSize || m_dotLayoutJob)
        return;
    m_dotLayoutJobToken = CancellationToken();
    m_dotLayoutJob = std::make_unique<QFutureWatcher<std::optional<std::shared_ptr<const MapVectorLayer::DotLayout>>>>();
    connect(m_dotLayoutJob.get(), &QFutureWatcherBase::finished, this, [this] {
        std::optional<std::shared_ptr<const MapVectorLayer::DotLayout>> layout = m_dotLayoutJob->future().takeResult();
        m_dotLayoutJob.release()->deleteLater();
        if (layout)
            m_vectors.setDotLayout(std::move(*layout));
        // The next frame draws from it, or asks for one of the zoom it shows by then.
        update();
    });
    auto job = [markers = m_vectors.markers(), size = *worldSize, generation = m_vectors.markerGeneration(),
                   token = m_dotLayoutJobToken] {
        return std::make_shared<const MapVectorLayer::DotLayout>(
            MapVectorLayer::layOutDots(*markers, size, generation, [&token] {
                token.throwIfCancelled();
                stopIfApplicationEnds();
            }));
    };
    m_dotLayoutJob->setFuture(runWatchedJob(std::move(job)));
}

void MapCanvas::rebuildMarkers()
{
    m_markersDirty = false;
    dropDotsJob();
    if (!m_viewModel) {
        reportMarkersComplete();
        return;
    }
    // Pictures are served to the markers by the engine's image provider; a canvas outside QML
    // has no markers to show them and keeps the glyphs.
    if (!m_pictures) {
        if (QQmlEngine* engine = qmlEngine(this)) {
            m_pictures = MapSymbolImageProvider::picturesOf(*engine);
            // A picture read aside for a marker comes later: the markers are made again.
            m_pictures->notifyOnArrival(this, [this] { markerContentChanged(); });
            MapMarkerLook::install(*engine);
            // The view makes a delegate per row: hundreds of them reach it over several turns
            // of the event loop, so the window keeps answering meanwhile.
            m_annotations->setSliceBudget(std::chrono::milliseconds(4));
        }
    }
    const POIMarkersAside aside = poiMarkersState();
    MapAnnotationList annotations = aside == POIMarkersAside::no
        ? MapContent::annotationList(*m_viewModel, m_pictures.get())
        : MapContent::annotationsAround(
            *m_viewModel, m_pictures.get(), aside == POIMarkersAside::ready ? m_poiMarkers->markers : nullptr);
    // The dots of points of interest made aside are placed on the world already and shared.
    std::shared_ptr<const std::vector<MapMarker>> poiDots
        = annotations.sharedCount() > 0 ? m_poiMarkers->dots : nullptr;
    const auto dotsOf = [](const MapAnnotationList& annotations, std::shared_ptr<const std::vector<MapMarker>> poiDots,
                            const std::function<void()>& checkpoint) {
        const std::size_t poiAt = annotations.sharedAt();
        const std::size_t poiEnd = poiAt + annotations.sharedCount();
        std::vector<MapMarker> ownDots;
        ownDots.reserve(annotations.size() - annotations.sharedCount());
        for (std::size_t i = 0; i < annotations.size(); ++i) {
            if (i == poiAt)
                i = poiEnd;
            if (i == annotations.size())
                break;
            if (checkpoint && i % 4096 == 0)
                checkpoint();
            ownDots.push_back(dotOf(annotations.position(i), annotations.dotColour(i)));
        }
        return SharedBlockList<MapMarker>(std::move(ownDots), std::move(poiDots), poiAt);
    };
    if (annotations.size() - annotations.sharedCount() < dotsMadeAside) {
        setMapMarkers(dotsOf(annotations, std::move(poiDots), {}));
    } else {
        // Tens of thousands of dots (a long route's points) are placed on the world aside;
        // the markers' positions and colours are read there where the list holds them, which
        // makes none of them. The dots shown meanwhile stay until these take their place.
        m_dotsJobToken = CancellationToken();
        m_dotsJob = std::make_unique<QFutureWatcher<std::optional<SharedBlockList<MapMarker>>>>();
        connect(m_dotsJob.get(), &QFutureWatcherBase::finished, this, [this] {
            std::optional<SharedBlockList<MapMarker>> dots = m_dotsJob->future().takeResult();
            m_dotsJob.release()->deleteLater();
            if (dots)
                setMapMarkers(std::move(*dots));
            reportMarkersComplete();
        });
        auto job = [annotations, poiDots = std::move(poiDots), token = m_dotsJobToken, dotsOf]() mutable {
            return dotsOf(annotations, std::move(poiDots), [&token] {
                token.throwIfCancelled();
                stopIfApplicationEnds();
            });
        };
        m_dotsJob->setFuture(runWatchedJob(std::move(job)));
    }
    m_annotations->setAnnotations(std::move(annotations), m_camera);
    reportMarkersComplete();
}

MapCanvas::POIMarkersAside MapCanvas::poiMarkersState()
{
    const std::optional<QList<POIAnnotation>>& pois = m_viewModel->poiAnnotations();
    const auto same = [](const QList<POIAnnotation>& a, const QList<POIAnnotation>& b) {
        return a.constData() == b.constData() && a.size() == b.size();
    };
    // Only a canvas whose markers are delegates of a view waits for them.
    if (!pois || pois->size() < poiMarkersMadeAside || !m_pictures) {
        letGoOfPOIMarkers();
        m_poiMarkersJob.reset();
        m_poiMarkersJobSource = {};
        return POIMarkersAside::no;
    }
    if (m_poiMarkers && same(m_poiMarkers->source, *pois))
        return POIMarkersAside::ready;
    letGoOfPOIMarkers();
    if (m_poiMarkersJob && same(m_poiMarkersJobSource, *pois))
        return POIMarkersAside::pending;
    m_poiMarkersJobSource = *pois;
    m_poiMarkersJob = std::make_unique<QFutureWatcher<std::optional<POIMarkers>>>();
    connect(m_poiMarkersJob.get(), &QFutureWatcherBase::finished, this, [this] {
        letGoOfPOIMarkers();
        std::optional<POIMarkers> made = m_poiMarkersJob->future().takeResult();
        m_poiMarkersJob.release()->deleteLater();
        m_poiMarkersJobSource = {};
        // None when the application has ended meanwhile: nothing is drawn any more.
        if (!made)
            return;
        m_poiMarkers = std::move(made);
        markerContentChanged();
    });
    // Tens of thousands of markers are made, placed on the world and given their pictures
    // aside; a handful of symbol files serve them, each file's picture looked up (and read,
    // the first time) once.
    m_poiMarkersJob->setFuture(runWatchedJob([source = *pois, pictures = m_pictures] {
        std::vector<MapAnnotation> markers = MapContent::poiMarkers(source);
        std::vector<MapMarker> dots;
        dots.reserve(markers.size());
        for (const MapAnnotation& marker : markers) {
            stopIfApplicationEnds();
            dots.push_back(dotOf(marker));
        }
        QHash<QUrl, QUrl> pictureOfFile;
        for (MapAnnotation& marker : markers) {
            stopIfApplicationEnds();
            if (marker.image.isEmpty())
                continue;
            auto at = pictureOfFile.constFind(marker.image);
            if (at == pictureOfFile.cend())
                at = pictureOfFile.insert(marker.image, pictures->forPOIFile(marker.image));
            marker.image = *at;
        }
        return POIMarkers { source, std::make_shared<const std::vector<MapAnnotation>>(std::move(markers)),
            std::make_shared<const std::vector<MapMarker>>(std::move(dots)) };
    }));
    return POIMarkersAside::pending;
}

void MapCanvas::letGoOfPOIMarkers()
{
    if (m_poiMarkers)
        freeOnPool(std::move(*m_poiMarkers));
    m_poiMarkers.reset();
}

void MapCanvas::collectGarbageOnceDeleted()
{
    if (m_garbageCollectionPending || !qmlEngine(this))
        return;
    m_garbageCollectionPending = true;
    // The view deletes the delegates it let go later, in the order it let them go (deferred
    // deletion), and what they leave the script engine is collected at its next collection,
    // which would fall inside the making of whatever the map shows next (the next file's
    // markers), a long stall added to busy turns. An object given up after the delegates
    // (a call queued now runs after the view has let them all go) is deleted after them; the
    // engine collects in the turn after that, a turn of its own.
    QMetaObject::invokeMethod(
        this,
        [this] {
            auto* lastToGo = new QObject;
            connect(lastToGo, &QObject::destroyed, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    m_garbageCollectionPending = false;
                    if (QQmlEngine* engine = qmlEngine(this))
                        engine->collectGarbage();
                });
            });
            lastToGo->deleteLater();
        },
        Qt::QueuedConnection);
}

void MapCanvas::reportLinesComplete()
{
    if (linesComplete() == m_reportedLinesComplete)
        return;
    m_reportedLinesComplete = linesComplete();
    emit linesCompleteChanged();
}

void MapCanvas::reportMarkersComplete()
{
    if (markersComplete() == m_reportedMarkersComplete)
        return;
    m_reportedMarkersComplete = markersComplete();
    emit markersCompleteChanged();
}

MapCanvas::~MapCanvas()
{
    // What is still being made aside is of no use any more.
    m_linesJobToken.cancel();
    m_dotsJobToken.cancel();
    m_dotLayoutJobToken.cancel();
}

MapTileLoader* MapCanvas::tileLoader()
{
    if (!m_loader) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath() + QLatin1String("/Wanderloom");
        m_loader = std::make_unique<MapTileLoader>(folder + QLatin1String("/map-tiles"));
        if (!m_pendingTemplate.isEmpty())
            m_loader->setUrlTemplate(m_pendingTemplate);
        connect(m_loader.get(), &MapTileLoader::tileLoaded, this, [this] {
            polish();
            update();
        });
    }
    return m_loader.get();
}

void MapCanvas::setZoomLevel(double zoom)
{
    leaveFit();
    const double before = m_camera.zoom();
    m_camera.setZoom(zoom);
    if (m_camera.zoom() != before)
        cameraMoved(true);
}

QString MapCanvas::tileUrlTemplate() const
{
    if (m_loader)
        return m_loader->urlTemplate();
    return m_pendingTemplate.isEmpty() ? MapTileLoader::defaultUrlTemplate() : m_pendingTemplate;
}

void MapCanvas::setTileUrlTemplate(const QString& urlTemplate)
{
    if (urlTemplate == tileUrlTemplate())
        return;
    if (m_loader) {
        if (!m_loader->setUrlTemplate(urlTemplate))
            return;
    } else {
        MapTileLoader probe(QString {});
        if (!probe.setUrlTemplate(urlTemplate))
            return;
        m_pendingTemplate = urlTemplate;
    }
    emit tileUrlTemplateChanged();
    polish();
}

void MapCanvas::setTilesEnabled(bool enabled)
{
    if (enabled == m_tilesEnabled)
        return;
    m_tilesEnabled = enabled;
    emit tilesEnabledChanged();
    polish();
    update();
}

void MapCanvas::setLines(const QVariantList& lines)
{
    m_lineValues = lines;
    std::vector<MapLine> parsed;
    for (const QVariant& value : lines) {
        const QVariantMap map = value.toMap();
        MapLine line;
        for (const QVariant& point : map.value(QStringLiteral("coordinates")).toList()) {
            const QVariantMap coordinate = point.toMap();
            line.points.push_back({ numberOf(coordinate, "latitude"), numberOf(coordinate, "longitude") });
        }
        const QColor colour(map.value(QStringLiteral("color")).toString());
        if (colour.isValid())
            line.colour = colour;
        const double width = numberOf(map, "width");
        if (std::isfinite(width) && width > 0)
            line.width = std::min(width, 40.0);
        parsed.push_back(std::move(line));
    }
    setMapLines(std::move(parsed));
    emit linesChanged();
}

void MapCanvas::setMarkers(const QVariantList& markers)
{
    m_markerValues = markers;
    std::vector<MapMarker> parsed;
    for (const QVariant& value : markers) {
        const QVariantMap map = value.toMap();
        MapMarker marker;
        marker.position = { numberOf(map, "latitude"), numberOf(map, "longitude") };
        const QColor colour(map.value(QStringLiteral("color")).toString());
        if (colour.isValid())
            marker.colour = colour;
        parsed.push_back(marker);
    }
    setMapMarkers(std::move(parsed));
    emit markersChanged();
}

void MapCanvas::setMapLines(std::vector<MapLine> lines)
{
    m_vectors.setLines(std::move(lines));
    update();
}

void MapCanvas::setMapMarkers(SharedBlockList<MapMarker> markers)
{
    // A layout being made of the markers these replace is of no use any more.
    if (m_dotLayoutJob) {
        m_dotLayoutJobToken.cancel();
        m_dotLayoutJob.reset();
    }
    // Drawn in the coming frames.
    ++m_markersGeneration;
    m_dotsPending = !markers.empty();
    m_vectors.setMarkers(std::move(markers));
    update();
    reportMarkersComplete();
}

QVariantList MapCanvas::coveredAreas() const
{
    QVariantList areas;
    for (const QRectF& rect : m_covered)
        areas.append(rect);
    return areas;
}

void MapCanvas::setCoveredAreas(const QVariantList& areas)
{
    std::vector<QRectF> rects;
    for (const QVariant& value : areas)
        rects.push_back(value.toRectF());
    setCoveredRects(std::move(rects));
}

void MapCanvas::setCoveredRects(std::vector<QRectF> rects)
{
    std::erase_if(rects, [](const QRectF& rect) {
        return !std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
            || !std::isfinite(rect.height()) || rect.isEmpty();
    });
    if (rects == m_covered)
        return;
    m_covered = std::move(rects);
    m_annotations->setCoveredAreas(m_covered);
    emit coveredAreasChanged();
    refit();
}

namespace {

// How much of the view's height, from its bottom, the covered rectangles take between `from`
// and `to` across; only rectangles that start in the lower half count.
double clearanceAt(const std::vector<QRectF>& covered, double width, double height, double from, double to)
{
    double top = height;
    for (const QRectF& rect : covered) {
        if (rect.right() > from && rect.left() < to && rect.top() >= height / 2 && rect.top() < height
            && rect.right() > 0 && rect.left() < width)
            top = std::min(top, rect.top());
    }
    return height - top;
}

// The furniture at the bottom corners: the scale bar (up to 120 px with its label) on the
// left, the attribution on the right.
constexpr double leftFurnitureWidth = 12 + 140;
constexpr double rightFurnitureWidth = 200;

} // namespace

double MapCanvas::bottomLeftClearance() const
{
    return clearanceAt(m_covered, width(), height(), 0, leftFurnitureWidth);
}

double MapCanvas::bottomRightClearance() const
{
    return clearanceAt(m_covered, width(), height(), width() - rightFurnitureWidth, width());
}

ScaleBarLength MapCanvas::scaleBarLength() const
{
    // On a narrow map the bar stays within its margins rather than running past the edge.
    const double room = std::min(scaleBarMaximumPixels, width() - 2 * scaleBarMargin);
    return ScaleBarLength::choose(m_camera.metresPerPixel(), room);
}

double MapCanvas::scaleBarWidth() const
{
    return scaleBarLength().pixels;
}

QString MapCanvas::scaleBarLabel() const
{
    return scaleBarLength().label;
}

bool MapCanvas::setCenter(double latitude, double longitude)
{
    leaveFit();
    if (!m_camera.setCentre({ latitude, longitude }))
        return false;
    cameraMoved(true);
    return true;
}

bool MapCanvas::fitCoordinates(const QVariantList& coordinates, double padding)
{
    leaveFit();
    std::vector<GeoPoint> points;
    points.reserve(static_cast<std::size_t>(coordinates.size()));
    for (const QVariant& value : coordinates) {
        const QVariantMap map = value.toMap();
        points.push_back({ numberOf(map, "latitude"), numberOf(map, "longitude") });
    }
    if (!m_camera.fit(points, padding))
        return false;
    cameraMoved(true);
    return true;
}

bool MapCanvas::showRegion(double latitude, double longitude, double latitudeSpan, double longitudeSpan)
{
    leaveFit();
    if (!m_camera.showRegion({ { latitude, longitude }, latitudeSpan, longitudeSpan }))
        return false;
    cameraMoved(true);
    return true;
}

QVariantMap MapCanvas::coordinateAt(QPointF point) const
{
    const std::optional<GeoPoint> coordinate = m_camera.toCoordinate(point);
    if (!coordinate)
        return {};
    return { { QStringLiteral("latitude"), coordinate->latitude },
        { QStringLiteral("longitude"), coordinate->longitude } };
}

QPointF MapCanvas::pointFor(double latitude, double longitude) const
{
    if (!isValidGeoPoint({ latitude, longitude }))
        return { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };
    return m_camera.toScreen({ latitude, longitude });
}

QVariantMap MapCanvas::visibleRegion() const
{
    const GeoRegion region = m_camera.region();
    return { { QStringLiteral("latitude"), region.centre.latitude },
        { QStringLiteral("longitude"), region.centre.longitude },
        { QStringLiteral("latitudeSpan"), region.latitudeSpan },
        { QStringLiteral("longitudeSpan"), region.longitudeSpan } };
}

void MapCanvas::cameraMoved(bool ended)
{
    m_annotations->cameraMoved(m_camera);
    emit cameraChanged();
    polish();
    update();
    if (ended)
        emit cameraMoveEnded();
}

void MapCanvas::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size() && !newGeometry.size().isEmpty()) {
        m_camera.setViewport(newGeometry.size());
        if (m_regionPending)
            applyModelCamera();
        else
            refit();
        cameraMoved(false);
        emit coveredAreasChanged();
    }
}

void MapCanvas::updatePolish()
{
    if (m_linesDirty)
        rebuildLines();
    if (m_markersDirty)
        rebuildMarkers();
    // Tiles are looked up here, on the GUI thread that owns the network access.
    m_visibleTiles.clear();
    m_visibleTraffic.clear();
    if (!m_tilesEnabled || width() < 1 || height() < 1)
        return;
    collectTiles(*tileLoader(), m_visibleTiles);
    if (m_trafficLoader)
        collectTiles(*m_trafficLoader, m_visibleTraffic);
}

void MapCanvas::collectTiles(MapTileLoader& loader, std::vector<VisibleTile>& tiles)
{
    const int zoom = tileZoomFor(m_camera.zoom());
    const int count = 1 << zoom;
    const double tileSize = m_camera.worldSize() / count;
    const QPointF origin = worldOrigin(m_camera);
    // A turned view needs the tiles of its bounding box.
    const QSizeF covered = m_camera.coveredSize();
    const double left = (width() - covered.width()) / 2.0;
    const double top = (height() - covered.height()) / 2.0;
    const int firstX = static_cast<int>(std::floor((left - origin.x()) / tileSize));
    const int lastX = static_cast<int>(std::floor((left + covered.width() - origin.x()) / tileSize));
    const int firstY = std::max(0, static_cast<int>(std::floor((top - origin.y()) / tileSize)));
    const int lastY
        = std::min(count - 1, static_cast<int>(std::floor((top + covered.height() - origin.y()) / tileSize)));
    for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x) {
            const TileKey key { zoom, ((x % count) + count) % count, y };
            const QImage image = loader.tile(key);
            if (!image.isNull())
                tiles.push_back(
                    { key, QRectF(origin.x() + x * tileSize, origin.y() + y * tileSize, tileSize, tileSize), image });
        }
    }
}

void MapCanvas::setTrafficTileUrlTemplate(const QString& urlTemplate)
{
    if (urlTemplate == m_trafficTemplate || (!urlTemplate.isEmpty() && !MapTileLoader::isValidUrlTemplate(urlTemplate)))
        return;
    m_trafficTemplate = urlTemplate;
    if (urlTemplate.isEmpty()) {
        m_trafficLoader.reset();
        m_trafficRefresh.stop();
    } else {
        if (!m_trafficLoader) {
            // Traffic is live: nothing of it is kept on disk.
            m_trafficLoader = std::make_unique<MapTileLoader>(QString());
            connect(m_trafficLoader.get(), &MapTileLoader::tileLoaded, this, [this] {
                polish();
                update();
            });
        }
        m_trafficLoader->setUrlTemplate(urlTemplate);
        m_trafficRefresh.start();
    }
    emit trafficTileUrlTemplateChanged();
    polish();
    update();
}

QSGNode* MapCanvas::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* root = static_cast<CanvasRootNode*>(old);
    if (!root) {
        root = new CanvasRootNode;
        root->background = new QSGSimpleRectNode;
        root->background->setColor(backgroundColour);
        root->appendChildNode(root->background);
        root->graticule = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawLines);
        geometry->setLineWidth(1);
        root->graticule->setGeometry(geometry);
        root->graticule->setFlag(QSGNode::OwnsGeometry);
        auto* material = new QSGFlatColorMaterial;
        material->setColor(graticuleColour);
        root->graticule->setMaterial(material);
        root->graticule->setFlag(QSGNode::OwnsMaterial);
        root->turn = new QSGTransformNode;
        root->appendChildNode(root->turn);
        root->turn->appendChildNode(root->graticule);
        root->tiles = new TileLayerNode;
        root->turn->appendChildNode(root->tiles);
        root->traffic = new TileLayerNode;
        root->turn->appendChildNode(root->traffic);
    }
    // Nodes are changed in place, never replaced, so the scene graph keeps its batches: a pan
    // then uploads nothing of the lines and markers it only moves.
    const QRectF bounds(0, 0, width(), height());
    if (root->background->rect() != bounds)
        root->background->setRect(bounds);
    const QPointF origin = worldOrigin(m_camera);
    const double size = m_camera.worldSize();

    // The layers are drawn on the unturned map and turned with the view about its centre; what
    // they cover is the turned view's bounding box.
    const QSizeF covered = m_camera.coveredSize();
    const QRectF area(QPointF((width() - covered.width()) / 2.0, (height() - covered.height()) / 2.0), covered);
    QMatrix4x4 turn;
    if (m_camera.bearing() != 0) {
        turn.translate(static_cast<float>(width() / 2.0), static_cast<float>(height() / 2.0));
        turn.rotate(static_cast<float>(-m_camera.bearing()), 0, 0, 1);
        turn.translate(static_cast<float>(-width() / 2.0), static_cast<float>(-height() / 2.0));
    }
    if (root->turn->matrix() != turn)
        root->turn->setMatrix(turn);

    // Graticule under the tiles: where a tile is missing (offline, still loading) the map
    // still shows where things are.
    {
        double step = 0.001;
        for (const double candidate :
            { 45.0, 30.0, 15.0, 10.0, 5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002 }) {
            if (candidate / 360.0 * size < 80)
                break;
            step = candidate;
        }
        std::vector<QPointF> points;
        const GeoRegion region = m_camera.region();
        const double west = region.centre.longitude - region.longitudeSpan / 2.0;
        for (double longitude = std::ceil(west / step) * step; longitude <= west + region.longitudeSpan;
             longitude += step) {
            double x = origin.x() + webMercator::project({ 0, std::remainder(longitude, 360.0) }).x() * size;
            x -= std::round((x - width() / 2.0) / size) * size;
            points.push_back({ x, area.top() });
            points.push_back({ x, area.bottom() });
        }
        const double south = std::max(-webMercator::maxLatitude, region.centre.latitude - region.latitudeSpan);
        const double north = std::min(webMercator::maxLatitude, region.centre.latitude + region.latitudeSpan);
        for (double latitude = std::ceil(south / step) * step; latitude <= north; latitude += step) {
            const double y = origin.y() + webMercator::project({ latitude, 0 }).y() * size;
            if (y >= area.top() && y <= area.bottom()) {
                points.push_back({ area.left(), y });
                points.push_back({ area.right(), y });
            }
        }
        if (points != root->graticulePoints) {
            QSGGeometry* geometry = root->graticule->geometry();
            geometry->allocate(static_cast<int>(points.size()));
            auto* vertices = geometry->vertexDataAsPoint2D();
            for (std::size_t i = 0; i < points.size(); ++i)
                vertices[i].set(static_cast<float>(points[i].x()), static_cast<float>(points[i].y()));
            root->graticule->markDirty(QSGNode::DirtyGeometry);
            root->graticulePoints = std::move(points);
        }
    }

    // Tiles, and traffic over them.
    updateTileLayer(root->tiles, m_visibleTiles, window());
    updateTileLayer(root->traffic, m_visibleTraffic, window());

    // Lines and markers above the tiles, kept from frame to frame.
    QSGNode* vectors = m_vectors.updateNode(root->vectors, m_camera, window());
    if (vectors != root->vectors) {
        root->vectors = vectors;
        root->turn->appendChildNode(vectors);
    }
    // Dots left for later frames ask for the next one once this one is done, and a layout of
    // the dots wanted for this zoom is made aside (the GUI thread waits while this runs, so its
    // state is read and written here safely).
    const bool dotsPending = m_vectors.hasDotsToBuild();
    const bool layoutWanted = m_vectors.wantedDotLayout().has_value();
    if (dotsPending || layoutWanted || m_dotsPending) {
        QMetaObject::invokeMethod(
            this,
            [this, dotsPending, layoutWanted, generation = m_markersGeneration] {
                // Markers given since this frame are drawn by a frame of their own, which
                // says so itself.
                if (generation != m_markersGeneration)
                    return;
                m_dotsPending = dotsPending || layoutWanted;
                if (dotsPending)
                    update();
                if (layoutWanted)
                    layOutDotsAside();
                reportMarkersComplete();
            },
            Qt::QueuedConnection);
    }
    return root;
}

void MapCanvas::setBearing(double degrees)
{
    leaveFit();
    const double before = m_camera.bearing();
    m_turnAnimation.stop();
    m_camera.setBearing(degrees);
    if (m_camera.bearing() != before)
        cameraMoved(true);
}

void MapCanvas::resetNorth()
{
    if (m_camera.bearing() == 0)
        return;
    // The shorter way round.
    m_turnFrom = m_camera.bearing() > 180.0 ? m_camera.bearing() - 360.0 : m_camera.bearing();
    m_turnAnimation.stop();
    if (!window() || !isVisible()) {
        setBearing(0);
        return;
    }
    m_turnAnimation.start();
}

void MapCanvas::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    m_animation.stop();
    leaveFit();
    m_camera.zoomAround(event->position(), steps * 0.5);
    cameraMoved(false);
    m_wheelSettle.start();
    event->accept();
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    m_animation.stop();
    m_pressPoint = event->position();
    m_lastDragPoint = event->position();
    m_dragging = false;
    // Whether a drag turns or pans is decided when it starts.
    m_turning = event->modifiers().testFlag(Qt::ControlModifier);
    event->accept();
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    if (!m_dragging && (position - m_pressPoint).manhattanLength() < 4)
        return;
    if (!m_dragging) {
        // The user takes the camera over from the last fit.
        m_animation.stop();
        leaveFit();
    }
    m_dragging = true;
    if (m_turning) {
        // Ctrl+drag turns the map about the view's centre, following the pointer's angle.
        const QPointF centre(width() / 2.0, height() / 2.0);
        const QPointF from = m_lastDragPoint - centre;
        const QPointF to = position - centre;
        if (std::hypot(from.x(), from.y()) > 8 && std::hypot(to.x(), to.y()) > 8) {
            const double turned = std::atan2(to.y(), to.x()) - std::atan2(from.y(), from.x());
            m_camera.setBearing(m_camera.bearing() - turned * 180.0 / std::numbers::pi);
        }
    } else {
        m_camera.panBy(position - m_lastDragPoint);
    }
    m_lastDragPoint = position;
    cameraMoved(false);
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        emit cameraMoveEnded();
        return;
    }
    if (const std::optional<GeoPoint> coordinate = m_camera.toCoordinate(event->position()))
        emit clicked(coordinate->latitude, coordinate->longitude);
}

} // namespace wl
