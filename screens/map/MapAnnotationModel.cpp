#include "screens/map/MapAnnotationModel.h"

#include "platform/ConcurrentTask.h"
#include "screens/map/MapMarkerLook.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace wl {

namespace {
// Markers just outside the view keep their delegates, so that a title sticking into the
// view is drawn and a short pan does not rebuild the rows.
constexpr double margin = 64;
constexpr std::size_t largeContent = 1000;
// From this many new markers in view on, their titles are laid out a turn later.
constexpr std::size_t titlesLaidOutLater = 100;

QString labelSideText(LabelSide side)
{
    switch (side) {
    case LabelSide::right:
        return QStringLiteral("right");
    case LabelSide::left:
        return QStringLiteral("left");
    case LabelSide::above:
        return QStringLiteral("above");
    case LabelSide::below:
        return QStringLiteral("below");
    case LabelSide::hidden:
        break;
    }
    return {};
}
} // namespace

MapAnnotationModel::MapAnnotationModel(QObject* parent)
    : QAbstractListModel(parent)
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, [this] {
        // Titles left for this turn are laid out first, out of the turn's budget.
        if (!m_titlesPending) {
            announceNewRows();
            return;
        }
        QElapsedTimer working;
        working.start();
        layOutTitles();
        announceNewRows(std::chrono::nanoseconds(working.nsecsElapsed()));
    });
}

std::vector<MapAnnotationModel::Row> MapAnnotationModel::visibleRows(
    const MapAnnotationList& all, std::vector<QPointF>& world, const MapCamera& camera)
{
    std::vector<Row> rows;
    const QRectF bounds = QRectF(QPointF(0, 0), camera.viewport()).adjusted(-margin, -margin, margin, margin);
    for (std::size_t i = 0; i < all.size() && rows.size() < maximumRows; ++i) {
        if (std::isnan(world[i].x()))
            world[i] = webMercator::project(all.position(i));
        const QPointF point = camera.toScreenFromWorld(world[i]);
        if (bounds.contains(point))
            rows.push_back({ i, point });
    }
    return rows;
}

