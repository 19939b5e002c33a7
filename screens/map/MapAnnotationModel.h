#pragma once

#include "screens/map/MapCamera.h"
#include "screens/map/MapContent.h"

#include <QAbstractListModel>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace wl {

// The markers a MapCanvas shows as delegates: those inside the view (plus a margin), in the
// order the map lists them, each with its screen position. Panning moves the rows it keeps
// (a change of the position roles); a different set of markers in view rebuilds the rows.
// Past `maximumRows` markers in view only the first are given delegates: the canvas still
// draws a dot for every marker, so nothing disappears, and thousands of delegates never
// stall a pan.
class MapAnnotationModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The map canvas owns its markers")
public:
    static constexpr int maximumRows = 400;

    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        LatitudeRole,
        LongitudeRole,
        XRole,
        YRole,
        SizeRole,
        FillRole,
        RingRole,
        RingWidthRole,
        InnerSizeRole,
        InnerFillRole,
        GlyphRole,
        GlyphColourRole,
        GlyphSizeRole,
        ImageRole,
        StretchImageRole,
        ShadowRadiusRole,
        RotationRole,
        DraggableRole,
    };

    explicit MapAnnotationModel(QObject* parent = nullptr);

    void setAnnotations(std::vector<MapAnnotation> annotations, const MapCamera& camera);
    void cameraMoved(const MapCamera& camera);
    const std::vector<MapAnnotation>& annotations() const { return m_all; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of a marker by its key, or -1 when it is not shown.
    Q_INVOKABLE int rowOf(const QString& key) const;

private:
    struct Row {
        std::size_t index;
        QPointF point;
    };
    std::vector<Row> visibleRows(const MapCamera& camera) const;

    std::vector<MapAnnotation> m_all;
    std::vector<Row> m_rows;
};

} // namespace wl
