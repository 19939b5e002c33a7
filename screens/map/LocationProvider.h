#pragma once

#include "model/Coordinate.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

// Where the user is, asked for once at a time. An implementation reports each request with
// exactly one of `located` or `failed`, on the GUI thread; a request while one is running
// joins it. Tests use a fake; the app uses Qt Positioning (QtPositioningLocationProvider).
class LocationProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A location provider is made in C++")
    Q_PROPERTY(bool available READ isAvailable NOTIFY availableChanged)
public:
    using QObject::QObject;

    // False when the system has no position source at all.
    virtual bool isAvailable() const = 0;
    virtual void requestLocation() = 0;

signals:
    void availableChanged();
    void located(wl::Coordinate coordinate);
    void failed(QString message);
};

} // namespace wl
