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

void MapAnnotationModel::setAnnotations(std::vector<MapAnnotation> annotations, const MapCamera& camera)
{
    std::vector<Row> next = visibleRows(annotations, camera);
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
}

void MapAnnotationModel::cameraMoved(const MapCamera& camera)
{
    std::vector<Row> next = visibleRows(m_all, camera);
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
}

void MapAnnotationModel::update(std::vector<Row> next, const std::vector<int>& previousRow,
    std::vector<Change> change, std::vector<MapAnnotation>* replacement)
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
        beginRemoveRows({}, static_cast<int>(free[first]), static_cast<int>(free[k - 1]));
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(free[first]),
            m_rows.begin() + static_cast<std::ptrdiff_t>(free[k - 1]) + 1);
        endRemoveRows();
        k = first;
    }
    free.resize(std::min(free.size(), coming.size()));
    // From here on the rows show the new content (announced below).
    if (replacement)
        m_all = std::move(*replacement);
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
    if (coming.size() > free.size()) {
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows({}, first, first + static_cast<int>(coming.size() - free.size()) - 1);
        for (std::size_t k = free.size(); k < coming.size(); ++k)
            m_rows.push_back(next[coming[k]]);
        endInsertRows();
    }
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
    case StackOrderRole:
        return static_cast<double>(row.index) / static_cast<double>(m_all.size());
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
        { ShadowRadiusRole, "shadowRadius" }, { RotationRole, "glyphRotation" }, { DraggableRole, "draggable" },
        { StackOrderRole, "stackOrder" } };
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
