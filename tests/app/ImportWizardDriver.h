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

// What the layout is told of a part of it (Layout.*), or null when nothing.
inline QObject* layoutOf(QQuickItem* item)
{
    for (QObject* child : item->children()) {
        if (child->inherits("QQuickLayoutAttached"))
            return child;
    }
    return nullptr;
}

// How high a part of a column layout would stand left to itself: its preferred height where
// the layout is given one, else its implicit height, and never below its minimum.
inline double heightItNeeds(QQuickItem* item)
{
    const QObject* layout = layoutOf(item);
    const double preferred = layout ? layout->property("preferredHeight").toDouble() : -1;
    const double minimum = layout ? layout->property("minimumHeight").toDouble() : 0;
    return std::max(minimum, preferred >= 0 ? preferred : item->implicitHeight());
}

// The margins above and below a part of a column layout.
inline double marginsOf(QQuickItem* item)
{
    const QObject* layout = layoutOf(item);
    return layout ? layout->property("topMargin").toDouble() + layout->property("bottomMargin").toDouble() : 0;
}

// Whether `table` takes all the room its page leaves it: in every column layout between the
// two, the part that holds the table is the column's height less what the other parts shown
// there need and the margins between them. Empty where it does; else which column gives room
// to what.
inline QString roomLeftBesideTable(QQuickItem* table, QQuickItem* page)
{
    QStringList faults;
    for (QQuickItem* branch = table; branch && branch != page; branch = branch->parentItem()) {
        QQuickItem* column = branch->parentItem();
        if (!column || !column->inherits("QQuickColumnLayout"))
            continue;
        double othersNeed = 0;
        double margins = -column->property("spacing").toDouble();
        QStringList grown;
        for (QQuickItem* part : column->childItems()) {
            if (!part->isVisible())
                continue;
            margins += marginsOf(part) + column->property("spacing").toDouble();
            if (part == branch)
                continue;
            othersNeed += heightItNeeds(part);
            if (part->height() > heightItNeeds(part) + 0.5)
                grown += QStringLiteral("%1 %2 high for %3")
                             .arg(part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className())
                                                               : part->objectName())
                             .arg(part->height())
                             .arg(heightItNeeds(part));
        }
        const double room = column->height() - othersNeed - margins;
        if (branch->height() < room - 0.5)
            faults += QStringLiteral("%1 is %2 high of the %3 its column (%4 high) leaves it%5")
                          .arg(branch->objectName().isEmpty() ? QString::fromLatin1(branch->metaObject()->className())
                                                              : branch->objectName())
                          .arg(branch->height())
                          .arg(room)
                          .arg(column->height())
                          .arg(grown.isEmpty() ? QString() : QStringLiteral(": ") + grown.join(QStringLiteral(", ")));
    }
    return faults.join(QStringLiteral("; "));
}

// Whether a TableView shows rows all down its height (or all its rows, when they take less):
// a table made while it was lower must lay out the rows its new height has room for. Empty
// where it does; else how far its rows reach.
inline QString roomLeftBelowRows(QQuickItem* table)
{
    const int rows = table->property("rows").toInt();
    const int bottomRow = table->property("bottomRow").toInt();
    if (rows == 0 || bottomRow == rows - 1)
        return {};
    const double rowHeight = table->property("contentHeight").toDouble() / rows;
    const double reach = (bottomRow + 1) * rowHeight - table->property("contentY").toDouble();
    if (reach >= table->height() - 0.5)
        return {};
    return QStringLiteral("rows to %1 of %2 shown, reaching %3 of the table's %4")
        .arg(bottomRow + 1)
        .arg(rows)
        .arg(reach)
        .arg(table->height());
}

} // namespace wl::test