void MapAnnotationModel::setAnnotations(MapAnnotationList annotations, const MapCamera& camera)
{
    QElapsedTimer working;
    working.start();
    m_viewport = camera.viewport();
    m_titleSizes.clear();
    std::vector<QPointF> world(
        annotations.size(), QPointF(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()));
    std::vector<Row> next = visibleRows(annotations, world, camera);
    // A marker keeps its row when its key is still in view. Should a key come twice (two
    // waypoints of a file with one id), its first row pairs with its first new row and the
    // others count as markers that come and go.
    QHash<QString, int> rowOfKey;
    rowOfKey.reserve(static_cast<qsizetype>(m_rows.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const QString& key = m_all[m_rows[i].index].key;
        if (!rowOfKey.contains(key))
            rowOfKey.insert(key, static_cast<int>(i));
    }
    std::vector<int> previousRow(next.size(), -1);
    std::vector<Change> change(next.size(), Change::none);
    for (std::size_t i = 0; i < next.size(); ++i) {
        const MapAnnotation& now = annotations[next[i].index];
        const auto at = rowOfKey.find(now.key);
        if (at == rowOfKey.end())
            continue;
        const Row& before = m_rows[static_cast<std::size_t>(*at)];
        previousRow[i] = *at;
        rowOfKey.erase(at);
        // The stacking order follows the place in the list, which other markers can shift.
        if (!(m_all[before.index] == now) || before.index * annotations.size() != next[i].index * m_all.size())
            change[i] = Change::all;
        else if (before.point != next[i].point)
            change[i] = Change::position;
    }
    update(std::move(next), previousRow, change, &annotations);
    m_world = std::move(world);
    if (m_sliceBudget.count() > 0 && m_announced == 0 && m_rows.size() >= titlesLaidOutLater) {
        // None of the new markers is shown yet, and measuring their many titles takes a turn
        // of its own: they are laid out in the turn that first shows them.
        m_titlesPending = true;
        m_nextSlice.start();
        reportComplete();
        return;
    }
    layOutTitles();
    announceNewRows(std::chrono::nanoseconds(working.nsecsElapsed()));
}

void MapAnnotationModel::cameraMoved(const MapCamera& camera)
{
    QElapsedTimer working;
    working.start();
    m_viewport = camera.viewport();
    std::vector<Row> next = visibleRows(m_all, m_world, camera);
    std::vector<int> rowOfIndex(m_all.size(), -1);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        rowOfIndex[m_rows[i].index] = static_cast<int>(i);
    std::vector<int> previousRow(next.size(), -1);
    std::vector<Change> change(next.size(), Change::none);
    for (std::size_t i = 0; i < next.size(); ++i) {
        previousRow[i] = rowOfIndex[next[i].index];
        if (previousRow[i] >= 0 && m_rows[static_cast<std::size_t>(previousRow[i])].point != next[i].point)
            change[i] = Change::position;
    }
    update(std::move(next), previousRow, change, nullptr);
    layOutTitles();
    announceNewRows(std::chrono::nanoseconds(working.nsecsElapsed()));
}

void MapAnnotationModel::setCoveredAreas(std::vector<QRectF> covered)
{
    if (covered == m_covered)
        return;
    m_covered = std::move(covered);
    layOutTitles();
}

QSizeF MapAnnotationModel::titleSize(std::size_t index, std::optional<QFontMetricsF>& metrics)
{
    const auto known = m_titleSizes.constFind(index);
    if (known != m_titleSizes.cend())
        return *known;
    QSizeF size;
    const QString& title = m_all[index].title;
    if (title.isEmpty()) {
        size = QSizeF(0, 0);
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (!metrics) {
            QFont font = QGuiApplication::font();
            font.setPixelSize(titlePixelSize);
            font.setBold(true);
            metrics.emplace(font);
        }
        // One pixel of outline on either side.
        size = QSizeF(std::min(metrics->horizontalAdvance(title) + 2, titleMaximumWidth), metrics->height() + 2);
    } else {
        // Without fonts (a program with no GUI): a bold character is about this wide.
        size = QSizeF(std::min(title.size() * 7.0 + 2, titleMaximumWidth), titlePixelSize + 4.0);
    }
    m_titleSizes.insert(index, size);
    return size;
}

void MapAnnotationModel::layOutTitles()
{
    m_titlesPending = false;
    // The titles choose in the map's order, the first listed first.
    std::vector<std::size_t> order(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_rows[a].index < m_rows[b].index;
    });
    std::vector<LabelledMarker> markers;
    markers.reserve(order.size());
    std::optional<QFontMetricsF> metrics;
    for (const std::size_t row : order) {
        const Row& r = m_rows[row];
        markers.push_back({ r.point, m_all[r.index].size, titleSize(r.index, metrics) });
    }
    const std::vector<LabelSide> placed = layOutLabels(markers, QRectF(QPointF(0, 0), m_viewport), m_covered);
    std::vector<LabelSide> sides(m_rows.size(), LabelSide::hidden);
    for (std::size_t i = 0; i < order.size(); ++i)
        sides[order[i]] = placed[i];
    // Rows whose side changed are announced in runs.
    const std::size_t known = std::min(sides.size(), m_labelSides.size());
    std::vector<bool> changed(sides.size(), true);
    for (std::size_t row = 0; row < known; ++row)
        changed[row] = sides[row] != m_labelSides[row];
    m_labelSides = std::move(sides);
    // Rows the views do not know yet show their side when they are announced.
    changed.resize(std::min(changed.size(), m_announced));
    for (std::size_t row = 0; row < changed.size();) {
        if (!changed[row]) {
            ++row;
            continue;
        }
        std::size_t end = row + 1;
        while (end < changed.size() && changed[end])
            ++end;
        emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(end) - 1), { LabelSideRole });
        row = end;
    }
}

LabelSide MapAnnotationModel::labelSideOf(const QString& key) const
{
    const int row = anyRowOf(key);
    return row < 0 || static_cast<std::size_t>(row) >= m_labelSides.size() ? LabelSide::hidden
                                                                           : m_labelSides[static_cast<std::size_t>(row)];
}

