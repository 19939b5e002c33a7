#pragma once

#include "app/MainWindowSelection.h"
#include "model/LibraryArea.h"
#include "screens/common/AreaScreenCatalogue.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The rows of the sidebar's "Areas" and "Library" lists, computed afresh from the loaded
// source's state (bound by the window from the trip list) and the screens that exist.
// A row is {area, title, symbol}.
class SidebarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "" (no source), "mtp", "volume", "directory" or "singleFile".
    Q_PROPERTY(QString activeSource READ activeSource WRITE setActiveSource NOTIFY sourceChanged)
    Q_PROPERTY(bool isSystemFolderAvailable MEMBER m_systemFolder NOTIFY sourceChanged)
    Q_PROPERTY(bool isVehicleFolderAvailable MEMBER m_vehicleFolder NOTIFY sourceChanged)
    Q_PROPERTY(bool isExploreDatabaseAvailable MEMBER m_exploreDatabase NOTIFY sourceChanged)
    // Why the navigator's Explore database could not be opened (the Explore view model's message).
    Q_PROPERTY(QString exploreError MEMBER m_exploreError NOTIFY sourceChanged)
    // Said where the Explore row would be, while the navigator offers no Explore for that reason.
    Q_PROPERTY(QString exploreNotice READ exploreNotice NOTIFY sourceChanged)
    Q_PROPERTY(wl::AreaScreenCatalogue* catalogue READ catalogue WRITE setCatalogue NOTIFY rowsChanged)
    Q_PROPERTY(bool hasActiveSource READ hasActiveSource NOTIFY sourceChanged)
    Q_PROPERTY(bool hasDeviceSource READ hasDeviceSourceFlag NOTIFY sourceChanged)
    Q_PROPERTY(bool showsExtendedFeatures READ showsExtendedFeatures NOTIFY sourceChanged)
    Q_PROPERTY(bool canTakeDeviceSnapshot READ canTakeDeviceSnapshotFlag NOTIFY sourceChanged)
    Q_PROPERTY(QVariantList deviceRows READ deviceRows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList libraryRows READ libraryRows NOTIFY rowsChanged)

public:
    explicit SidebarViewModel(QObject* parent = nullptr);

    QString activeSource() const;
    void setActiveSource(const QString& kind);
    AreaScreenCatalogue* catalogue() const { return m_catalogue; }
    void setCatalogue(AreaScreenCatalogue* catalogue);

    SourceAvailability availability() const;
    bool hasActiveSource() const { return m_source.has_value(); }
    bool hasDeviceSourceFlag() const { return hasDeviceSource(availability()); }
    bool showsExtendedFeatures() const { return hasDeviceSourceFlag() && !m_systemFolder; }
    bool canTakeDeviceSnapshotFlag() const { return canTakeDeviceSnapshot(availability()); }
    QString exploreNotice() const;
    QVariantList deviceRows() const;
    QVariantList libraryRows() const;

    static QString title(LibraryArea area);
    static QString symbol(LibraryArea area);

signals:
    void sourceChanged();
    void rowsChanged();

private:
    std::optional<TripSource::Kind> m_source;
    bool m_systemFolder = false;
    bool m_vehicleFolder = false;
    bool m_exploreDatabase = false;
    QString m_exploreError;
    QPointer<AreaScreenCatalogue> m_catalogue;
};

} // namespace wl
