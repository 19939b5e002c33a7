#pragma once

#include "screens/settings/SettingsPaneViewModel.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The "Import Defaults" pane: what a GPX import gives to the waypoints and route points it
// makes when the file does not say, and the tolerance of its route-to-track matching.
//
// The pickers work on indexes into their option lists. A stored value that is none of the
// options (written by other means) shows as no option for the symbol (its text is shown)
// and as the default option for the routing mode and level; nothing is written until the
// user picks.
class ImportDefaultsSettingsViewModel : public SettingsPaneViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList symbolOptions READ symbolOptions CONSTANT)
    Q_PROPERTY(QStringList routingModeOptions READ routingModeOptions CONSTANT)
    Q_PROPERTY(QStringList adventurousLevelOptions READ adventurousLevelOptions CONSTANT)
    Q_PROPERTY(QString defaultSymbol READ defaultSymbol NOTIFY valuesChanged)
    Q_PROPERTY(int defaultSymbolIndex READ defaultSymbolIndex WRITE setDefaultSymbolIndex NOTIFY valuesChanged)
    Q_PROPERTY(int defaultRoutingModeRaw READ defaultRoutingModeRaw NOTIFY valuesChanged)
    Q_PROPERTY(
        int defaultRoutingModeIndex READ defaultRoutingModeIndex WRITE setDefaultRoutingModeIndex NOTIFY valuesChanged)
    Q_PROPERTY(int defaultAdventurousLevel READ defaultAdventurousLevel NOTIFY valuesChanged)
    Q_PROPERTY(int defaultAdventurousLevelIndex READ defaultAdventurousLevelIndex WRITE setDefaultAdventurousLevelIndex
            NOTIFY valuesChanged)
    Q_PROPERTY(bool defaultScenicRoads READ defaultScenicRoads WRITE setDefaultScenicRoads NOTIFY valuesChanged)
    Q_PROPERTY(bool defaultPopularPaths READ defaultPopularPaths WRITE setDefaultPopularPaths NOTIFY valuesChanged)
    Q_PROPERTY(
        bool defaultHillsAndCurves READ defaultHillsAndCurves WRITE setDefaultHillsAndCurves NOTIFY valuesChanged)
    Q_PROPERTY(double coordinateTolerance READ coordinateTolerance WRITE setCoordinateTolerance NOTIFY valuesChanged)
    Q_PROPERTY(qint64 defaultProximityAlertDistance READ defaultProximityAlertDistance WRITE
            setDefaultProximityAlertDistance NOTIFY valuesChanged)

public:
    explicit ImportDefaultsSettingsViewModel(QObject* parent = nullptr);
    explicit ImportDefaultsSettingsViewModel(Settings* settings, QObject* parent = nullptr);

    static const QStringList& symbolOptions();
    static QStringList routingModeOptions();
    static QStringList adventurousLevelOptions();
    // The stored RoutingMode raw value of each routing mode option, in option order.
    static const QList<int>& routingModeValues();

    static QString defaultSymbolName() { return QStringLiteral("Waypoint"); }
    static constexpr int defaultRoutingMode = 7;
    static constexpr int defaultLevel = 3;
    static constexpr double defaultCoordinateTolerance = 10;
    static constexpr qint64 defaultProximityDistance = 100;
    static constexpr double minimumTolerance = 1;
    static constexpr double maximumTolerance = 100;
    static constexpr qint64 maximumProximityDistance = 99999;

    QString defaultSymbol() const;
    int defaultSymbolIndex() const;
    void setDefaultSymbolIndex(int index);
    int defaultRoutingModeRaw() const;
    int defaultRoutingModeIndex() const;
    void setDefaultRoutingModeIndex(int index);
    int defaultAdventurousLevel() const;
    int defaultAdventurousLevelIndex() const;
    void setDefaultAdventurousLevelIndex(int index);
    bool defaultScenicRoads() const;
    void setDefaultScenicRoads(bool on);
    bool defaultPopularPaths() const;
    void setDefaultPopularPaths(bool on);
    bool defaultHillsAndCurves() const;
    void setDefaultHillsAndCurves(bool on);
    double coordinateTolerance() const;
    void setCoordinateTolerance(double metres);
    qint64 defaultProximityAlertDistance() const;
    void setDefaultProximityAlertDistance(qint64 metres);
};

} // namespace wl
