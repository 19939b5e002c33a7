#pragma once

#include "model/TrackLogSession.h"
#include "screens/tracklogs/TrackLogProfileMode.h"

#include <QColor>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The profile chart of one ride session: the elevation, speed or lean of its points over
// their distance from the start as a filled curve (scene-graph geometry, decimated to the
// pixel columns), with a red cursor bar at `currentDistance` and, in lean mode, the zero
// line. A press or drag anywhere in the item reports the distance under the pointer
// (held to the chart's width) through distanceTapped; the cursor moves only when the
// caller passes the new distance back.
//
// The curve is rebuilt only when the points, the length, the mode or the size change; a
// move of the cursor moves one rectangle, so scrubbing a long ride costs nothing per point.
class TrackLogProfileView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A TrackLogsViewModel's selected points (an opaque list handed through QML).
    Q_PROPERTY(QVariant points READ pointsValue WRITE setPointsValue NOTIFY pointsChanged)
    Q_PROPERTY(double totalDistance READ totalDistance WRITE setTotalDistance NOTIFY totalDistanceChanged)
    Q_PROPERTY(double currentDistance READ currentDistance WRITE setCurrentDistance NOTIFY currentDistanceChanged)
    // "elevation", "speed" or "lean"; other texts leave the mode as it was.
    Q_PROPERTY(QString mode READ modeText WRITE setModeText NOTIFY modeChanged)
    // The x of the cursor bar's leading edge (for the screen's tests and the readout).
    Q_PROPERTY(double cursorX READ cursorX NOTIFY cursorXChanged)

public:
    explicit TrackLogProfileView(QQuickItem* parent = nullptr);

    const QList<TrackLogPoint>& points() const { return m_points; }
    void setPoints(QList<TrackLogPoint> points);
    QVariant pointsValue() const;
    void setPointsValue(const QVariant& value);
    double totalDistance() const { return m_totalDistance; }
    void setTotalDistance(double metres);
    double currentDistance() const { return m_currentDistance; }
    void setCurrentDistance(double metres);
    TrackLogProfileMode mode() const { return m_mode; }
    void setMode(TrackLogProfileMode mode);
    QString modeText() const { return rawValue(m_mode); }
    void setModeText(const QString& text);
    double cursorX() const;
    bool hasCursor() const { return m_totalDistance > 0; }

    // The mode's colour: blue, red or orange.
    static QColor colour(TrackLogProfileMode mode);
    // The distance reported for a pointer at x across a chart `width` wide.
    static double distanceAt(double x, double width, double totalDistance);

signals:
    void pointsChanged();
    void totalDistanceChanged();
    void currentDistanceChanged();
    void modeChanged();
    void cursorXChanged();
    void distanceTapped(double distance);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void curveChanged();
    void report(double x);

    QList<TrackLogPoint> m_points;
    double m_totalDistance = 0;
    double m_currentDistance = 0;
    TrackLogProfileMode m_mode = TrackLogProfileMode::elevation;
    bool m_curveDirty = true;
};

} // namespace wl
