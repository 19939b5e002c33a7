#pragma once

#include "screens/map/MapCamera.h"
#include "screens/map/MapContent.h"

#include <QAbstractListModel>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace wl {

// The markers a MapCanvas shows as delegates: those inside the view (plus a margin), in the
// order the map lists them, each with its screen position. The rows change in place: a pan
// removes the rows of markers that left the view, inserts those that came in and moves the
// rest (a change of the position roles), and new content keeps the row of every marker whose
// key is still in view (a change of its roles when its look or place changed). A delegate
// therefore lives as long as its marker stays in view; a pan never rebuilds them all.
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
    std::vector<Row> visibleRows(const std::vector<MapAnnotation>& all, const MapCamera& camera) const;
    // Turns the rows into `next`: `previousRow[i]` is the row that next[i] keeps (-1 for a
    // new row; kept rows in increasing order), `changed[i]` whether a kept row shows anything
    // else now (announced with `roles`). `replacement`, when given, becomes the list the rows
    // index once the rows that go are removed.
    void update(std::vector<Row> next, const std::vector<int>& previousRow, const std::vector<bool>& changed,
        const QList<int>& roles, std::vector<MapAnnotation>* replacement);

    std::vector<MapAnnotation> m_all;
    std::vector<Row> m_rows;
};

} // namespace wl
