#pragma once

#include "app/MainWindowLoader.h"
#include "platform/WindowThread.h"
#include "tests/support/WarningGuard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileSystemWatcher>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace wl::test {

// A test that drives a window or a screen runs them on its main thread, which is therefore the
// window's thread, as the application's main marks it: a file read there fails the test. Made
// before main, on the main thread, so that nothing the test makes escapes the mark.
inline const WindowThreadMark windowThreadOfScreenTests;

// Items of the window by object name, popups included (they live on the overlay, which is
// an item of the window but not a QObject child of the views that open them).
inline void collectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collectItems(child, name, found);
}

// The window's root item: the content item and, beside it, the overlay that holds popups.
inline QQuickItem* rootItem(QQuickWindow* window)
{
    QQuickItem* content = window->contentItem();
    return content->parentItem() ? content->parentItem() : content;
}

inline QQuickItem* findItem(QQuickWindow* window, const QString& name)
{
    failOnWarnings();
    QList<QQuickItem*> found;
    collectItems(rootItem(window), name, found);
    return found.isEmpty() ? nullptr : found.constFirst();
}

inline bool isShown(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() == 0.0)
            return false;
    }
    return item != nullptr;
}

// The first of the items of that name that the user can see.
inline QQuickItem* findShownItem(QQuickWindow* window, const QString& name)
{
    failOnWarnings();
    QList<QQuickItem*> found;
    collectItems(rootItem(window), name, found);
    for (QQuickItem* item : std::as_const(found)) {
        if (isShown(item))
            return item;
    }
    return nullptr;
}

// Whether `item` lies inside `ancestor` in the item tree (or is it).
inline bool isInside(QQuickItem* item, QQuickItem* ancestor)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

// Where the item stands in the window.
inline QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Beside the details of a selection, side by side, the map keeps room for its controls, its
// scale bar and attribution and a route between them: 240 points, or the whole share its
// ratio gives it where that is less, whatever width the details would like. Nothing to check
// while no details are shown beside the map.
inline void verifyMapKeepsItsRoom(QQuickWindow* window, const QString& state)
{
    constexpr double roomOfUse = 240;
    QQuickItem* container = findShownItem(window, QStringLiteral("detailContainer"));
    QQuickItem* map = findShownItem(window, QStringLiteral("detailMap"));
    if (!container || !map || !findShownItem(window, QStringLiteral("detailPanel")))
        return;
    QObject* layout = container->findChild<QObject*>(QStringLiteral("detailLayout"));
    QVERIFY(layout);
    if (layout->property("layoutMode").toString() != QLatin1String("sideBySide"))
        return;
    const double share = layout->property("splitRatio").toDouble() * container->width();
    QVERIFY2(map->width() >= std::min(roomOfUse, share) - 0.5,
        qPrintable(QStringLiteral("%1: the map is %2 wide beside the details, its share %3")
                       .arg(state)
                       .arg(map->width())
                       .arg(share)));
}

// The item lies inside the popup (sheet, popover or dialog) it is shown in, at least `margin`
// from each of its edges: nothing runs past the edge or touches it.
inline void verifyClearOfItsPopupEdges(QQuickItem* item, double margin = 8)
{
    QVERIFY(item);
    QVERIFY(QQuickTest::qWaitForPolish(item->window()));
    QQuickItem* popup = item->parentItem();
    while (popup && !popup->inherits("QQuickPopupItem"))
        popup = popup->parentItem();
    QVERIFY2(popup, qPrintable(item->objectName() + QStringLiteral(" is not shown in a popup")));
    const QRectF inner = sceneRect(item);
    const QRectF room = sceneRect(popup).adjusted(margin, margin, -margin, -margin);
    QVERIFY2(room.contains(inner),
        qPrintable(QStringLiteral("%1 stands at x %2-%3, y %4-%5; its popup leaves room at x %6-%7, y %8-%9")
                       .arg(item->objectName())
                       .arg(inner.left())
                       .arg(inner.right())
                       .arg(inner.top())
                       .arg(inner.bottom())
                       .arg(room.left())
                       .arg(room.right())
                       .arg(room.top())
                       .arg(room.bottom())));
}

