#pragma once

#include "screens/librarypoi/LibraryPOIAreaViewModel.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <QPointer>

namespace wl {

// What the POI detail overlay asks for spoken audio: a text rendered as an MP3 file whose
// location it may play and store. Throws with a readable reason.
class POISpeechSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual QCoro::Task<QUrl> renderSpeech(QString text) = 0;
};

// The library POI area's speech: the file stays among the area's temporary files until its
// edit ends (saved into the package, or cancelled).
class LibraryPOISpeechSource : public POISpeechSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::LibraryPOIAreaViewModel* area READ area WRITE setArea NOTIFY areaChanged)

public:
    using POISpeechSource::POISpeechSource;

    LibraryPOIAreaViewModel* area() const { return m_area; }
    void setArea(LibraryPOIAreaViewModel* area);
    QCoro::Task<QUrl> renderSpeech(QString text) override;

signals:
    void areaChanged();

private:
    QPointer<LibraryPOIAreaViewModel> m_area;
};

} // namespace wl
