// The "Device Snapshot" sheet's selection form over its model: what enables "Start Snapshot"
// and the sub-options, and the day picked for a folder's cut-off.
#include "screens/explore/DeviceSnapshotViewModel.h"
#include "symbols/IconSet.h"
#include "tests/support/ScreenTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

using wl::test::click;
using wl::test::findShownItem;
using wl::test::saveScreenshot;

namespace {

// Looks at shown items only: a box that is hidden or missing counts as not ticked.
bool isChecked(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findShownItem(window, name);
    return item && item->property("checked").toBool();
}

// An item inside a disabled parent also reports itself disabled, so this tells whether the user
// could really use the control. A control that is not shown gives false too.
bool isEnabled(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findShownItem(window, name);
    return item && item->isEnabled();
}

} // namespace

// Each test gets a fresh model and window, while the engine is kept for all of them. The members
// are declared in the order engine, model, window, so destruction runs the other way and the
// window goes before what it uses.
class DeviceSnapshotViewTest : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<wl::DeviceSnapshotViewModel> m_model;
    std::unique_ptr<QObject> m_root;
    // Belongs to m_root and is the same object seen as a window. It is valid from init() to
    // cleanup().
    QQuickWindow* m_window = nullptr;

    // Flips a box and waits until it shows the opposite of its earlier state, so it works in both
    // directions. The box must be shown and enabled, otherwise the wait fails.
    void toggle(const QString& name)
    {
        const bool before = isChecked(m_window, name);
        click(m_window, findShownItem(m_window, name));
        QTRY_COMPARE(isChecked(m_window, name), !before);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        // The application's own QML modules are compiled into the resources under this path.
        // Without it the import of Wanderloom.Explore would not be found.
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void init()
    {
        m_model = std::make_unique<wl::DeviceSnapshotViewModel>();
        // A fixed moment keeps the expected dates stable. The cut-offs lie one month before it, so
        // both start at 2026-05-20.
        m_model->setSelection(wl::SnapshotSelection(QDateTime(QDate(2026, 6, 20), QTime(15, 30))));
        wl::test::failOnQmlWarnings();
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick.Controls\nimport Wanderloom.Explore\n"
                          "ApplicationWindow { width: 700; height: 720; visible: true\n"
                          "  required property DeviceSnapshotViewModel model\n"
                          "  DeviceSnapshotView { viewModel: model; shown: true } }",
            QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The model is a required property, so it has to be given while the object is created and
        // cannot be set afterwards. The window gets a plain pointer, and m_model stays the owner.
        m_root.reset(component.createWithInitialProperties({ { "model", QVariant::fromValue(m_model.get()) } }));
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_window = qobject_cast<QQuickWindow*>(m_root.get());
        QVERIFY(m_window);
        // Clicks need a window that is really on screen, so no test starts before that.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("snapshotSelectionForm")));
    }

    void cleanup()
    {
        // The window goes first because its bindings read the model. The other way round they
        // would be evaluated against a missing object.
        m_root.reset();
        m_model.reset();
    }

    // Every icon the sheet shows is in the app's set.
    void theSheetsIconsExist()
    {
        for (const char* name : { "circle", "arrow.down.circle", "checkmark.circle.fill", "minus.circle",
                 "xmark.circle.fill", "exclamationmark.triangle.fill" })
            QVERIFY2(wl::IconSet::iconURL(QString::fromLatin1(name)), name);
    }

    // Sub-options never count as a selection; a folder switched off keeps its sub-option's
    // tick, only disabled.
    void startNeedsAFolder()
    {
        // Ticked while SQLite is still on, because the box is disabled once its folder is switched
        // off. The loop then clears the six folders that are ticked by default.
        toggle(QStringLiteral("snapshotSqliteCopyAllCheck"));
        for (const char* name : { "snapshotGarminCheck", "snapshotTripsCheck", "snapshotSqliteCheck",
                 "snapshotSystemGPXCheck", "snapshotGPXCheck", "snapshotVehicleCheck" })
            toggle(QString::fromLatin1(name));
        QVERIFY(m_model->sqliteCopyAll());
        QVERIFY(!m_model->hasSelection());
        QVERIFY(!isEnabled(m_window, QStringLiteral("snapshotStartButton")));
        QVERIFY(!isEnabled(m_window, QStringLiteral("snapshotSqliteCopyAllCheck")));
        QVERIFY(isChecked(m_window, QStringLiteral("snapshotSqliteCopyAllCheck")));

        // Themes is off by default, so this click makes it the single ticked folder, which is
        // enough to enable the button.
        toggle(QStringLiteral("snapshotThemesCheck"));
        QVERIFY(isEnabled(m_window, QStringLiteral("snapshotStartButton")));
    }

    // The date row follows its folder and its own tick; a day picked in the grid becomes the
    // cut-off's day at the same time of day.
    void aDayIsPickedForTheCutoff()
    {
        // Two conditions are stacked here: the folder enables the filter's box, and the box
        // enables the date button. Each step is checked before the next click.
        QVERIFY(!isEnabled(m_window, QStringLiteral("snapshotPOIDateFilterCheck")));
        toggle(QStringLiteral("snapshotPOICheck"));
        QVERIFY(isEnabled(m_window, QStringLiteral("snapshotPOIDateFilterCheck")));
        QVERIFY(!isEnabled(m_window, QStringLiteral("snapshotPOIDateButton")));
        toggle(QStringLiteral("snapshotPOIDateFilterCheck"));
        QVERIFY(m_model->poiDateFilter());
        QCOMPARE(findShownItem(m_window, QStringLiteral("snapshotPOIDateButton"))->property("text").toString(),
            QStringLiteral("2026-05-20"));

        click(m_window, findShownItem(m_window, QStringLiteral("snapshotPOIDateButton")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("snapshotPOIDay_3")));
        saveScreenshot(m_window, QStringLiteral("snapshot-date-picker"));
        // Read before the click for the comparison afterwards. It is taken in local time because
        // the picked day is a local day, and in UTC the same moment can fall on another date.
        const QTime time = m_model->selection().poiDateCutoff.toLocalTime().time();
        click(m_window, findShownItem(m_window, QStringLiteral("snapshotPOIDay_3")));
        // The grid opens on the month of the current cut-off, May 2026, so the cell for day 3
        // means 2026-05-03.
        QTRY_COMPARE(m_model->poiCutoffDate(), QDate(2026, 5, 3));
        QCOMPARE(m_model->selection().poiDateCutoff.toLocalTime().time(), time);
        QTRY_COMPARE(findShownItem(m_window, QStringLiteral("snapshotPOIDateButton"))->property("text").toString(),
            QStringLiteral("2026-05-03"));
        // The Themes row is untouched.
        QCOMPARE(m_model->themesCutoffDate(), QDate(2026, 5, 20));
    }
};

QTEST_MAIN(DeviceSnapshotViewTest)
#include "tst_DeviceSnapshotView.moc"
