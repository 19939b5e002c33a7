// The vehicle detail model: a file read and turned into frame and sprite-sheet images off
// the GUI thread, failures (not an icon, a crafted file, no location) as messages, the
// sheet exported as PNG, and PNG sheets of the two icon sizes turned into new icons in the
// library and on a mounted navigator, any other size refused with the expected sizes.
#include "model/SRFFile.h"
#include "screens/vehicles/VehicleDetailViewModel.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/screens/vehicles/VehicleTestFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/vehicles/SRFBytes.h"
#include "vehicles/SRFParser.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using wl::SRFVariant;
using wl::VehicleDetailViewModel;
using wl::VehicleFileItem;

namespace {

// Each test drives one fresh VehicleDetailViewModel through its public calls and compares what
// lands in it, or on disk, with what SRFParser makes of the same bytes. A load returns a task that
// the test awaits, but its images can land later and are polled. Exports and imports return
// nothing to await, so a signal spy or the polled error text marks their end. File panels are
// answered by a scripted chooser whose answers must be queued before the call that asks. The tests
// share only the warning guard and the fixture, and write into temporary folders of their own.
const QString kFixture = QStringLiteral("vehicles/two-strips-small~hand.srf");

// Sets only the name and a local file URL. Together with the std::nullopt the tests pass to
// load(), this leaves the disk as the only place to read from.
VehicleFileItem localItem(const QString& path, const QString& name)
{
    VehicleFileItem item;
    item.name = name;
    item.fileURL = QUrl::fromLocalFile(path);
    return item;
}

// A sprite sheet PNG of the given size: opaque red on the left half, transparent beside.
QString writeSheet(const QTemporaryDir& dir, const QString& name, QSize size)
{
    // A QImage made from a size starts with undefined pixels, so the fill must come first. The
    // format needs an alpha channel, or the right half could not be transparent.
    QImage sheet(size, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    for (int y = 0; y < size.height(); ++y) {
        // The halves meet at an integer division: a sheet 2880 wide gets red in columns 0 to 1439
        // and stays clear from 1440 on.
        for (int x = 0; x < size.width() / 2; ++x)
            sheet.setPixelColor(x, y, Qt::red);
    }
    const QString path = dir.filePath(name);
    // QVERIFY returns without a value, which this function cannot do, so a failed save ends the
    // whole run instead.
    if (!sheet.save(path, "PNG"))
        qFatal("could not write the sheet");
    return path;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// rows for the slot of the same name, which then runs once per row and reads its values with
// QFETCH.
class VehicleDetailViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the guard is in place for all of them.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void loadMakesTheFrameAndSheetImages()
    {
        VehicleDetailViewModel vm;
        const QString path = wl::test::fixturePath(kFixture);
        wl::test::awaitTask(vm.load(localItem(path, QStringLiteral("Tiny")), std::nullopt));
        QVERIFY(vm.hasFile());
        QVERIFY(!vm.isLoading());
        QCOMPARE(vm.loadError(), QString());
        QCOMPARE(*vm.rawData(), wl::test::readFile(path));
        QCOMPARE(vm.frameSide(), 2);
        // File, bytes and error are ready when the task ends and are checked at once above. The
        // three images may arrive afterwards, so they get time.
        QTRY_VERIFY(!vm.frame3DImage().isNull() && !vm.frame2DImage().isNull() && !vm.spriteSheetImage().isNull());
        // The expected image comes straight from the parser, using the file the model itself
        // parsed, so a wrong frame index or a mixed-up section would show.
        QCOMPARE(vm.frame3DImage(), *wl::SRFParser::frameImage(vm.srfFile()->section3D, 0));
        QCOMPARE(vm.frame2DImage().size(), QSize(1, 1));
        QCOMPARE(vm.spriteSheetImage(), *wl::SRFParser::spriteSheetImage(*vm.srfFile()));

        // Heading 1 shows the second 3D frame; past the strip there is no 3D frame.
        vm.setFrameIndex(1);
        QTRY_COMPARE(vm.frame3DImage(), *wl::SRFParser::frameImage(vm.srfFile()->section3D, 1));
        // The fixture's 3D strip has frames 0 and 1, so 2 is the first index past its end. The
        // image of frame 1 must be taken away, not left standing.
        vm.setFrameIndex(2);
        QTRY_VERIFY(vm.frame3DImage().isNull());

        // Nothing is polled after this call: file, bytes, index (2 before) and sheet must be
        // cleared by the time reset() returns.
        vm.reset();
        QVERIFY(!vm.hasFile());
        QVERIFY(!vm.rawData());
        QCOMPARE(vm.frameIndex(), 0);
        QVERIFY(vm.spriteSheetImage().isNull());
    }

    // A file that is no icon, and a crafted one whose records claim more than the file
    // holds, end in a message; nothing is allocated beyond the file.
    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Tells whether rawData() still holds the bytes after the parse has failed. It is true in
        // both rows because the read itself succeeds.
        QTest::addColumn<bool>("keepsBytes");
        QTest::newRow("not an icon") << QByteArray("just some text") << true;
        QByteArray crafted = wl::test::srfSignature();
        crafted += wl::test::srfRecord(0, wl::test::srfDimensionBlock(220, 65535));
        // 0xFFFFFFF0 is 4,294,967,280 bytes, while only the 16 bytes appended next follow. The
        // signature and first record are built like those of a real icon, so the parser gets as
        // far as this length.
        crafted += wl::test::srfRecordHeader(11, 0xFFFFFFF0u); // claims four gigabytes
        crafted += QByteArray(16, '\0');
        QTest::newRow("crafted plane length") << crafted << true;
    }
    void loadFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keepsBytes);
        QTemporaryDir dir;
        wl::test::writeNewFile(dir.filePath(QStringLiteral("x.srf")), bytes);
        VehicleDetailViewModel vm;
        wl::test::awaitTask(vm.load(localItem(dir.filePath(QStringLiteral("x.srf")), QStringLiteral("x")), std::nullopt));
        QVERIFY(!vm.hasFile());
        QVERIFY(!vm.loadError().isEmpty());
        QCOMPARE(vm.rawData().has_value(), keepsBytes);
        QVERIFY(vm.spriteSheetImage().isNull());
    }

    void loadWithoutALocation()
    {
        VehicleDetailViewModel vm;
        VehicleFileItem item;
        // With a name but no file URL, and no second argument for load() either, there is nothing
        // to read from.
        item.name = QStringLiteral("Nowhere");
        wl::test::awaitTask(vm.load(item, std::nullopt));
        QCOMPARE(vm.loadError(), QStringLiteral("No file URL or MTP metadata available"));
        QVERIFY(!vm.isLoading());
    }

    void exportWritesThePNGSheet()
    {
        QTemporaryDir dir;
        wl::test::ScriptedFileChooser chooser;
        const QString target = dir.filePath(QStringLiteral("out.png"));
        chooser.answers.push_back(QUrl::fromLocalFile(target));
        VehicleDetailViewModel vm;
        vm.setFileChooser(&chooser);
        wl::test::awaitTask(vm.load(localItem(wl::test::fixturePath(kFixture), QStringLiteral("Rider")), std::nullopt));
        // The sheet must be there before the export, and it can land after the load's task has
        // ended.
        QTRY_VERIFY(!vm.spriteSheetImage().isNull());
        // Made before the first export so that no signal is missed; it serves both exports.
        QSignalSpy finished(&vm, &VehicleDetailViewModel::exportFinished);
        {
            // Encoded and written on the pool, never on the GUI thread.
            wl::test::HeldPool held;
            // With the pool held, the work can only be queued. Running the pending events then
            // gives any write made on the GUI thread the chance to show up as a file or a signal.
            vm.exportSpriteSheet(QStringLiteral("Rider"));
            QCoreApplication::processEvents();
            QVERIFY(!QFileInfo::exists(target));
            QVERIFY(finished.isEmpty());
        }
        // wait() counts only a signal that arrives while it waits. That holds here because the spy
        // was just seen empty and the pool is released at the end of the block above.
        QVERIFY(finished.wait(20000));
        QCOMPARE(chooser.requests.size(), 1);
        QCOMPARE(chooser.requests.first().proposedName, QStringLiteral("Rider-spritesheet.png"));
        QImage written(target);
        // A PNG may be read back in another pixel format, and QImages of different formats compare
        // as unequal, so the format is matched first.
        QCOMPARE(written.convertToFormat(vm.spriteSheetImage().format()), vm.spriteSheetImage());
        QCOMPARE(vm.exportError(), QString());

        // A place that cannot be written says so.
        chooser.answers.push_back(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing/out.png"))));
        vm.exportSpriteSheet(QStringLiteral("Rider"));
        // The signal also comes after a failed export, so it means only that the export has ended;
        // exportError() tells how.
        QVERIFY(finished.wait(20000));
        QVERIFY(vm.exportError().startsWith(QStringLiteral("Export failed: ")));
    }

    // The two sheet sizes become icons of their variant in the library folder (header values
    // of the folder's first icon, or those of new icons); any other size is refused.
    void importIntoTheLibrary_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("withModelFile");
        // An empty text marks a row whose import must succeed; the test branches on it.
        QTest::addColumn<QString>("error");
        QTest::newRow("small, empty folder") << QSize(2880, 150) << false << QString();
        QTest::newRow("large, header of the first icon") << QSize(7920, 440) << true << QString();
        QTest::newRow("one row too many")
            << QSize(2880, 151) << false
            << QStringLiteral("Invalid sprite sheet dimensions: 2880 × 151 px.\n\nExpected:\n• Small: 2,880 × 150 px\n"
                              "• Large: 7,920 × 440 px");
        // Each number is valid by itself, 7920 for the large sheet and 150 for the small one, so
        // width and height must be checked as a pair.
        QTest::newRow("large width, small height")
            << QSize(7920, 150) << false
            << QStringLiteral("Invalid sprite sheet dimensions: 7920 × 150 px.\n\nExpected:\n• Small: 2,880 × 150 px\n"
                              "• Large: 7,920 × 440 px");
    }
    void importIntoTheLibrary()
    {
        QFETCH(QSize, size);
        QFETCH(bool, withModelFile);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QTemporaryDir library;
        QStringList existing;
        if (withModelFile) {
            QByteArray model = wl::test::readFile(wl::test::fixturePath(kFixture));
            // Both texts are 12 characters long, so every offset and length in the file still
            // holds. The changed value differs from the one new icons get, which lets the test
            // tell where the header came from.
            model.replace("006-D0578-3F", "006-D0000-00");
            wl::test::writeNewFile(library.filePath(QStringLiteral("A.srf")), model);
            existing << QStringLiteral("A.srf");
        }
        wl::test::ScriptedFileChooser chooser;
        chooser.answers.push_back(QUrl::fromLocalFile(writeSheet(dir, QStringLiteral("MyBike.png"), size)));
        VehicleDetailViewModel vm;
        vm.setFileChooser(&chooser);
        int imported = 0;
        QSignalSpy finished(&vm, &VehicleDetailViewModel::importFinished);
        {
            // Read and decoded on the pool, never on the GUI thread.
            wl::test::HeldPool held;
            // The callback counts its calls: one after a success, none after a refusal.
            vm.importSpriteSheetToLibrary(existing, library.path(), [&] { ++imported; });
            QCoreApplication::processEvents();
            QCOMPARE(vm.importError(), QString());
            // isImporting() is still false while the sheet waits to be read, so a false value does
            // not mean that the import is over.
            QVERIFY(!vm.isImporting());
        }
        const QString written = library.filePath(QStringLiteral("MyBike.srf"));
        if (!error.isEmpty()) {
            // A refusal is awaited through its message; after it there must be no file and no call
            // of the callback.
            QTRY_COMPARE(vm.importError(), error);
            QVERIFY(!vm.isImporting());
            QVERIFY(!QFileInfo::exists(written));
            QCOMPARE(imported, 0);
            return;
        }
        // Polling the spy also accepts a signal that has already arrived, which wait() would miss.
        QTRY_VERIFY(!finished.isEmpty());
        QCOMPARE(vm.importError(), QString());
        QVERIFY(vm.importSuccess());
        QCOMPARE(imported, 1);
        const wl::SRFFile file = wl::SRFParser::parse(wl::test::readFile(written));
        QCOMPARE(file.variant, size.width() == 2880 ? SRFVariant::small : SRFVariant::large);
        QCOMPARE(file.metadata.deviceModel, withModelFile ? QStringLiteral("006-D0000-00") : QStringLiteral("006-D0578-3F"));
        // The outer parentheses keep the macro from splitting its argument at the comma inside the
        // template brackets.
        QCOMPARE(wl::SRFParser::spriteSheetSize(file), (std::pair<qint64, qint64>(size.width(), size.height())));
    }

    // Onto a mounted navigator: Vehicle/MyBike.srf with the first listed icon's header; an
    // empty list is refused before anything is written.
    void importOntoAMountedNavigator_data()
    {
        QTest::addColumn<bool>("hasVehicles");
        QTest::newRow("listed icons") << true;
        QTest::newRow("no icons listed") << false;
    }
    void importOntoAMountedNavigator()
    {
        QFETCH(bool, hasVehicles);
        QTemporaryDir dir;
        QTemporaryDir volume;
        QList<VehicleFileItem> listed;
        if (hasVehicles) {
            const QString first = volume.filePath(QStringLiteral("Vehicle/First.srf"));
            wl::test::writeNewFile(first, wl::test::readFile(wl::test::fixturePath(kFixture)));
            listed << localItem(first, QStringLiteral("First"));
        }
        wl::test::ScriptedFileChooser chooser;
        // The sheet is valid in both rows, so the missing icon to copy from is the only possible
        // reason for the refusal.
        chooser.answers.push_back(QUrl::fromLocalFile(writeSheet(dir, QStringLiteral("MyBike.png"), QSize(7920, 440))));
        VehicleDetailViewModel vm;
        vm.setFileChooser(&chooser);
        QSignalSpy finished(&vm, &VehicleDetailViewModel::importFinished);
        vm.importSpriteSheet(listed, QUrl::fromLocalFile(volume.path()), nullptr);
        const QString written = volume.filePath(QStringLiteral("Vehicle/MyBike.srf"));
        if (!hasVehicles) {
            QTRY_COMPARE(vm.importError(), QStringLiteral("No existing vehicle file found to copy metadata from."));
            QVERIFY(!QFileInfo::exists(written));
            return;
        }
        QTRY_VERIFY(!finished.isEmpty());
        QVERIFY2(vm.importSuccess(), qPrintable(vm.importError()));
        // The variant follows from the 7920 × 440 sheet.
        QCOMPARE(wl::SRFParser::parse(wl::test::readFile(written)).variant, SRFVariant::large);
    }

    void hostileSheetsAreRefusedUnopened_data() { wl::test::addHostileEntryRows(); }
    void hostileSheetsAreRefusedUnopened()
    {
        QFETCH(wl::test::HostileEntry, entry);
        QTemporaryDir dir;
        QTemporaryDir library;
        const QString path = dir.filePath(QStringLiteral("MyBike.png"));
        WL_MAKE_HOSTILE_ENTRY(entry, path);
        // The watch has to be in place before the import starts. It can be null, and then the last
        // check of this test passes without it.
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, path);
        wl::test::ScriptedFileChooser chooser;
        chooser.answers.push_back(QUrl::fromLocalFile(path));
        VehicleDetailViewModel vm;
        vm.setFileChooser(&chooser);
        vm.importSpriteSheetToLibrary({}, library.path(), nullptr);
        // The failure, then what is wrong with the file and what to do.
        QString why = wl::test::hostileEntryReason(entry);
        // The reason follows a colon in the message, so its first letter becomes small; a full
        // stop is added below only where the reason has none, to part it from the next sentence.
        why[0] = why.at(0).toLower();
        if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        QTRY_COMPARE(vm.importError(),
            QStringLiteral("Failed to read the selected PNG file. \u201CMyBike.png\u201D cannot be read: ") + why
                + QStringLiteral(" Choose a PNG file."));
        QVERIFY(!QFileInfo::exists(library.filePath(QStringLiteral("MyBike.srf"))));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A file that is no picture, imported into the library or onto a navigator: the rider is
    // told that the file is no PNG picture, and what to choose instead.
    void aFileThatIsNoPictureSaysSo_data()
    {
        QTest::addColumn<bool>("ontoNavigator");
        QTest::newRow("Import Sprite Sheet") << false;
        QTest::newRow("Import Vehicle") << true;
    }
    void aFileThatIsNoPictureSaysSo()
    {
        QFETCH(bool, ontoNavigator);
        QTemporaryDir dir;
        QTemporaryDir target;
        const QString path = dir.filePath(QStringLiteral("MyBike.png"));
        // An ordinary readable file with the right extension: reading succeeds and only decoding
        // can fail, which leads to another message than a file that cannot be read.
        wl::test::writeFile(path, "no picture at all");
        wl::test::ScriptedFileChooser chooser;
        chooser.answers.push_back(QUrl::fromLocalFile(path));
        VehicleDetailViewModel vm;
        vm.setFileChooser(&chooser);
        // The list of icons is empty here too, yet the message expected is the one about the
        // picture, so the sheet is decoded before an icon to copy from is looked for.
        if (ontoNavigator)
            vm.importSpriteSheet({}, QUrl::fromLocalFile(target.path()), nullptr);
        else
            vm.importSpriteSheetToLibrary({}, target.path(), nullptr);
        QTRY_COMPARE(vm.importError(),
            QStringLiteral("Failed to read the selected PNG file. \u201CMyBike.png\u201D is not a PNG picture that can "
                           "be read. Choose a sprite sheet saved as PNG."));
        // Nothing may be left in the target, not even an empty Vehicle folder.
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void aPanelCancelledClearsTheLastOutcome()
    {
        // No answer is queued, which stands for a cancelled panel.
        wl::test::ScriptedFileChooser chooser;
        VehicleDetailViewModel vm;
        vm.setFileChooser(&chooser);
        // Both outcomes are set by hand, so the checks below prove that each is cleared. They do
        // not poll: the clearing must be done when the import call returns.
        vm.setImportError(QStringLiteral("old"));
        vm.setImportSuccess(true);
        vm.importSpriteSheetToLibrary({}, QDir::tempPath(), nullptr);
        QCOMPARE(vm.importError(), QString());
        QVERIFY(!vm.importSuccess());
    }
};

WL_TEST_GUI_MAIN(VehicleDetailViewModelTest)
#include "tst_VehicleDetailViewModel.moc"
