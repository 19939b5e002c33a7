#pragma once

#include "model/DeviceArea.h"
#include "model/LibraryArea.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The screens the content column can show, by area. Each screen module registers its
// area here when it joins the window; the sidebar offers only areas that have a screen,
// so no row ever leads to an empty column.
class AreaScreenCatalogue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Counts registrations, so that bindings that look screens up follow them.
    Q_PROPERTY(int revision READ revision NOTIFY screensChanged)

public:
    explicit AreaScreenCatalogue(QObject* parent = nullptr);

    void registerScreen(DeviceArea area, const QUrl& qmlFile);
    void registerScreen(LibraryArea area, const QUrl& qmlFile);
    int revision() const { return m_revision; }
    bool hasScreen(DeviceArea area) const { return m_deviceScreens.contains(area); }
    bool hasScreen(LibraryArea area) const { return m_libraryScreens.contains(area); }

    // The screen of the library area when one is given (raw text), else of the device area;
    // an empty URL when that area has no screen.
    Q_INVOKABLE QUrl screenFor(const QString& deviceArea, const QString& libraryArea) const;
    // For screen modules that join the window from QML: the device area by its raw text;
    // false (nothing registered) for an unknown area.
    Q_INVOKABLE bool registerDeviceScreen(const QString& deviceArea, const QUrl& qmlFile);

signals:
    void screensChanged();

private:
    QHash<DeviceArea, QUrl> m_deviceScreens;
    QHash<LibraryArea, QUrl> m_libraryScreens;
    int m_revision = 0;
};

} // namespace wl
