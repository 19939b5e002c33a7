#pragma once

#include "app/MainWindowAreas.h"
#include "app/WindowManager.h"
#include "platform/Settings.h"
#include "screens/import/GPXImportWizardViewModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class AcquireReferenceViewModel;
class GPXImportViewModel;

// The "GPX Import" window, opened by identifier.
inline const QString gpxImportWizardWindowId = QStringLiteral("gpx-import-wizard");
// It opens at this size but never narrower than its content asks.
inline constexpr QSize gpxImportWizardWindowSize { 980, 680 };
inline constexpr QSize gpxImportWizardContentMinimumSize { 1060, 680 };

// The sidebar's "GPX Import": prepares the application's one wizard model for the main
// window's source and opens the wizard's window. For a navigator it first identifies it
// through the single-sheet import model; a navigator whose device data are missing gets the
// "Prepare Device for Import" sheet instead, whose success opens the wizard. While the
// window is open a second start only raises it, and the navigator of the run going away
// takes the run's destination to the library.
class GPXImportLauncher : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(wl::WindowManager* windowManager READ windowManager WRITE setWindowManager)
    Q_PROPERTY(wl::MainWindowAreas* areas MEMBER m_areas)
    Q_PROPERTY(wl::GPXImportWizardViewModel* wizard READ wizard CONSTANT)
    // The model of the "Prepare Device for Import" sheet while it is to be shown.
    Q_PROPERTY(QObject* acquireReference READ acquireReferenceObject NOTIFY acquireReferenceChanged)
    Q_PROPERTY(bool showAcquireReferenceSheet READ showAcquireReferenceSheet WRITE setShowAcquireReferenceSheet
            NOTIFY acquireReferenceChanged)

public:
    explicit GPXImportLauncher(QObject* parent = nullptr);
    ~GPXImportLauncher() override;

    GPXImportWizardViewModel* wizard() const { return m_wizard.get(); }
    GPXImportViewModel* importViewModel() const { return m_importViewModel.get(); }
    WindowManager* windowManager() const { return m_windows; }
    void setWindowManager(WindowManager* windows);
    QObject* acquireReferenceObject() const;
    bool showAcquireReferenceSheet() const { return m_showAcquireReferenceSheet; }
    void setShowAcquireReferenceSheet(bool show);

    // The sidebar's "GPX Import"; returns at once.
    Q_INVOKABLE void start();
    // The sheet's success: the wizard for the prepared navigator.
    Q_INVOKABLE void openWithDevice();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void acquireReferenceChanged();
    // The window was asked to open (or to come to the front); tests wait on it.
    void wizardPresented();

private:
    // The navigator a run was opened for, to notice when it goes.
    struct RunSource {
        std::optional<QString> serial;
        std::optional<QUrl> volume;
    };

    static QCoro::Task<> prepare(QPointer<GPXImportLauncher> self);
    static QCoro::Task<> present(
        QPointer<GPXImportLauncher> self, bool withDevice, std::optional<GarminDeviceIdentity> identity);
    void showImportedFiles();
    bool isWindowOpen() const;
    void registerWindow();
    void observeSource();
    void checkRunSource();

    QPointer<WindowManager> m_windows;
    QPointer<MainWindowAreas> m_areas;
    Settings m_settings;
    std::unique_ptr<GPXImportWizardViewModel> m_wizard;
    std::unique_ptr<GPXImportViewModel> m_importViewModel;
    std::unique_ptr<AcquireReferenceViewModel> m_acquireReference;
    bool m_showAcquireReferenceSheet = false;
    std::optional<RunSource> m_runSource;
    // A navigator is being identified for a run.
    bool m_preparing = false;
    // The navigator the "Prepare Device for Import" sheet prepares.
    std::optional<GarminDeviceIdentity> m_preparedIdentity;
    bool m_observing = false;
};

} // namespace wl