void MapAnnotationModel::update(std::vector<Row> next, const std::vector<int>& previousRow,
    std::vector<Change> change, MapAnnotationList* replacement)
{
    std::vector<bool> kept(m_rows.size(), false);
    for (int row : previousRow) {
        if (row >= 0)
            kept[static_cast<std::size_t>(row)] = true;
    }
    std::vector<std::size_t> free;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (!kept[row])
            free.push_back(row);
    }
    std::vector<std::size_t> coming;
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (previousRow[i] < 0)
            coming.push_back(i);
    }
    // Rows of markers that left and are not needed for markers that came go, from the last
    // one block at a time; the first rows left free are the ones given to newcomers. The rows
    // kept move up by the number of rows that went before them.
    std::vector<int> rowAfter(m_rows.size());
    for (std::size_t row = 0, gone = 0, k = 0; row < m_rows.size(); ++row) {
        if (k < free.size() && free[k] == row) {
            if (k++ >= coming.size())
                ++gone;
            continue;
        }
        rowAfter[row] = static_cast<int>(row - gone);
    }
    for (std::size_t k = free.size(); k > coming.size();) {
        std::size_t first = k - 1;
        while (first > coming.size() && free[first - 1] + 1 == free[first])
            --first;
        dropRows(free[first], free[k - 1]);
        k = first;
    }
    free.resize(std::min(free.size(), coming.size()));
    // From here on the rows show the new content (announced below).
    if (replacement) {
        MapAnnotationList gone = std::exchange(m_all, std::move(*replacement));
        // A large file's markers are freed off this thread (those shared with their maker
        // there too, when this list held them last).
        if (gone.size() >= largeContent)
            freeOnPool(std::move(gone));
    }
    std::vector<Change> rowChange(m_rows.size(), Change::none);
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (previousRow[i] < 0)
            continue;
        const auto row = static_cast<std::size_t>(rowAfter[static_cast<std::size_t>(previousRow[i])]);
        m_rows[row] = next[i];
        rowChange[row] = change[i];
    }
    for (std::size_t k = 0; k < free.size(); ++k) {
        m_rows[free[k]] = next[coming[k]];
        rowChange[free[k]] = Change::all;
    }
    // Rows added at the end are announced after the titles are laid out (announceNewRows).
    for (std::size_t k = free.size(); k < coming.size(); ++k)
        m_rows.push_back(next[coming[k]]);
    rowChange.resize(std::min(rowChange.size(), m_announced));
    for (std::size_t row = 0; row < rowChange.size();) {
        const Change what = rowChange[row];
        std::size_t end = row + 1;
        while (end < rowChange.size() && rowChange[end] == what)
            ++end;
        if (what == Change::position)
            emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(end) - 1), { XRole, YRole });
        else if (what == Change::all)
            emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(end) - 1));
        row = end;
    }
}

void MapAnnotationModel::dropRows(std::size_t first, std::size_t last)
{
    if (last >= m_announced) {
        const std::size_t from = std::max(first, m_announced);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(from),
            m_rows.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        if (from == first)
            return;
        last = from - 1;
    }
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
        m_rows.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    m_announced -= last - first + 1;
    endRemoveRows();
}

void MapAnnotationModel::announceNewRows(std::chrono::nanoseconds spent)
{
    m_nextSlice.stop();
    if (m_announced < m_rows.size() && m_sliceBudget.count() <= 0) {
        beginInsertRows({}, static_cast<int>(m_announced), static_cast<int>(m_rows.size()) - 1);
        m_announced = m_rows.size();
        endInsertRows();
    } else if (m_announced < m_rows.size() && spent >= m_sliceBudget) {
        // Working the rows out of thousands of markers took this turn's budget: the views
        // get them from the next turn on.
        m_nextSlice.start();
    } else if (m_announced < m_rows.size()) {
        // A first small slice tells what a row costs the views; each further slice takes what
        // the rest of the budget allows at that cost. Later turns start from the cost measured
        // last, so that a few costly delegates do not overrun a turn each time.
        QElapsedTimer clock;
        clock.start();
        std::size_t slice = 4;
        if (m_rowCost > 0)
            slice = std::max<std::size_t>(
                1, static_cast<std::size_t>(static_cast<double>((m_sliceBudget - spent).count()) / m_rowCost));
        std::size_t announced = 0;
        while (m_announced < m_rows.size()) {
            const std::size_t count = std::min(slice, m_rows.size() - m_announced);
            beginInsertRows({}, static_cast<int>(m_announced), static_cast<int>(m_announced + count) - 1);
            m_announced += count;
            endInsertRows();
            announced += count;
            const double announcing = static_cast<double>(clock.nsecsElapsed());
            const double perRow = announcing / static_cast<double>(announced);
            m_rowCost = perRow;
            const double left = static_cast<double>((m_sliceBudget - spent).count()) - announcing;
            if (left < perRow)
                break;
            slice = perRow > 0 ? static_cast<std::size_t>(left / perRow) : m_rows.size();
        }
        if (m_announced < m_rows.size())
            m_nextSlice.start();
    }
    reportComplete();
}

