// "Tools" → "Device Snapshot…" in the real main window, over a simulated zumo XT3 loaded as
// the MTP source through the built engine library: two folders copied into a temporary
// folder, a slow second run cancelled half-way (which leaves the mark of an unfinished
// snapshot), and a run started right after the cancel that shows nothing of the old one.
#include "app/SourceBoxViewModel.h"
#include "device/MTPSessionSerializer.h"
#include "explore/DeviceSnapshotService.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/explore/DeviceSnapshotViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/screens/explore/SnapshotNavigator.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using wl::test::click;
using wl::test::filesBelow;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::shownText;

namespace {

// Looks the item up whether or not it is on screen, and gives false for a name that does not
// exist. A negative answer alone therefore does not prove that the box is there.
bool isChecked(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findItem(window, name);
    return item && item->property("checked").toBool();
}

// Waits until no job is left in the shared serializer, running the event loop meanwhile. A
// cancelled run can outlive its sheet, so the test calls this before it counts files or lets the
// navigator and the temporary folders go out of scope. False means that 60 seconds were not
// enough.
bool settled()
{
    return QTest::qWaitFor([] { return wl::MTPSessionSerializer::shared()->inFlight() == 0; }, 60000);
}

// The files of the navigator's folders, with the folder in front.
QStringList deviceFiles(const wl::test::SimulatedNavigator& navigator, const QStringList& folders)
{
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& file : filesBelow(navigator.storagePath() + QLatin1Char('/') + folder))
            files.append(folder + QLatin1Char('/') + file);
    }
    // The folders are listed one after the other, while the destination is listed in one go.
    // Sorting gives both lists one order, so that they can be compared entry by entry.
    files.sort();
    return files;
}

} // namespace

