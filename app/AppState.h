#pragma once

#include "model/DeviceArea.h"
#include "model/LayoutMode.h"
#include "model/LibraryArea.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

class Settings;

// The main window's long-lived state: which area it shows, and for each area with a map
// beside its details, how the detail column is laid out. The selections start on the trips
// area at every launch; the layout values live in the settings, are read afresh on every
// access and written at once, so two readers always agree and nothing is cached here.
//
// QML sees the areas as their raw texts (an empty library area means none is shown).
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selectedArea READ selectedAreaText WRITE setSelectedAreaText NOTIFY selectedAreaChanged)
    Q_PROPERTY(QString selectedLibraryArea READ selectedLibraryAreaText WRITE setSelectedLibraryAreaText NOTIFY
            selectedLibraryAreaChanged)
    // The layout of the area shown now (the library area when one is shown).
    Q_PROPERTY(QString currentLayoutMode READ currentLayoutMode NOTIFY currentLayoutChanged)
    Q_PROPERTY(double currentSplitRatio READ currentSplitRatio NOTIFY currentLayoutChanged)
    // The icons of the toolbar's "Toggle Map Visibility" and "Toggle Layout Orientation".
    Q_PROPERTY(QString mapVisibilityIcon READ mapVisibilityIcon NOTIFY currentLayoutChanged)
    Q_PROPERTY(QString layoutOrientationIcon READ layoutOrientationIcon NOTIFY currentLayoutChanged)

public:
    // Over the application's own settings store.
    explicit AppState(QObject* parent = nullptr);
    // Over the given store, which must outlive this object (tests use a temporary file).
    explicit AppState(Settings* settings, QObject* parent = nullptr);
    ~AppState() override;

    static constexpr double minimumSplitRatio = 0.15;
    static constexpr double maximumSplitRatio = 0.85;
    static constexpr double defaultSplitRatio = 0.4;

    DeviceArea selectedArea() const { return m_selectedArea; }
    void setSelectedArea(DeviceArea area);
    std::optional<LibraryArea> selectedLibraryArea() const { return m_selectedLibraryArea; }
    void setSelectedLibraryArea(std::optional<LibraryArea> area);

    LayoutMode layoutMode(DeviceArea area) const;
    void setLayoutMode(LayoutMode mode, DeviceArea area);
    double splitRatio(DeviceArea area) const;
    void setSplitRatio(double ratio, DeviceArea area);

    LayoutMode layoutMode(LibraryArea area) const;
    void setLayoutMode(LayoutMode mode, LibraryArea area);
    double splitRatio(LibraryArea area) const;
    void setSplitRatio(double ratio, LibraryArea area);

    // The settings keys of an area's layout mode and split ratio; empty for an area with a
    // fixed layout.
    static QString layoutModeKey(DeviceArea area);
    static QString splitRatioKey(DeviceArea area);
    static QString layoutModeKey(LibraryArea area);
    static QString splitRatioKey(LibraryArea area);

    // The layout of the area QML shows now (the library area when one is shown), as raw texts.
    QString currentLayoutMode() const;
    double currentSplitRatio() const;
    Q_INVOKABLE void setCurrentLayoutMode(const QString& mode);
    Q_INVOKABLE void setCurrentSplitRatio(double ratio);

    // The toolbar's layout toggles for the area shown now. Showing the map again always
    // gives side by side; the orientation toggle does nothing while the map is hidden.
    // Areas with a fixed layout ignore both.
    Q_INVOKABLE void toggleMapVisibility();
    Q_INVOKABLE void toggleLayoutOrientation();
    // "map" while the map is hidden, else "map.fill".
    QString mapVisibilityIcon() const;
    // "rectangle.split.2x1" side by side, else "rectangle.split.1x2".
    QString layoutOrientationIcon() const;

    QString selectedAreaText() const;
    void setSelectedAreaText(const QString& area);
    QString selectedLibraryAreaText() const;
    void setSelectedLibraryAreaText(const QString& area);

signals:
    void selectedAreaChanged();
    void selectedLibraryAreaChanged();
    // A layout mode or split ratio was written through this object; views lay out again.
    void layoutChanged();
    void currentLayoutChanged();

private:
    LayoutMode readMode(const QString& key) const;
    double readRatio(const QString& key) const;
    void writeMode(const QString& key, LayoutMode mode);
    void writeRatio(const QString& key, double ratio);

    Settings* m_settings = nullptr;
    DeviceArea m_selectedArea = DeviceArea::trips;
    std::optional<LibraryArea> m_selectedLibraryArea;
};

} // namespace wl
