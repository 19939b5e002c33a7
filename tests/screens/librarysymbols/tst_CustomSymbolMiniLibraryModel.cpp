// The mini library that symbol pickers embed, over a library in a temporary folder: its
// folder rows, the search, and the reference a click writes.
#include "screens/customsymbols/CustomSymbolMiniLibraryModel.h"
#include "tests/screens/librarysymbols/SymbolLibraryFixture.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QtTest>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::awaitTask;

namespace {

QStringList rowTexts(const CustomSymbolFolderRowsModel& rows)
{
    QStringList texts;
    for (const auto& row : rows.rows())
        texts.append(QString(row.depth * 2, QLatin1Char(' ')) + row.title);
    return texts;
}

QStringList shownNames(CustomSymbolMiniLibraryModel& mini)
{
    QStringList names;
    for (const CustomSymbolEntry& entry : mini.shownSymbols()->entries())
        names.append(entry.name);
    return names;
}

std::unique_ptr<CustomSymbolMiniLibraryModel> openMiniLibrary(const QString& folder)
{
    auto mini = std::make_unique<CustomSymbolMiniLibraryModel>();
    mini->setStorageDirectory(folder);
    mini->componentComplete();
    if (!QTest::qWaitFor([&] { return mini->isLoaded(); }, 10000))
        return nullptr;
    return mini;
}

} // namespace

class CustomSymbolMiniLibraryModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void anEmptyLibraryShowsOnlyAllSymbols()
    {
        test::SymbolLibrary library;
        const auto mini = openMiniLibrary(library.folder);
        QVERIFY(mini);
        QCOMPARE(rowTexts(*mini->folderRows()), QStringList { u"All Symbols"_s });
        QVERIFY(mini->folderRows()->data(mini->folderRows()->index(0), CustomSymbolFolderRowsModel::isSelectedRole).toBool());
        QCOMPARE(mini->shownSymbols()->count(), 0);
    }

    void foldersAreSortedDepthFirstAndFilterTheSymbols()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder beta = library.addFolder(u"beta"_s);
        library.addFolder(u"Alpha"_s);
        library.addFolder(u"gamma"_s);
        const CustomSymbolFolder inner = library.addFolder(u"inner"_s, beta.id);
        awaitTask(library.store->createFolder(u"parentless"_s, std::nullopt));
        library.addSymbol(u"Red flag"_s, beta.id);
        library.addSymbol(u"Blue flag"_s, inner.id);
        library.addSymbol(u"Camp site"_s);

        const auto mini = openMiniLibrary(library.folder);
        QVERIFY(mini);
        QCOMPARE(rowTexts(*mini->folderRows()),
            (QStringList { u"All Symbols"_s, u"  Alpha"_s, u"  beta"_s, u"    inner"_s, u"  gamma"_s }));
        QCOMPARE(shownNames(*mini), (QStringList { u"Blue flag"_s, u"Camp site"_s, u"Red flag"_s }));

        mini->setSearchText(u"FLAG"_s);
        QCOMPARE(shownNames(*mini), (QStringList { u"Blue flag"_s, u"Red flag"_s }));
        mini->setSearchText(u" "_s);
        QCOMPARE(shownNames(*mini), (QStringList { u"Blue flag"_s, u"Camp site"_s, u"Red flag"_s }));
        mini->setSearchText(u"tent"_s);
        QCOMPARE(mini->shownSymbols()->count(), 0);

        // A folder shows its symbols and those below it; the search stays.
        mini->setSearchText(u"flag"_s);
        mini->selectFolder(beta.id.toString(QUuid::WithoutBraces));
        QTRY_COMPARE(shownNames(*mini), (QStringList { u"Blue flag"_s, u"Red flag"_s }));
        mini->selectFolder(inner.id.toString(QUuid::WithoutBraces));
        QTRY_COMPARE(shownNames(*mini), (QStringList { u"Blue flag"_s }));
        QCOMPARE(mini->searchText(), u"flag"_s);
    }

    void aClickWritesTheLowerCaseReference()
    {
        test::SymbolLibrary library;
        const CustomSymbolEntry camp = library.addSymbol(u"Camp"_s);
        const auto mini = openMiniLibrary(library.folder);
        QVERIFY(mini);
        const QString lower = u"Custom:"_s + camp.id.toString(QUuid::WithoutBraces).toLower();
        mini->setSelectedSymbol(u"Custom:"_s + camp.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(mini->shownSymbols()->data(mini->shownSymbols()->index(0), CustomSymbolListModel::referenceRole)
                     .toString(),
            lower);
        QSignalSpy chosen(mini.get(), &CustomSymbolMiniLibraryModel::chosen);
        mini->choose(camp.id.toString(QUuid::WithoutBraces).toUpper());
        mini->choose(camp.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(mini->selectedSymbol(), lower);
        QCOMPARE(lower.size(), 43);
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(0).at(0).toString(), lower);
    }
};

QTEST_GUILESS_MAIN(CustomSymbolMiniLibraryModelTest)
#include "tst_CustomSymbolMiniLibraryModel.moc"
