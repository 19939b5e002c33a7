#pragma once

#include "app/MainWindowAreas.h"
#include "app/WindowManager.h"
#include "model/GeneratePOITarget.h"
#include "model/TripSource.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class GeneratePOIWindowController;
class GeneratePOIWindowViewModel;

// The "Generate POI File" window, opened by identifier.
inline const QString generatePOIWindowId = QStringLiteral("generate-poi-window");
inline constexpr QSize generatePOIWindowSize { 1320, 720 };
inline constexpr QSize generatePOIWindowMinimumSize { 1060, 680 };

// How the main window's two POI lists are brought up to date after a generation: the
// navigator's POI list and the library POI area's current folder. Set by the main window
// where those lists live; a hook left empty is skipped.
struct POIListRefreshHooks {
    // Lists the navigator's POI files of the active source again.
    std::function<QCoro::Task<>()> reloadDeviceList;
    // The folder the library POI area shows (names below the library's POI folder).
    std::function<QStringList()> libraryCurrentPath;
    // Lists that folder again.
    std::function<QCoro::Task<>()> reloadLibraryFolder;
};

// Opens the "Generate POI File" window over the application's one window model: before
// each opening the last run's spoken alerts and folder access go, the session starts
// afresh for the main window's source (navigator and SD card, the mounted volume, the
// library folder asked for) and the completion handler is installed, which refreshes the
// POI lists once a generation has written its file.
//
// The refresh reloads a list only while it still shows what the generation wrote to: the
// navigator's list while the main window's source is the one the window was opened for, the
// library's folder while the area shows the folder the file went into. A list whose source
// changed meanwhile is left alone. While the window is open the navigator going away turns
// its target to the library.
class GeneratePOILauncher : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(wl::WindowManager* windowManager READ windowManager WRITE setWindowManager)
    Q_PROPERTY(wl::MainWindowAreas* areas MEMBER m_areas)
    // What the last generation wrote where, once its window closed; empty when said.
    Q_PROPERTY(QString completionMessage READ completionMessage NOTIFY completionMessageChanged)

public:
    explicit GeneratePOILauncher(QObject* parent = nullptr);
    ~GeneratePOILauncher() override;

    GeneratePOIWindowViewModel* viewModel() const { return m_model.get(); }
    GeneratePOIWindowController* controller() const { return m_controller.get(); }
    WindowManager* windowManager() const { return m_windows; }
    void setWindowManager(WindowManager* windows);
    void setRefreshHooks(POIListRefreshHooks hooks) { m_hooks = std::move(hooks); }

    // Prepares the model and opens (or raises) the window. `target` "device" or "library";
    // `libraryFolder` the folder names below the library's POI folder (empty: that folder).
    Q_INVOKABLE void openGeneratePOIWindow(const QString& target, const QStringList& libraryFolder);
    void open(GeneratePOITarget target, std::optional<QStringList> libraryFolder);

    const QString& completionMessage() const { return m_completionMessage; }
    Q_INVOKABLE void clearCompletionMessage();

    void classBegin() override { }
    void componentComplete() override;

signals:
    // The window was asked to open; tests wait on it.
    void windowPresented();
    // A refresh after a generation has ended, saying which lists it reloaded.
    void refreshFinished(bool deviceListReloaded, bool libraryFolderReloaded);
    void completionMessageChanged();

private:
    // What the main window showed when the window was opened.
    struct Opening {
        std::optional<TripSource> source;
        std::optional<QString> serial;
    };
    static QCoro::Task<> refresh(QPointer<GeneratePOILauncher> self, Opening opening, QStringList writtenFolder);
    void registerWindow();
    // The two POI areas' "Generate POI file", their lists as the refresh hooks, and the
    // generated library file revealed.
    void connectPOIAreas();
    void observeSource();
    void checkSource();
    std::optional<TripSource> currentSource() const;
    std::optional<QString> currentSerial() const;

    QPointer<WindowManager> m_windows;
    QPointer<MainWindowAreas> m_areas;
    std::unique_ptr<GeneratePOIWindowViewModel> m_model;
    std::unique_ptr<GeneratePOIWindowController> m_controller;
    POIListRefreshHooks m_hooks;
    std::optional<Opening> m_opening;
    bool m_observing = false;
    QString m_completionMessage;
};

} // namespace wl
