// The library's vehicles area: folders and ".srf" files of the folder shown in the library
// order, thumbnails kept by the file's identity (two folders' files of one name each get
// their own), folder creation and deletion, ".srf" import with its duplicate refusal, the
// refresh after a save and the send of the selected file onto a mounted navigator.
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"
#include "screens/vehicles/VehicleThumbnails.h"
#include "tests/screens/library/LibraryFolderNameRows.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HostileFiles.h"
#include "tests/screens/vehicles/VehicleTestFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "vehicles/SRFParser.h"
#include "model/VehicleFileItem.h"
#include "platform/GuardedFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using wl::LibraryVehicleItem;
using wl::LibraryVehiclesAreaViewModel;
using wl::LibraryVehiclesStoreError;

namespace {

// The same icon with its first 3D pixel made opaque white: another thumbnail.
QByteArray otherIconBytes()
{
    // The parser is used only to learn what the 3D alpha bytes are; their offset then comes from a
    // search, which takes the first match. The fixture's alpha run must therefore not occur
    // earlier in the file. One byte changes and the length stays the same, so the two icons differ
    // in content but not in size.
    QByteArray bytes = wl::test::iconBytes();
    const wl::SRFFile file = wl::SRFParser::parse(bytes);
    const qsizetype alpha = bytes.indexOf(file.section3D.alphaData);
    bytes[alpha + 1] = 0; // pixel (1, 0) of frame 0: half to fully opaque
    return bytes;
}

} // namespace

