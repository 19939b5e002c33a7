#pragma once

#include "model/LayoutMode.h"

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// Where the detail column puts the map, the divider and the details panel. The split
// ratio is always the map's share: of the width side by side (map left), of the height
// stacked (map at the bottom). Details only hides the map (0 × 0, no input).
struct DetailLayout {
    static constexpr double dividerThickness = 8;
    static constexpr double dividerHitAreaSize = 20;
    // Side by side, the map gives way to details that need more width than the ratio leaves
    // them, down to this width (or the ratio's own width, when that is less): room for its
    // controls, its scale bar and attribution, and for a route between them. Details wider
    // than what is left scroll sideways.
    static constexpr double mapMinimumWidth = 240;

    QRectF map;
    QRectF divider; // the band that takes the drag; empty in details only
    QRectF details;
    bool mapVisible = false;

    // A ratio of 0 or less (written by another writer) gives the map no fixed size: the
    // map and the details then share the column evenly. `detailsMinimumWidth` is the width
    // the details need to show their content without scrolling sideways (0: none).
    static DetailLayout compute(
        LayoutMode mode, double splitRatio, double width, double height, double detailsMinimumWidth = 0);
};

// The layout above for QML: set the inputs, bind to the rectangles.
class DetailLayoutCalculator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString layoutMode READ layoutMode WRITE setLayoutMode NOTIFY layoutChanged)
    Q_PROPERTY(double splitRatio READ splitRatio WRITE setSplitRatio NOTIFY layoutChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY layoutChanged)
    Q_PROPERTY(double detailsMinimumWidth READ detailsMinimumWidth WRITE setDetailsMinimumWidth NOTIFY layoutChanged)
    Q_PROPERTY(QRectF mapRect READ mapRect NOTIFY layoutChanged)
    Q_PROPERTY(QRectF dividerRect READ dividerRect NOTIFY layoutChanged)
    Q_PROPERTY(QRectF detailsRect READ detailsRect NOTIFY layoutChanged)
    Q_PROPERTY(bool mapVisible READ mapVisible NOTIFY layoutChanged)

public:
    explicit DetailLayoutCalculator(QObject* parent = nullptr);

    QString layoutMode() const;
    // Unknown texts lay out side by side, as the store reads them.
    void setLayoutMode(const QString& mode);
    double splitRatio() const { return m_splitRatio; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    void setSplitRatio(double ratio);
    void setWidth(double width);
    void setHeight(double height);
    double detailsMinimumWidth() const { return m_detailsMinimumWidth; }
    void setDetailsMinimumWidth(double width);

    QRectF mapRect() const { return m_layout.map; }
    QRectF dividerRect() const { return m_layout.divider; }
    QRectF detailsRect() const { return m_layout.details; }
    bool mapVisible() const { return m_layout.mapVisible; }

signals:
    void layoutChanged();

private:
    void recompute();

    LayoutMode m_mode = LayoutMode::sideBySide;
    double m_splitRatio = 0.4;
    double m_width = 0;
    double m_height = 0;
    double m_detailsMinimumWidth = 0;
    DetailLayout m_layout;
};

// The drag of a divider: it starts after 10 points of movement, remembers the ratio the
// divider held when the drag began, and turns each translation into a new position,
// unclamped (the store clamps it). Nothing comes of a drag along a column of no size.
class DividerDrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isHorizontal MEMBER m_horizontal NOTIFY configChanged)
    Q_PROPERTY(double totalSize MEMBER m_totalSize NOTIFY configChanged)
    Q_PROPERTY(double ratio MEMBER m_ratio NOTIFY configChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY draggingChanged)

public:
    static constexpr double minimumDistance = 10;

    explicit DividerDrag(QObject* parent = nullptr);

    bool isDragging() const { return m_startRatio.has_value(); }

    // Translations are measured from where the pointer went down, positive rightwards and
    // downwards.
    Q_INVOKABLE void update(double dx, double dy);
    Q_INVOKABLE void finish();

signals:
    void configChanged();
    void draggingChanged();
    // A new position of the divider as a share of totalSize, from the left or the top.
    void ratioChangeRequested(double ratio);

private:
    bool m_horizontal = true;
    double m_totalSize = 0;
    double m_ratio = 0;
    bool m_started = false;
    std::optional<double> m_startRatio;
};

} // namespace wl
