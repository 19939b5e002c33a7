/*
 * Runs a library area controller against real files in temporary folders, joined with a files view
 * model and, where a device matters, a trip list model. The slots that work on files write them
 * first, wait for a listing, then act as the window would: click rows, open the save sheet,
 * import, or trigger a toolbar command. Outcomes are read back from the models and from the disk.
 * Transfers, imports and listings end after the starting call has returned, so the checks on them
 * wait with awaitTask or a QTRY macro. Rows can be clicked only once they are listed.
 */
#include "screens/library/LibraryGPXAreaController.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace wl;

// Lets the optional travel through a QVariant as the "type" data column; the macro has to stand at
// global scope, outside the wl namespace.
Q_DECLARE_METATYPE(std::optional<wl::GarminDeviceType>)

class TestLibraryGPXAreaController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // Points the writable standard locations at test folders, so a run does not touch the
        // user's own settings or data.
        QStandardPaths::setTestModeEnabled(true);
    }

    // The custom folder is offered by the navigator's model as its identity tells it, a
    // mounted volume's too, and the identity goes with the transfer.
    void customFolderFollowsTheNavigatorsIdentity_data()
    {
        QTest::addColumn<std::optional<GarminDeviceType>>("type");
        QTest::addColumn<bool>("offered");
        // The empty optional makes the test set no identity at all, so this row checks the state a
        // new trip list starts in.
        QTest::newRow("no navigator known") << std::optional<GarminDeviceType>() << false;
        QTest::newRow("zumo XT") << std::optional(GarminDeviceType::zumoXT) << false;
        QTest::newRow("zumo XT2") << std::optional(GarminDeviceType::zumoXT2) << true;
        QTest::newRow("zumo XT3") << std::optional(GarminDeviceType::zumoXT3) << true;
    }

    void customFolderFollowsTheNavigatorsIdentity()
    {
        QFETCH(std::optional<GarminDeviceType>, type);
        QFETCH(bool, offered);
        QTemporaryDir library;
        LibraryGPXFilesViewModel files(library.path());
        LibraryGPXAreaController controller(&files, nullptr);
        TripListViewModel trips;
        controller.setTripList(&trips);
        if (type) {
            GarminDeviceIdentity identity;
            identity.deviceId = QStringLiteral("3456789012");
            identity.detectedType = *type;
            trips.setDetectedDeviceIdentity(identity);
            // Only the trip list was given the identity, so finding its ID here shows that the
            // controller takes it from there. The check stays inside the branch because without a
            // type there is no identity to dereference.
            QCOMPARE(controller.deviceIdentity()->deviceId, identity.deviceId);
        }
        QCOMPARE(controller.canUseCustomFolder(), offered);
    }

    // The sheet can be closed while a transfer runs and opened for another file: it comes
    // back for the file being sent, so the outcome is never shown as another file's.
    void saveSheetShowsTheOutcomeOfTheFileItWasFor()
    {
        QTemporaryDir library;
        QTemporaryDir volume;
        const QByteArray ride = wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx")));
        wl::test::writeFile(library.filePath(QStringLiteral("a.gpx")), ride);
        wl::test::writeFile(library.filePath(QStringLiteral("b.gpx")), ride);
        LibraryGPXFilesViewModel files(library.path());
        LibraryGPXAreaController controller(&files, nullptr);
        TripListViewModel trips;
        controller.setTripList(&trips);
        // The temporary folder plays the mounted volume. Loading it ends later, and the transfer
        // below needs an active source, hence the wait.
        trips.loadVolume(QUrl::fromLocalFile(volume.path()));
        QTRY_VERIFY(trips.hasActiveSource());
        wl::test::awaitTask(files.reload());
        files.clickRow(QStringLiteral("f/a.gpx"), 0);
        controller.presentSaveOnDevice();
        QCOMPARE(controller.saveSheetFileName(), QStringLiteral("a.gpx"));
        controller.startTransfer(false, false, QString(), false);
        // The transfer must still be running here: if it had already ended, dismissing and
        // reopening the sheet would no longer test an interrupted view of it.
        QVERIFY(controller.toDevice()->isTransferring());

        controller.dismissSaveOnDevice();
        files.clickRow(QStringLiteral("f/b.gpx"), 0);
        controller.presentSaveOnDevice();
        QVERIFY(controller.showSaveOnDeviceSheet());
        // b.gpx is the selected row by now, yet the sheet keeps the name a.gpx because that
        // transfer has not ended.
        QCOMPARE(controller.saveSheetFileName(), QStringLiteral("a.gpx"));
        QTRY_VERIFY(!controller.toDevice()->isTransferring());
        QCOMPARE(controller.toDevice()->transferResult(), QStringLiteral("GPX file saved to device."));
        QCOMPARE(controller.saveSheetFileName(), QStringLiteral("a.gpx"));
        QVERIFY(QFile::exists(volume.filePath(QStringLiteral("GPX/a.gpx"))));
        // Together with the check above this shows that selecting b.gpx in mid-transfer did not
        // redirect the bytes being sent.
        QVERIFY(!QFile::exists(volume.filePath(QStringLiteral("GPX/b.gpx"))));

        // Once it has ended, the sheet is for the selected file again, without that outcome.
        controller.dismissSaveOnDevice();
        controller.presentSaveOnDevice();
        QCOMPARE(controller.saveSheetFileName(), QStringLiteral("b.gpx"));
        QCOMPARE(controller.toDevice()->transferResult(), QString());
    }

    // "Import GPX File..." with several files: one alert names every file that was refused
    // and why, in the order chosen; the others are imported.
    void everyRefusedImportIsNamedWithItsReason()
    {
        QTemporaryDir library;
        QTemporaryDir elsewhere;
        const QByteArray ride = wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx")));
        wl::test::writeFile(library.filePath(QStringLiteral("Taken.gpx")), ride);
        // Later.gpx is chosen after the two unusable entries, so its arrival shows that a refusal
        // does not stop the rest of the choice.
        for (const char* name : { "Taken.gpx", "Fine.gpx", "Later.gpx" })
            wl::test::writeFile(elsewhere.filePath(QLatin1String(name)), ride);
        // The name ends in .gpx but the root element is another one, so the refusal has to come
        // from the content.
        wl::test::writeFile(elsewhere.filePath(QStringLiteral("notes.gpx")), "<?xml version=\"1.0\"?><kml/>");
        QVERIFY(QDir().mkpath(elsewhere.filePath(QStringLiteral("folder.gpx"))));
        LibraryGPXFilesViewModel files(library.path());
        LibraryGPXAreaController controller(&files, nullptr);
        wl::test::awaitTask(files.reload());

        // Of these five, Taken, notes and folder are refused and Fine and Later go in, which gives
        // the count of 3 in the message.
        files.importFiles({ QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("Taken.gpx"))),
            QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("Fine.gpx"))),
            QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("notes.gpx"))),
            QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("folder.gpx"))),
            QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("Later.gpx"))) });
        QTRY_VERIFY(!controller.importError().isEmpty());
        QCOMPARE(controller.importError(),
            QStringLiteral("3 files were not imported:\n\n"
                           "An item named \"Taken\" already exists in this folder.\n"
                           "The file \"notes.gpx\" couldn't be imported because it is not a GPX file: it begins with "
                           "the element \"kml\".\n"
                           "The file \"folder.gpx\" couldn't be imported because it is a folder, not a file."));
        QTRY_COMPARE(files.listedFiles(), (QStringList { "Fine.gpx", "Later.gpx", "Taken.gpx" }));

        // One refusal alone is told as it is.
        controller.setImportError(QString());
        // Fine.gpx was imported just above, so this second import meets its own copy. A single
        // refusal comes without the count line.
        files.importFiles({ QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("Fine.gpx"))) });
        QTRY_COMPARE(controller.importError(), QStringLiteral("An item named \"Fine\" already exists in this folder."));
    }

    // Several selected rows go after one confirmation; a folder with contents among them
    // brings the warning first.
    void deletesSeveralSelectedRows()
    {
        QTemporaryDir library;
        for (const char* name : { "a.gpx", "b.gpx", "c.gpx", "F/inner.gpx" }) {
            // Creates the parent first, which matters for F/inner.gpx: it makes F a folder with
            // contents.
            QDir().mkpath(QFileInfo(library.filePath(QLatin1String(name))).absolutePath());
            wl::test::writeFile(library.filePath(QLatin1String(name)), "<gpx/>");
        }
        LibraryGPXFilesViewModel files(library.path());
        LibraryGPXAreaController controller(&files, nullptr);
        wl::test::awaitTask(files.reload());
        // Looks the command up at each call, so it reads the present state; a command that is not
        // in the list counts as disabled.
        const auto deleteEnabled = [&] {
            for (const ToolbarCommand& command : controller.commands()->commands()) {
                if (command.id == LibraryFolderCommands::deleteSelectedId)
                    return command.enabled;
            }
            return false;
        };
        DeleteConfirmationViewModel* deletion = controller.folderCommands()->deletion();

        files.clickRow(QStringLiteral("f/a.gpx"), 0);
        files.clickRow(QStringLiteral("f/b.gpx"), Qt::ControlModifier);
        QVERIFY(deleteEnabled());
        controller.commands()->trigger(LibraryFolderCommands::deleteSelectedId);
        QVERIFY(deletion->isConfirmationShown());
        QCOMPARE(deletion->message(), QStringLiteral("Delete 2 items? This action cannot be undone."));
        deletion->confirmDelete();
        QTRY_COMPARE(files.listedFiles(), QStringList { "c.gpx" });
        // The IDs of deleted rows must leave the selection too, or later commands would act on
        // entries that are gone.
        QVERIFY(files.selectedItemIds().isEmpty());
        QCOMPARE(deletion->errorMessage(), QString());

        files.clickRow(QStringLiteral("d/F"), 0);
        files.clickRow(QStringLiteral("f/c.gpx"), Qt::ControlModifier);
        controller.commands()->trigger(LibraryFolderCommands::deleteSelectedId);
        // F still holds inner.gpx, so the mixed selection of F and c.gpx leads to the stronger
        // warning and not to the plain confirmation.
        QVERIFY(deletion->isNonEmptyWarningShown());
        deletion->confirmDeleteAnyway();
        QTRY_VERIFY(files.items().isEmpty());
        // Reads the disk as well, since an empty list alone would not prove that the folder and
        // its contents were removed.
        QCOMPARE(QDir(library.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(TestLibraryGPXAreaController)
#include "tst_LibraryGPXAreaController.moc"
