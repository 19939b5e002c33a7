// The symbol picker: its first tab, the catalogue and its search, the custom symbols that
// exist, and the pictures of a package.
#include "platform/UuidText.h"
#include "screens/import/WaypointSymbolPickerViewModel.h"
#include "symbols/CustomSymbolRecords.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

// Listed in the custom symbol index of customSymbolsThatExist() and given a picture file there, so
// it must be offered.
const QUuid drawn(u"{6a2f0c1e-1111-4222-8333-444455556666}"_s);
// Listed in the same index but never given a picture file, so it must be left out.
const QUuid noPicture(u"{6a2f0c1e-7777-4888-9999-aaaabbbbcccc}"_s);

// A picker made as QML makes it: properties first, then complete.
void complete(WaypointSymbolPickerViewModel& picker, const QString& mode, const QString& value,
    const QString& package = {}, const QString& custom = {})
{
    // The setters run between classBegin() and componentComplete(), so the picker has its mode,
    // value and both folders before it completes. A test that counts loaded() must create its spy
    // before calling this, or a signal sent during completion would be missed.
    picker.classBegin();
    picker.setMode(mode);
    picker.setSelectedSymbol(value);
    picker.setPackageFolder(package);
    picker.setCustomSymbolsDirectory(custom);
    picker.componentComplete();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with "_data" supplies the rows for
// the one it is named after. The tests share no members: each builds its own pickers and temporary
// folders. The static functions of the picker are tested without an instance, while tabs, search
// and loading go through a completed picker and its list models.
class tst_WaypointSymbolPickerViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void firstTab_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("package");
        QTest::addColumn<QString>("tab");

        // In the two "only" modes the mode alone decides: here a custom value and a package are
        // both present, and the tab is still Standard.
        QTest::newRow("standard only") << u"standardOnly"_s << u"Custom:x"_s << true << u"Standard"_s;
        QTest::newRow("custom only") << u"customOnly"_s << u"Flag, Blue"_s << false << u"Custom"_s;
        QTest::newRow("both, package value with package") << u"both"_s << u"Package:a.bmp"_s << true << u"Package"_s;
        // A package value needs a package to open its tab; without one the picker falls back to
        // Standard.
        QTest::newRow("both, package value without package")
            << u"both"_s << u"Package:a.bmp"_s << false << u"Standard"_s;
        QTest::newRow("both, custom value") << u"both"_s << u"Custom:6a2f0c1e"_s << false << u"Custom"_s;
        // The prefix is compared with its letter case, so "custom:" is not taken for a custom
        // reference.
        QTest::newRow("both, prefix in small letters") << u"both"_s << u"custom:6a2f0c1e"_s << false << u"Standard"_s;
        // Having a package is not enough to open its tab; the value must be a package reference as
        // well.
        QTest::newRow("both, catalogue name") << u"both"_s << u"Flag, Blue"_s << true << u"Standard"_s;
    }

    void firstTab()
    {
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(bool, package);
        QFETCH(QString, tab);
        QCOMPARE(WaypointSymbolPickerViewModel::firstTab(mode, value, package), tab);
    }

    void tabsAndFrame_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("package");
        QTest::addColumn<bool>("showsTabs");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<bool>("large");

        QTest::newRow("standard only") << u"standardOnly"_s << false << false
                                       << QStringList { u"Standard"_s, u"Custom"_s } << false;
        // The three results are separate: a mode may hide the tabs and still list Package and need
        // the large frame.
        QTest::newRow("standard only, package") << u"standardOnly"_s << true << false
                                                << QStringList { u"Standard"_s, u"Custom"_s, u"Package"_s } << true;
        QTest::newRow("custom only") << u"customOnly"_s << false << false
                                     << QStringList { u"Standard"_s, u"Custom"_s } << true;
        QTest::newRow("both, package") << u"both"_s << true << true
                                       << QStringList { u"Standard"_s, u"Custom"_s, u"Package"_s } << true;
    }

    void tabsAndFrame()
    {
        QFETCH(QString, mode);
        QFETCH(bool, package);
        QFETCH(bool, showsTabs);
        QFETCH(QStringList, tabs);
        QFETCH(bool, large);
        QTemporaryDir folder;
        WaypointSymbolPickerViewModel picker;
        // One empty folder serves as both the package and the custom library, as these results
        // don't depend on any symbols in it. A row without a package passes an empty path.
        complete(picker, mode, u"Waypoint"_s, package ? folder.path() : QString(), folder.path());
        QCOMPARE(picker.showsTabs(), showsTabs);
        QCOMPARE(picker.availableTabs(), tabs);
        QCOMPARE(picker.needsLargeFrame(), large);
        // Another mode after creation starts on that mode's tab.
        picker.setMode(u"customOnly"_s);
        QCOMPARE(picker.selectedTab(), u"Custom"_s);
        // A tab the picker does not offer is not taken.
        picker.setSelectedTab(u"Nowhere"_s);
        QVERIFY(tabs.contains(picker.selectedTab()));
    }

    // Every catalogue name, in character order; the search ignores letter case, keeps blanks.
    void catalogueAndSearch()
    {
        QTemporaryDir folder;
        WaypointSymbolPickerViewModel picker;
        complete(picker, u"standardOnly"_s, u"Flag, Blue"_s, {}, folder.path());
        SymbolChoiceListModel* grid = picker.standardSymbols();
        const QStringList all = grid->shownReferences();
        // The same size as the registry's map, so no name is dropped or doubled on the way into
        // the grid.
        QCOMPARE(all.size(), WaypointSymbolRegistry::nameToIOPName().size());
        // QString's operator< compares character codes, so capital letters sort before small ones.
        QVERIFY(std::is_sorted(all.begin(), all.end()));
        QVERIFY(all.contains(u"Flag, Blue"_s));

        grid->setSearchText(u"FLAG"_s);
        QVERIFY(grid->shownReferences().contains(u"Flag, Blue"_s));
        for (const QString& name : grid->shownReferences())
            QVERIFY2(name.contains(u"flag"_s, Qt::CaseInsensitive), qPrintable(name));
        // totalCount() ignores the search; only count() and shownReferences() follow it.
        QCOMPARE(grid->totalCount(), all.size());
        // In "Flag, Blue" a comma follows "Flag", so "flag " with its blank does not match. If the
        // blank were trimmed, the name would still be shown.
        grid->setSearchText(u"flag "_s);
        QVERIFY(!grid->shownReferences().contains(u"Flag, Blue"_s));
        grid->setSearchText(u"no such symbol"_s);
        QCOMPARE(grid->count(), 0);
        grid->setSearchText({});
        QCOMPARE(grid->shownReferences(), all);

        // The search tells the grid only the rows that go and come: a cell that stays shown
        // (the one under the pointer) is kept, so a tap on it lands.
        QAbstractItemModelTester tester(grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The row must be looked up afresh after each search, as rows removed above it move it up.
        const auto rowOf = [&](const QString& reference) { return int(grid->shownReferences().indexOf(reference)); };
        // A persistent index follows its row through inserts and removals and turns invalid when
        // that row is removed or the model is reset. Its staying valid is what proves that the
        // cell was kept, not taken out and put back.
        QPersistentModelIndex flag(grid->index(rowOf(u"Flag, Blue"_s)));
        QSignalSpy inserted(grid, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(grid, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(grid, &QAbstractItemModel::modelReset);
        // Each text continues the one before and is found in "Flag, Blue", so the list can only
        // shrink while this row stays.
        for (const QString& typed : { u"f"_s, u"fl"_s, u"fla"_s, u"flag"_s }) {
            grid->setSearchText(typed);
            QVERIFY2(flag.isValid(), qPrintable(typed));
            QCOMPARE(flag.row(), rowOf(u"Flag, Blue"_s));
            QCOMPARE(flag.data(SymbolChoiceListModel::ReferenceRole).toString(), u"Flag, Blue"_s);
        }
        QCOMPARE(inserted.size(), 0); // narrowing only takes rows out
        QVERIFY(removed.size() > 0);
        // Widening again puts back exactly what went, in place.
        grid->setSearchText(u"f"_s);
        QVERIFY(inserted.size() > 0);
        QVERIFY(flag.isValid());
        // The text matches inside the name, across the comma and the blank: Fl"ag, B"lue. It does
        // not continue "f", so rows may both go and come in this step, yet the flag matches both
        // texts and must stay.
        grid->setSearchText(u"ag, b"_s);
        QVERIFY(flag.isValid());
        grid->setSearchText({});
        QCOMPARE(grid->shownReferences(), all);
        QVERIFY(flag.isValid());
        QCOMPARE(flag.row(), rowOf(u"Flag, Blue"_s));
        // Covers every search since the spy was made; a reset would have given the right rows too,
        // but dropped all cells.
        QCOMPARE(reset.size(), 0);

        // A tap writes the name and reports it; the same name again, or a value given by
        // the caller, reports nothing.
        QSignalSpy chosen(&picker, &WaypointSymbolPickerViewModel::chosen);
        // Already the selected value, set through complete().
        picker.choose(u"Flag, Blue"_s);
        QCOMPARE(chosen.size(), 0);
        picker.choose(u"Restaurant"_s);
        picker.choose(u"Restaurant"_s);
        QCOMPARE(picker.selectedSymbol(), u"Restaurant"_s);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), u"Restaurant"_s);
        picker.setSelectedSymbol(u"Flag, Red"_s);
        QCOMPARE(chosen.size(), 1);
    }

    // Only custom symbols whose picture exists are offered, by name, as lower-case references.
    void customSymbolsThatExist()
    {
        QTemporaryDir library;
        CustomSymbolIndex index;
        // Neither sorted by name nor all with pictures: Alpha has none, and Ace comes after beta,
        // so the expected order of Ace before beta must come from sorting.
        index.entries = { CustomSymbolEntry { noPicture, u"Alpha"_s, {}, false, QDateTime::fromSecsSinceEpoch(0) },
            CustomSymbolEntry { drawn, u"beta"_s, {}, false, QDateTime::fromSecsSinceEpoch(0) },
            CustomSymbolEntry { QUuid(u"{00000000-0000-4000-8000-000000000001}"_s), u"Ace"_s, {}, false,
                QDateTime::fromSecsSinceEpoch(0) } };
        test::writeFile(library.filePath(u"index.json"_s), index.encode());
        // The picture is found by its file name, the UUID in small letters without braces plus
        // ".png". The content is not a real image, so being offered depends on the file being
        // there, not on decoding it.
        test::writeFile(library.filePath(uuidText(drawn) + u".png"_s), "png");
        test::writeFile(library.filePath(u"00000000-0000-4000-8000-000000000001.png"_s), "png");

        WaypointSymbolPickerViewModel picker;
        QSignalSpy loaded(&picker, &WaypointSymbolPickerViewModel::loaded);
        complete(picker, u"customOnly"_s, u"Waypoint"_s, {}, library.path());
        // Runs the event loop until the signal has arrived or the wait times out, so the test
        // holds whether loading ends at once or later.
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(picker.customSymbolsLoaded());
        QCOMPARE(picker.customSymbols()->shownReferences(),
            (QStringList { u"Custom:00000000-0000-4000-8000-000000000001"_s,
                u"Custom:6a2f0c1e-1111-4222-8333-444455556666"_s }));
    }

    void unreadableLibraryOffersNothing()
    {
        QTemporaryDir library;
        // A broken index and a missing folder both give an empty list.
        test::writeFile(library.filePath(u"index.json"_s), "{ not json");
        QCOMPARE(WaypointSymbolPickerViewModel::existingCustomSymbols(library.path()).size(), 0);
        QCOMPARE(WaypointSymbolPickerViewModel::existingCustomSymbols(library.filePath(u"missing"_s)).size(), 0);
    }

    // The package's ".bmp" pictures in any letter case, searched by name without extension.
    void packageSymbols()
    {
        QTemporaryDir package;
        QVERIFY(QDir(package.path()).mkpath(u"symbols"_s));
        for (const char* name : { "symbol-100.BMP", "symbol-001.bmp", "photo.png", "Zebra.bmp" })
            test::writeFile(package.filePath(u"symbols/"_s + QLatin1String(name)), "BM");
        // Capital "Z" sorts before small "s", and each name keeps its spelling from the disk,
        // ".BMP" included. photo.png is left out.
        QCOMPARE(WaypointSymbolPickerViewModel::packageSymbolFiles(package.path()),
            (QStringList { u"Zebra.bmp"_s, u"symbol-001.bmp"_s, u"symbol-100.BMP"_s }));
        QCOMPARE(WaypointSymbolPickerViewModel::packageSymbolFiles(package.filePath(u"none"_s)), QStringList());
        // A package whose "symbols" folder links to another folder offers none of its files.
        {
            QTemporaryDir linked;
            // The link's target holds three matching pictures, so an empty result can only come
            // from refusing the link.
            QVERIFY(QFile::link(package.filePath(u"symbols"_s), linked.filePath(u"symbols"_s)));
            QCOMPARE(WaypointSymbolPickerViewModel::packageSymbolFiles(linked.path()), QStringList());
        }

        WaypointSymbolPickerViewModel picker;
        QSignalSpy loaded(&picker, &WaypointSymbolPickerViewModel::loaded);
        complete(picker, u"both"_s, u"Package:symbol-001.bmp"_s, package.path(), package.filePath(u"c"_s));
        // Checked before waiting for loaded(): the first tab follows from the mode, the value and
        // the package folder, not from the pictures found.
        QCOMPARE(picker.selectedTab(), u"Package"_s);
        QTRY_COMPARE(loaded.size(), 1);
        SymbolChoiceListModel* grid = picker.packageSymbols();
        QCOMPARE(grid->data(grid->index(1), SymbolChoiceListModel::LabelRole).toString(), u"symbol-001"_s);
        // Found in both "001" and "100", but not in "Zebra".
        grid->setSearchText(u"00"_s);
        QCOMPARE(grid->shownReferences(),
            (QStringList { u"Package:symbol-001.bmp"_s, u"Package:symbol-100.BMP"_s }));
        // All three files end in "bmp" in some letter case, so a search that included the
        // extension would show them all.
        grid->setSearchText(u"bmp"_s);
        QCOMPARE(grid->count(), 0);
        QCOMPARE(grid->totalCount(), 3);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included here, after the
// class is defined.
QTEST_MAIN(tst_WaypointSymbolPickerViewModel)
#include "tst_WaypointSymbolPickerViewModel.moc"
