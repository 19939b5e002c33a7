#pragma once

#include "model/Coordinate.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace wl {

// One row of the POI generation window: a waypoint or route point of the GPX file with
// the user's edits.
struct GeneratePOIEntry {
    QUuid id = QUuid::createUuid();
    bool isIncluded = true;
    QString name {};
    Coordinate coordinate {};
    // A symbol of the navigator's standard set, or "Custom:" and a custom symbol's UUID.
    QString symbol {};
    bool proximityAlertEnabled = false;
    qint64 proximityAlertDistanceMeters = 500;
    std::optional<QString> comment {};
    std::optional<QString> poiDescription {};
    std::optional<QUrl> imageURL {};
    std::optional<QUrl> audioURL {};

    friend bool operator==(const GeneratePOIEntry&, const GeneratePOIEntry&) = default;
};

} // namespace wl