inline QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickWindow* window, QQuickItem* item)
{
    failOnWarnings();
    QVERIFY(item);
    const QPointer<QQuickItem> guard(item);
    QVERIFY(QQuickTest::qWaitForPolish(window));
    QVERIFY2(guard, "the item was deleted before it could be clicked");
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Clicks the item shown under the name once the window has laid itself out with it still
// there: for a view that may be made anew while the test looks. Clicks once at most.
inline bool clickOnceSettled(QQuickWindow* window, const QString& name)
{
    QDeadlineTimer deadline(std::chrono::seconds(5));
    do {
        if (QQuickItem* item = findShownItem(window, name)) {
            const QPointer<QQuickItem> guard(item);
            if (QQuickTest::qWaitForPolish(window) && guard && isShown(item)) {
                QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
                return true;
            }
        }
        QTest::qWait(10);
    } while (!deadline.hasExpired());
    return false;
}

inline void typeText(QQuickWindow* window, const QString& text)
{
    failOnWarnings();
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The number of source changes the main window has handled so far. Its reactions (the
// Trips area chosen, selections cleared) run on a later turn of the event loop, once the new
// source's trips are listed; a test waits for them before choosing an area of its own.
inline int handledSourceChanges(QQuickWindow* window)
{
    QObject* reactions = window->findChild<QObject*>(QStringLiteral("mainWindowReactions"));
    return reactions ? reactions->property("handledSourceChanges").toInt() : -1;
}

// Loads the navigator over MTP through the window's trip list and waits until the window has
// handled the new source (see above). False when it has not within `timeout` ms.
template <typename TripList> bool loadOverMTP(QQuickWindow* window, TripList* trips, int timeout = 20000)
{
    failOnWarnings();
    const int handled = handledSourceChanges(window);
    trips->loadFromMTP();
    return QTest::qWaitFor([&] { return handledSourceChanges(window) > handled; }, timeout);
}

// Ends the watch on the folder of the volume that `tripList` has loaded, as a volume that is
// unmounted lazily does (its watch hears nothing): the window can then learn that the volume
// went only from what it does next. False when no folder was watched.
inline bool silenceVolumeWatch(QObject* tripList)
{
    auto* watcher = tripList ? tripList->findChild<QFileSystemWatcher*>() : nullptr;
    if (!watcher || watcher->directories().isEmpty())
        return false;
    watcher->removePaths(watcher->directories());
    return true;
}

// The application's main window made by `engine`, at `size` when one is given (else at its
// own size), shown and exposed; null when it could not be made or was not exposed.
inline QQuickWindow* openMainWindow(QQmlApplicationEngine& engine, QSize size = QSize())
{
    failOnWarnings();
    QQuickWindow* window = wl::loadMainWindow(engine);
    if (!window)
        return nullptr;
    if (size.isValid())
        window->resize(size);
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// Saves what the window shows as screenshots/<screen>-<state>.png in the build folder.
inline void saveScreenshot(QQuickWindow* window, const QString& name)
{
    failOnWarnings();
    const QString folder = qEnvironmentVariable("WL_SCREENSHOTS");
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QQuickTest::qWaitForPolish(window));
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Waits until a picture of the window passes `shows`, and says whether it came; every picture
// taken goes to `last`. What a window shows changes only with a frame it draws, and a picture
// is a frame drawn aside, which takes seconds on a busy machine under the sanitizers: the
// window is grabbed at once, and again only after each frame it has drawn since the grab
// before. Each frame is waited for up to `frameTimeout`.
inline bool waitUntilShown(QQuickWindow* window, const std::function<bool(const QImage&)>& shows,
    QImage* last = nullptr, int frameTimeout = 60000)
{
    // The render thread counts its frames, maybe while this thread goes on: the count is
    // shared with the connection, not kept on this stack.
    const auto frames = std::make_shared<std::atomic_int>(0);
    const QMetaObject::Connection counting = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(counting); });
    for (;;) {
        const int drawn = frames->load();
        QQuickTest::qWaitForPolish(window);
        const QImage image = window->grabWindow();
        if (last)
            *last = image;
        if (shows(image))
            return true;
        if (!QTest::qWaitFor([&] { return frames->load() > drawn; }, frameTimeout))
            return false;
    }
}

// Gives the windows of this test process a settings folder of their own in which the map's
// tiles come from a closed port on this machine, so that a window showing the map never
// reaches the network. Call once, before the first window is made; the folder lives as long
// as the process.
inline void useOfflineWindowSettings()
{
    failOnWarnings();
    static QTemporaryDir folder;
    QVERIFY(folder.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    QSettings settings(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Wanderloom"), QStringLiteral("Wanderloom"));
    settings.setValue(QStringLiteral("map.tileUrlTemplate"), QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

// The text of the shown item of that object name, or a marker naming it when none is shown.
inline QString shownText(QQuickWindow* window, const QString& name)
{
    failOnWarnings();
    QQuickItem* item = findShownItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

// A window made from `qml` (its root a Window) with the application's QML modules at hand
// and these initial properties, shown and exposed; `engine` and `root` keep it (the engine is
// made anew). Null, with the component's errors in the log, when it cannot be made.
inline QQuickWindow* openQmlWindow(std::unique_ptr<QQmlEngine>& engine, std::unique_ptr<QObject>& root,
    const QByteArray& qml, const QVariantMap& properties = {})
{
    failOnWarnings();
    root.reset();
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(engine.get());
    component.setData(qml, QUrl());
    root.reset(component.createWithInitialProperties(properties));
    if (!root) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// The main window's detail column has ended its selection animation (0.3 s), so that what
// comes in beside the map stands in its place (for screenshots).
inline void settle(QQuickWindow* window)
{
    failOnWarnings();
    QQuickItem* column = findItem(window, QStringLiteral("detailColumn"));
    QTRY_VERIFY(column && !column->property("selectionAnimating").toBool());
    QTest::qWait(50);
}

// Waits until `engine` has made all it makes between frames (an asynchronous Loader's page,
// controls made ahead), so that it can go without leaving objects half made; false if that
// takes more than `timeout` ms.
inline bool finishMaking(QQmlEngine& engine, int timeout = 20000)
{
    const QQmlIncubationController* making = engine.incubationController();
    return !making || QTest::qWaitFor([&] { return making->incubatingObjectCount() == 0; }, timeout);
}

// Gives the windows of this test process `home` as their home and cache folder, and the
// offline window settings above.
inline void useWindowHome(const QTemporaryDir& home)
{
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral(".cache"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    useOfflineWindowSettings();
}

} // namespace wl::test
