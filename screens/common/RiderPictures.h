#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace wl {

// Pictures from riders' files for QML, served by an image provider ("image://wlriderpictures/…")
// that reads them off the GUI thread through the guarded read: a QML Image given a file URL
// would open the file itself, on the GUI thread for a synchronous image, and a FIFO or a
// device under a picture's name would hold it for good. A file that is no regular file, is
// too large or is no picture gives an image that fails to load.
class RiderPictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static QString providerId() { return QStringLiteral("wlriderpictures"); }

    // Not default-constructible: Qt 6.4 would make the singleton with a default constructor
    // and never call create(), which registers the image provider.
    explicit RiderPictures(QObject* parent);
    static RiderPictures* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The provider's URL of a local picture file; empty for an empty or non-local URL. Given
    // the folder the file was found in, the read follows no link out of it (see GuardedPath).
    Q_INVOKABLE QUrl url(const QUrl& file, const QString& inside = QString()) const
    {
        return providerURL(file, inside);
    }
    static QUrl providerURL(const QUrl& file, const QString& inside = QString());

    // Registers the provider with `engine` unless it has it.
    static void addProviderTo(QQmlEngine& engine);
};

} // namespace wl
