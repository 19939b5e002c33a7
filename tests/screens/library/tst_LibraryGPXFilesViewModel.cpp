// The library's folders on a temporary library: listing, order, new folders, imports,
// deletions and names that would lead elsewhere; the folder picker; previews on the map.
#include "formats/gpx/GPXFileLimits.h"
#include "model/LibraryGPXStoreError.h"
#include "platform/GuardedFileRead.h"
#include "platform/WorkPool.h"
#include "screens/filemanager/GPXPreviewItemListModel.h"
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/map/MapViewModel.h"
#include "tests/screens/library/LibraryFolderNameRows.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::awaitTask;

namespace {

// The fixture holds waypoints, routes and one track. The tests below count on what it gives: all
// three content types, three lines on the map and five preview items, so changing the fixture
// changes those numbers.
QByteArray alpsRide()
{
    return wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx")));
}

// A library with its GPX folder and a folder beside it that no library operation may touch.
struct Library {
    // Owns both folders on disk and removes them at the end of the test. They are siblings, so a
    // name such as "../outside/x" joined to the library's root would really reach the second one.
    QTemporaryDir dir;
    QString root() const { return dir.filePath(QStringLiteral("LibraryGPX")); }
    QString outside() const { return dir.filePath(QStringLiteral("outside")); }
    // Puts exactly one file into the outside folder; outsideIntact() relies on that count.
    Library()
    {
        QDir().mkpath(root());
        QDir().mkpath(outside());
        wl::test::writeFile(outside() + QStringLiteral("/keep.gpx"), "keep");
    }
    // Makes the parent folders as needed, so "A/inside.gpx" also creates A. Adding a name again
    // replaces its bytes, which is how tests mend a broken file. The default bytes serve tests
    // where only the name matters.
    void add(const QString& relative, const QByteArray& bytes = "<gpx/>") const
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        wl::test::writeFile(path, bytes);
    }
    void folder(const QString& relative) const { QDir().mkpath(root() + QLatin1Char('/') + relative); }
    // Holds while keep.gpx exists and is the single entry, hidden ones counted, so both a deletion
    // and a stray new entry show up.
    bool outsideIntact() const
    {
        return QFile::exists(outside() + QStringLiteral("/keep.gpx"))
            && QDir(outside()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 1;
    }
};

// Every row that the model's changes covered, once per change that covered it.
QList<int> changedRows(const QSignalSpy& changed)
{
    QList<int> rows;
    for (const QList<QVariant>& signal : changed) {
        // The two arguments of dataChanged are the first and last index, both included: a signal
        // for 1..3 adds 1, 2 and 3. Rows covered twice are added twice, so the size of the list
        // reveals repeated changes.
        for (int row = signal.at(0).toModelIndex().row(); row <= signal.at(1).toModelIndex().row(); ++row)
            rows.append(row);
    }
    return rows;
}

// What a listing did to the rows of the table: every reset, removal, insertion and change
// of content, in order, as "reset", "-first..last", "+first..last" and "~first..last".
struct RowChanges {
    // Entries stay in the order the signals came. A test clears the list to look at one later step
    // alone.
    QStringList log;
    // Construct this after the first filling of the model, or that filling is logged too. The
    // connections hold a pointer to this object and end with the model, so the object must stay
    // where it is while the model can still change.
    explicit RowChanges(QAbstractItemModel* model)
    {
        const auto span = [](const QModelIndex& first, const QModelIndex& last) {
            return QStringLiteral("%1..%2").arg(first.row()).arg(last.row());
        };
        // A reset is noted when it begins, so it gives a single entry and any signal after it
        // follows it in the log.
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, model, [this] { log << "reset"; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
            [this](const QModelIndex&, int first, int last) { log << QStringLiteral("-%1..%2").arg(first).arg(last); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
            [this](const QModelIndex&, int first, int last) { log << QStringLiteral("+%1..%2").arg(first).arg(last); });
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
            [this, span](const QModelIndex& first, const QModelIndex& last) { log << "~" + span(first, last); });
    }
};

// Reads the IDs through the model's role, as a view does, so the test sees the rows as they are
// shown.
QStringList rowIds(const LibraryGPXItemListModel& rows)
{
    QStringList ids;
    for (int row = 0; row < rows.count(); ++row)
        ids.append(rows.data(rows.index(row), LibraryGPXItemListModel::itemIdRole).toString());
    return ids;
}

// Turns a throw into text that can be compared. An empty result stands for no exception, and
// anything not derived from std::exception passes through.
QString thrownText(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

} // namespace

// Item IDs in these tests are "d/" plus a folder's name or "f/" plus a file's name. Listings and
// analyses run on pool threads, and their results take effect once this thread's event loop turns,
// which awaitTask and the QTRY macros allow; a plain QCOMPARE after an action therefore claims
// that its effect was immediate.
class TestLibraryGPXFilesViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The expected order ignores case and compares digits as numbers: "b" stands between "A" and
    // "route", and "Trip 9" before "Trip 10". The extension matches in either case, so route.GPX
    // is in, while route.gpx.bak is out because only the last part of the name counts. Names
    // beginning with a dot are left out, files and folders alike.
    void listsGPXFilesAndFoldersInLibraryOrder()
    {
        Library library;
        library.add(QStringLiteral("Trip 10.gpx"));
        library.add(QStringLiteral("Trip 9.gpx"));
        library.add(QStringLiteral("b.gpx"));
        library.add(QStringLiteral("A.gpx"));
        library.add(QStringLiteral("route.GPX"));
        library.add(QStringLiteral("route.gpx.bak"));
        library.add(QStringLiteral("notes.txt"));
        library.add(QStringLiteral("noextension"));
        library.add(QStringLiteral(".hidden.gpx"));
        library.folder(QStringLiteral("gamma"));
        library.folder(QStringLiteral("Beta"));
        library.folder(QStringLiteral("alpha"));
        library.folder(QStringLiteral(".secret"));
        LibraryGPXFilesViewModel model(library.root());
        // Constructing the model lists nothing; the rows appear only after the first reload.
        QVERIFY(model.items().isEmpty());
        awaitTask(model.reload());
        QCOMPARE(model.listedFolders(), (QStringList { "alpha", "Beta", "gamma" }));
        QCOMPARE(model.listedFiles(), (QStringList { "A.gpx", "b.gpx", "route.GPX", "Trip 9.gpx", "Trip 10.gpx" }));
        // Three folders and five files, with the folders in front.
        QCOMPARE(model.itemModel()->count(), 8);
        QCOMPARE(model.items().first(), LibraryGPXItem::folder("alpha"));
    }

    // Only regular files are listed, analysed and previewed: reading a FIFO or a device would
    // hold a thread of the pool for good. A folder keeps its place among the folders. A link
    // leading out of the library is neither listed nor, swapped in after the listing, read.
    void hostileEntriesAreNeitherListedNorRead_data()
    {
        wl::test::addHostileEntryRows(wl::test::HostileRows::insideAFolder);
    }
    void hostileEntriesAreNeitherListedNorRead()
    {
        QFETCH(wl::test::HostileEntry, entry);
        Library library;
        const QString listed = library.root() + QStringLiteral("/x.gpx");
        WL_MAKE_HOSTILE_ENTRY(entry, listed, alpsRide());
        // The watch must be in place before the model lists, or an early opening would be missed.
        // It can be null, which is why the checks at the end test the pointer first.
        const std::unique_ptr<wl::test::FifoWatch> listedWatch = wl::test::watchHostileEntry(entry, listed);
        // Listed as a file, then swapped for the entry before its preview.
        library.add(QStringLiteral("y.gpx"), alpsRide());
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        // Two kinds of entry still appear: a folder called x.gpx among the folders, and a file
        // without read permission among the files, since its name can be listed even if its bytes
        // cannot be read. The others give no row.
        const bool isFolder = entry == wl::test::HostileEntry::folder;
        const bool isFile = entry == wl::test::HostileEntry::unreadable;
        QCOMPARE(model.listedFolders(), (isFolder ? QStringList { "x.gpx" } : QStringList {}));
        QCOMPARE(model.listedFiles(), (isFile ? QStringList { "x.gpx", "y.gpx" } : QStringList { "y.gpx" }));
        // Waits for the analyses the listing started, so a thread that wrongly opened the entry
        // has done so before the watches are asked.
        QVERIFY(wl::workPool()->waitForDone(20000));

        const QString swapped = library.root() + QStringLiteral("/y.gpx");
        // There is no reload after this swap, so the model still knows y.gpx as an ordinary file
        // and the refusal has to come when the preview is read.
        QVERIFY(QFile::remove(swapped));
        WL_MAKE_HOSTILE_ENTRY(entry, swapped, alpsRide());
        const std::unique_ptr<wl::test::FifoWatch> swappedWatch = wl::test::watchHostileEntry(entry, swapped);
        awaitTask(model.loadPreview(QStringLiteral("y.gpx")));
        QVERIFY(!model.hasPreview());
        // The message is the same for each kind of entry and names the file only.
        QCOMPARE(model.errorMessage(), QStringLiteral("Could not parse GPX file \"y.gpx\"."));
        QVERIFY2(!listedWatch || !listedWatch->wasOpened(), "the listed FIFO was opened");
        QVERIFY2(!swappedWatch || !swappedWatch->wasOpened(), "the swapped-in FIFO was opened");
    }

