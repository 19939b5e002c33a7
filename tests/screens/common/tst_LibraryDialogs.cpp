/*
 * Drives the name prompt and the delete confirmation against real files in a temporary folder,
 * first as bare view models and then through their QML alerts in a window. TemporaryArea stands in
 * for a library area: it hands the view models a selection query and coroutines that create or
 * delete, records what it was asked to do, and fails on demand. A creation runs from present()
 * through setName() and create() to creationFinished; a deletion runs from requestDelete(), which
 * reads the selection and picks one of two alerts, through a confirmation to deletionFinished. The
 * area has to be attached before the view model is used and has to outlive it, since the
 * operations point back at it.
 */
#include "platform/SafePath.h"
#include "screens/common/DeleteConfirmationViewModel.h"
#include "screens/common/NameDialogViewModel.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using wl::DeleteConfirmationViewModel;
using wl::LibraryDeleteTarget;
using wl::NameDialogViewModel;
using Kind = LibraryDeleteTarget::Kind;

namespace {

// An area over a temporary library folder: creates and deletes real folders there.
struct TemporaryArea {
    // QTemporaryDir removes itself with its contents when it is destroyed, and every test makes an
    // area of its own, so nothing made by one data row is met by the next.
    QTemporaryDir root;
    // What the selection query answers at the moment it is asked. Tests change it between the
    // request and the confirmation to act out a selection that vanishes.
    std::optional<LibraryDeleteTarget> selected;
    // Names the create operation was called with, noted before the folder is made. A name refused
    // by the view model therefore never shows up here, while one that failed in mkdir would.
    QStringList created;
    // Targets the delete operation was called with, noted before anything is removed, so an empty
    // list proves that the operation did not get as far as the disk.
    QList<LibraryDeleteTarget> deleted;
    // Any text here makes both operations throw it before they record or touch anything. It is
    // read at call time, so a test may set it after attach().
    QString failure;

    // The operation captures this area by pointer. The tests declare the area before the view
    // model, so it is destroyed after it and the pointer stays valid.
    void attach(NameDialogViewModel& dialog)
    {
        // Captures of a coroutine lambda live in the closure and not in the coroutine frame. This
        // body has no co_await, so it runs through in one go; with one added, the stored closure
        // would have to live until the coroutine resumes. The name is taken by value because
        // parameters are copied into the frame.
        dialog.setCreateOperation([this](QString name) -> QCoro::Task<void> {
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            created << name;
            // mkdir makes a single level and fails when the folder is already there, so neither a
            // missing parent nor a duplicate name can pass as a success.
            const std::optional<QString> path = wl::joinInside(root.path(), name);
            if (!path || !QDir().mkdir(*path))
                throw std::runtime_error("mkdir failed");
            // With no other coroutine keyword in the body, this line is what makes the lambda a
            // coroutine. Without it the function would run off its end without returning a Task.
            co_return;
        });
    }
    void attach(DeleteConfirmationViewModel& confirmation)
    {
        // The query reads the member anew at each call instead of keeping a copy, which is what
        // lets a test change the selection while an alert is open.
        confirmation.setSelectionQuery([this] { return selected; });
        confirmation.setDeleteOperation([this](LibraryDeleteTarget target) -> QCoro::Task<void> {
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            deleted << target;
            // The path is built from the target's own parent folder and not from root, so a target
            // that carried the wrong folder would leave the expected item on disk and be noticed.
            const std::optional<QString> path = wl::joinInside(target.parentFolder, target.name);
            if (!path)
                throw std::runtime_error("outside");
            // The removal is recursive because "Delete Anyway" has to take a folder together with
            // its contents.
            if (target.kind == Kind::folder)
                QDir(*path).removeRecursively();
            else
                QFile::remove(*path);
            co_return;
        });
    }
    LibraryDeleteTarget folder(const QString& name) { return { Kind::folder, name, root.path() }; }
    LibraryDeleteTarget file(const QString& name) { return { Kind::file, name, root.path() }; }
};

// The count has to be exactly one since the spy was made, so this serves for the first signal
// alone; a later one needs its own comparison. A failure inside returns from this helper and not
// from the test that called it.
void waitForSignal(QSignalSpy& spy)
{
    QTRY_COMPARE(spy.count(), 1);
}

} // namespace

class LibraryDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. The style has to be chosen before any QML that imports Qt
    // Quick Controls is loaded, as it cannot be changed afterwards.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
    }

    void trimsOnlySpacesAndTabs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces around") << " Trips "
                                       << "Trips";
        QTest::newRow("tab at the end") << "Alps\t"
                                        << "Alps";
        QTest::newRow("spaces inside stay") << "  Summer 2026 "
                                            << "Summer 2026";
        QTest::newRow("only blanks") << " \t  "
                                     << "";
        // QString::trimmed() would drop this line break too. The row holds trimmedName() to blanks
        // and tabs, so a line break in a name stays visible to whatever checks the name next.
        QTest::newRow("line break stays") << "Alps\n"
                                          << "Alps\n";
    }
    void trimsOnlySpacesAndTabs()
    {
        QFETCH(QString, typed);
        QFETCH(QString, trimmed);
        QCOMPARE(NameDialogViewModel::trimmedName(typed), trimmed);
    }

    // The "created" column serves twice: as the names the operation must receive and as the exact
    // listing of the library folder afterwards. "refused" says whether an error message is
    // expected.
    void createsOneFolderOfTheTypedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<bool>("refused");
        QTest::newRow("trimmed") << " Trips " << QStringList { "Trips" } << false;
        // Trimmed, this name is empty: the prompt closes, but no operation runs and no message
        // appears, so the test must not wait for a signal here.
        QTest::newRow("blank creates nothing and says nothing") << "   " << QStringList() << false;
        QTest::newRow("a path is refused") << "Rides/2026" << QStringList() << true;
        QTest::newRow("a way out is refused") << "../Elsewhere" << QStringList() << true;
        QTest::newRow("backslash is refused") << "a\\b" << QStringList() << true;
        // The blanks go first and ".." is left, so this row shows that the check is made on the
        // trimmed name and not on the typed one.
        QTest::newRow("dot-dot is refused") << " .. " << QStringList() << true;
        QTest::newRow("dot is refused") << "." << QStringList() << true;
        // Put together from a QChar, because a plain literal read as a C string would end at the
        // NUL and leave just "a".
        QTest::newRow("NUL is refused") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
                                        << QStringList() << true;
        // A leading dot alone is no reason to refuse. The folder is hidden on Unix, which is why
        // the listing in the test asks for hidden entries.
        QTest::newRow("leading dot is a name") << ".hidden" << QStringList { ".hidden" } << false;
    }
    // For the refused rows the area's list stays empty although an error is set, which shows that
    // the view model turns the name down before it calls the operation.
    void createsOneFolderOfTheTypedName()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, created);
        QFETCH(bool, refused);
        TemporaryArea area;
        NameDialogViewModel dialog;
        area.attach(dialog);
        // The spy has to exist before create(), or a signal sent during that call would be missed.
        QSignalSpy finished(&dialog, &NameDialogViewModel::creationFinished);

        dialog.present();
        QVERIFY(dialog.isShown());
        dialog.setName(typed);
        dialog.create();
        // The prompt closes at once in every row, also for a refused name; the refusal is told
        // through errorMessage() and not by keeping the prompt open.
        QVERIFY(!dialog.isShown());
        // A refusal ends with creationFinished just as a creation does. The blank name is the one
        // row with nothing to wait for.
        if (!created.isEmpty() || refused)
            waitForSignal(finished);
        // Gives work that is still queued a chance to run, so that a folder wrongly made for a
        // blank name would show up in the checks below.
        QCoreApplication::processEvents();
        QCOMPARE(area.created, created);
        QCOMPARE(dialog.errorMessage().isEmpty(), !refused);
        if (refused)
            QVERIFY(dialog.errorMessage().contains(QStringLiteral("cannot be used as a name")));
        // Nothing was made outside the library folder, and only what was asked inside it.
        QCOMPARE(QDir(area.root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), created);
        // The row "../Elsewhere" would land beside the temporary folder: for a root of /tmp/abc
        // this looks for /tmp/Elsewhere.
        QVERIFY(!QFileInfo::exists(QFileInfo(area.root.path()).dir().filePath(QStringLiteral("Elsewhere"))));
        // "Create" keeps the typed text; the next opening empties it.
        QCOMPARE(dialog.name(), typed);
        dialog.present();
        QCOMPARE(dialog.name(), QString());
    }

    void reportsAFailedCreationAndCancelEmptiesTheName()
    {
        TemporaryArea area;
        NameDialogViewModel dialog;
        area.attach(dialog);
        QSignalSpy finished(&dialog, &NameDialogViewModel::creationFinished);
        area.failure = QStringLiteral("A folder named \"Trips\" already exists.");
        dialog.present();
        dialog.setName(QStringLiteral("Trips"));
        dialog.create();
        waitForSignal(finished);
        // The signal's first argument tells success, so false here belongs to the exception thrown
        // by the area. Its text has to reach errorMessage() unchanged, quotes included.
        QCOMPARE(finished.constFirst().constFirst().toBool(), false);
        QCOMPARE(dialog.errorMessage(), area.failure);

        dialog.present();
        dialog.setName(QStringLiteral("Rides"));
        dialog.cancel();
        QVERIFY(!dialog.isShown());
        QCOMPARE(dialog.name(), QString());
        // Cancelling and dismissing differ: cancel() empties the name, while dismiss() leaves it
        // as it was.
        dialog.setName(QStringLiteral("Kept"));
        dialog.dismiss();
        QCOMPARE(dialog.name(), QStringLiteral("Kept"));
    }

    void choosesTheAlertByTheFolderContents_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("contents"); // entries made inside the item; "dir/" a folder
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QString>("message");
        QTest::newRow("file") << int(Kind::file) << "Ride.gpx" << QStringList() << false
                              << "Delete \"Ride.gpx\"? This action cannot be undone.";
        // On disk this item is a folder with a file in it, but its kind is file. The kind decides
        // the alert, so the contents are not held against it and no warning comes.
        QTest::newRow("package, whatever it holds")
            << int(Kind::file) << "Cafés.wlpoi" << QStringList { "waypoints.gpx" } << false
            << "Delete \"Cafés.wlpoi\"? This action cannot be undone.";
        QTest::newRow("empty folder") << int(Kind::folder) << "Empty" << QStringList() << false
                                      << "Delete the folder \"Empty\"? This action cannot be undone.";
        // A hidden file counts as contents, since it would be lost with the folder like any other.
        QTest::newRow("folder with a hidden file")
            << int(Kind::folder) << "Hidden" << QStringList { ".DS_Store" } << true
            << "Delete the folder \"Hidden\"? This action cannot be undone.";
        QTest::newRow("folder with a folder") << int(Kind::folder) << "Nested" << QStringList { "Inner/" } << true
                                              << "Delete the folder \"Nested\"? This action cannot be undone.";
        // Its contents are unknown, so the rider is warned.
        QTest::newRow("folder that cannot be listed") << int(Kind::folder) << "Gone" << QStringList() << true
                                                      << "Delete the folder \"Gone\"? This action cannot be undone.";
        QTest::newRow("folder name that leaves the library") << int(
            Kind::folder) << ".." << QStringList() << true << "Delete the folder \"..\"? This action cannot be undone.";
    }
    // message() is compared in the warned rows too: it follows from the target alone, whichever
    // alert opens. The warning shows a text of its own, which the window test below checks.
    void choosesTheAlertByTheFolderContents()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, contents);
        QFETCH(bool, warned);
        QFETCH(QString, message);
        TemporaryArea area;
        DeleteConfirmationViewModel confirmation;
        area.attach(confirmation);
        const QString path = area.root.filePath(name);
        // A file without contents is written as a plain file. The package row has contents and so
        // goes on to mkpath, which makes it a folder. "Gone" is left out so that it cannot be
        // listed, and ".." because it would name the parent of the temporary folder.
        if (Kind(kind) == Kind::file && contents.isEmpty())
            wl::test::writeFile(path, "gpx");
        else if (name != QLatin1String("Gone") && name != QLatin1String(".."))
            QVERIFY(QDir().mkpath(path));
        for (const QString& entry : contents) {
            // A trailing slash marks a folder to make: "Inner/" becomes a folder inside the item,
            // while ".DS_Store" becomes a file.
            if (entry.endsWith(u'/'))
                QVERIFY(QDir(path).mkpath(entry));
            else
                wl::test::writeFile(QDir(path).filePath(entry), "x");
        }

        area.selected = LibraryDeleteTarget { Kind(kind), name, area.root.path() };
        confirmation.requestDelete();
        // Read straight after the request with no events run in between, so the contents are
        // examined within requestDelete() itself. Exactly one of the two alerts is open.
        QCOMPARE(confirmation.isConfirmationShown(), !warned);
        QCOMPARE(confirmation.isNonEmptyWarningShown(), warned);
        QCOMPARE(confirmation.message(), message);
    }

    void withoutSelectionNothingOpens()
    {
        TemporaryArea area;
        DeleteConfirmationViewModel confirmation;
        area.attach(confirmation);
        confirmation.requestDelete();
        QVERIFY(!confirmation.isConfirmationShown());
        QVERIFY(!confirmation.isNonEmptyWarningShown());
        // Without a target the text falls back to a neutral wording instead of showing empty
        // quotes.
        QCOMPARE(DeleteConfirmationViewModel::deleteMessage(std::nullopt),
            QStringLiteral("Delete this item? This action cannot be undone."));
    }

    // One scenario in three parts over the same area and spy, so the counts add up: one deletion
    // after the first part, still one after the second, and a second signal after the failed
    // third.
    void deletesOnlyAfterTheRightAlert()
    {
        TemporaryArea area;
        DeleteConfirmationViewModel confirmation;
        area.attach(confirmation);
        QSignalSpy finished(&confirmation, &DeleteConfirmationViewModel::deletionFinished);
        QVERIFY(QDir(area.root.path()).mkdir(QStringLiteral("Alps")));
        area.selected = area.folder(QStringLiteral("Alps"));

        // The folder was empty when asked, but a file arrived before "Delete": the warning
        // comes up instead, and nothing is deleted yet.
        confirmation.requestDelete();
        QVERIFY(confirmation.isConfirmationShown());
        wl::test::writeFile(area.root.filePath(QStringLiteral("Alps/Pass.gpx")), "gpx");
        // Confirming lists the folder again instead of relying on what was seen at the request.
        // The folder now holds Pass.gpx, so the plain alert gives way to the warning.
        confirmation.confirmDelete();
        QVERIFY(!confirmation.isConfirmationShown());
        QVERIFY(confirmation.isNonEmptyWarningShown());
        // Lets a deletion that was started by mistake run before the checks that nothing was
        // deleted.
        QCoreApplication::processEvents();
        QVERIFY(area.deleted.isEmpty());
        QVERIFY(QFileInfo::exists(area.root.filePath(QStringLiteral("Alps/Pass.gpx"))));

        // "Delete Anyway" deletes the folder with its contents.
        confirmation.confirmDeleteAnyway();
        QVERIFY(!confirmation.isNonEmptyWarningShown());
        waitForSignal(finished);
        QCOMPARE(area.deleted, QList { area.folder(QStringLiteral("Alps")) });
        QVERIFY(!QFileInfo::exists(area.root.filePath(QStringLiteral("Alps"))));
        QCOMPARE(confirmation.errorMessage(), QString());

        // The selection vanished before the press: nothing happens.
        wl::test::writeFile(area.root.filePath(QStringLiteral("Ride.gpx")), "gpx");
        area.selected = area.file(QStringLiteral("Ride.gpx"));
        confirmation.requestDelete();
        area.selected.reset();
        // The selection is asked for again at the press and is now empty, so the list of deleted
        // targets keeps its one entry from the first part.
        confirmation.confirmDelete();
        QCoreApplication::processEvents();
        QCOMPARE(area.deleted.size(), 1);

        // A failed delete says why.
        area.selected = area.file(QStringLiteral("Ride.gpx"));
        area.failure = QStringLiteral("Permission denied");
        confirmation.requestDelete();
        confirmation.confirmDelete();
        // Two signals are due by now, one from "Delete Anyway" and this one, so waitForSignal(),
        // which expects a single one, does not fit. The last entry has to be read, as the first
        // still tells of the success.
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.last().constFirst().toBool(), false);
        QCOMPARE(confirmation.errorMessage(), QStringLiteral("Permission denied"));
        QVERIFY(QFileInfo::exists(area.root.filePath(QStringLiteral("Ride.gpx"))));
    }

    // The alerts as the rider sees them, over a temporary library folder.
    void alertsShowTheirTextsAndAct()
    {
        TemporaryArea area;
        NameDialogViewModel dialog;
        DeleteConfirmationViewModel confirmation;
        area.attach(dialog);
        area.attach(confirmation);
        // Declared after the view models, with the component and the window after it in turn.
        // Destruction runs the other way: the window goes first, while the engine and the view
        // models it is bound to still exist.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        wl::test::failOnQmlWarnings();
        QQmlComponent component(&engine);
        // importError is a var so that it can hold either null or a text. The window owns that
        // state: the alert merely reports that it was cleared, and the handler sets the property
        // back to null.
        component.setData(
            "import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.Common\n"
            "ApplicationWindow {\n"
            "  id: win; width: 800; height: 600; visible: true\n"
            "  required property NameDialogViewModel nameModel\n"
            "  required property DeleteConfirmationViewModel deleteModel\n"
            "  property var importError: null\n"
            "  NameAlert { objectName: \"newFolder\"; viewModel: win.nameModel; titleText: \"New Folder\";\n"
            "    message: \"Enter a name for the new folder.\"; fieldPlaceholder: \"Folder Name\" }\n"
            "  DeleteConfirmationAlerts { objectName: \"gpxFiles\"; viewModel: win.deleteModel }\n"
            "  MessageAlert { objectName: \"importFailed\"; titleText: \"Import Failed\";\n"
            "    text: win.importError; onCleared: win.importError = null }\n"
            "}\n",
            QUrl());
        // The two models are required properties, so they have to be given at creation; setting
        // them afterwards would be too late and creation would fail.
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({ { QStringLiteral("nameModel"), QVariant::fromValue(&dialog) },
                { QStringLiteral("deleteModel"), QVariant::fromValue(&confirmation) } }));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        using wl::test::findShownItem;

        // "New Folder": the typed name, trimmed, becomes the folder.
        dialog.present();
        // Alerts open and close over several turns of the event loop, so their items are polled
        // for. Buttons are looked up by their label, as in "alertButton_Create".
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Create")));
        QCOMPARE(findShownItem(window, QStringLiteral("alertTitle"))->property("text").toString(),
            QStringLiteral("New Folder"));
        QCOMPARE(findShownItem(window, QStringLiteral("alertMessage"))->property("text").toString(),
            QStringLiteral("Enter a name for the new folder."));
        QQuickItem* field = findShownItem(window, QStringLiteral("alertTextField"));
        QVERIFY(field);
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Folder Name"));
        // Typed keys go to the item with active focus, so typing before the field has it would
        // lose the text.
        QTRY_VERIFY(field->hasActiveFocus());
        wl::test::typeText(window, QStringLiteral(" Trips "));
        // The model holds the text exactly as typed, blanks included. Trimming happens on
        // creation, which is why the area is given "Trips" below.
        QCOMPARE(dialog.name(), QStringLiteral(" Trips "));
        wl::test::saveScreenshot(window, QStringLiteral("library-new-folder"));
        wl::test::click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        QTRY_VERIFY(!dialog.isShown());
        QTRY_COMPARE(area.created, QStringList { "Trips" });
        QVERIFY(QFileInfo(area.root.filePath(QStringLiteral("Trips"))).isDir());
        // Waits until the prompt is gone, so that the next lookup of the same names cannot find
        // items of an alert that is still closing.
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_Create")));

        // Reopened: empty again; Escape cancels.
        dialog.present();
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertTextField")));
        QCOMPARE(findShownItem(window, QStringLiteral("alertTextField"))->property("text").toString(), QString());
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertTextField"))->hasActiveFocus());
        wl::test::typeText(window, QStringLiteral("x"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isShown());
        QCOMPARE(dialog.name(), QString());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertTextField")));

        // A folder with contents: the warning, then "Delete Anyway".
        wl::test::writeFile(area.root.filePath(QStringLiteral("Trips/.hidden")), "x");
        // This is the folder made through the prompt above, now with a hidden file in it, so this
        // part depends on the first one having passed.
        area.selected = area.folder(QStringLiteral("Trips"));
        confirmation.requestDelete();
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Delete Anyway")));
        QCOMPARE(findShownItem(window, QStringLiteral("alertTitle"))->property("text").toString(),
            QStringLiteral("Folder is not empty"));
        QCOMPARE(findShownItem(window, QStringLiteral("alertMessage"))->property("text").toString(),
            QStringLiteral("This folder contains items. Deleting it will remove all its contents."));
        QVERIFY(findShownItem(window, QStringLiteral("alertButton_Cancel")));
        wl::test::saveScreenshot(window, QStringLiteral("library-folder-not-empty"));
        wl::test::click(window, findShownItem(window, QStringLiteral("alertButton_Delete Anyway")));
        QTRY_VERIFY(!QFileInfo::exists(area.root.filePath(QStringLiteral("Trips"))));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_Delete Anyway")));

        // A file: the plain alert names it; "Cancel" keeps it.
        wl::test::writeFile(area.root.filePath(QStringLiteral("Ride.gpx")), "gpx");
        area.selected = area.file(QStringLiteral("Ride.gpx"));
        confirmation.requestDelete();
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Delete")));
        QCOMPARE(findShownItem(window, QStringLiteral("alertMessage"))->property("text").toString(),
            QStringLiteral("Delete \"Ride.gpx\"? This action cannot be undone."));
        wl::test::click(window, findShownItem(window, QStringLiteral("alertButton_Cancel")));
        QTRY_VERIFY(!confirmation.isConfirmationShown());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_Delete")));
        QVERIFY(QFileInfo::exists(area.root.filePath(QStringLiteral("Ride.gpx"))));

        // An information alert shows its text until "OK" clears it.
        object->setProperty("importError", QStringLiteral("The file is not a GPX file."));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_OK")));
        QCOMPARE(findShownItem(window, QStringLiteral("alertMessage"))->property("text").toString(),
            QStringLiteral("The file is not a GPX file."));
        wl::test::click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        // The property has to be null again before the last step: assigning a value equal to the
        // current one sends no change signal, so the same text would not open the alert a second
        // time.
        QTRY_VERIFY(object->property("importError").isNull());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_OK")));
        // The same text again shows the alert again.
        object->setProperty("importError", QStringLiteral("The file is not a GPX file."));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_OK")));
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source and
// not in a header; its meta-object code needs the full class definition.
WL_TEST_GUI_MAIN(LibraryDialogsTest)
#include "tst_LibraryDialogs.moc"
