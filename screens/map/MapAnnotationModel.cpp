#include "screens/map/MapAnnotationModel.h"

#include <QRectF>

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

std::vector<MapAnnotationModel::Row> MapAnnotationModel::visibleRows(const MapCamera& camera) const
{
    std::vector<Row> rows;
    const QRectF bounds = QRectF(QPointF(0, 0), camera.viewport()).adjusted(-margin, -margin, margin, margin);
    for (std::size_t i = 0; i < m_all.size() && rows.size() < maximumRows; ++i) {
        const QPointF point = camera.toScreen(m_all[i].position);
        if (bounds.contains(point))
            rows.push_back({ i, point });
    }
    return rows;
}

void MapAnnotationModel::setAnnotations(std::vector<MapAnnotation> annotations, const MapCamera& camera)
{
    beginResetModel();
    m_all = std::move(annotations);
    m_rows = visibleRows(camera);
    endResetModel();
}

void MapAnnotationModel::cameraMoved(const MapCamera& camera)
{
    std::vector<Row> rows = visibleRows(camera);
    const bool sameSet = rows.size() == m_rows.size()
        && std::equal(
            rows.begin(), rows.end(), m_rows.begin(), [](const Row& a, const Row& b) { return a.index == b.index; });
    if (!sameSet) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    if (!m_rows.empty())
        emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), { XRole, YRole });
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
