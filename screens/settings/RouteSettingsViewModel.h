#pragma once

#include "screens/settings/SettingsPaneViewModel.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The "Routes" pane: the colours of the route lines (stored as "#RRGGBB" texts) and the
// widths of the track and route lines on the map.
class RouteSettingsViewModel : public SettingsPaneViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor tripFileTrackColor READ tripFileTrackColor WRITE setTripFileTrackColor NOTIFY valuesChanged)
    Q_PROPERTY(QColor gpxTrackColor READ gpxTrackColor WRITE setGpxTrackColor NOTIFY valuesChanged)
    Q_PROPERTY(double trackWidth READ trackWidth WRITE setTrackWidth NOTIFY valuesChanged)
    Q_PROPERTY(double gpxRouteWidth READ gpxRouteWidth WRITE setGpxRouteWidth NOTIFY valuesChanged)
    Q_PROPERTY(double tripFileRouteWidth READ tripFileRouteWidth WRITE setTripFileRouteWidth NOTIFY valuesChanged)
    Q_PROPERTY(double minimumWidth READ minimumWidth CONSTANT)
    Q_PROPERTY(double maximumWidth READ maximumWidth CONSTANT)

public:
    explicit RouteSettingsViewModel(QObject* parent = nullptr);
    explicit RouteSettingsViewModel(Settings* settings, QObject* parent = nullptr);

    // The standard blue, fixed to one colour on every desktop.
    static QColor defaultTripFileTrackColor();
    // Opaque sRGB red 0.64, green 0.47, blue 0.82 (#A378D1).
    static QColor defaultGPXTrackColor();
    static constexpr double defaultTrackWidth = 4;
    static constexpr double defaultGpxRouteWidth = 5;
    static constexpr double defaultTripFileRouteWidth = 5;
    static double minimumWidth() { return 1; }
    static double maximumWidth() { return 20; }

    // The stored colour, or the default when the text is absent or unreadable.
    QColor tripFileTrackColor() const;
    QColor gpxTrackColor() const;
    // Stores the colour's text; its opacity is dropped.
    void setTripFileTrackColor(const QColor& color);
    void setGpxTrackColor(const QColor& color);

    double trackWidth() const;
    void setTrackWidth(double width);
    double gpxRouteWidth() const;
    void setGpxRouteWidth(double width);
    double tripFileRouteWidth() const;
    void setTripFileRouteWidth(double width);

private:
    QColor storedColor(const QString& key, const QColor& fallback) const;
};

} // namespace wl