// Each test body builds its own temporary library and a fresh view model, so no selection, path or
// thumbnail carries over from one test to the next. The model's file operations return tasks,
// which awaitTask finishes before the checks run. Refusals by createFolder and importVehicle
// arrive as exceptions out of awaitTask, while openFolder and uploadToDevice report theirs as
// message text.
class LibraryVehiclesAreaViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so the setting is in place for all of
    // them.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Follows one set of files through listing, rewriting, renaming and a change of folder. The
    // steps build on each other: the thumbnail counts checked later (3, then 4) depend on what the
    // earlier steps left behind.
    void listsFoldersAndIconsWithThumbnailsByIdentity()
    {
        QTemporaryDir root;
        // The names exercise the listing rules: 10 and 2 test numeric order, the upper-case suffix
        // must still count as an icon, and the text file and the hidden icon must stay out of the
        // list.
        wl::test::writeNewFile(root.filePath(QStringLiteral("Bike 10.srf")), wl::test::iconBytes());
        wl::test::writeNewFile(root.filePath(QStringLiteral("Bike 2.srf")), wl::test::iconBytes());
        wl::test::writeNewFile(root.filePath(QStringLiteral("Bike.SRF")), wl::test::iconBytes());
        wl::test::writeNewFile(root.filePath(QStringLiteral("notes.txt")), "x");
        wl::test::writeNewFile(root.filePath(QStringLiteral(".hidden.srf")), wl::test::iconBytes());
        wl::test::writeNewFile(root.filePath(QStringLiteral("Old/Bike 2.srf")), otherIconBytes());
        LibraryVehiclesAreaViewModel vm(root.path());
        wl::test::awaitTask(vm.refreshListing());
        QCOMPARE(vm.listedFolders(), QStringList { QStringLiteral("Old") });
        // Numbers compare by value, so 2 comes before 10 although "1" sorts before "2" as text.
        QCOMPARE(vm.listedFiles(),
            (QStringList { QStringLiteral("Bike 2.srf"), QStringLiteral("Bike 10.srf"), QStringLiteral("Bike.SRF") }));
        // Thumbnails may still be in the making when the listing task ends, hence the retrying
        // check. Three are expected, one for each listed file; the icon inside "Old" is not
        // counted until that folder is opened.
        QTRY_COMPARE(vm.thumbnails().size(), 3);
        const QString bike10 = root.filePath(QStringLiteral("Bike 10.srf"));
        // The key depends on the file as it is on disk, not on its path alone, so it has to be
        // taken before the file is replaced below.
        const QString firstKey = wl::VehicleThumbnails::keyForLocalFile(bike10);
        const QImage first = vm.thumbnail(firstKey);
        QVERIFY(!first.isNull());
        // A file written anew keeps one thumbnail, of what it holds now.
        QVERIFY(QFile::remove(bike10));
        // The new content has the same path and the same length as the old, so neither of these
        // can tell the two files apart.
        wl::test::writeNewFile(bike10, otherIconBytes());
        wl::test::awaitTask(vm.refreshListing());
        const QString againKey = wl::VehicleThumbnails::keyForLocalFile(bike10);
        QVERIFY(againKey != firstKey);
        // Wait for the new key first; the old entry must be gone by then, which keeps the count at
        // 3 instead of growing to 4 with a stale image.
        QTRY_VERIFY(vm.thumbnails().contains(againKey));
        QVERIFY(!vm.thumbnails().contains(firstKey));
        QCOMPARE(vm.thumbnails().size(), 3);
        QVERIFY(vm.thumbnail(againKey) != first);
        const QString rootKey = wl::VehicleThumbnails::keyForLocalFile(root.filePath(QStringLiteral("Bike 2.srf")));
        // Kept for the comparison with "Old/Bike 2.srf" further down, which has the same name but
        // other pixels.
        const QImage rootThumbnail = vm.thumbnail(rootKey);
        QVERIFY(!rootThumbnail.isNull());
        // A file renamed keeps one thumbnail, under its new name.
        const QString oldNameKey = wl::VehicleThumbnails::keyForLocalFile(root.filePath(QStringLiteral("Bike.SRF")));
        // Confirms that the old name really had an entry; without this, its absence after the
        // rename would prove nothing.
        QVERIFY(vm.thumbnails().contains(oldNameKey));
        QVERIFY(QFile::rename(root.filePath(QStringLiteral("Bike.SRF")), root.filePath(QStringLiteral("Bike 3.srf"))));
        wl::test::awaitTask(vm.refreshListing());
        QTRY_VERIFY(vm.thumbnails().contains(wl::VehicleThumbnails::keyForLocalFile(root.filePath(QStringLiteral("Bike 3.srf")))));
        QVERIFY(!vm.thumbnails().contains(oldNameKey));
        QCOMPARE(vm.thumbnails().size(), 3);

        // A file of the same name in another folder has a thumbnail of its own.
        wl::test::awaitTask(vm.openFolder(QStringLiteral("Old")));
        QCOMPARE(vm.breadcrumb(), (QStringList { QStringLiteral("Vehicles"), QStringLiteral("Old") }));
        // Entering a folder keeps the thumbnails of the one left: three from the root plus one
        // from "Old" make 4.
        QTRY_COMPARE(vm.thumbnails().size(), 4);
        const QImage oldThumbnail
            = vm.thumbnail(wl::VehicleThumbnails::keyForLocalFile(root.filePath(QStringLiteral("Old/Bike 2.srf"))));
        QVERIFY(!oldThumbnail.isNull());
        QVERIFY(oldThumbnail != rootThumbnail);

        // The name is looked up in the folder shown, so this opens the icon in "Old" and not its
        // namesake in the root. The item's name drops the suffix; its URL keeps the full path.
        vm.openFile(QStringLiteral("Bike 2.srf"));
        QCOMPARE(vm.selectedVehicleFileItem()->name, QStringLiteral("Bike 2"));
        QCOMPARE(vm.selectedVehicleFileItem()->fileURL, QUrl::fromLocalFile(root.filePath(QStringLiteral("Old/Bike 2.srf"))));
        // Index 0 is the "Vehicles" crumb, the library root, for which currentPath is empty.
        // Changing folder also drops the open file.
        wl::test::awaitTask(vm.navigateToBreadcrumb(0));
        QVERIFY(!vm.selectedVehicleFileItem());
        QCOMPARE(vm.currentPath(), QStringList());
    }

    // Rows picked with clicks: one row selects (a file opens for the detail column), shift
    // and control pick several, which leave the selected item and the detail as they were;
    // only exactly one folder can be opened.
    void clicksPickRowsAndOneFolderOpens()
    {
        QTemporaryDir root;
        for (const char* name : { "x.srf", "y.srf", "z.srf", "Tours/t.srf" })
            wl::test::writeNewFile(root.filePath(QString::fromLatin1(name)), wl::test::iconBytes());
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("Archive")));
        LibraryVehiclesAreaViewModel vm(root.path());
        wl::test::awaitTask(vm.refreshListing());
        // Row ids carry the kind before the name, "f/" for a file and "d/" for a folder.
        const QString x = QStringLiteral("f/x.srf");
        const QString y = QStringLiteral("f/y.srf");
        const QString z = QStringLiteral("f/z.srf");

        vm.clickRow(x, Qt::NoModifier);
        QCOMPARE(vm.selectedIds(), QStringList { x });
        QCOMPARE(vm.selectedVehicleFileItem()->name, QStringLiteral("x"));
        // Remembered to show later that the very same item stays open; an equal name would not
        // reveal that the file had been opened again.
        const QUuid opened = vm.selectedVehicleFileItem()->id;

        // The plain click on x is the anchor, so a shift click on z also takes in y, which lies
        // between them.
        vm.clickRow(z, Qt::ShiftModifier);
        QCOMPARE(vm.selectedIds(), (QStringList { x, y, z }));
        QVERIFY(vm.hasSeveralSelected());
        QVERIFY(vm.selectedItem() == LibraryVehicleItem::file(QStringLiteral("x.srf")));
        QCOMPARE(vm.selectedVehicleFileItem()->id, opened);

        // A control click on a picked row takes it out: x, y, z becomes x, z.
        vm.clickRow(y, Qt::ControlModifier);
        QCOMPARE(vm.selectedIds(), (QStringList { x, z }));
        // A row of several that is gone from the folder is no longer selected.
        QVERIFY(QFile::remove(root.filePath(QStringLiteral("z.srf"))));
        wl::test::awaitTask(vm.refreshListing());
        QCOMPARE(vm.selectedIds(), QStringList { x });

        // A folder becomes the selected item without closing the file in the detail, so the
        // selection and the open file can differ.
        vm.clickRow(QStringLiteral("d/Archive"), Qt::NoModifier);
        QVERIFY(vm.selectedItem() == LibraryVehicleItem::folder(QStringLiteral("Archive")));
        QCOMPARE(vm.selectedVehicleFileItem()->name, QStringLiteral("x"));
        // Toggling off the one selected row leaves nothing selected, neither an id nor an item.
        vm.clickRow(QStringLiteral("d/Archive"), Qt::ControlModifier);
        QVERIFY(vm.selectedIds().isEmpty());
        QVERIFY(!vm.selectedItem());

        QVERIFY(vm.canOpen({ QStringLiteral("d/Tours") }));
        QVERIFY(!vm.canOpen({ x }));
        QVERIFY(!vm.canOpen({ QStringLiteral("d/Tours"), QStringLiteral("d/Archive") }));
        // A well-formed folder id is not enough: the folder must also exist in the listing.
        QVERIFY(!vm.canOpen({ QStringLiteral("d/Gone") }));
        // Rows that canOpen refuses are ignored by openRows without an error, so the path stays at
        // the root.
        vm.openRows({ x });
        vm.openRows({ QStringLiteral("d/Tours"), QStringLiteral("d/Archive") });
        QCOMPARE(vm.currentPath(), QStringList());
        vm.openRows({ QStringLiteral("d/Tours") });
        // openRows hands back no task to wait on here, so the new listing is polled for.
        QTRY_COMPARE(vm.listedFiles(), QStringList { QStringLiteral("t.srf") });
        QCOMPARE(vm.currentPath(), QStringList { QStringLiteral("Tours") });
        QVERIFY(!vm.selectedVehicleFileItem());
    }

    void createAndDeleteFolders()
    {
        QTemporaryDir root;
        wl::test::writeNewFile(root.filePath(QStringLiteral("Bike.srf")), wl::test::iconBytes());
        LibraryVehiclesAreaViewModel vm(root.path());
        wl::test::awaitTask(vm.refreshListing());
        // White space around the typed name is trimmed, spaces and tab alike, so "Tours" is what
        // gets made.
        wl::test::awaitTask(vm.createFolder(QStringLiteral("  Tours\t")));
        QCOMPARE(vm.listedFolders(), QStringList { QStringLiteral("Tours") });
        try {
            wl::test::awaitTask(vm.createFolder(QStringLiteral("Tours")));
            // Reached only when no exception was thrown; without it the test would pass on a
            // silent success.
            QFAIL("a duplicate folder was made");
        } catch (const LibraryVehiclesStoreError& error) {
            QCOMPARE(error.errorDescription(), QStringLiteral("An item named \"Tours\" already exists in this folder."));
        }
        // Would land beside the temporary root if the name were joined unchecked. Building it from
        // the root's own unique name keeps leftovers of other runs from being mistaken for an
        // escape.
        const QString escape = QStringLiteral("../") + QFileInfo(root.path()).fileName() + QStringLiteral("-escape");
        QVERIFY_THROWS_EXCEPTION(LibraryVehiclesStoreError, wl::test::awaitTask(vm.createFolder(escape)));
        QVERIFY(!QFileInfo::exists(QDir(root.path()).filePath(escape)));

        vm.openFile(QStringLiteral("Bike.srf"));
        // Deleting the open file must clear both the selection and the detail, or they would point
        // at a file that no longer exists.
        wl::test::awaitTask(vm.deleteSelected(LibraryVehicleItem::file(QStringLiteral("Bike.srf"))));
        QVERIFY(!vm.selectedItem());
        QVERIFY(!vm.selectedVehicleFileItem());
        QCOMPARE(vm.listedFiles(), QStringList());
        wl::test::awaitTask(vm.deleteSelected(LibraryVehicleItem::folder(QStringLiteral("Tours"))));
        QCOMPARE(vm.listedFolders(), QStringList());
    }

    // The names every library area refuses: none is made, here or in the working directory,
    // and the refusal says why.
    void newFolderRefusesWhatTheSafeJoinRefuses_data() { wl::test::addFolderNameRows(); }
    // An empty "created" marks a row that must be refused, with "error" being a part of the
    // expected message. Otherwise "created" is the folder name that must appear in the listing.
    void newFolderRefusesWhatTheSafeJoinRefuses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, created);
        QFETCH(QString, error);
        QTemporaryDir root;
        LibraryVehiclesAreaViewModel vm(root.path());
        wl::test::awaitTask(vm.refreshListing());
        // Stays empty when the folder is made, so it tells the two outcomes apart after the try
        // block.
        QString refusal;
        try {
            wl::test::awaitTask(vm.createFolder(typed));
        } catch (const LibraryVehiclesStoreError& failure) {
            refusal = failure.errorDescription();
        }
        // Checked for both outcomes, because a relative name used without the library root would
        // resolve against the process's working directory.
        QVERIFY2(!wl::test::madeInWorkingDirectory(typed), "made in the working directory");
        if (created.isEmpty()) {
            // Emptiness is tested separately, since contains() is true for an empty search text
            // and would let a missing refusal through.
            QVERIFY2(!refusal.isEmpty() && refusal.contains(error), qPrintable(refusal));
            QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        } else {
            QCOMPARE(refusal, QString());
            QCOMPARE(vm.listedFolders(), QStringList { created });
        }
    }

    // A folder that another program named so that the library cannot take the name is
    // listed, but never entered: the area stays where it is and says why.
    void aFolderWhoseNameTheLibraryRefusesIsNotEntered()
    {
        QTemporaryDir root;
        const QString odd = QStringLiteral("a\tb");
        QVERIFY(QDir(root.path()).mkdir(odd));
        wl::test::writeNewFile(root.filePath(odd + QStringLiteral("/t.srf")), wl::test::iconBytes());
        LibraryVehiclesAreaViewModel vm(root.path());
        wl::test::awaitTask(vm.refreshListing());
        QCOMPARE(vm.listedFolders(), QStringList { odd });
        // Unlike createFolder, this refusal does not throw: the task ends normally and the reason
        // is left in errorMessage.
        wl::test::awaitTask(vm.openFolder(odd));
        QCOMPARE(vm.currentPath(), QStringList());
        QVERIFY2(vm.errorMessage().contains(QStringLiteral("cannot be opened here")), qPrintable(vm.errorMessage()));
        // The root's listing is still shown; inside the odd folder there is a file but no folder,
        // so the list would be empty.
        QCOMPARE(vm.listedFolders(), QStringList { odd });
    }

    void importRefusesATakenName()
    {
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("Bike.srf"));
        wl::test::writeNewFile(source, wl::test::iconBytes());
        LibraryVehiclesAreaViewModel vm(root.path());
        // No listing was requested beforehand, so the import itself has to bring the new file into
        // the list.
        wl::test::awaitTask(vm.importVehicle(QUrl::fromLocalFile(source)));
        QCOMPARE(vm.listedFiles(), QStringList { QStringLiteral("Bike.srf") });
        // The source now differs from the imported copy, so the byte comparison at the end would
        // expose a replacement.
        wl::test::writeNewFile(source, "other bytes");
        try {
            wl::test::awaitTask(vm.importVehicle(QUrl::fromLocalFile(source)));
            QFAIL("an icon was replaced");
        } catch (const LibraryVehiclesStoreError& error) {
            QCOMPARE(error.errorDescription(), QStringLiteral("An item named \"Bike\" already exists in this folder."));
        }
        QCOMPARE(wl::test::readFile(root.filePath(QStringLiteral("Bike.srf"))), wl::test::iconBytes());
    }

    // An entry chosen for import that is no regular file is refused unopened with its reason;
    // nothing is left in the library.
    void importRefusesEveryEntryThatIsNoRegularFile_data() { wl::test::addHostileEntryRows(); }
    void importRefusesEveryEntryThatIsNoRegularFile()
    {
        QFETCH(wl::test::HostileEntry, entry);
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("Bike.srf"));
        WL_MAKE_HOSTILE_ENTRY(entry, source);
        // Set up before the import so that an open during it is noticed. The pointer is null for
        // entries that need no watch, which the last check allows for.
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, source);
        LibraryVehiclesAreaViewModel vm(root.path());
        try {
            wl::test::awaitTask(vm.importVehicle(QUrl::fromLocalFile(source)));
            QFAIL("the entry was imported");
        } catch (const LibraryVehiclesStoreError& error) {
            QCOMPARE(error.errorDescription(),
                QStringLiteral("The file \"Bike.srf\" could not be copied into the library: ")
                    + wl::test::hostileEntryReason(entry));
        }
        // The System filter matters here: without it QDir leaves out FIFOs, sockets and broken
        // links, and such a leftover would go unseen.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList());
        // Opening a FIFO for reading can block until a writer appears, so the refusal has to come
        // before any open.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A file past the vehicle files' limit is refused by its size, never copied.
    void importKeepsTheVehicleFileLimit_data() { wl::test::addSizeRows(wl::maxVehicleFileSize); }
    void importKeepsTheVehicleFileLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("Bike.srf"));
        // A sparse file has the wanted length without filling the disk, which keeps sizes around
        // the limit cheap to test.
        wl::test::makeSparseFile(source, size, wl::test::iconBytes());
        LibraryVehiclesAreaViewModel vm(root.path());
        try {
            wl::test::awaitTask(vm.importVehicle(QUrl::fromLocalFile(source)));
            // Each branch checks "fits" for itself, so a row fails both when a file too large is
            // accepted and when one within the limit is refused.
            QVERIFY(fits);
            QCOMPARE(QFileInfo(root.filePath(QStringLiteral("Bike.srf"))).size(), size);
        } catch (const LibraryVehiclesStoreError& error) {
            QVERIFY(!fits);
            QCOMPARE(error.errorDescription(),
                QStringLiteral("The file \"Bike.srf\" could not be copied into the library: ")
                    + wl::fileTooLargeReason(wl::maxVehicleFileSize));
            QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("Bike.srf"))));
        }
    }

    void refreshAfterASaveOnlyForTheFolderShown()
    {
        QTemporaryDir root;
        LibraryVehiclesAreaViewModel vm(root.path());
        wl::test::awaitTask(vm.refreshListing());
        wl::test::writeNewFile(root.filePath(QStringLiteral("Elsewhere/New.srf")), wl::test::iconBytes());
        // The saved file lies in "Elsewhere" while the root is shown, so the list of files must
        // stay empty.
        wl::test::awaitTask(vm.refreshIfShowing(QUrl::fromLocalFile(root.filePath(QStringLiteral("Elsewhere/New.srf")))));
        QCOMPARE(vm.listedFiles(), QStringList());
        // Same name, but now directly in the folder shown, so the same call has to list it.
        wl::test::writeNewFile(root.filePath(QStringLiteral("New.srf")), wl::test::iconBytes());
        wl::test::awaitTask(vm.refreshIfShowing(QUrl::fromLocalFile(root.filePath(QStringLiteral("New.srf")))));
        QCOMPARE(vm.listedFiles(), QStringList { QStringLiteral("New.srf") });
    }

    void sendTheSelectedIconOntoAMountedNavigator()
    {
        QTemporaryDir root;
        QTemporaryDir volume;
        wl::test::writeNewFile(root.filePath(QStringLiteral("Bike.srf")), wl::test::iconBytes());
        LibraryVehiclesAreaViewModel vm(root.path());
        wl::test::awaitTask(vm.refreshListing());
        vm.openFile(QStringLiteral("Bike.srf"));
        // The volume starts out empty, so the send has to make the "Vehicle" folder as well as
        // copy the open file into it.
        wl::test::awaitTask(vm.uploadToDevice(QUrl::fromLocalFile(volume.path())));
        QCOMPARE(vm.uploadMessage(), QStringLiteral("Vehicle file saved to device."));
        QCOMPARE(wl::test::readFile(volume.filePath(QStringLiteral("Vehicle/Bike.srf"))), wl::test::iconBytes());

        // A volume that is gone: the failure is said, nothing is claimed.
        wl::test::awaitTask(vm.uploadToDevice(QUrl::fromLocalFile(volume.filePath(QStringLiteral("gone")))));
        // The message of the earlier success must be replaced, or the failed send would still read
        // as saved.
        QCOMPARE(vm.uploadMessage(), QStringLiteral("Save failed: The navigator's volume is no longer there."));
    }

    // A library file swapped for what is no regular file of the library after it was listed
    // is not sent, and the area says why: a link leading out of the library is not followed,
    // not even to a vehicle file.
    void sendRefusesWhatIsNoFileOfTheLibrary_data()
    {
        wl::test::addHostileEntryRows(wl::test::HostileRows::insideAFolder);
    }
    void sendRefusesWhatIsNoFileOfTheLibrary()
    {
        QFETCH(wl::test::HostileEntry, entry);
        QTemporaryDir root;
        QTemporaryDir volume;
        const QString file = root.filePath(QStringLiteral("Bike.srf"));
        wl::test::writeNewFile(file, wl::test::iconBytes());
        LibraryVehiclesAreaViewModel vm(root.path());
        wl::test::awaitTask(vm.refreshListing());
        vm.openFile(QStringLiteral("Bike.srf"));
        // The swap happens after listing and opening, so a check made at either of those moments
        // is not enough; the file has to be judged again when it is sent.
        QVERIFY(QFile::remove(file));
        WL_MAKE_HOSTILE_ENTRY(entry, file, wl::test::iconBytes());
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, file);
        wl::test::awaitTask(vm.uploadToDevice(QUrl::fromLocalFile(volume.path())));
        // The library root is passed to the expected reason because whether a link leads out can
        // only be told relative to it.
        QCOMPARE(vm.uploadMessage(),
            QStringLiteral("Save failed: The file \"Bike.srf\" could not be read: ")
                + wl::test::hostileEntryReason(entry, root.path()));
        QVERIFY(!QFileInfo::exists(volume.filePath(QStringLiteral("Vehicle/Bike.srf"))));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }
};

// The test class with its Q_OBJECT macro lives in this source file and not in a header, so the moc
// output has to be included at the end, after the class is complete.
WL_TEST_GUI_MAIN(LibraryVehiclesAreaViewModelTest)
#include "tst_LibraryVehiclesAreaViewModel.moc"
