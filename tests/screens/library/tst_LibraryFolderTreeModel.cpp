// The library folder tree's lines over an in-memory provider: root first, children sorted
// without regard to case (ties in the provider's order), depth-first expansion, and the
// create, rename and delete sequences with their rules for empty names and the root.
#include "screens/library/LibraryFolderTreeModel.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTest>

using namespace wl;

namespace {

// Keeps folders in a flat list and serves them to the tree model, logging each create, rename and
// delete it is asked for. Tests fill the list, hand the provider to a model, call appeared() to
// open the root, and compare the visible rows as a small text drawing made by lines(). The
// coroutines here never suspend, so a change is in the list by the time the call returns. The
// provider is declared before the model in each test because the model holds a pointer to it.
class MemoryProvider : public LibraryFolderProvider {
public:
    // The root has no entry in `folders`; top-level folders are those whose parentId is this id.
    QUuid root = QUuid::createUuid();
    QUuid selected = root;
    QList<CustomSymbolFolder> folders;
    // In call order, with the name exactly as it arrived, such as "create Alps". An empty log
    // proves that the model held a request back.
    QStringList calls;

    // Leaves `calls` untouched, so setup does not show up in the log. Without a parent the folder
    // goes below the root.
    QUuid add(const QString& name, std::optional<QUuid> parent = std::nullopt)
    {
        const QUuid id = QUuid::createUuid();
        folders.append({ id, name, parent.value_or(root) });
        return id;
    }
    QUuid rootFolderId() const override { return root; }
    // Direct children in insertion order, deliberately unsorted: the order seen in the rows is the
    // model's work. A folder that names itself as parent is returned as its own child.
    QList<CustomSymbolFolder> childFolders(std::optional<QUuid> parent) const override
    {
        QList<CustomSymbolFolder> children;
        for (const CustomSymbolFolder& folder : folders) {
            if (folder.parentId == parent.value_or(root))
                children.append(folder);
        }
        return children;
    }
    QString folderTitle(const QUuid& id) const override
    {
        // Answered apart because the root is not in the list and would otherwise come out as
        // "Unknown".
        if (id == root)
            return QStringLiteral("Symbols");
        for (const CustomSymbolFolder& folder : folders) {
            if (folder.id == id)
                return folder.name;
        }
        return QStringLiteral("Unknown");
    }
    QUuid selectedFolderId() const override { return selected; }
    void setSelectedFolderId(const QUuid& id) override { selected = id; }
    // The parameters are taken by value, as a coroutine keeps its own copy of those, while a
    // reference could dangle once a body suspends.
    QCoro::Task<> createFolder(QString name, std::optional<QUuid> parentId) override
    {
        calls << QStringLiteral("create ") + name;
        add(name, parentId);
        co_return;
    }
    QCoro::Task<> renameFolder(QUuid id, QString name) override
    {
        calls << QStringLiteral("rename ") + name;
        for (CustomSymbolFolder& folder : folders) {
            if (folder.id == id)
                folder.name = name;
        }
        co_return;
    }
    QCoro::Task<> deleteFolder(QUuid id) override
    {
        // The title has to be read before the removal; afterwards it would be logged as "Unknown".
        calls << QStringLiteral("delete ") + folderTitle(id);
        folders.removeIf([&](const CustomSymbolFolder& folder) { return folder.id == id || folder.parentId == id; });
        co_return;
    }
};

// Draws one string per row: a blank per level of depth, the title, and ">" if the folder has
// children, whether open or closed. "Inner" at depth 2 with a child gives "  Inner>".
QStringList lines(const LibraryFolderTreeModel& model)
{
    QStringList result;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        result << QString(model.data(index, LibraryFolderTreeModel::depthRole).toInt(), QLatin1Char(' '))
                + model.data(index, LibraryFolderTreeModel::titleRole).toString()
                + (model.data(index, LibraryFolderTreeModel::hasChildrenRole).toBool() ? QStringLiteral(">") : QString());
    }
    return result;
}

// The model is addressed with ids as text without braces, whereas QUuid::toString() adds them by
// default.
QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

class TestLibraryFolderTreeModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void emptyTreeIsTheRootAlone()
    {
        MemoryProvider provider;
        LibraryFolderTreeModel model(&provider);
        model.appeared();
        QCOMPARE(lines(model), (QStringList { "Symbols" }));
        // The root is neither renamed nor deleted.
        model.beginRename(idText(provider.root));
        model.beginDelete(idText(provider.root));
        // Both requests are ignored silently: no rename starts and no question is asked.
        QVERIFY(!model.isRenaming());
        QVERIFY(model.deleteQuestion().isEmpty());
    }

    void sortsWithoutCaseAndExpandsDepthFirst()
    {
        MemoryProvider provider;
        // Added first but expected last, so insertion order alone cannot pass. "Alpha" and "alpha"
        // tie without case and stay in the order they were added.
        provider.add(QStringLiteral("beta"));
        const QUuid upper = provider.add(QStringLiteral("Alpha"));
        provider.add(QStringLiteral("alpha"));
        const QUuid inner = provider.add(QStringLiteral("Inner"), upper);
        provider.add(QStringLiteral("Deep"), inner);
        LibraryFolderTreeModel model(&provider);
        // Before appeared() the root is closed, though its marker already tells of children.
        QCOMPARE(lines(model), (QStringList { "Symbols>" }));
        model.appeared();
        QCOMPARE(lines(model), (QStringList { "Symbols>", " Alpha>", " alpha", " beta" }));
        model.toggleExpanded(idText(upper));
        model.toggleExpanded(idText(inner));
        QCOMPARE(lines(model), (QStringList { "Symbols>", " Alpha>", "  Inner>", "   Deep", " alpha", " beta" }));
        // Collapsing the root hides all; its sub-folders open again with it.
        model.toggleExpanded(idText(provider.root));
        QCOMPARE(lines(model), (QStringList { "Symbols>" }));
        // Appearing again must not reopen a root that was closed by hand.
        model.appeared();
        QCOMPARE(lines(model), (QStringList { "Symbols>" }));
        model.toggleExpanded(idText(provider.root));
        // The same six rows as before the collapse: "Alpha" and "Inner" were remembered as open
        // while hidden.
        QCOMPARE(lines(model).size(), 6);
        model.select(idText(inner));
        QCOMPARE(provider.selected, inner);
        // Row 2 is "Inner", after "Symbols" and "Alpha". The selection is written to the provider
        // and shows in the row's role.
        QVERIFY(model.data(model.index(2), LibraryFolderTreeModel::isSelectedRole).toBool());
    }

    void createRenameAndDelete()
    {
        MemoryProvider provider;
        const QUuid trips = provider.add(QStringLiteral("Trips"));
        LibraryFolderTreeModel model(&provider);
        model.appeared();
        model.createSubfolder(idText(trips), QString());
        // An empty name is stopped in the model and never reaches the provider.
        QVERIFY(provider.calls.isEmpty());
        model.createSubfolder(idText(trips), QStringLiteral("  Alps "));
        // The name is passed on as typed.
        QTRY_COMPARE(lines(model), (QStringList { "Symbols>", " Trips>", "    Alps " }));
        // "Trips" was not toggled here; creating a folder below it opened it. In the row above,
        // two of the four leading blanks are depth and two belong to the name.
        QVERIFY(model.expandedIds().contains(trips));

        model.beginRename(idText(trips));
        QCOMPARE(model.renamingName(), QStringLiteral("Trips"));
        model.confirmRename(QString());
        // An empty name does not end the rename, so another can be confirmed without beginning
        // again.
        QVERIFY(model.isRenaming());
        model.confirmRename(QStringLiteral("Tours"));
        QVERIFY(!model.isRenaming());
        QCOMPARE(provider.calls.last(), QStringLiteral("rename Tours"));

        model.beginDelete(idText(trips));
        // The question carries the new name, so the title is taken after the rename.
        QCOMPARE(model.deleteQuestion(), QStringLiteral("Delete folder \"Tours\" and all its contents?"));
        model.confirmDelete();
        QTRY_COMPARE(lines(model), (QStringList { "Symbols" }));
        // A deleted folder's id must not linger among the open ones.
        QVERIFY(!model.expandedIds().contains(trips));
    }

    // A damaged index can hand the tree a folder twice, or a folder below itself: each folder
    // gets one line and the tree ends.
    void damagedHierarchyEnds()
    {
        MemoryProvider provider;
        const QUuid trips = provider.add(QStringLiteral("Trips"));
        // The same id again, filed below itself.
        provider.folders.append({ trips, QStringLiteral("Trips again"), trips });
        provider.add(QStringLiteral("Inner"), trips);
        LibraryFolderTreeModel model(&provider);
        model.appeared();
        model.toggleExpanded(idText(trips));
        // The children of "Trips" are itself and "Inner". Its id already has a line, so the repeat
        // is skipped; as "Trips" is open, following it would never end.
        QCOMPARE(lines(model), (QStringList { "Symbols>", " Trips>", "  Inner" }));
    }

    // "New Subfolder" asks through the shared name prompt: the name is trimmed and the
    // parent opens to show the new folder.
    void newSubfolderGoesThroughTheNamePrompt()
    {
        MemoryProvider provider;
        const QUuid trips = provider.add(QStringLiteral("Trips"));
        LibraryFolderTreeModel model(&provider);
        model.appeared();
        model.beginNewSubfolder(idText(trips));
        QVERIFY(model.newSubfolder()->isShown());
        model.newSubfolder()->setName(QStringLiteral("  Alps \t"));
        model.newSubfolder()->create();
        // The whole log is compared, so exactly one folder was requested. The prompt trims blanks
        // and the tab, unlike createSubfolder(), which passes "  Alps " on unchanged.
        QTRY_COMPARE(provider.calls, QStringList { "create Alps" });
        QCOMPARE(lines(model), (QStringList { "Symbols>", " Trips>", "  Alps" }));
    }
};

WL_TEST_MAIN(TestLibraryFolderTreeModel)
#include "tst_LibraryFolderTreeModel.moc"
