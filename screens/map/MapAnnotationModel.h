#pragma once

#include "screens/map/MapCamera.h"
#include "screens/map/MapContent.h"
#include "screens/map/MapLabelLayout.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>
#include <vector>

namespace wl {

// The markers a MapCanvas shows as delegates: those inside the view (plus a margin), each
// with its screen position. Rows are a pool of delegates: a marker keeps its row while it
// stays in view (a pan changes only its position roles; new content its other roles), and a
// marker that comes into view takes over the row of one that left, so a pan makes and
// destroys delegates only when the number in view grows or shrinks. The rows therefore do not
// run in the map's order: `stackOrder` (0 for the first marker the map lists, growing below
// 1) says how the delegates lie on one another.
// Past `maximumRows` markers in view only the first the map lists are given delegates: the
// canvas still draws a dot for every marker, so nothing disappears, and thousands of
// delegates never stall a pan.
// With a slice budget (see setSliceBudget) rows that come into the model reach the views a
// slice at a time, so a view that makes a delegate per row never holds up the window for long.
// Titles are laid out with every move (MapLabelLayout): `labelSide` says on which side of its
// marker a title goes ("right", "left", "above", "below"), or "" where it would lie on another
// title, stick out of the view or lie under what covers the map; then it is not shown.
class MapAnnotationModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The map canvas owns its markers")
    // Whether every row the markers in view need has reached the views.
    Q_PROPERTY(bool complete READ isComplete NOTIFY completeChanged)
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
        StackOrderRole,
        LabelSideRole,
        LookRole,
        LookExtentRole,
    };
    // Titles are drawn in this size and weight (the delegate's), and cut to this width.
    static constexpr int titlePixelSize = 11;
    static constexpr double titleMaximumWidth = 180;

    explicit MapAnnotationModel(QObject* parent = nullptr);

    void setAnnotations(MapAnnotationList annotations, const MapCamera& camera);
    // How long one turn of the event loop may spend announcing new rows (the views make their
    // delegates while a row is announced). Rows beyond it are announced in later turns, the
    // slice of each turn sized by what the earlier rows took. Zero (the default) announces
    // every row at once.
    void setSliceBudget(std::chrono::nanoseconds budget) { m_sliceBudget = budget; }
    bool isComplete() const { return m_announced == m_rows.size() && !m_titlesPending; }
    void cameraMoved(const MapCamera& camera);
    // What lies over the map (its controls, an area's panels), in view coordinates: no title
    // is put there.
    void setCoveredAreas(std::vector<QRectF> covered);
    // Where the title of a shown marker goes (LabelSide::hidden for one not shown).
    LabelSide labelSideOf(const QString& key) const;
    const MapAnnotationList& annotations() const { return m_all; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of a marker by its key, or -1 when it is not shown (or its row has not yet
    // reached the views).
    Q_INVOKABLE int rowOf(const QString& key) const;

signals:
    void completeChanged();

private:
    struct Row {
        std::size_t index;
        QPointF point;
    };
    enum class Change { none, position, all };
    // The markers of `all` in view (up to maximumRows); `world` holds their places on the world
    // of side 1 worked out so far (NaN for the others), and gains those worked out here.
    static std::vector<Row> visibleRows(const MapAnnotationList& all, std::vector<QPointF>& world, const MapCamera& camera);
    // Turns the rows into the markers of `next`: `previousRow[i]` is the row that next[i]
    // keeps (-1 for a marker that came into view) and `change[i]` what it shows differently.
    // `replacement`, when given, becomes the list the rows index.
    void update(std::vector<Row> next, const std::vector<int>& previousRow, std::vector<Change> change,
        MapAnnotationList* replacement);

    // Removes rows first..last, announcing those the views know.
    void dropRows(std::size_t first, std::size_t last);
    // Announces rows the views do not know yet, as many as the slice budget allows after
    // `spent` of it went into working the rows out in this turn.
    void announceNewRows(std::chrono::nanoseconds spent = std::chrono::nanoseconds(0));
    // Lays the titles of the rows out again and announces the sides that changed.
    void layOutTitles();
    void reportComplete();
    // The row of a key among all rows, announced or not; -1 for none.
    int anyRowOf(const QString& key) const;
    // The measured size of a marker's title; `metrics` is made once per layout round, when a
    // title first needs measuring.
    QSizeF titleSize(std::size_t index, std::optional<QFontMetricsF>& metrics);

    MapAnnotationList m_all;
    // Where each of m_all lies on the world of side 1, worked out the first time it was looked
    // at (NaN before): a camera moving over tens of thousands of markers places each once,
    // not once a frame.
    std::vector<QPointF> m_world;
    std::vector<Row> m_rows;
    std::vector<LabelSide> m_labelSides; // per row
    // By index into m_all, the titles measured since the markers were set (only markers that
    // were in view: of thousands of markers few are ever shown).
    QHash<std::size_t, QSizeF> m_titleSizes;
    std::vector<QRectF> m_covered;
    QSizeF m_viewport;
    // Rows [0, m_announced) are the ones the views know; the rest wait for a later turn.
    std::size_t m_announced = 0;
    bool m_reportedComplete = true;
    std::chrono::nanoseconds m_sliceBudget { 0 };
    // What announcing one row cost the views when last measured, in nanoseconds; 0 before.
    double m_rowCost = 0;
    // The rows' titles wait for the next turn to be laid out (see setAnnotations).
    bool m_titlesPending = false;
    QTimer m_nextSlice;
};

} // namespace wl