// Each test function builds its own navigator, window and destination folders, in that order, so
// they are destroyed in reverse: folders first, then the window, then the navigator it talks to.
// The home folder is shared by the whole class.
class DeviceSnapshotMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // One open main window with the objects the tests reach into. The plain pointers are looked up
    // inside the window and not owned here, so they must not be used once the engine is gone. They
    // stay null when loading fails early.
    struct Window {
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        wl::TripListViewModel* tripList = nullptr;
        wl::DeviceSnapshotViewModel* snapshot = nullptr;
        wl::DialogFileChooser* chooser = nullptr;
    };

    // Opens the window and loads the active simulated navigator over MTP.
    static void loadNavigator(Window& w)
    {
        w.window = wl::test::openMainWindow(w.engine);
        QVERIFY(w.window);
        // The view models are found by object name among the window's children. Renaming one in
        // QML makes the check below fail rather than leave a null pointer to be used later.
        auto* sourceBox = w.window->findChild<wl::SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
        w.tripList = w.window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        w.snapshot = w.window->findChild<wl::DeviceSnapshotViewModel*>(QStringLiteral("snapshotViewModel"));
        w.chooser = w.window->findChild<wl::DialogFileChooser*>(QStringLiteral("fileChooser"));
        QVERIFY(sourceBox && w.tripList && w.snapshot && w.chooser);
        sourceBox->setSelectedMode(wl::TripLoadingMode::mtp);
        click(w.window, findItem(w.window, QStringLiteral("loadButton")));
        // Both conditions are needed: the list is idle before loading begins too, so "not loading"
        // alone could pass at once, and the source kind alone says nothing about the loading
        // having ended.
        QTRY_VERIFY_WITH_TIMEOUT(w.tripList->activeSourceKind() == QLatin1String("mtp") && !w.tripList->isLoading(),
            30000);
    }

    // "Tools" → "Device Snapshot…", until the sheet shows its form.
    static void openFromToolsMenu(QQuickWindow* window)
    {
        // The menu bar entry is recognised by its type and text. The class name of a QML type can
        // carry a generated suffix, hence the search for a part of it instead of an exact
        // comparison.
        QQuickItem* toolsItem = nullptr;
        QList<QQuickItem*> items;
        wl::test::collectItems(window->contentItem(), QString(), items);
        for (QQuickItem* item : std::as_const(items)) {
            if (QByteArray(item->metaObject()->className()).contains("MenuBarItem")
                && item->property("text").toString() == QLatin1String("Tools"))
                toolsItem = item;
        }
        QVERIFY(toolsItem);
        click(window, toolsItem);
        // The menu opens with a delay, so its entry is awaited before it is fetched, and then
        // awaited again until it is enabled, because a click on a disabled entry would do nothing.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("deviceSnapshotMenuItem")));
        QQuickItem* menuItem = findShownItem(window, QStringLiteral("deviceSnapshotMenuItem"));
        QTRY_VERIFY(menuItem->isEnabled());
        click(window, menuItem);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("snapshotSelectionForm")));
    }

    // "Start Snapshot", then the destination in the window's folder panel.
    static void startInto(Window& w, const QString& folder)
    {
        // Returns as soon as the folder is accepted, with the run still going. Callers wait for
        // the counter or the result panel themselves.
        QQuickItem* start = findShownItem(w.window, QStringLiteral("snapshotStartButton"));
        QVERIFY(start && start->isEnabled());
        click(w.window, start);
        // The panel has to be waiting before it can be answered. Its kind and label are checked in
        // between, while the request is still open.
        QTRY_VERIFY(w.chooser->isWaiting());
        QCOMPARE(w.chooser->panelKind(), QStringLiteral("openFolder"));
        QCOMPARE(w.chooser->confirmLabel(), QStringLiteral("Choose Destination"));
        w.chooser->accept(QUrl::fromLocalFile(folder));
    }

    static void untick(QQuickWindow* window, const QStringList& names)
    {
        for (const QString& name : names) {
            // A click toggles, so a box that was already clear would be ticked by it. Checking the
            // tick first makes a wrong starting state fail here, under the box's own name.
            QVERIFY2(isChecked(window, name), qPrintable(name));
            click(window, findShownItem(window, name));
            QTRY_VERIFY2(!isChecked(window, name), qPrintable(name));
        }
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // The style must be set before the first QML with Qt Quick Controls is loaded, since it
        // cannot be changed afterwards.
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        wl::test::useWindowHome(m_home);
    }

    void snapshotsFromTheToolsMenu()
    {
        wl::test::SimulatedNavigator navigator;
        wl::test::fillSnapshotNavigator(navigator);
        // With these 30 files the GPX folder holds 33. The two Vehicle files bring the first run
        // to 35.
        wl::test::addManyFiles(navigator, QStringLiteral("GPX/Many"), 30);
        navigator.activate();

        Window w;
        loadNavigator(w);
        // A failed QVERIFY inside a helper returns from that helper and not from the test. Without
        // this check the test would go on with null pointers.
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;

        // ---- One: GPX and Vehicle into a temporary folder ----
        openFromToolsMenu(window);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownText(window, QStringLiteral("snapshotTitle")), QStringLiteral("Device Snapshot"));
        // SQLite is ticked by default and Themes is not, so their sub-options start out enabled
        // and disabled respectively.
        QVERIFY(findShownItem(window, QStringLiteral("snapshotSqliteCopyAllCheck"))->isEnabled());
        QVERIFY(!findShownItem(window, QStringLiteral("snapshotThemesDateButton"))->isEnabled());
        saveScreenshot(window, QStringLiteral("snapshot-selection"));
        untick(window, { QStringLiteral("snapshotGarminCheck"), QStringLiteral("snapshotTripsCheck"),
                           QStringLiteral("snapshotSqliteCheck"), QStringLiteral("snapshotSystemGPXCheck") });
        // Without its folder "Copy all files" is disabled and keeps its tick.
        QVERIFY(!findShownItem(window, QStringLiteral("snapshotSqliteCopyAllCheck"))->isEnabled());
        // The clicks have to reach the model too, since the run takes its folders from there and
        // not from the boxes.
        QVERIFY(w.snapshot->gpx() && w.snapshot->vehicle() && !w.snapshot->garmin() && !w.snapshot->sqlite());

        QTemporaryDir first;
        startInto(w, first.path());
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("snapshotResultPanel")), 30000);
        QCOMPARE(shownText(window, QStringLiteral("snapshotResultLabelText")),
            QStringLiteral("Snapshot complete. 35 files transferred."));
        QVERIFY(findShownItem(window, QStringLiteral("snapshotFolderRow_gpx")));
        QVERIFY(findShownItem(window, QStringLiteral("snapshotFolderRow_vehicle")));
        QVERIFY(!findShownItem(window, QStringLiteral("snapshotFolderRow_garmin")));
        QVERIFY(!findShownItem(window, QStringLiteral("snapshotErrorsGroup")));
        QCOMPARE(findShownItem(window, QStringLiteral("snapshotFolderIcon_gpx"))->property("iconName").toString(),
            QStringLiteral("checkmark.circle.fill"));
        saveScreenshot(window, QStringLiteral("snapshot-finished"));
        // Compares names on both sides in full. An extra file in the destination, such as the mark
        // of an unfinished snapshot, would fail this as well as a missing one.
        QCOMPARE(filesBelow(first.path()), deviceFiles(navigator, { QStringLiteral("GPX"), QStringLiteral("Vehicle") }));
        click(window, findShownItem(window, QStringLiteral("snapshotDoneButton")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("snapshotResultPanel")));

        // ---- Two: a slow run, cancelled half-way ----
        navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "download", 80 } } } });
        openFromToolsMenu(window);
        if (QTest::currentTestFailed())
            return;
        // The same ticks as before; nothing of the finished run is left.
        QVERIFY(isChecked(window, QStringLiteral("snapshotGPXCheck")));
        QVERIFY(!isChecked(window, QStringLiteral("snapshotGarminCheck")));
        QCOMPARE(w.snapshot->filesTransferred(), 0);
        QTemporaryDir second;
        startInto(w, second.path());
        // GPX comes before Vehicle and has 33 files, so after about three files the run is still
        // inside GPX. The file name ending and the folder icon checked below rely on that.
        QTRY_VERIFY_WITH_TIMEOUT(w.snapshot->filesTransferred() >= 3, 30000);
        QVERIFY(findShownItem(window, QStringLiteral("snapshotProgressPanel")));
        QVERIFY(shownText(window, QStringLiteral("snapshotFilesTransferred"))
                    .endsWith(QStringLiteral(" files transferred")));
        QVERIFY(shownText(window, QStringLiteral("snapshotCurrentFile")).endsWith(QStringLiteral(".gpx")));
        QCOMPARE(findShownItem(window, QStringLiteral("snapshotFolderIcon_gpx"))->property("iconName").toString(),
            QStringLiteral("arrow.down.circle"));
        saveScreenshot(window, QStringLiteral("snapshot-progress"));
        click(window, findShownItem(window, QStringLiteral("snapshotRunCancelButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("snapshotSelectionForm")));
        QVERIFY(!findShownItem(window, QStringLiteral("snapshotFolderRow_gpx")));
        const QString marker = second.path() + QLatin1Char('/') + wl::DeviceSnapshotService::incompleteMarkerName;
        // Checked straight after the cancel, without waiting for the old run to end: the mark is
        // already there while files are being copied.
        QVERIFY(QFileInfo::exists(marker));

        // ---- Three: started while the cancelled run still ends its file ----
        QStringList names;
        // Connected after the cancel and before the new start, so a name sent late by the old run
        // would land in this list and break the comparison below.
        connect(w.snapshot, &wl::DeviceSnapshotViewModel::currentFileNameChanged, this,
            [&] { names.append(w.snapshot->currentFileName()); });
        // GPX was one of the two remaining ticks, so this leaves Vehicle with its two files.
        untick(window, { QStringLiteral("snapshotGPXCheck") });
        QTemporaryDir third;
        startInto(w, third.path());
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("snapshotResultPanel")), 30000);
        QCOMPARE(shownText(window, QStringLiteral("snapshotResultLabelText")),
            QStringLiteral("Snapshot complete. 2 files transferred."));
        QVERIFY(!findShownItem(window, QStringLiteral("snapshotFolderRow_gpx")));
        // Starting a run resets the name to an empty one, which is no file. The rest is sorted
        // because the order in which the two files are copied is not part of what is tested.
        names.removeAll(QString());
        names.sort();
        QCOMPARE(names, (QStringList { "Enduro.srf", "Tourer.srf" }));
        QCOMPARE(w.snapshot->filesTransferred(), 2);
        // From here on nothing writes to either folder, so the files of the cancelled run can be
        // counted.
        QVERIFY(settled());
        QCOMPARE(filesBelow(third.path()), deviceFiles(navigator, { QStringLiteral("Vehicle") }));
        // The cancelled run copied part of GPX and left its mark.
        QVERIFY(QFileInfo::exists(marker));
        // One is taken off for the mark itself. What remains is at least the 3 files seen before
        // the cancel and fewer than the 33 in GPX: 12 files and the mark, for example, give 13 - 1
        // = 12.
        const int copied = int(filesBelow(second.path()).size()) - 1;
        QVERIFY2(copied >= 3 && copied < 33, qPrintable(QString::number(copied)));
        QCOMPARE(w.snapshot->phase(), wl::SnapshotPhase::finished(2, 0));
        click(window, findShownItem(window, QStringLiteral("snapshotDoneButton")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("snapshotResultPanel")));
    }

    // Failed files: the orange line with both counts, and the "Errors" group lists each one
    // with its path as the navigator names it (a "%1" in a name is the name's own).
    void failedFilesAreListed()
    {
        wl::test::SimulatedNavigator navigator;
        wl::test::fillSnapshotNavigator(navigator);
        // If the row were built as "%1: %2" with one arg() call after the other, the "%1" in this
        // name would swallow the message: "GPX/Ride <message> 50%.gpx: %2". The checks on the
        // first row catch both signs of it, the changed name and the "%2" left over.
        navigator.addFile(QStringLiteral("GPX/Ride %1 50%.gpx"), "<gpx/>");
        navigator.setFaults(QJsonObject { { "downloadFails", QJsonArray { "Enduro.srf", "Ride %1 50%.gpx" } } });
        navigator.activate();

        Window w;
        loadNavigator(w);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;
        openFromToolsMenu(window);
        if (QTest::currentTestFailed())
            return;
        QTemporaryDir folder;
        startInto(w, folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("snapshotResultPanel")), 30000);
        // The default folders are all ticked here. GPX now has four files and Vehicle two; two of
        // these six fail, and the other default folders add two more, which makes 4 + 2 = 6
        // transferred.
        QCOMPARE(shownText(window, QStringLiteral("snapshotResultLabelText")),
            QStringLiteral("Snapshot complete. 6 files transferred, 2 errors."));
        QVERIFY(findShownItem(window, QStringLiteral("snapshotErrorsGroup")));
        // The group starts collapsed, with no rows shown until it is opened.
        QVERIFY(!findShownItem(window, QStringLiteral("snapshotErrorRow_0")));
        click(window, findShownItem(window, QStringLiteral("snapshotErrorsDisclosure")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("snapshotErrorRow_1")));
        QStringList rows { shownText(window, QStringLiteral("snapshotErrorRow_0")),
            shownText(window, QStringLiteral("snapshotErrorRow_1")) };
        // Sorted so that the GPX row comes first whichever file failed first.
        rows.sort();
        QVERIFY2(rows.at(0).startsWith(QStringLiteral("GPX/Ride %1 50%.gpx: ")), qPrintable(rows.at(0)));
        QVERIFY2(!rows.at(0).contains(QStringLiteral("%2")), qPrintable(rows.at(0)));
        QVERIFY2(rows.at(1).startsWith(QStringLiteral("Vehicle/Enduro.srf: ")), qPrintable(rows.at(1)));
        // One failed file is enough to mark the whole folder as failed, although Tourer.srf was
        // copied.
        QCOMPARE(findShownItem(window, QStringLiteral("snapshotFolderIcon_vehicle"))->property("iconName").toString(),
            QStringLiteral("xmark.circle.fill"));
        saveScreenshot(window, QStringLiteral("snapshot-errors"));
        QVERIFY(settled());
    }
};

QTEST_MAIN(DeviceSnapshotMainWindowTest)
#include "tst_DeviceSnapshotMainWindow.moc"
