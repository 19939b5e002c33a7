// The symbol import sheet's model: a PNG becomes a symbol with the 80 × 80 picture and the
// palette bitmap; pictures that are broken or too large are refused with a message; a name
// already taken, a vanished folder or a failed save leave nothing behind.
#include "platform/WindowThread.h"
#include "screens/customsymbols/LibrarySymbolsViewModel.h"
#include "screens/librarysymbols/SymbolImportViewModel.h"
#include "tests/screens/librarysymbols/SymbolLibraryFixture.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::awaitTask;

namespace {

const QUuid root = CustomSymbolStore::rootFolderId();

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return length + body + crc;
}

// A PNG signature and header that claim a picture of the given size; with `withData`, an
// image data chunk follows that holds far too few pixels.
QByteArray pngHeaderOnly(quint32 width, quint32 height, bool withData = false)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // colour type: RGBA
    const QByteArray data = withData ? chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) : QByteArray();
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + data + chunk("IEND", {});
}

bool waitForConversion(SymbolImportViewModel& importer)
{
    return QTest::qWaitFor([&] { return !importer.isConverting(); }, 20000);
}

} // namespace

class SymbolImportViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void aPNGBecomesASymbolOfTheChosenFolder()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder trips = library.addFolder(u"Trips"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        model.setSelectedFolderId(trips.id);
        SymbolImportViewModel importer(&model);
        model.setShowImportSheet(true);
        importer.reset();
        QCOMPARE(importer.destinationFolderId(), trips.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(!importer.canAdd());

        const QString file = test::writeSymbolPicture(library.root.filePath(u"ROAD.PNG"_s), 120);
        QVERIFY(importer.dropFiles({ QUrl::fromLocalFile(file) }));
        QCOMPARE(importer.name(), u"ROAD"_s);
        QCOMPARE(importer.selectedFileName(), u"ROAD.PNG"_s);
        QVERIFY(waitForConversion(importer));
        QVERIFY(importer.hasConversionResult());
        QVERIFY(importer.canAdd());
        QVERIFY(!importer.previewSource().isEmpty());

        importer.setName(u"Road works"_s);
        awaitTask(importer.save());
        QCOMPARE(importer.saveError(), QString());
        QVERIFY(!model.showImportSheet());
        const CustomSymbolIndex index = library.indexOnDisk();
        QCOMPARE(index.entries.size(), 1);
        const CustomSymbolEntry entry = index.entries.first();
        QCOMPARE(entry.name, u"Road works"_s);
        QCOMPARE(entry.folderId, trips.id);
        // The stored picture is the 80 × 80 rendering, not the chosen file.
        const QImage stored(library.store->pngURL(entry.id).toLocalFile());
        QCOMPARE(stored.size(), QSize(80, 80));
        const QImage bitmap(library.store->bmpURL(entry.id).toLocalFile());
        QCOMPARE(bitmap.size(), QSize(80, 80));
        QCOMPARE(bitmap.format(), QImage::Format_Indexed8);
        QCOMPARE(QDir(library.folder).entryList(QDir::Files).size(), 3);
        QCOMPARE(model.symbols()->count(), 1);
    }

    void brokenOrHugePicturesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a picture") << QByteArray("\x89PNG\r\n\x1a\nthis is no picture", 26)
                                       << u"The selected file could not be read as an image."_s;
        QTest::newRow("header only") << pngHeaderOnly(40, 40)
                                     << u"The selected file could not be read as an image."_s;
        QTest::newRow("pixels missing") << pngHeaderOnly(40, 40, true) << u"The selected file could not be read as an image."_s;
        QTest::newRow("too wide") << pngHeaderOnly(100000, 16, true)
                                  << u"The picture is too large (100000 × 16 pixels). Choose one of at most 4096 × 4096 pixels."_s;
        QTest::newRow("too large") << pngHeaderOnly(30000, 30000, true)
                                   << u"The picture is too large (30000 × 30000 pixels). Choose one of at most 4096 × 4096 pixels."_s;
    }

    void brokenOrHugePicturesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        test::SymbolLibrary library;
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        SymbolImportViewModel importer(&model);
        importer.reset();
        const QString file = library.root.filePath(u"bad.png"_s);
        test::writeFile(file, bytes);
        importer.selectFile(QUrl::fromLocalFile(file));
        QVERIFY(waitForConversion(importer));
        QCOMPARE(importer.conversionError(), message);
        QCOMPARE(importer.name(), u"bad"_s);
        QVERIFY(!importer.hasImage());
        QVERIFY(!importer.isConverting());
        QVERIFY(!importer.canAdd());
        awaitTask(importer.save());
        QCOMPARE(importer.saveError(), u"Preview not ready. Please wait for conversion to complete."_s);
        QVERIFY(library.indexOnDisk().entries.isEmpty());
    }

    // An entry that is no regular file is refused for what it is, never opened, with what to do.
    void entriesThatAreNoFileSayWhy_data() { wl::test::addHostileEntryRows(); }
    void entriesThatAreNoFileSayWhy()
    {
        QFETCH(wl::test::HostileEntry, entry);
        test::SymbolLibrary library;
        LibrarySymbolsViewModel model(library.folder);
        SymbolImportViewModel importer(&model);
        importer.reset();
        const QString file = library.root.filePath(u"sign.png"_s);
        WL_MAKE_HOSTILE_ENTRY(entry, file);
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, file);
        importer.selectFile(QUrl::fromLocalFile(file));
        QVERIFY(waitForConversion(importer));
        QString why = wl::test::hostileEntryReason(entry);
        why[0] = why.at(0).toLower();
        if (!why.endsWith(u'.'))
            why += u'.';
        QCOMPARE(importer.conversionError(), u"\u201Csign.png\u201D cannot be read: "_s + why + u" Choose a PNG file."_s);
        QVERIFY(importer.hasFile());
        QVERIFY(!importer.hasImage());
        QVERIFY(!importer.canAdd());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // The sheet's thread is the window's: the chosen picture is read and decoded on the work
    // pool, the sheet showing it converting meanwhile.
    void aChosenPictureIsReadOffTheWindowThread()
    {
        const WindowThreadMark windowThread;
        test::SymbolLibrary library;
        LibrarySymbolsViewModel model(library.folder);
        SymbolImportViewModel importer(&model);
        importer.reset();
        const QString picture = test::writeSymbolPicture(library.root.filePath(u"flag.png"_s));
        // The pool is held, so the read cannot be over before the sheet is looked at, however
        // fast the machine.
        std::optional<test::HeldPool> pool(std::in_place);
        importer.selectFile(QUrl::fromLocalFile(picture));
        QVERIFY(importer.isConverting());
        QVERIFY(!importer.canAdd());
        QCOMPARE(importer.name(), u"flag"_s);
        pool.reset();
        QVERIFY(waitForConversion(importer));
        QVERIFY(importer.hasImage());
        QVERIFY(importer.canAdd());
    }

    void onlyAPNGDropIsTaken()
    {
        test::SymbolLibrary library;
        LibrarySymbolsViewModel model(library.folder);
        SymbolImportViewModel importer(&model);
        const QString png = test::writeSymbolPicture(library.root.filePath(u"a.png"_s));
        const QString jpeg = library.root.filePath(u"b.jpg"_s);
        QVERIFY(!importer.dropFiles({}));
        QVERIFY(!importer.dropFiles({ QUrl::fromLocalFile(jpeg), QUrl::fromLocalFile(png) }));
        QVERIFY(!importer.hasFile());
        QVERIFY(importer.dropFiles({ QUrl::fromLocalFile(png), QUrl::fromLocalFile(jpeg) }));
        QCOMPARE(importer.selectedFileName(), u"a.png"_s);
    }

    // The name is checked in the destination only, without regard to case; the outline that
    // is stored is the one whose bitmap is stored.
    // A save still running when the sheet is cancelled and opened again ends in the library,
    // but neither closes the new sheet nor puts its outcome there.
    void aSaveEndingAfterCancelLeavesTheNewSheetAlone_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }
    void aSaveEndingAfterCancelLeavesTheNewSheetAlone()
    {
        QFETCH(bool, fails);
        test::SymbolLibrary library;
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        SymbolImportViewModel importer(&model);
        model.setShowImportSheet(true);
        importer.reset();
        importer.selectFile(QUrl::fromLocalFile(test::writeSymbolPicture(library.root.filePath(u"camp.png"_s))));
        QVERIFY(waitForConversion(importer));
        QVERIFY(importer.canAdd());
        if (fails)
            QVERIFY(library.blockSaves());

        // The store's work waits until the sheet has been cancelled and opened again, so that
        // the save ends after that however fast the machine writes.
        std::optional<test::HeldExecutor> store(std::in_place, model.sharedStore()->executor());
        QCoro::Task<> saving = importer.save();
        QVERIFY(importer.isSaving());
        importer.cancel();
        QVERIFY(!model.showImportSheet());
        model.setShowImportSheet(true);
        importer.reset();
        store.reset();
        awaitTask(std::move(saving));
        if (fails)
            QVERIFY(library.unblockSaves());

        QVERIFY(model.showImportSheet());
        QCOMPARE(importer.saveError(), QString());
        QVERIFY(!importer.isSaving());
        QVERIFY(!importer.hasFile());
        const CustomSymbolIndex index = awaitTask(model.store().index());
        QCOMPARE(index.entries.size(), fails ? 0 : 1);
    }

    void aTakenNameOrAVanishedFolderLeavesNothingBehind()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder trips = library.addFolder(u"Trips"_s);
        library.addSymbol(u"Camp"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        SymbolImportViewModel importer(&model);
        importer.reset();
        importer.selectFile(QUrl::fromLocalFile(test::writeSymbolPicture(library.root.filePath(u"camp.png"_s))));
        importer.setUseOutline(true);
        importer.setUseOutline(false);
        importer.setUseOutline(true);
        QVERIFY(waitForConversion(importer));
        QVERIFY(importer.canAdd());

        awaitTask(importer.save());
        QCOMPARE(importer.saveError(), u"A symbol or folder named \"camp\" already exists here."_s);
        QVERIFY(!importer.isSaving());

        importer.setDestinationFolderId(trips.id.toString(QUuid::WithoutBraces));
        awaitTask(model.deleteFolder(trips.id));
        awaitTask(importer.save());
        QCOMPARE(importer.saveError(),
            u"Folder %1 not found."_s.arg(trips.id.toString(QUuid::WithoutBraces).toUpper()));

        QVERIFY(library.blockSaves());
        importer.setDestinationFolderId(root.toString(QUuid::WithoutBraces));
        importer.setName(u"Camp 2"_s);
        awaitTask(importer.save());
        QVERIFY(importer.saveError().startsWith(u"Could not write"_s));
        QVERIFY(library.unblockSaves());
        // Only the index and the one earlier symbol's two files are there.
        QCOMPARE(QDir(library.folder).entryList(QDir::Files).size(), 3);

        importer.setSaveError(QString());
        awaitTask(importer.save());
        QCOMPARE(importer.saveError(), QString());
        const CustomSymbolIndex index = awaitTask(model.store().index());
        QCOMPARE(index.entries.size(), 2);
        QVERIFY(index.entries.last().useWhiteOutline);
    }
};

QTEST_MAIN(SymbolImportViewModelTest)
#include "tst_SymbolImportViewModel.moc"
