#pragma once

#include "model/Coordinate.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace wl {

// One route point as a new trip file holds it.
struct LocationData {
    QString name;
    Coordinate coordinate;
    bool isViaPoint = true;
    // Complete encoded records appended to the location block after its ten own records.
    std::vector<QByteArray> additionalFields;

    friend bool operator==(const LocationData&, const LocationData&) = default;
};

} // namespace wl
