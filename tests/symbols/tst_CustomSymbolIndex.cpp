/*
 * Checks how a symbol index is turned into JSON text and back: the exact bytes written, the
 * layouts accepted, the texts refused and the repair of a damaged folder tree. The tests build or
 * quote an index, pass it through encode or decode and compare the result. Tests with a partner
 * ending in _data run once per row of that partner. No store is opened; CustomSymbolStore only
 * lends the root folder's id. One test stands apart and compares the messages of the store's
 * errors.
 */
#include "platform/StrictJson.h"
#include "symbols/CustomSymbolRecords.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/CustomSymbolStoreError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSet>

using namespace wl;

namespace {

// QUuid::fromString takes either letter case and gives a null id for malformed text instead of
// failing, so a mistyped literal in a test is not reported here.
QUuid uuid(const char* text)
{
    return QUuid::fromString(QLatin1String(text));
}

// Goes through whole milliseconds: 700000000.25 becomes 700000000250 ms after the reference date.
// The cast cuts off toward zero, so finer fractions are gone before the date reaches an index.
QDateTime since2001(double seconds)
{
    return json::referenceDate().addMSecs(qint64(seconds * 1000));
}

} // namespace

class CustomSymbolIndexTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Pins the bytes of the file format: keys in alphabetical order, four spaces per level, ids in
    // upper case whatever case they were given in, and a line break after the last brace.
    void encodesSortedKeysAndLeavesOutMissingParent()
    {
        CustomSymbolIndex index;
        index.folders.append({ uuid("AAAAAAAA-0000-0000-0000-000000000001"), QStringLiteral("Fuel"),
            CustomSymbolStore::rootFolderId() });
        // With no parent the key is left out altogether, not written as null; the second folder in
        // the expected text has only id and name.
        index.folders.append({ uuid("aaaaaaaa-0000-0000-0000-000000000002"), QStringLiteral("Loose"), std::nullopt });
        index.entries.append({ uuid("bbbbbbbb-0000-0000-0000-00000000000c"), QStringLiteral("Pump"),
            uuid("AAAAAAAA-0000-0000-0000-000000000001"), true, since2001(700000000.25) });

        const QByteArray expected = R"({
    "entries": [
        {
            "createdAt": 700000000.25,
            "folderId": "AAAAAAAA-0000-0000-0000-000000000001",
            "id": "BBBBBBBB-0000-0000-0000-00000000000C",
            "name": "Pump",
            "useWhiteOutline": true
        }
    ],
    "folders": [
        {
            "id": "AAAAAAAA-0000-0000-0000-000000000001",
            "name": "Fuel",
            "parentId": "00000000-0000-0000-0000-000000000001"
        },
        {
            "id": "AAAAAAAA-0000-0000-0000-000000000002",
            "name": "Loose"
        }
    ]
}
)";
        QCOMPARE(index.encode(), expected);
        // Reading the same text back gives an equal index although some ids were typed in lower
        // case above, because a QUuid compares by value and not by spelling.
        QCOMPARE(CustomSymbolIndex::decode(expected), index);
    }

    void roundTripKeepsEveryField()
    {
        CustomSymbolIndex index;
        // Non-ASCII letters and quotation marks must survive the escaping done on writing and
        // undone on reading.
        index.folders.append({ QUuid::createUuid(), QStringLiteral("Café \"Ü\""), std::nullopt });
        // A negative count stands for a time before the reference date, here 12500 ms earlier.
        index.entries.append(
            { QUuid::createUuid(), QStringLiteral("Ä"), CustomSymbolStore::rootFolderId(), false, since2001(-12.5) });
        // An empty name is valid in the index, so decode has to tell an empty string from a
        // missing key.
        index.entries.append({ QUuid::createUuid(), QString(), index.folders[0].id, true, since2001(789012345.678) });
        const CustomSymbolIndex back = CustomSymbolIndex::decode(index.encode());
        QCOMPARE(back, index);
        // Equal records must also hash equally, or a QSet or QHash would treat a record read back
        // from disk as a different one.
        QCOMPARE(qHash(back.entries[1]), qHash(index.entries[1]));
        QCOMPARE(qHash(back.folders[0]), qHash(index.folders[0]));
    }

    // Covers what decode tolerates: no line breaks, keys in another order, a lower-case id, a null
    // parentId that reads like a missing one, and the unknown keys "colour" and "version" at both
    // levels.
    void readsAnyLayoutAndIgnoresUnknownKeys()
    {
        const QByteArray text
            = R"({"folders":[{"name":"A","id":"cccccccc-1111-2222-3333-444444444444","parentId":null,"colour":"red"}],)"
              R"("entries":[],"version":7})";
        const CustomSymbolIndex index = CustomSymbolIndex::decode(text);
        QCOMPARE(index.folders.size(), 1);
        QCOMPARE(index.folders[0].id, uuid("CCCCCCCC-1111-2222-3333-444444444444"));
        QVERIFY(!index.folders[0].parentId.has_value());
        QVERIFY(index.entries.isEmpty());
    }

    void refusesBrokenIndex_data()
    {
        QTest::addColumn<QByteArray>("text");
        // A complete, valid entry; the last row needs it to place a good record ahead of a bad
        // one.
        const QByteArray entry
            = R"({"id":"11111111-1111-1111-1111-111111111111","name":"x","folderId":"00000000-0000-0000-0000-000000000001","useWhiteOutline":false,"createdAt":1})";
        QTest::newRow("not json") << QByteArray("{\"folders\": [");
        QTest::newRow("array at top") << QByteArray("[]");
        QTest::newRow("no folders") << QByteArray(R"({"entries":[]})");
        QTest::newRow("no entries") << QByteArray(R"({"folders":[]})");
        QTest::newRow("entries not an array") << QByteArray(R"({"folders":[],"entries":{}})");
        QTest::newRow("entry without createdAt") << QByteArray(
            R"({"folders":[],"entries":[{"id":"11111111-1111-1111-1111-111111111111","name":"x","folderId":"00000000-0000-0000-0000-000000000001","useWhiteOutline":false}]})");
        QTest::newRow("createdAt as text") << QByteArray(
            R"({"folders":[],"entries":[{"id":"11111111-1111-1111-1111-111111111111","name":"x","folderId":"00000000-0000-0000-0000-000000000001","useWhiteOutline":false,"createdAt":"1"}]})");
        // The number 0 does not pass for false: the types are checked without conversion.
        QTest::newRow("outline as number") << QByteArray(
            R"({"folders":[],"entries":[{"id":"11111111-1111-1111-1111-111111111111","name":"x","folderId":"00000000-0000-0000-0000-000000000001","useWhiteOutline":0,"createdAt":1}]})");
        // QUuid::fromString alone would accept the braces, so decode has to be stricter than Qt
        // about the form of an id.
        QTest::newRow("id not a uuid") << QByteArray(
            R"({"folders":[],"entries":[{"id":"{11111111-1111-1111-1111-111111111111}","name":"x","folderId":"00000000-0000-0000-0000-000000000001","useWhiteOutline":false,"createdAt":1}]})");
        QTest::newRow("folder without name")
            << QByteArray(R"({"entries":[],"folders":[{"id":"11111111-1111-1111-1111-111111111111"}]})");
        QTest::newRow("parentId not a uuid") << QByteArray(
            R"({"entries":[],"folders":[{"id":"11111111-1111-1111-1111-111111111111","name":"a","parentId":"root"}]})");
        // One bad record refuses the whole text. Skipping it and keeping the good one would lose
        // the bad one for good at the next save.
        QTest::newRow("one bad entry after a good one")
            << QByteArray(R"({"folders":[],"entries":[)" + entry + R"(,{"id":"x"}]})");
    }
    void refusesBrokenIndex()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, CustomSymbolIndex::decode(text));
    }

    void errorTexts_data()
    {
        // Picks the error to build: 0 is duplicateName, 1 is folderNotFound, and any other value
        // falls through to entryNotFound.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::newRow("duplicate") << 0 << QStringLiteral("A symbol or folder named \"Fuel\" already exists here.");
        QTest::newRow("root folder") << 1 << QStringLiteral("Folder 00000000-0000-0000-0000-000000000001 not found.");
        QTest::newRow("entry, upper-case id")
            << 2 << QStringLiteral("Symbol entry ABCDEF12-3456-7890-ABCD-EF1234567890 not found.");
    }
    void errorTexts()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        // The id for the last row is passed in lower case, so the match shows that the message
        // itself puts it in upper case.
        const CustomSymbolStoreError error = which == 0 ? CustomSymbolStoreError::duplicateName(QStringLiteral("Fuel"))
            : which == 1 ? CustomSymbolStoreError::folderNotFound(CustomSymbolStore::rootFolderId())
                         : CustomSymbolStoreError::entryNotFound(uuid("abcdef12-3456-7890-abcd-ef1234567890"));
        QCOMPARE(error.errorDescription(), text);
    }

    // A damaged index is read as a tree: no record with the root's id, one record per id,
    // and no folder below itself.
    void repairsADamagedIndex()
    {
        // Each rule has its record: the first folder carries the root's id, the twins repeat an
        // id, "Self" is its own parent, and 4 and 5 are each other's parent with 3 hanging below
        // them.
        const QByteArray bytes = R"({
    "entries": [
        { "createdAt": 1, "folderId": "AAAAAAAA-0000-0000-0000-000000000001", "id": "BBBBBBBB-0000-0000-0000-000000000001", "name": "Pump", "useWhiteOutline": false },
        { "createdAt": 2, "folderId": "00000000-0000-0000-0000-000000000001", "id": "BBBBBBBB-0000-0000-0000-000000000001", "name": "Pump twin", "useWhiteOutline": false }
    ],
    "folders": [
        { "id": "00000000-0000-0000-0000-000000000001", "name": "Posing as the root", "parentId": "00000000-0000-0000-0000-000000000001" },
        { "id": "AAAAAAAA-0000-0000-0000-000000000001", "name": "Fuel", "parentId": "00000000-0000-0000-0000-000000000001" },
        { "id": "AAAAAAAA-0000-0000-0000-000000000001", "name": "Fuel twin", "parentId": "AAAAAAAA-0000-0000-0000-000000000001" },
        { "id": "AAAAAAAA-0000-0000-0000-000000000002", "name": "Self", "parentId": "AAAAAAAA-0000-0000-0000-000000000002" },
        { "id": "AAAAAAAA-0000-0000-0000-000000000003", "name": "Below the loop", "parentId": "AAAAAAAA-0000-0000-0000-000000000004" },
        { "id": "AAAAAAAA-0000-0000-0000-000000000004", "name": "Ping", "parentId": "AAAAAAAA-0000-0000-0000-000000000005" },
        { "id": "AAAAAAAA-0000-0000-0000-000000000005", "name": "Pong", "parentId": "AAAAAAAA-0000-0000-0000-000000000004" }
    ]
})";
        const CustomSymbolIndex index = CustomSymbolIndex::decode(bytes);
        const QUuid root = CustomSymbolStore::rootFolderId();
        QStringList folders;
        // Writes each folder as its name and the last digit of its parent's id. The dereference
        // relies on a parent being set, which holds as each folder quoted above has one.
        for (const CustomSymbolFolder& folder : index.folders)
            folders << folder.name + QStringLiteral(" in ")
                    + (folder.parentId == root ? QStringLiteral("root") : folder.parentId->toString(QUuid::WithoutBraces).right(1));
        // The false root and "Fuel twin" are dropped, the first record of an id winning. "Self"
        // moves to the root. The loop 4 to 5 to 4 is cut at "Ping", the first of the two in the
        // list, so "Pong" and "Below the loop" can both stay under 4.
        QCOMPARE(folders, (QStringList { "Fuel in root", "Self in root", "Below the loop in 4", "Ping in root", "Pong in 4" }));
        // For entries too the first record of an id stays, even though the twin lies directly in
        // the root.
        QCOMPARE(index.entries.size(), 1);
        QCOMPARE(index.entries.first().name, QStringLiteral("Pump"));
    }
};

WL_TEST_MAIN(CustomSymbolIndexTest)
#include "tst_CustomSymbolIndex.moc"