    // Each analysis result changes its own row and nothing else: in a folder of thousands
    // of files, a result that redrew every row would make the listing quadratic.
    void eachAnalysisChangesItsOwnRowOnly()
    {
        Library library;
        library.folder(QStringLiteral("sub"));
        // The folder takes row 0, so the files fill rows 1 to 20.
        for (int i = 0; i < 20; ++i)
            library.add(QStringLiteral("r%1.gpx").arg(i), alpsRide());
        LibraryGPXFilesViewModel model(library.root());
        // Both spies are set before the reload so that no early result is missed. The first
        // filling of the table does not count as a change of content.
        QSignalSpy changed(model.itemModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy results(&model, &LibraryGPXFilesViewModel::contentTypesChanged);
        awaitTask(model.reload());
        QTRY_COMPARE(model.contentTypeMap().size(), 20);
        // The model tells each result on its own, while the table may join neighbouring rows in
        // one dataChanged; that is why the rows are counted below and not the signals.
        QCOMPARE(results.size(), 20);
        // Every file's row changes once, whether its result came alone or with others.
        QTRY_COMPARE(changedRows(changed).size(), 20);
        const QList<int> rows = changedRows(changed);
        // Twenty covered rows and twenty different ones together mean that no row was changed
        // twice.
        QCOMPARE(QSet<int>(rows.begin(), rows.end()).size(), 20);
        QVERIFY(!rows.contains(0)); // the folder's row
        // A changed row must also have something to show, so a signal sent before the content was
        // stored would fail here.
        for (int row : rows)
            QVERIFY(!model.itemModel()->data(model.itemModel()->index(row), LibraryGPXItemListModel::contentSymbolsRole)
                         .toStringList()
                         .isEmpty());
    }

    // Results that arrive while the window is busy reach their rows together: a folder of
    // thousands of files changes its table a batch at a time, not once per file. Each row
    // shows its own file's result, and the rows keep the listing's order and selection.
    void resultsOfOneTurnChangeTheirRowsOnce()
    {
        Library library;
        library.folder(QStringLiteral("sub"));
        // The file ends in the middle of an element, so its analysis fails. Its name sorts before
        // the r files, which puts it in row 1.
        library.add(QStringLiteral("broken.gpx"), "<gpx><rte>");
        for (int i = 0; i < 12; ++i)
            library.add(QStringLiteral("r%1.gpx").arg(i), alpsRide());
        // Analyses get a pool of their own here, so holding them back does not hold up the listing
        // awaited below.
        QThreadPool analyses;
        analyses.setMaxThreadCount(2);
        wl::test::HeldPool held(&analyses);
        LibraryGPXFilesViewModel model(library.root(), nullptr, &analyses);
        awaitTask(model.reload());
        // Selected before any result has arrived, so the last check can tell whether the batch
        // disturbed the selection.
        model.clickRow(QStringLiteral("f/r3.gpx"), Qt::NoModifier);
        // Set after the listing, so the filling of the table is not counted.
        QSignalSpy changed(model.itemModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model.itemModel(), &QAbstractItemModel::modelReset);
        // Every analysis ends before this thread turns again.
        held.release();
        // Blocks this thread without turning its event loop, so the results pile up and are
        // delivered together. Waiting with a QTRY macro here would let them come in one by one and
        // the single change below could not be relied on.
        QVERIFY(analyses.waitForDone(20000));
        QTRY_COMPARE(changed.size(), 1);
        // One broken file and twelve good ones fill rows 1 to 13, a single unbroken run; the
        // folder in row 0 is not part of it.
        QCOMPARE(changedRows(changed).size(), 13);
        QCOMPARE(reset.size(), 0);
        const LibraryGPXItemListModel& rows = *model.itemModel();
        QStringList names;
        for (int row = 0; row < rows.count(); ++row)
            names.append(rows.data(rows.index(row), LibraryGPXItemListModel::nameRole).toString());
        // The numbers in the names are compared as numbers, so r10 and r11 follow r9 and do not
        // stand after r1.
        QCOMPARE(names,
            (QStringList { "sub", "broken.gpx", "r0.gpx", "r1.gpx", "r2.gpx", "r3.gpx", "r4.gpx", "r5.gpx", "r6.gpx",
                "r7.gpx", "r8.gpx", "r9.gpx", "r10.gpx", "r11.gpx" }));
        // Finds the row by its ID and not by position, so a result put into a neighbour's row
        // would be noticed.
        const auto shown = [&](const QString& name, int role) {
            return rows.data(rows.index(rows.rowOf(QStringLiteral("f/") + name)), role);
        };
        QVERIFY(!shown(QStringLiteral("broken.gpx"), LibraryGPXItemListModel::unreadableReasonRole).toString().isEmpty());
        QVERIFY(shown(QStringLiteral("broken.gpx"), LibraryGPXItemListModel::contentSymbolsRole).toStringList().isEmpty());
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("r%1.gpx").arg(i);
            // The fixture holds all three content types, and each gives one symbol.
            QCOMPARE(shown(name, LibraryGPXItemListModel::contentSymbolsRole).toStringList().size(), 3);
            QCOMPARE(shown(name, LibraryGPXItemListModel::unreadableReasonRole).toString(), QString());
        }
        QCOMPARE(model.selectedItemIdList(), QStringList { "f/r3.gpx" });
    }

    // The table's rows of a batch of results: one change for each run of neighbouring rows
    // whose files were analysed, none for a file no longer listed.
    void batchOfResultsChangesEachRunOfRowsOnce_data()
    {
        // The number n stands for the file fn.gpx, and -1 for a file that is not in the table.
        QTest::addColumn<QList<int>>("files");
        // A flat list of first and last rows, two numbers for each signal: { 2, 3, 7, 8 } means
        // one change of rows 2..3 and one of 7..8.
        QTest::addColumn<QList<int>>("runs");
        QTest::newRow("one file") << QList<int> { 3 } << QList<int> { 4, 4 };
        QTest::newRow("neighbours") << QList<int> { 0, 1, 2 } << QList<int> { 1, 3 };
        // With the folder in row 0, file n is in row n + 1. The files 7, 1, 2, 6 are thus rows 8,
        // 2, 3, 7, which sorted make the runs 2..3 and 7..8.
        QTest::newRow("two runs, out of order") << QList<int> { 7, 1, 2, 6 } << QList<int> { 2, 3, 7, 8 };
        // Both results fall on row 6, which must still be announced once.
        QTest::newRow("a file twice") << QList<int> { 5, 5 } << QList<int> { 6, 6 };
        QTest::newRow("a file no longer listed") << QList<int> { -1 } << QList<int> {};
        QTest::newRow("every file") << QList<int> { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 } << QList<int> { 1, 10 };
    }
    void batchOfResultsChangesEachRunOfRowsOnce()
    {
        QFETCH(QList<int>, files);
        QFETCH(QList<int>, runs);
        const QString folder = QStringLiteral("/library/Rides");
        QList<LibraryGPXItem> items { LibraryGPXItem::folder(QStringLiteral("sub")) };
        for (int i = 0; i < 10; ++i)
            items.append(LibraryGPXItem::file(QStringLiteral("f%1.gpx").arg(i)));
        LibraryGPXItemListModel rows;
        rows.setItems(items, folder, {}, {});
        // The spy comes after setItems(), so it sees only what applyResults() does.
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QList<LibraryGPXRowResult> results;
        for (int file : files) {
            // Results name their file by its full path, so the folder given here must be the one
            // given to setItems(), or no row would match.
            const QString path = folder + (file < 0 ? QStringLiteral("/gone.gpx") : QStringLiteral("/f%1.gpx").arg(file));
            // Odd files could not be read, even ones hold a track.
            if (file % 2)
                results.append({ path, std::nullopt, QStringLiteral("it is cut short.") });
            else
                results.append({ path, GPXContentTypes { false, false, true }, std::nullopt });
        }
        // The whole batch goes in with one call; the list model itself sorts the rows and joins
        // them into runs.
        rows.applyResults(results);
        QList<int> signalled;
        for (const QList<QVariant>& signal : std::as_const(changed))
            signalled << signal.at(0).toModelIndex().row() << signal.at(1).toModelIndex().row();
        QCOMPARE(signalled, runs);
        // Looks at all ten files, not only the analysed ones, so a result written into the wrong
        // row is found. In the row with files 7, 1, 2, 6, for example, f2 shows the track symbol,
        // f1 the reason, and f3 neither.
        for (int file = 0; file < 10; ++file) {
            const QModelIndex row = rows.index(file + 1);
            const bool analysed = files.contains(file);
            QCOMPARE(rows.data(row, LibraryGPXItemListModel::contentSymbolsRole).toStringList(),
                analysed && file % 2 == 0 ? QStringList { "shoeprints.fill" } : QStringList {});
            QCOMPARE(rows.data(row, LibraryGPXItemListModel::unreadableReasonRole).toString(),
                analysed && file % 2 ? QStringLiteral("it is cut short.") : QString());
        }
        // The folder's row never takes a result.
        QCOMPARE(rows.data(rows.index(0), LibraryGPXItemListModel::contentSymbolsRole).toStringList(), QStringList {});
    }

