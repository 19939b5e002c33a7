#pragma once

#include "model/VehicleCreationTarget.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace wl {

// Where the next vehicle made in the "Create Vehicle" window goes: onto the connected
// navigator (its mounted volume, or over MTP when there is none) or into a folder of the
// vehicle library. One per application run; the screen that opens the window prepares it
// first. Lives on the GUI thread.
class VehicleCreationContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(bool isLibraryTarget READ isLibraryTarget NOTIFY targetChanged)
    Q_PROPERTY(QStringList targetPath READ targetPath NOTIFY targetChanged)
    Q_PROPERTY(bool isMTP READ isMTP NOTIFY targetChanged)
    Q_PROPERTY(bool isNavigatorAttached READ isNavigatorAttached NOTIFY navigatorAttachedChanged)

public:
    explicit VehicleCreationContext(QObject* parent = nullptr);

    const std::optional<QUrl>& volumeURL() const { return m_volumeURL; }
    bool isMTP() const { return m_isMTP; }
    // The navigator the user accepted, which an MTP save goes to.
    const std::optional<QString>& deviceSerial() const { return m_deviceSerial; }
    const VehicleCreationTarget& target() const { return m_target; }
    bool isLibraryTarget() const { return m_target.kind() == VehicleCreationTarget::Kind::library; }
    QStringList targetPath() const { return m_target.path(); }
    const std::function<void(QUrl)>& onVehicleSaved() const { return m_onVehicleSaved; }
    // Whether a navigator is loaded as the window's source now: a save onto the navigator
    // waits for one (the main window keeps this up to date).
    bool isNavigatorAttached() const { return m_isNavigatorAttached; }
    void setNavigatorAttached(bool attached);

    // The navigator's vehicles: onto the volume when given, else over MTP to the navigator
    // with `deviceSerial`.
    void prepare(std::optional<QUrl> volumeURL, bool isMTP, std::optional<QString> deviceSerial = std::nullopt);
    // A folder of the library (names below its vehicles folder); `onSaved` hears of every
    // file saved there.
    void prepareForLibrary(QStringList path, std::function<void(QUrl)> onSaved);
    // The window's folder picker: another folder of the library, keeping the callback.
    Q_INVOKABLE void setLibraryTarget(const QStringList& path);

    // The library's vehicles folder; a test may put it elsewhere.
    QString libraryRoot() const;
    void setLibraryRoot(QString root) { m_libraryRoot = std::move(root); }

signals:
    void targetChanged();
    void navigatorAttachedChanged();
    // A vehicle was saved onto the navigator (the lists that show its vehicles read it again).
    void savedToDevice();
    // A save onto the navigator failed because the navigator is gone; the window's error
    // says so, and is the one alert the window shows of the pull.
    void navigatorGoneOnSave();

private:
    std::optional<QUrl> m_volumeURL;
    bool m_isMTP = false;
    bool m_isNavigatorAttached = true;
    std::optional<QString> m_deviceSerial;
    VehicleCreationTarget m_target = VehicleCreationTarget::device();
    std::function<void(QUrl)> m_onVehicleSaved;
    QString m_libraryRoot;
};

} // namespace wl
