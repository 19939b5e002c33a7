#pragma once

#include "model/TrackLogSession.h"
#include "screens/tracklogs/TrackLogProfileMode.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// What the track profile panel over the map shows of a ride (a track-log session or an
// Explore track): the readout of the current point, the statistic cards, the profile
// modes, the chart's points and the slider. The texts are made here from what the variant
// hands over, so both variants read alike; each variant keeps its own scrubbing state and
// says which chips and modes it offers.
class TrackProfilePanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A track panel's model is made by its area")
    Q_PROPERTY(QVariant points READ pointsValue NOTIFY sessionChanged)
    Q_PROPERTY(double totalDistance READ totalDistance NOTIFY sessionChanged)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY sessionChanged)
    Q_PROPERTY(QString totalDistanceText READ totalDistanceText NOTIFY sessionChanged)
    Q_PROPERTY(QVariantList statisticCards READ statisticCards NOTIFY sessionChanged)
    Q_PROPERTY(QVariantList modeOptions READ modeOptions NOTIFY sessionChanged)
    Q_PROPERTY(bool showsModePicker READ showsModePicker NOTIFY sessionChanged)
    Q_PROPERTY(bool showsSpeedChip READ showsSpeedChip NOTIFY sessionChanged)
    Q_PROPERTY(bool showsLeanChip READ showsLeanChip NOTIFY sessionChanged)
    Q_PROPERTY(bool showsElevationChip READ showsElevationChip NOTIFY sessionChanged)
    Q_PROPERTY(double sliderDistance READ sliderDistance NOTIFY sliderDistanceChanged)
    Q_PROPERTY(QString profileMode READ profileModeText WRITE setProfileModeText NOTIFY profileModeChanged)
    Q_PROPERTY(bool hasCurrentPoint READ hasCurrentPoint NOTIFY currentPointChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY currentPointChanged)
    Q_PROPERTY(QString leanText READ leanText NOTIFY currentPointChanged)
    Q_PROPERTY(QString leanIcon READ leanIcon NOTIFY currentPointChanged)
    Q_PROPERTY(QString elevationText READ elevationText NOTIFY currentPointChanged)

public:
    using QObject::QObject;

    // The ride's points (distance from the start never decreasing), its statistics (none
    // without a ride), its length and the point at the slider.
    virtual QList<TrackLogPoint> profilePoints() const = 0;
    virtual std::optional<TrackLogStatistics> profileStatistics() const = 0;
    virtual double totalDistance() const = 0;
    virtual double sliderDistance() const = 0;
    virtual std::optional<TrackLogPoint> currentPoint() const = 0;
    virtual TrackLogProfileMode profileMode() const = 0;
    virtual void setProfileMode(TrackLogProfileMode mode) = 0;
    // The modes the picker offers, in its order.
    virtual QList<TrackLogProfileMode> profileModes() const = 0;
    virtual bool showsModePicker() const { return true; }
    virtual bool showsSpeedChip() const { return true; }
    virtual bool showsLeanChip() const { return true; }
    virtual bool showsElevationChip() const { return true; }
    // The slider's and the chart's action.
    Q_INVOKABLE virtual void scrub(double distance) = 0;

    QVariant pointsValue() const { return QVariant::fromValue(profilePoints()); }
    double sliderMaximum() const { return std::max(totalDistance(), 1.0); }
    QString totalDistanceText() const;
    // {title, icon, value} per statistic the ride holds, in the panel's order.
    QVariantList statisticCards() const;
    // {label, mode} per mode of profileModes().
    QVariantList modeOptions() const;
    QString profileModeText() const { return rawValue(profileMode()); }
    void setProfileModeText(const QString& text);
    bool hasCurrentPoint() const { return currentPoint().has_value(); }
    QString speedText() const;
    QString leanText() const;
    QString leanIcon() const;
    QString elevationText() const;

signals:
    void sessionChanged();
    void sliderDistanceChanged();
    void profileModeChanged();
    void currentPointChanged();
};

} // namespace wl
