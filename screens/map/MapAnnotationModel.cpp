#include "screens/map/MapAnnotationModel.h"

#include <QHash>
#include <QRectF>

#include <algorithm>

namespace wl {

namespace {
// Markers just outside the view keep their delegates, so that a title sticking into the
// view is drawn and a short pan does not rebuild the rows.
constexpr double margin = 64;
} // namespace

MapAnnotationModel::MapAnnotationModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

std::vector<MapAnnotationModel::Row> MapAnnotationModel::visibleRows(
    const std::vector<MapAnnotation>& all, const MapCamera& camera) const
{
    std::vector<Row> rows;
    const QRectF bounds = QRectF(QPointF(0, 0), camera.viewport()).adjusted(-margin, -margin, margin, margin);
    for (std::size_t i = 0; i < all.size() && rows.size() < maximumRows; ++i) {
        const QPointF point = camera.toScreen(all[i].position);
        if (bounds.contains(point))
            rows.push_back({ i, point });
    }
    return rows;
}

namespace {

// The longest run of kept rows: `candidate[i]` is the old row that new row i could keep (-1
// for none). Rows must keep their order, so of the candidates only an increasing sequence can
// stay; the longest one (patience sorting) keeps the most delegates when a marker moved up or
// down the list. The others become -1.
std::vector<int> longestIncreasing(std::vector<int> candidate)
{
    std::vector<std::size_t> tails; // index into candidate of the smallest tail of each length
    std::vector<std::ptrdiff_t> before(candidate.size(), -1);
    for (std::size_t i = 0; i < candidate.size(); ++i) {
        if (candidate[i] < 0)
            continue;
        const auto at = std::lower_bound(tails.begin(), tails.end(), candidate[i],
            [&](std::size_t tail, int value) { return candidate[tail] < value; });
        if (at != tails.begin())
            before[i] = static_cast<std::ptrdiff_t>(*(at - 1));
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> keep(candidate.size(), false);
    for (std::ptrdiff_t i = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); i >= 0;
         i = before[static_cast<std::size_t>(i)])
        keep[static_cast<std::size_t>(i)] = true;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
        if (!keep[i])
            candidate[i] = -1;
    }
    return candidate;
}

} // namespace

void MapAnnotationModel::setAnnotations(std::vector<MapAnnotation> annotations, const MapCamera& camera)
{
    std::vector<Row> next = visibleRows(annotations, camera);
    // A marker keeps its row when its key is still in view. Should a key come twice (two
    // waypoints of a file with one id), its first row pairs with its first new row and the
    // others are made anew.
    QHash<QString, int> rowOfKey;
    rowOfKey.reserve(static_cast<qsizetype>(m_rows.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const QString& key = m_all[m_rows[i].index].key;
        if (!rowOfKey.contains(key))
            rowOfKey.insert(key, static_cast<int>(i));
    }
    std::vector<int> candidate(next.size(), -1);
    for (std::size_t i = 0; i < next.size(); ++i) {
        const auto at = rowOfKey.find(annotations[next[i].index].key);
        if (at != rowOfKey.end()) {
            candidate[i] = *at;
            rowOfKey.erase(at);
        }
    }
    const std::vector<int> previousRow = longestIncreasing(std::move(candidate));
    std::vector<bool> changed(next.size(), false);
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (previousRow[i] < 0)
            continue;
        const Row& before = m_rows[static_cast<std::size_t>(previousRow[i])];
        changed[i] = before.point != next[i].point || !(m_all[before.index] == annotations[next[i].index]);
    }
    update(std::move(next), previousRow, changed, {}, &annotations);
}

void MapAnnotationModel::cameraMoved(const MapCamera& camera)
{
    std::vector<Row> next = visibleRows(m_all, camera);
    // Both lists run in the map's order, so one pass pairs the markers that stay in view.
    std::vector<int> previousRow(next.size(), -1);
    std::vector<bool> changed(next.size(), false);
    std::size_t old = 0;
    for (std::size_t i = 0; i < next.size(); ++i) {
        while (old < m_rows.size() && m_rows[old].index < next[i].index)
            ++old;
        if (old < m_rows.size() && m_rows[old].index == next[i].index) {
            previousRow[i] = static_cast<int>(old);
            changed[i] = m_rows[old].point != next[i].point;
        }
    }
    update(std::move(next), previousRow, changed, { XRole, YRole }, nullptr);
}

void MapAnnotationModel::update(std::vector<Row> next, const std::vector<int>& previousRow,
    const std::vector<bool>& changed, const QList<int>& roles, std::vector<MapAnnotation>* replacement)
{
    std::vector<bool> kept(m_rows.size(), false);
    for (int row : previousRow) {
        if (row >= 0)
            kept[static_cast<std::size_t>(row)] = true;
    }
    // Rows that go, from the last, one block at a time.
    for (std::size_t end = m_rows.size(); end > 0;) {
        if (kept[end - 1]) {
            --end;
            continue;
        }
        std::size_t first = end - 1;
        while (first > 0 && !kept[first - 1])
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end) - 1);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first), m_rows.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
        end = first;
    }
    // What is left are the kept rows, in the order of `next`; from here on they show the new
    // content (announced below), and the new rows come in between them.
    if (replacement)
        m_all = std::move(*replacement);
    for (std::size_t i = 0; i < next.size();) {
        if (previousRow[i] >= 0) {
            m_rows[i] = next[i];
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < next.size() && previousRow[end] < 0)
            ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end) - 1);
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(i), next.begin() + static_cast<std::ptrdiff_t>(i),
            next.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        i = end;
    }
    for (std::size_t i = 0; i < changed.size();) {
        if (!changed[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < changed.size() && changed[end])
            ++end;
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(end) - 1), roles);
        i = end;
    }
}

int MapAnnotationModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant MapAnnotationModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(m_rows.size()))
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
        { ShadowRadiusRole, "shadowRadius" }, { RotationRole, "glyphRotation" }, { DraggableRole, "draggable" } };
}

int MapAnnotationModel::rowOf(const QString& key) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_all[m_rows[i].index].key == key)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace wl
