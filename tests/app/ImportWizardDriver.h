#pragma once

// What the import wizard's screen tests do alike: open the running main window, open the
// wizard from the sidebar, and choose a GPX file in the wizard's file panel.

#include "app/GPXImportLauncher.h"
#include "app/MainWindowLoader.h"
#include "app/WindowManager.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace wl::test {

// The main window and the parts of it the wizard tests drive.
struct ImportMainWindow {
    QQuickWindow* window = nullptr;
    TripListViewModel* trips = nullptr;
    GPXImportLauncher* launcher = nullptr;
    WindowManager* windows = nullptr;

    explicit operator bool() const { return window && trips && launcher && windows; }
};

inline ImportMainWindow openImportMainWindow(QQmlApplicationEngine& engine)
{
    ImportMainWindow parts;
    wl::test::failOnQmlWarnings();
    parts.window = wl::loadMainWindow(engine);
    if (!parts.window || !QTest::qWaitForWindowExposed(parts.window))
        return {};
    parts.trips = parts.window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
    parts.launcher = parts.window->findChild<GPXImportLauncher*>(QStringLiteral("gpxImportLauncher"));
    parts.windows = parts.window->findChild<WindowManager*>(QStringLiteral("windowManager"));
    return parts;
}

// Presses "GPX Import" in the sidebar and waits for the wizard's window; null if it does not
// come.
inline QQuickWindow* openWizardFromSidebar(const ImportMainWindow& main)
{
    QSignalSpy presented(main.launcher, &GPXImportLauncher::wizardPresented);
    click(main.window, findShownItem(main.window, QStringLiteral("gpxImportButton")));
    if (presented.isEmpty() && !presented.wait(20000))
        return nullptr;
    QQuickWindow* wizard = main.windows->window(gpxImportWizardWindowId);
    return wizard && QTest::qWaitForWindowExposed(wizard) ? wizard : nullptr;
}

// Chooses `file` in the wizard's file panel and waits until Next may be pressed.
inline bool chooseWizardFile(QQuickWindow* wizard, const QString& file)
{
    auto* chooser = wizard->findChild<DialogFileChooser*>(QStringLiteral("wizardFileChooser"));
    if (!chooser)
        return false;
    click(wizard, findShownItem(wizard, QStringLiteral("chooseFileButton")));
    if (!QTest::qWaitFor([&] { return chooser->isWaiting(); }, 5000))
        return false;
    chooser->accept(QUrl::fromLocalFile(file));
    return QTest::qWaitFor(
        [&] {
            QQuickItem* next = findItem(wizard, QStringLiteral("wizardNextButton"));
            return next && next->isEnabled();
        },
        20000);
}

} // namespace wl::test
