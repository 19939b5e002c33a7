#pragma once

#include "model/GPXPoint.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace wl {

// One route of the simple route reader; identified by `id`, which is new at every reading.
struct GPXRoute {
    QUuid id = QUuid::createUuid();
    QString name {};
    QList<GPXPoint> points {};
};

} // namespace wl