    // The folder listed again changes the table in place: the rows that went are removed and
    // those that came inserted, at their places, the rows whose content changed are told so,
    // and nothing else; only another folder replaces every row. Files are "f/" and folders
    // "d/"; what a file shows is "+" when it holds a track, "!" when it could not be read.
    void listingAgainChangesOnlyTheRowsThatDiffer_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("otherFolder");
        // The expected log in the notation of RowChanges. Row numbers are those valid at the
        // moment of each step, after the steps before it.
        QTest::addColumn<QStringList>("changes");
        const QStringList five { "d/sub", "f/a+", "f/b", "f/c!", "f/d", "f/e+" };
        QTest::newRow("nothing changed") << five << five << false << QStringList {};
        QTest::newRow("a file came") << five << QStringList { "d/sub", "f/a+", "f/b", "f/bb", "f/c!", "f/d", "f/e+" }
                                     << false << QStringList { "+3..3" };
        QTest::newRow("a file went") << five << QStringList { "d/sub", "f/a+", "f/c!", "f/d", "f/e+" } << false
                                     << QStringList { "-2..2" };
        // Removals run from the bottom up, so the rows above keep their numbers: first 4..5 (d and
        // e), then 1 (a), leaving sub, b, c. Insertions then run from the top down at their final
        // places: new at 0, the files 0 and 1 at 2..3, z at 6.
        QTest::newRow("runs came and went")
            << five << QStringList { "d/new", "d/sub", "f/0", "f/1", "f/b", "f/c!", "f/z" } << false
            << QStringList { "-4..5", "-1..1", "+0..0", "+2..3", "+6..6" };
        // b gains a track and c is no longer unreadable. The two rows touch, so one change covers
        // both.
        QTest::newRow("content changed") << five << QStringList { "d/sub", "f/a+", "f/b+", "f/c", "f/d", "f/e+" }
                                         << false << QStringList { "~2..3" };
        // aa takes the place of a, which is a removal and an insertion because the IDs differ; c
        // keeps its row and only its content changes.
        QTest::newRow("one came, one went, one changed")
            << five << QStringList { "d/sub", "f/aa", "f/b", "f/c", "f/d", "f/e+" } << false
            << QStringList { "-1..1", "+1..1", "~3..3" };
        // A row that changes places is removed and inserted again, not moved: y leaves row 1 and
        // returns in row 0, while x and z are not touched.
        QTest::newRow("names that collate alike, in another order")
            << QStringList { "f/x", "f/y+", "f/z" } << QStringList { "f/y+", "f/x", "f/z" } << false
            << QStringList { "-1..1", "+0..0" };
        QTest::newRow("every row replaced")
            << five << QStringList { "f/p", "f/q" } << false << QStringList { "-0..5", "+0..1" };
        // The names are the same, but under another folder they are different files, so no row may
        // be carried over.
        QTest::newRow("another folder") << five << five << true << QStringList { "reset" };
    }
    void listingAgainChangesOnlyTheRowsThatDiffer()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, otherFolder);
        QFETCH(QStringList, changes);
        // Holds what setItems() takes. The two maps are keyed by full path and not by name, as
        // files of one name can exist in several folders.
        struct Listing {
            QList<LibraryGPXItem> items;
            QHash<QString, GPXContentTypes> types;
            QHash<QString, QString> unreadable;
        };
        // Reads the short spelling of the data rows: for "f/a+" the mark is cut off, the first two
        // characters are dropped, and what remains is the file "a" with a track.
        const auto listing = [](const QStringList& rows, const QString& folder) {
            Listing result;
            for (QString row : rows) {
                const bool track = row.endsWith(u'+');
                const bool broken = row.endsWith(u'!');
                if (track || broken)
                    row.chop(1);
                const QString name = row.mid(2);
                result.items.append(row.startsWith(u'd') ? LibraryGPXItem::folder(name) : LibraryGPXItem::file(name));
                if (track)
                    result.types.insert(folder + u'/' + name, GPXContentTypes { false, false, true });
                if (broken)
                    result.unreadable.insert(folder + u'/' + name, QStringLiteral("it is cut short."));
            }
            return result;
        };
        const QString folder = QStringLiteral("/library/Rides");
        const QString second = otherFolder ? QStringLiteral("/library/Other") : folder;
        LibraryGPXItemListModel rows;
        // Checks at each signal that the model's row counts and indexes agree with what it
        // announces, so a wrong insertion or removal fails even if the final rows are right.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const Listing first = listing(before, folder);
        rows.setItems(first.items, folder, first.types, first.unreadable);
        // The log and the count spy start after the first filling, so they hold only what the
        // second listing does.
        RowChanges changed(&rows);
        QSignalSpy counts(&rows, &LibraryGPXItemListModel::countChanged);
        const Listing next = listing(after, second);
        rows.setItems(next.items, second, next.types, next.unreadable);
        QCOMPARE(changed.log, changes);
        // The count is announced once per listing at most, however many steps it took, and not at
        // all when it ends as it began: "one came, one went, one changed" gives no signal.
        QCOMPARE(counts.size(), before.size() == after.size() ? 0 : 1);
        QCOMPARE(rows.items(), next.items);
        QStringList shown;
        for (int row = 0; row < rows.count(); ++row) {
            const QModelIndex index = rows.index(row);
            QString text = rows.data(index, LibraryGPXItemListModel::itemIdRole).toString();
            // Builds the short spelling back from the model's roles, so the comparison with
            // "after" covers IDs, content and reasons of every row at once.
            if (!rows.data(index, LibraryGPXItemListModel::contentSymbolsRole).toStringList().isEmpty())
                text += u'+';
            if (!rows.data(index, LibraryGPXItemListModel::unreadableReasonRole).toString().isEmpty())
                text += u'!';
            shown.append(text);
        }
        QCOMPARE(shown, after);
        // A result for a file of the rows as they are now changes its own row.
        changed.log.clear();
        // The last row is the one most likely to be off if the model's record of which path is in
        // which row was not brought up to date by the insertions and removals.
        const int last = int(next.items.size()) - 1;
        // A result with waypoints only differs from what any of these rows shows, so it is a real
        // change even where the last file already had a track.
        rows.applyResults({ { second + u'/' + next.items.at(last).name(), GPXContentTypes { true, false, false }, {} } });
        QCOMPARE(changed.log, QStringList { QStringLiteral("~%1..%1").arg(last) });
    }

    // The folder shown again (the area shown again, a file imported or deleted meanwhile, a
    // file that could not be read mended, a batch of analyses arriving) never replaces the
    // table's rows: only the rows that changed are touched, and the selection stays.
    void folderListedAgainKeepsItsRows()
    {
        Library library;
        library.folder(QStringLiteral("sub"));
        library.add(QStringLiteral("ant.gpx"), alpsRide());
        library.add(QStringLiteral("cat.gpx"), "<gpx><rte>");
        library.add(QStringLiteral("dog.gpx"), alpsRide());
        library.add(QStringLiteral("elk.gpx"), alpsRide());
        // A separate pool for the analyses, so the later part can hold them back while the
        // listings go on.
        QThreadPool analyses;
        analyses.setMaxThreadCount(2);
        LibraryGPXFilesViewModel model(library.root(), nullptr, &analyses);
        LibraryGPXItemListModel& rows = *model.itemModel();
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        awaitTask(model.reload());
        // A row counts as analysed once it shows either symbols or a reason; a file waiting for
        // its analysis shows neither.
        const auto shows = [&](const QString& name) {
            const QModelIndex row = rows.index(rows.rowOf(QStringLiteral("f/") + name));
            return !rows.data(row, LibraryGPXItemListModel::contentSymbolsRole).toStringList().isEmpty()
                || !rows.data(row, LibraryGPXItemListModel::unreadableReasonRole).toString().isEmpty();
        };
        // All four results must be in before the log starts, or a late one would appear in it as a
        // change.
        QTRY_VERIFY(shows("ant.gpx") && shows("cat.gpx") && shows("dog.gpx") && shows("elk.gpx"));
        model.clickRow(QStringLiteral("f/cat.gpx"), Qt::NoModifier);
        RowChanges changed(&rows);

        // Shown again, nothing changed: nothing is touched.
        awaitTask(model.reload());
        QCOMPARE(changed.log, QStringList {});

        // Held in an optional so that it can be let go at a chosen point. Until then the analyses
        // of the new and the mended file cannot reach the table, and the log shows the listing's
        // own changes alone.
        std::optional<wl::test::HeldPool> held(&analyses);
        QVERIFY(QFile::remove(library.root() + QStringLiteral("/ant.gpx")));
        library.add(QStringLiteral("bee.gpx"), alpsRide());
        library.add(QStringLiteral("cat.gpx"), alpsRide());
        awaitTask(model.reload());
        // ant went and bee came in its row; cat, mended, no longer says it is unreadable.
        QCOMPARE(rowIds(rows), (QStringList { "d/sub", "f/bee.gpx", "f/cat.gpx", "f/dog.gpx", "f/elk.gpx" }));
        // ant leaves row 1 and bee enters it. cat stays in row 2 but loses its reason, as that
        // belonged to the earlier bytes. dog and elk do not appear in the log.
        QCOMPARE(changed.log, (QStringList { "-1..1", "+1..1", "~2..2" }));
        QVERIFY(!shows("bee.gpx") && !shows("cat.gpx"));

        // The analyses of bee and cat arrive together and change their two rows.
        changed.log.clear();
        // Both end before this thread turns again.
        held.reset();
        // As no event loop turns during this wait, both results are still undelivered when it ends
        // and then arrive in one turn.
        QVERIFY(analyses.waitForDone(20000));
        QTRY_VERIFY(shows("bee.gpx") && shows("cat.gpx"));
        // bee and cat are neighbours in rows 1 and 2, so their results make one change.
        QTRY_COMPARE(changed.log, QStringList { "~1..2" });
        QCOMPARE(rows.data(rows.index(2), LibraryGPXItemListModel::contentSymbolsRole).toStringList().size(), 3);
        // The selection is kept by ID, so neither the swap in the row above nor the new content of
        // the file drops it.
        QCOMPARE(model.selectedItemIdList(), QStringList { "f/cat.gpx" });
        QVERIFY(model.selectedItem() == LibraryGPXItem::file(QStringLiteral("cat.gpx")));
        QCOMPARE(rows.rowOf(QStringLiteral("f/cat.gpx")), 2);
    }

    // Files of one name in different folders are different files: each shows what it holds
    // itself, whichever folder was listed first.
    void filesOfOneNameInTwoFoldersKeepTheirOwnContents_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("root, then a subfolder") << QString() << QStringLiteral("Sub");
        QTest::newRow("a subfolder, then the root") << QStringLiteral("Sub") << QString();
        QTest::newRow("two sibling folders") << QStringLiteral("Sub") << QStringLiteral("Other");
        QTest::newRow("a folder and one inside it") << QStringLiteral("Sub") << QStringLiteral("Sub/Deeper");
    }
    void filesOfOneNameInTwoFoldersKeepTheirOwnContents()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // A single waypoint and nothing else, so the expected result differs from the fixture's in
        // two of three flags and the two files cannot be mistaken for each other.
        const QByteArray waypointOnly = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                                        "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"46.5\" lon=\"9.5\">"
                                        "<name>Pass</name></wpt></gpx>\n";
        // An empty string stands for the library's root.
        const auto inFolder = [](const QString& folder) {
            return folder.isEmpty() ? QStringLiteral("ride.gpx") : folder + QStringLiteral("/ride.gpx");
        };
        Library library;
        library.add(inFolder(first), waypointOnly);
        library.add(inFolder(second), alpsRide());
        LibraryGPXFilesViewModel model(library.root());
        // Goes back to the root and then down one name at a time. Each step waits for its listing,
        // because only a folder that is already listed can be entered.
        const auto show = [&](const QString& folder) {
            model.navigateToDepth(0);
            QTRY_VERIFY(!model.isLoading());
            for (const QString& name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                model.navigateInto(name);
                QTRY_VERIFY(!model.isLoading());
            }
            QCOMPARE(model.listedFiles(), QStringList { "ride.gpx" });
        };
        const auto shownSymbols = [&] {
            const int row = model.itemModel()->rowOf(QStringLiteral("f/ride.gpx"));
            return model.itemModel()->data(model.itemModel()->index(row), LibraryGPXItemListModel::contentSymbolsRole)
                .toStringList();
        };

        show(first);
        // Results are stored per file before the rows show them, so the stored one is awaited
        // first and the row separately.
        QTRY_VERIFY(model.listedContentTypes(QStringLiteral("ride.gpx")).has_value());
        QCOMPARE(model.listedContentTypes(QStringLiteral("ride.gpx")),
            std::optional(GPXContentTypes { true, false, false }));
        // The row shows the result with the other results of its turn.
        QTRY_COMPARE(shownSymbols(), QStringList { "mappin.and.ellipse" });

        show(second);
        QTRY_VERIFY(model.listedContentTypes(QStringLiteral("ride.gpx")).has_value());
        QCOMPARE(
            model.listedContentTypes(QStringLiteral("ride.gpx")), std::optional(GPXContentTypes { true, true, true }));
        QTRY_COMPARE(shownSymbols().size(), 3);

        // Back in the first folder, its file still shows its own contents.
        show(first);
        // Compared without waiting: the result of the first visit is found again at once, and the
        // visit to the other ride.gpx in between has not replaced it.
        QCOMPARE(model.listedContentTypes(QStringLiteral("ride.gpx")),
            std::optional(GPXContentTypes { true, false, false }));
        QCOMPARE(shownSymbols(), QStringList { "mappin.and.ellipse" });
        // Two entries for one file name, since the results are kept by path.
        QCOMPARE(model.contentTypeMap().size(), 2);
    }

    // One link leads to a folder and one to a file outside the library. Both are refused at every
    // way in: they give no row, navigateInto() leaves the path as it is, and deleteItem() throws.
    // The last check shows that no deletion went through a link.
    void linksLeadingOutOfTheLibraryAreNeverListedEnteredOrRemoved()
    {
        Library library;
        QVERIFY(QFile::link(library.outside(), library.root() + QStringLiteral("/escape")));
        QVERIFY(QFile::link(library.outside() + QStringLiteral("/keep.gpx"), library.root() + QStringLiteral("/k.gpx")));
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        QVERIFY(model.items().isEmpty());
        model.navigateInto(QStringLiteral("escape"));
        QVERIFY(model.currentPath().isEmpty());
        QVERIFY(!thrownText([&] { model.deleteItem(LibraryGPXItem::folder("escape")); }).isEmpty());
        QVERIFY(!thrownText([&] { model.deleteItem(LibraryGPXItem::file("k.gpx")); }).isEmpty());
        QVERIFY(library.outsideIntact());
    }

    void createFolder_data()
    {
        // The text as the user would type it, before any trimming.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("created"); // empty: nothing is created
        QTest::addColumn<QString>("error"); // start of the message; empty: no error
        QTest::newRow("trimmed") << "  Alps \t" << "Alps" << "";
        // A name that is empty after trimming is no error; the call simply does nothing.
        QTest::newRow("blank") << " \t " << "" << "";
        QTest::newRow("listed folder") << "Tours" << "" << "An item named \"Tours\" already exists in this folder.";
        QTest::newRow("listed file, full name") << "ride.gpx" << ""
                                                << "An item named \"ride.gpx\" already exists in this folder.";
        // The check for a taken name tells case apart, so "tours" beside "Tours" is let through.
        // This row needs a file system that does the same.
        QTest::newRow("other case passes the check") << "tours" << "tours" << "";
        QTest::newRow("separator") << "../outside/x" << "" << "A folder name cannot contain";
        QTest::newRow("backslash") << "a\\b" << "" << "A folder name cannot contain";
        QTest::newRow("dot") << "." << "" << "\".\" cannot be used";
        QTest::newRow("dot dot") << ".." << "" << "\"..\" cannot be used";
        QTest::newRow("hidden") << ".config" << "" << "A folder name cannot begin with a dot.";
        // notes.txt is on disk but not in the listing, so the check against the listed names lets
        // it pass and the refusal comes only from creating the folder. That is why the message is
        // a different one.
        QTest::newRow("name of an unlisted file") << "notes.txt" << "" << "The file \"notes.txt\" couldn't be saved";
    }

    void createFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, created);
        QFETCH(QString, error);
        Library library;
        library.folder(QStringLiteral("Tours"));
        library.add(QStringLiteral("ride.gpx"));
        library.add(QStringLiteral("notes.txt"));
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        // Hidden entries are included, so a refused name that still left something behind would
        // show in the comparison.
        const QStringList before = QDir(library.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QString thrown = thrownText([&] { model.createFolder(typed); });
        // Without an expected error nothing at all may be thrown; otherwise the message has to
        // begin with the given text.
        QVERIFY2(error.isEmpty() ? thrown.isEmpty() : thrown.startsWith(error), qPrintable(thrown));
        const QStringList after = QDir(library.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (created.isEmpty()) {
            QCOMPARE(after, before);
        } else {
            QVERIFY(QFileInfo(library.root() + QLatin1Char('/') + created).isDir());
            // The folder is on disk when the call returns, but its row comes with a listing that
            // ends later, hence the wait.
            QTRY_VERIFY(model.listedFolders().contains(created));
            QVERIFY(model.currentPath().isEmpty()); // not entered
        }
        QVERIFY(library.outsideIntact());
    }

    // The rows come from a shared header, so a name added there is tried here too.
    void newFolderRefusesWhatTheSafeJoinRefuses_data() { wl::test::addFolderNameRows(); }

    void newFolderRefusesWhatTheSafeJoinRefuses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, created);
        QFETCH(QString, error);
        Library library;
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        const QString thrown = thrownText([&] { model.createFolder(typed); });
        QVERIFY2(error.isEmpty() ? thrown.isEmpty() : thrown.contains(error), qPrintable(thrown));
        // A name that was not joined to the library's root could end up relative to the working
        // directory, where the listing of the library would not show it.
        QVERIFY(!wl::test::madeInWorkingDirectory(typed));
        // Compares the whole content of the root, which began empty: either the one folder asked
        // for or nothing.
        QCOMPARE(QDir(library.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            created.isEmpty() ? QStringList() : QStringList { created });
        QVERIFY(library.outsideIntact());
    }

    // Folders made by another program under names the library cannot join are listed but
    // never entered: the area says so and stays where it is, instead of acting in the root.
    void foldersWithUnusableNamesAreNotEntered_data()
    {
        QTest::addColumn<QString>("name");
        // On Unix a backslash is an ordinary character in a file name, so another program can make
        // such a folder.
        QTest::newRow("backslash") << "a\\b";
        // Qt takes a path that begins with a colon for a resource path and not for a file.
        QTest::newRow("leading colon") << ":x";
    }

    void foldersWithUnusableNamesAreNotEntered()
    {
        QFETCH(QString, name);
        Library library;
        library.folder(QStringLiteral("Tours"));
        library.add(QStringLiteral("Tours/ride.gpx"));
        // The "./" in front keeps the leading colon from being read as a resource path, so the
        // folder is really made inside Tours.
        QVERIFY(QDir(library.root() + QStringLiteral("/Tours")).mkdir(QDir(library.root() + QStringLiteral("/Tours"))
                                                                        .absoluteFilePath(QStringLiteral("./") + name)));
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        model.navigateInto(QStringLiteral("Tours"));
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.listedFolders(), QStringList { name });
        model.navigateInto(name);
        // The path must still end in Tours. A refused step that emptied it would make later
        // actions work on the root.
        QCOMPARE(model.currentPath(), QStringList { "Tours" });
        QVERIFY2(model.errorMessage().startsWith(QStringLiteral("The folder \"") + name + QStringLiteral("\" cannot be opened")),
            qPrintable(model.errorMessage()));
        // The refusal leaves the listing alone too, so the files of Tours remain usable.
        QCOMPARE(model.listedFiles(), QStringList { "ride.gpx" });
    }

    void importRefusesWhatIsNotGPX_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // empty: imported
        QTest::newRow("empty") << QByteArray() << "it is empty.";
        QTest::newRow("text") << QByteArray("just some notes\n") << "not a GPX file";
        QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><kml/>") << "begins with the element \"kml\"";
        QTest::newRow("GPX") << alpsRide() << "";
        // The root element is recognised with a namespace prefix in front, so g:gpx counts as GPX.
        QTest::newRow("prefixed GPX") << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"/>") << "";
    }

    // The source has the same name in each row, so only its bytes decide whether it goes in.
    void importRefusesWhatIsNotGPX()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        Library library;
        QTemporaryDir elsewhere;
        const QString source = elsewhere.filePath(QStringLiteral("chosen.gpx"));
        wl::test::writeFile(source, bytes);
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        const QString thrown = thrownText([&] { awaitTask(model.importFile(source)); });
        if (reason.isEmpty()) {
            QCOMPARE(thrown, QString());
            // No further wait is needed: when the import's task has ended, the listing already
            // holds the new file.
            QCOMPARE(model.listedFiles(), QStringList { "chosen.gpx" });
            return;
        }
        QVERIFY2(thrown.startsWith(QStringLiteral("The file \"chosen.gpx\" couldn't be imported because it is not a GPX "
                                                  "file")),
            qPrintable(thrown));
        QVERIFY2(thrown.contains(reason), qPrintable(thrown));
        // A refused file must not leave a copy under its name in the library.
        QVERIFY(!QFileInfo::exists(library.root() + QStringLiteral("/chosen.gpx")));
    }

    // What cannot become a library file is refused before anything is copied, saying what
    // it is; a FIFO is never opened, a file above the library's size limit never read.
    void importRefusesWhatIsNoLibraryFile_data()
    {
        QTest::addColumn<wl::test::HostileEntry>("entry");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<qint64>("size"); // of a sparse file instead of the entry; -1: none
        // A size of 0 or more makes the test build a sparse file, and the entry is then ignored;
        // the two size rows pass fifo only because the column needs some value.
        const auto row = [](const char* name, wl::test::HostileEntry entry, const char* reason, qint64 size = -1) {
            QTest::newRow(name) << entry << QString::fromUtf8(reason) << size;
        };
        using wl::test::HostileEntry;
        row("FIFO", HostileEntry::fifo, "because it is a named pipe (FIFO), not a file.");
        row("socket", HostileEntry::socket, "because it is a socket, not a file.");
        row("link to /dev/zero", HostileEntry::linkToDevZero, "because it is a link to a device, not a file.");
        row("folder", HostileEntry::folder, "because it is a folder, not a file.");
        row("unreadable file", HostileEntry::unreadable, "because it is not a GPX file: Permission denied");
        // 3 is widened to 64 bits before the shift, since 3 << 30 does not fit a 32-bit int. The
        // result is the 3,221,225,472 of the message.
        row("3 GB sparse file", HostileEntry::fifo,
            "because it is too large: it holds 3,221,225,472 bytes, more than the library's limit of 1 GB.",
            qint64(3) << 30);
        // The smallest size that is refused. The limit itself is 1,073,741,824 bytes, so one more
        // gives the number in the message.
        row("1 byte above the limit", HostileEntry::fifo,
            "because it is too large: it holds 1,073,741,825 bytes, more than the library's limit of 1 GB.",
            wl::maxGPXFileSize + 1);
    }
    void importRefusesWhatIsNoLibraryFile()
    {
        QFETCH(wl::test::HostileEntry, entry);
        QFETCH(QString, reason);
        QFETCH(qint64, size);
        Library library;
        QTemporaryDir elsewhere;
        const QString source = elsewhere.filePath(QStringLiteral("chosen.gpx"));
        // Stays null for the sparse files, which have no FIFO to watch.
        std::unique_ptr<wl::test::FifoWatch> watch;
        if (size >= 0) {
            QFile huge(source);
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(size)); // sparse, nothing is written
        } else {
            WL_MAKE_HOSTILE_ENTRY(entry, source);
            watch = wl::test::watchHostileEntry(entry, source);
        }
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        const QString thrown = thrownText([&] { awaitTask(model.importFile(source)); });
        // The whole message is compared, so each kind of entry must be named for what it is.
        QCOMPARE(thrown, QStringLiteral("The file \"chosen.gpx\" couldn't be imported ") + reason);
        // Hidden entries are counted as well, so a partial copy left under a temporary name would
        // be found.
        QCOMPARE(QDir(library.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // The listing is made on the pool; a listing that a newer one has overtaken is dropped
    // when it arrives, so the folder shown is always the one last asked for.
    void listingRunsOnThePoolAndAnOvertakenOneIsDropped()
    {
        Library library;
        library.add(QStringLiteral("root.gpx"));
        library.add(QStringLiteral("A/inside.gpx"));
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        QCOMPARE(model.listedFiles(), QStringList { "root.gpx" });
        // Starts after the first listing and so counts only what the two navigations publish.
        QSignalSpy listings(&model, &LibraryGPXFilesViewModel::listingChanged);
        {
            // Keeps the pool busy until the end of this block, so the listing of A cannot arrive
            // while the checks inside run.
            wl::test::HeldPool held;
            model.navigateInto(QStringLiteral("A"));
            // Still under way: the call came back at once, nothing new is published yet.
            QVERIFY(model.isLoading());
            QCOMPARE(model.listedFiles(), QStringList { "root.gpx" });
            // While the folder entered is not listed yet, the old names cannot be acted on.
            QVERIFY(!model.listedContentTypes(QStringLiteral("root.gpx")));
            // The path already points to A while the rows are still the root's. Acting on such a
            // row would look for root.gpx in the wrong folder, so the deletion throws and the file
            // stays.
            QVERIFY(!thrownText([&] { model.deleteItem(LibraryGPXItem::file("root.gpx")); }).isEmpty());
            QVERIFY(QFile::exists(library.root() + QStringLiteral("/root.gpx")));
            // Asks for the root again while the listing of A is still waiting, which makes that
            // one the overtaken listing.
            model.navigateToDepth(0);
        }
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.currentPath(), QStringList());
        QCOMPARE(model.listedFiles(), QStringList { "root.gpx" });
        // Two listings were asked for, but only the later one was published; a second signal would
        // mean that A had been shown for a moment.
        QCOMPARE(listings.size(), 1);
        // The folder A and root.gpx.
        QCOMPARE(model.itemModel()->count(), 2);
    }

    // A file that cannot be read or analysed shows why in its row; it is not read again on
    // every listing, only once it has changed.
    void unreadableFilesSayWhyAndAreReadAgainOnlyOnceChanged()
    {
        Library library;
        library.add(QStringLiteral("broken.gpx"), "<gpx><rte>");
        library.add(QStringLiteral("fine.gpx"), alpsRide());
        {
            // The block closes the file before the model looks at it. Resizing gives it its length
            // without writing data, so the test stays quick and small on disk.
            QFile huge(library.root() + QStringLiteral("/huge.gpx"));
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(wl::maxGPXFileSize + 1)); // sparse
        }
        LibraryGPXFilesViewModel model(library.root());
        const auto shownReason = [&](const QString& name) {
            // Builds the row's ID from the item itself, so the lookup follows however IDs are
            // formed.
            const int row = model.itemModel()->rowOf(LibraryGPXItem::file(name).id());
            return model.itemModel()
                ->data(model.itemModel()->index(row), LibraryGPXItemListModel::unreadableReasonRole)
                .toString();
        };
        awaitTask(model.reload());
        // Waits for all three outcomes, two failures and one success, before the analyses are
        // counted.
        QTRY_VERIFY(model.listedUnreadableReason(QStringLiteral("broken.gpx")).has_value());
        QTRY_VERIFY(model.listedUnreadableReason(QStringLiteral("huge.gpx")).has_value());
        QTRY_VERIFY(model.listedContentTypes(QStringLiteral("fine.gpx")).has_value());
        // The rows take the analyses of one turn together, a turn after they are stored.
        QTRY_VERIFY2(shownReason(QStringLiteral("broken.gpx")).startsWith(QStringLiteral("Failed to parse GPX file: ")),
            qPrintable(shownReason(QStringLiteral("broken.gpx"))));
        QTRY_COMPARE(shownReason(QStringLiteral("huge.gpx")), wl::fileTooLargeReason(wl::maxGPXFileSize));
        QCOMPARE(shownReason(QStringLiteral("fine.gpx")), QString());
        // One analysis for each of the three files; the counter goes up when one is started,
        // whatever its outcome.
        QCOMPARE(model.analysesStarted(), quint64(3));

        // Listed again, and in a new model's listing as shown (the rows come back with it).
        awaitTask(model.reload());
        awaitTask(model.reload());
        // Two more listings start nothing new, which shows that failures are remembered just as
        // results are.
        QCOMPARE(model.analysesStarted(), quint64(3));
        QVERIFY(!shownReason(QStringLiteral("broken.gpx")).isEmpty());

        // Mended: analysed again at the next listing, and shown as what it now holds.
        library.add(QStringLiteral("broken.gpx"), alpsRide());
        awaitTask(model.reload());
        // Only broken.gpx has changed, so exactly one analysis is added and the other two files
        // keep what was found.
        QCOMPARE(model.analysesStarted(), quint64(4));
        // The old reason is gone as soon as the listing is in, without waiting for the new
        // analysis, so a mended file is not shown as broken meanwhile.
        QCOMPARE(model.listedUnreadableReason(QStringLiteral("broken.gpx")), std::nullopt);
        QTRY_COMPARE(model.listedContentTypes(QStringLiteral("broken.gpx")),
            std::optional(GPXContentTypes { true, true, true }));
        QTRY_COMPARE(shownReason(QStringLiteral("broken.gpx")), QString());
        // The file that did not change keeps its reason through the listings.
        QCOMPARE(model.listedUnreadableReason(QStringLiteral("huge.gpx")),
            std::optional(wl::fileTooLargeReason(wl::maxGPXFileSize)));
    }

    // Choosing a folder takes the last file's points off the map: the map never shows a file
    // that is not selected.
    void selectingAFolderClearsTheMap()
    {
        Library library;
        library.add(QStringLiteral("a.gpx"), alpsRide());
        library.folder(QStringLiteral("F"));
        MapViewModel map;
        LibraryGPXFilesViewModel model(library.root());
        // The map is declared before the model, so it outlives the model that holds a pointer to
        // it.
        model.setMapViewModel(&map);
        awaitTask(model.reload());
        model.clickRow(QStringLiteral("f/a.gpx"), 0);
        // The points are read in the background after the click, so they are awaited; they must be
        // there first, or the clearing below would prove nothing.
        QTRY_COMPARE(map.explorePolylinesValue().size(), 3);
        model.clickRow(QStringLiteral("d/F"), 0);
        // Checked without a wait: the map is emptied within the click itself.
        QVERIFY(map.explorePolylinesValue().isEmpty());
        QVERIFY(map.exploreAnnotationsValue().isEmpty());
    }

    // A name is entered only if it is one of the folders listed now. ".." is not, and neither is
    // "A/B", although that path exists, so deeper folders are reached one step at a time.
    void navigatesOnlyIntoListedFolders()
    {
        Library library;
        library.folder(QStringLiteral("A/B"));
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        model.navigateInto(QStringLiteral(".."));
        model.navigateInto(QStringLiteral("A/B"));
        QVERIFY(model.currentPath().isEmpty());
        model.navigateInto(QStringLiteral("A"));
        // B can be entered only after the listing of A has come in.
        QTRY_VERIFY(!model.isLoading());
        model.navigateInto(QStringLiteral("B"));
        // The breadcrumb is the area's title followed by the path, and it changes at once, before
        // B is listed.
        QCOMPARE(model.breadcrumb(), (QStringList { "GPX Files", "A", "B" }));
        model.setSelectedItemIdList({ QStringLiteral("d/x") });
        // The path has two parts, so a depth of 5 takes nothing away; the selection is dropped all
        // the same.
        model.navigateToDepth(5);
        QCOMPARE(model.currentPath(), (QStringList { "A", "B" }));
        QVERIFY(model.selectedItemIds().isEmpty());
        // The depth is the number of path parts that stay: 1 leaves only A, and 0 leads to the
        // root.
        model.navigateToDepth(1);
        QCOMPARE(model.currentPath(), (QStringList { "A" }));
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.listedFolders(), (QStringList { "B" }));
        model.navigateToDepth(0);
        QVERIFY(model.currentPath().isEmpty());
    }

    void importCopiesUnderItsNameAndRefusesATakenName()
    {
        Library library;
        QTemporaryDir elsewhere;
        const QString tour = elsewhere.filePath(QStringLiteral("Tour.gpx"));
        wl::test::writeFile(tour, alpsRide());
        // These bytes differ from the imported file's, so an overwrite would be seen.
        library.add(QStringLiteral("Tour.gpx"), "old");
        library.folder(QStringLiteral("Sub"));
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        const QString thrown = thrownText([&] { awaitTask(model.importFile(tour)); });
        // The message gives the name without its extension, as it is also shown in the
        // several-files case below.
        QCOMPARE(thrown, QStringLiteral("An item named \"Tour\" already exists in this folder."));
        QCOMPARE(wl::test::readFile(library.root() + QStringLiteral("/Tour.gpx")), QByteArray("old"));

        model.navigateInto(QStringLiteral("Sub"));
        // Imports go into the folder that is open. Tour.gpx is taken in the root but not in Sub,
        // so the same file is accepted here, and the call does not need the listing of Sub to be
        // awaited first.
        awaitTask(model.importFile(tour));
        QCOMPARE(model.listedFiles(), (QStringList { "Tour.gpx" }));
        QCOMPARE(wl::test::readFile(library.root() + QStringLiteral("/Sub/Tour.gpx")), alpsRide());
        // Its contents are found in the background and kept for that file.
        QTRY_VERIFY(model.listedContentTypes(QStringLiteral("Tour.gpx")).has_value());
        QCOMPARE(
            model.listedContentTypes(QStringLiteral("Tour.gpx")), std::optional(GPXContentTypes { true, true, true }));
        QTRY_COMPARE(model.itemModel()->data(model.itemModel()->index(0), LibraryGPXItemListModel::contentSymbolsRole)
                         .toStringList()
                         .size(),
            3);

        // Several files: each failure is told, the others still arrive.
        const QString second = elsewhere.filePath(QStringLiteral("Second.gpx"));
        wl::test::writeFile(second, alpsRide());
        QSignalSpy failures(&model, &LibraryGPXFilesViewModel::importFailed);
        QSignalSpy refused(&model, &LibraryGPXFilesViewModel::importsRefused);
        // In Sub the name Tour.gpx is now taken and missing.gpx does not exist, so two of three
        // are refused. The good file comes last to show that the run goes on after failures.
        model.importFiles({ QUrl::fromLocalFile(tour), QUrl::fromLocalFile(elsewhere.filePath("missing.gpx")),
            QUrl::fromLocalFile(second) });
        QTRY_COMPARE(model.listedFiles(), (QStringList { "Second.gpx", "Tour.gpx" }));
        // importFailed comes once for each refused file, while importsRefused below comes once for
        // the whole choice with all the texts.
        QTRY_COMPARE(failures.size(), 2);
        QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("An item named \"Tour\" already exists in this folder."));
        // Once the whole choice is through, every refusal is told together, in order.
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toStringList(),
            (QStringList { QStringLiteral("An item named \"Tour\" already exists in this folder."),
                QStringLiteral("The file \"missing.gpx\" couldn't be imported because there is no such file.") }));
    }

    void deleteRemovesOneListedEntryAndClearsItsSelection()
    {
        Library library;
        // The folder holds another folder with a file in it, so removing it has to work through
        // more than one level.
        library.add(QStringLiteral("Full/inner/a.gpx"));
        library.add(QStringLiteral("a.gpx"), alpsRide());
        MapViewModel map;
        LibraryGPXFilesViewModel model(library.root());
        model.setMapViewModel(&map);
        awaitTask(model.reload());
        model.setSelectedItemIdList({ QStringLiteral("f/a.gpx") });
        QTRY_VERIFY(!map.explorePolylinesValue().isEmpty());
        model.deleteItem(LibraryGPXItem::file("a.gpx"));
        // The selection and the map are cleared before deleteItem() returns, so the map does not
        // keep the points of a file that is gone.
        QVERIFY(model.selectedItemIds().isEmpty());
        QVERIFY(map.explorePolylinesValue().isEmpty());
        QVERIFY(!QFile::exists(library.root() + QStringLiteral("/a.gpx")));
        // deleteItem() removes a folder with its contents without asking. The confirmation and the
        // warning belong to the caller, so a new caller has to bring its own.
        model.deleteItem(LibraryGPXItem::folder("Full"));
        QVERIFY(!QFileInfo::exists(library.root() + QStringLiteral("/Full")));
        QTRY_VERIFY(model.items().isEmpty());
        // ".." is not a listed folder, so it throws; taken as a path it would mean the folder that
        // holds the library.
        QVERIFY(!thrownText([&] { model.deleteItem(LibraryGPXItem::folder("..")); }).isEmpty());
        QVERIFY(QFileInfo(library.root()).isDir());
        QVERIFY(library.outsideIntact());
    }

    void selectionDrawsOneFileAndOnlyOne()
    {
        Library library;
        library.add(QStringLiteral("a.gpx"), alpsRide());
        library.add(QStringLiteral("b.gpx"), alpsRide());
        library.folder(QStringLiteral("F"));
        MapViewModel map;
        LibraryGPXFilesViewModel model(library.root());
        model.setMapViewModel(&map);
        awaitTask(model.reload());
        // A folder has no points of its own, so selecting it alone draws nothing.
        model.setSelectedItemIdList({ QStringLiteral("d/F") });
        QVERIFY(map.explorePolylinesValue().isEmpty());
        model.setSelectedItemIdList({ QStringLiteral("f/a.gpx") });
        // One track and two route lines; waypoints and route flags as points.
        QTRY_COMPARE(map.explorePolylinesValue().size(), 3);
        model.setSelectedItemIdList({ QStringLiteral("f/a.gpx"), QStringLiteral("f/b.gpx") });
        // With two rows selected there is no single selected item, yet the map keeps the three
        // lines of a.gpx and does not add those of b.gpx.
        QVERIFY(!model.selectedItem());
        QCOMPARE(map.explorePolylinesValue().size(), 3);
        model.setSelectedItemIdList({});
        // An empty selection, unlike one of several rows, clears the map.
        QVERIFY(map.explorePolylinesValue().isEmpty());
    }

    // A click selects its row alone, Ctrl adds or takes out one, Shift every listed row from
    // the last one clicked; folders first, then files, as listed.
    void clicksSelectRowsAndRuns()
    {
        Library library;
        for (const char* name : { "a.gpx", "b.gpx", "c.gpx", "d.gpx" })
            library.add(QString::fromLatin1(name), alpsRide());
        library.folder(QStringLiteral("F"));
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        // Sorted before comparing, so the tests do not depend on the order in which the selection
        // gives its IDs. "d/" sorts before "f/", which puts the folder first.
        const auto selected = [&] {
            QStringList ids = model.selectedItemIdList();
            ids.sort();
            return ids;
        };
        model.clickRow(QStringLiteral("f/b.gpx"), Qt::NoModifier);
        QCOMPARE(selected(), QStringList({ QStringLiteral("f/b.gpx") }));
        model.clickRow(QStringLiteral("f/d.gpx"), Qt::ShiftModifier);
        // The rows are listed as F, a, b, c, d. The plain click set the start at b, so the run to
        // d takes b, c and d.
        QCOMPARE(selected(), QStringList({ QStringLiteral("f/b.gpx"), QStringLiteral("f/c.gpx"), QStringLiteral("f/d.gpx") }));
        // A run is always from the last row clicked, so Shift again replaces it.
        model.clickRow(QStringLiteral("d/F"), Qt::ShiftModifier);
        // The start is still b, because a Shift click does not move it. The run now goes upwards
        // to F and takes F, a and b, while c and d fall out.
        QCOMPARE(selected(), QStringList({ QStringLiteral("d/F"), QStringLiteral("f/a.gpx"), QStringLiteral("f/b.gpx") }));
        model.clickRow(QStringLiteral("f/a.gpx"), Qt::ControlModifier);
        // a was in the selection, so Ctrl takes it out; the next click on d, which was not, adds
        // it.
        QCOMPARE(selected(), QStringList({ QStringLiteral("d/F"), QStringLiteral("f/b.gpx") }));
        model.clickRow(QStringLiteral("f/d.gpx"), Qt::ControlModifier);
        QCOMPARE(selected(), QStringList({ QStringLiteral("d/F"), QStringLiteral("f/b.gpx"), QStringLiteral("f/d.gpx") }));
        model.clickRow(QStringLiteral("f/c.gpx"), Qt::NoModifier);
        QCOMPARE(selected(), QStringList({ QStringLiteral("f/c.gpx") }));
        // A row that is not listed changes nothing.
        model.clickRow(QStringLiteral("f/gone.gpx"), Qt::ShiftModifier);
        // An unlisted ID has no row to run to, so even Shift leaves the selection as it was.
        QCOMPARE(selected(), QStringList({ QStringLiteral("f/c.gpx") }));
    }

    void previewFiltersAndChoosesItems()
    {
        Library library;
        library.add(QStringLiteral("alps.gpx"), alpsRide());
        library.add(QStringLiteral("bad.gpx"), "this is not xml");
        MapViewModel map;
        LibraryGPXFilesViewModel model(library.root());
        model.setMapViewModel(&map);
        awaitTask(model.reload());
        // The broken file comes first, so the good one after it also shows that a failed preview
        // does not block the next.
        awaitTask(model.loadPreview(QStringLiteral("bad.gpx")));
        QVERIFY(!model.hasPreview());
        QCOMPARE(model.errorMessage(), QStringLiteral("Could not parse GPX file \"bad.gpx\"."));

        awaitTask(model.loadPreview(QStringLiteral("alps.gpx")));
        QVERIFY(model.hasPreview());
        QCOMPARE(model.previewFileName(), QStringLiteral("alps.gpx"));
        QCOMPARE(model.previewItemModel()->count(), 5);
        QCOMPARE(map.explorePolylinesValue().size(), 3);
        model.toggleFilter(QStringLiteral("track"));
        // The fixture has one track among its five items, so four are left in the list, and the
        // map goes from three lines to the two of the routes.
        QCOMPARE(model.previewItemModel()->count(), 4);
        // "all" counts as active only while no type is switched off.
        QVERIFY(!model.isFilterActive(QStringLiteral("all")));
        QVERIFY(model.isFilterActive(QStringLiteral("route")));
        QCOMPARE(map.explorePolylinesValue().size(), 2);
        model.toggleFilter(QStringLiteral("waypoint"));
        model.toggleFilter(QStringLiteral("route"));
        // With every type switched off the list is empty; it does not fall back to showing
        // everything.
        QCOMPARE(model.previewItemModel()->count(), 0);
        QVERIFY(map.explorePolylinesValue().isEmpty());
        // Switches all the types on again in one step, whichever were off.
        model.toggleFilter(QStringLiteral("all"));
        QCOMPARE(model.previewItemModel()->count(), 5);

        // Kept as a copy, because the returned list need not live beyond this statement.
        const GPXPreviewItem first = model.filteredPreviewItems().first();
        model.selectPreviewItemById(model.previewItemModel()->data(model.previewItemModel()->index(0),
            GPXPreviewItemListModel::itemIdRole).toString());
        QCOMPARE(model.selectedPreviewItem()->id, first.id);
        QCOMPARE(model.selectedPreviewDetail().value("name").toString(), first.name);
        model.refreshPreviewOnMap();
        // Drawing the preview again drops the chosen item, so the whole file is shown and not one
        // part of it.
        QVERIFY(!model.selectedPreviewItem());
        model.clearPreview();
        QVERIFY(!model.hasPreview());
        QVERIFY(map.explorePolylinesValue().isEmpty());
    }

    // The first preview is started but not awaited, and clearing comes before its result. When the
    // result does arrive it must be dropped, or the cleared preview would come back, and the
    // loading state must not stay on.
    void newerPreviewWins()
    {
        Library library;
        library.add(QStringLiteral("alps.gpx"), alpsRide());
        LibraryGPXFilesViewModel model(library.root());
        awaitTask(model.reload());
        auto first = model.loadPreview(QStringLiteral("alps.gpx"));
        model.clearPreview();
        // The task is moved into awaitTask because awaiting takes it over; it may not be used
        // afterwards.
        awaitTask(std::move(first));
        QVERIFY(!model.hasPreview());
        QVERIFY(!model.isLoadingPreview());
    }

    // ---- The folder picker ----

    void pickerListsEntersAndCreatesFolders()
    {
        Library library;
        library.folder(QStringLiteral("Trip 10"));
        library.folder(QStringLiteral("Trip 2"));
        // A folder with an extension in its name is treated like any other folder.
        library.folder(QStringLiteral("pack.wlpoi"));
        library.folder(QStringLiteral(".hidden"));
        library.add(QStringLiteral("file.gpx.bak"));
        LibraryFolderPickerViewModel picker(LibraryFolderPickerArea::poi, library.root());
        QVERIFY(picker.listedFolders().isEmpty());
        // The picker lists within the call, unlike the files model, so the next line can compare
        // without waiting.
        picker.reload();
        // The order ignores case, so "pack" comes before "Trip", and 2 comes before 10. The hidden
        // folder and the plain file are left out.
        QCOMPARE(picker.listedFolders(), (QStringList { "pack.wlpoi", "Trip 2", "Trip 10" }));
        QCOMPARE(picker.breadcrumb(), (QStringList { "POI" }));

        // A blank name gives no error text and makes no folder.
        QCOMPARE(picker.createFolderReportingError(QStringLiteral(" \n ")), QString());
        // The name is trimmed before it is compared, so spaces around it do not get past the check
        // for a taken name.
        QCOMPARE(picker.createFolderReportingError(QStringLiteral(" Trip 2 ")),
            QStringLiteral("A folder named \"Trip 2\" already exists."));
        QVERIFY(picker.createFolderReportingError(QStringLiteral("a/b")).startsWith("A folder name cannot contain"));
        QVERIFY(!picker.createFolderReportingError(QStringLiteral("..")).isEmpty());
        QCOMPARE(picker.createFolderReportingError(QStringLiteral("  New  ")), QString());
        // The new folder is listed at once, but the picker stays in the folder where it was made.
        QVERIFY(picker.listedFolders().contains(QStringLiteral("New")));
        QVERIFY(picker.currentPath().isEmpty());

        picker.navigateInto(QStringLiteral("../outside"));
        QVERIFY(picker.currentPath().isEmpty());
        picker.navigateInto(QStringLiteral("New"));
        QCOMPARE(picker.breadcrumb(), (QStringList { "POI", "New" }));
        QVERIFY(picker.listedFolders().isEmpty());
        QVERIFY(picker.errorMessage().isEmpty());
        // Removes the folder behind the picker's back while the picker is still inside it.
        QVERIFY(QDir(library.root()).rmdir(QStringLiteral("New")));
        picker.reload();
        QVERIFY(!picker.errorMessage().isEmpty());
        // The failure is reported and the path stays, so the user is not moved to another folder
        // unasked; going back to the root still works.
        QCOMPARE(picker.currentPath(), (QStringList { "New" }));
        picker.navigateToDepth(0);
        // New has been removed, so the three folders from the start are left.
        QCOMPARE(picker.listedFolders().size(), 3);
        QVERIFY(library.outsideIntact());
    }
};

WL_TEST_GUI_MAIN(TestLibraryGPXFilesViewModel)
#include "tst_LibraryGPXFilesViewModel.moc"
