#pragma once

#include "symbols/WaypointRole.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace wl {

// The navigator's route-point flags for the route-point tables: the start, via, shaping and end
// flag of the symbol registry, by the role names the tables' rows carry ("Start", "Via",
// "Shaping", "End"). A role without a flag of its own answers with an empty URL, and the table
// draws its own symbol in its place.
class RoutePointMarkers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit RoutePointMarkers(QObject* parent = nullptr);

    Q_INVOKABLE QUrl url(const QString& roleText) const;

private:
    std::array<QUrl, 4> m_urls;
};

} // namespace wl