void MapAnnotationModel::reportComplete()
{
    if (isComplete() != m_reportedComplete) {
        m_reportedComplete = isComplete();
        emit completeChanged();
    }
}

int MapAnnotationModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_announced);
}

QVariant MapAnnotationModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_announced)
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const MapAnnotation& a = m_all[row.index];
    switch (role) {
    case KeyRole:
        return a.key;
    case KindRole:
        return a.kind;
    case TitleRole:
        return a.title;
    case LatitudeRole:
        return a.position.latitude;
    case LongitudeRole:
        return a.position.longitude;
    case XRole:
        return row.point.x();
    case YRole:
        return row.point.y();
    case SizeRole:
        return a.size;
    case FillRole:
        return a.fill.isValid() ? a.fill : QColor(Qt::transparent);
    case RingRole:
        return a.ring.isValid() ? a.ring : QColor(Qt::transparent);
    case RingWidthRole:
        return a.ringWidth;
    case InnerSizeRole:
        return a.innerSize;
    case InnerFillRole:
        return a.innerFill.isValid() ? a.innerFill : QColor(Qt::transparent);
    case GlyphRole:
        return a.glyph;
    case GlyphColourRole:
        return a.glyphColour;
    case GlyphSizeRole:
        return a.glyphSize;
    case ImageRole:
        return a.image;
    case StretchImageRole:
        return a.stretchImage;
    case ShadowRadiusRole:
        return a.shadowRadius;
    case RotationRole:
        return a.rotation;
    case DraggableRole:
        return a.draggable;
    case StackOrderRole:
        return static_cast<double>(row.index) / static_cast<double>(m_all.size());
    case LookRole:
        return MapMarkerLook::url(a);
    case LookExtentRole:
        return MapMarkerLook::extent(a);
    case LabelSideRole:
        return labelSideText(static_cast<std::size_t>(index.row()) < m_labelSides.size()
                ? m_labelSides[static_cast<std::size_t>(index.row())]
                : LabelSide::hidden);
    default:
        return {};
    }
}

QHash<int, QByteArray> MapAnnotationModel::roleNames() const
{
    return { { KeyRole, "key" }, { KindRole, "kind" }, { TitleRole, "title" }, { LatitudeRole, "latitude" },
        { LongitudeRole, "longitude" }, { XRole, "screenX" }, { YRole, "screenY" }, { SizeRole, "size" },
        { FillRole, "fill" }, { RingRole, "ring" }, { RingWidthRole, "ringWidth" }, { InnerSizeRole, "innerSize" },
        { InnerFillRole, "innerFill" }, { GlyphRole, "glyph" }, { GlyphColourRole, "glyphColour" },
        { GlyphSizeRole, "glyphSize" }, { ImageRole, "image" }, { StretchImageRole, "stretchImage" },
        { ShadowRadiusRole, "shadowRadius" }, { RotationRole, "glyphRotation" }, { LookRole, "look" }, { LookExtentRole, "lookExtent" }, { DraggableRole, "draggable" },
        { StackOrderRole, "stackOrder" }, { LabelSideRole, "labelSide" } };
}

int MapAnnotationModel::rowOf(const QString& key) const
{
    const int row = anyRowOf(key);
    return static_cast<std::size_t>(row) < m_announced ? row : -1;
}

int MapAnnotationModel::anyRowOf(const QString& key) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_all[m_rows[i].index].key == key)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace wl
