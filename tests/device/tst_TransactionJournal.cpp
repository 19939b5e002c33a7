/*
 * Checks how a TransactionJournal stores SafeWriteTransaction records as JSON under one settings
 * key, and what becomes of stored text it cannot read. The tests build records with transaction(),
 * pass them through upsert, save or remove, and compare either the exact bytes behind the key or
 * the list that load() returns. One INI file in m_dir serves the whole run, so init() has to clear
 * the journal's key before a test starts. Keys that hold set-aside text are not cleared there; the
 * tests that create them deal with them.
 */
#include "device/TransactionJournal.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StrictJson.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSettings>
#include <QTemporaryDir>

using namespace wl;
using Stage = SafeWriteTransaction::Stage;

namespace {

// Fills the fields that appear in the shortest stored form and leaves the optional ones unset, so
// a test spells out just the id, the stage and what it adds.
SafeWriteTransaction transaction(const char* id, Stage stage = Stage::started)
{
    SafeWriteTransaction t;
    t.id = QUuid(QString::fromLatin1(id));
    t.deviceId = QStringLiteral("3400000001");
    t.filename = QStringLiteral("Ride.trip");
    t.parentId = 7;
    t.storageId = 65537;
    // This is 2^32 - 2, above the signed 32-bit maximum of 2147483647: an id that passed through a
    // signed int on its way to the store would come back negative.
    t.originalObjectId = 4294967294u;
    t.stage = stage;
    // 2001-01-01 00:00:00 UTC + 1.5 s.
    t.timestamp = json::referenceDate().addMSecs(1500);
    return t;
}

// The journal writes ids in this upper-case spelling, so kFirst matches the raw bytes in the tests
// below; QUuid itself compares by value, whatever the letter case.
constexpr const char* kFirst = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
constexpr const char* kSecond = "0A0B0C0D-0E0F-4011-8213-141516171819";

} // namespace

class TransactionJournalTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first, while the directory with its file still
    // exists.
    std::unique_ptr<Settings> m_settings;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        m_settings = std::make_unique<Settings>(m_dir.filePath(QStringLiteral("defaults.ini")));
        // The file outlives the Settings object, so without this the entries of the previous test
        // would still be there and the counts and indexes checked below would be off.
        m_settings->remove(SettingsKeys::refinedSafeWriteTransactions);
    }

    // Compares whole byte strings, so a change in field order, spacing or number format fails here
    // even where the JSON would still mean the same.
    void storedFormIsCompactInFieldOrderWithoutEmptyOptionals()
    {
        TransactionJournal journal(*m_settings, SettingsKeys::refinedSafeWriteTransactions);
        QVERIFY(journal.load().isEmpty());
        journal.upsert(transaction(kFirst));
        // The timestamp is stored as seconds after the reference date, so 1500 ms becomes 1.5.
        // Unset optionals leave no key at all, not even a null.
        QCOMPARE(*m_settings->data(QStringLiteral("RefinedSafeWriteTransactions")),
            QByteArray(
                R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","deviceId":"3400000001","filename":"Ride.trip",)"
                R"("parentId":7,"storageId":65537,"originalObjectId":4294967294,"stage":"started","timestamp":1.5}])"));

        // Same id as the entry above, so the upsert replaces it and the array still has one
        // element. The optionals that are now set go between stage and timestamp.
        SafeWriteTransaction full = transaction(kFirst, Stage::deviceBackupCreated);
        full.localBackupPath = QStringLiteral("/b/Ride.trip.bak");
        full.deviceBackupObjectId = 9;
        full.canaryObjectId = 8;
        journal.upsert(full);
        QCOMPARE(*m_settings->data(QStringLiteral("RefinedSafeWriteTransactions")),
            QByteArray(
                R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","deviceId":"3400000001","filename":"Ride.trip",)"
                R"("parentId":7,"storageId":65537,"originalObjectId":4294967294,"stage":"deviceBackupCreated",)"
                R"("localBackupPath":"/b/Ride.trip.bak","deviceBackupObjectId":9,"canaryObjectId":8,"timestamp":1.5}])"));
        QCOMPARE(journal.load(), QList<SafeWriteTransaction> { full });
    }

    // Entries are matched by id and keep their position: first, second, then first again leaves
    // two entries, with the first still at index 0 and its stage updated.
    void upsertReplacesInPlaceAndAppendsNew()
    {
        TransactionJournal journal(*m_settings, SettingsKeys::refinedSafeWriteTransactions);
        journal.upsert(transaction(kFirst));
        journal.upsert(transaction(kSecond));
        journal.upsert(transaction(kFirst, Stage::originalDeleted));
        const QList<SafeWriteTransaction> stored = journal.load();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].id, QUuid(QString::fromLatin1(kFirst)));
        QCOMPARE(stored[0].stage, Stage::originalDeleted);
        QCOMPARE(stored[1].id, QUuid(QString::fromLatin1(kSecond)));

        // Another journal on the same key sees the entries at once.
        TransactionJournal other(*m_settings, SettingsKeys::refinedSafeWriteTransactions);
        QCOMPARE(other.load(), stored);
        // The removal goes through one journal and must show in the other, so load() cannot answer
        // from a list the object kept from an earlier call.
        other.remove(QUuid(QString::fromLatin1(kFirst)));
        QCOMPARE(journal.load().size(), 1);
    }

    void completedEntriesStayUntilSettled()
    {
        // A completed write whose entry was never removed (the process ended during its
        // clean-up) still names a canary and a backup to remove: an update of another entry
        // keeps it.
        TransactionJournal journal(*m_settings, SettingsKeys::refinedSafeWriteTransactions);
        journal.save({ transaction(kFirst, Stage::completed), transaction(kSecond, Stage::localBackupCreated) });
        SafeWriteTransaction third = transaction("11111111-2222-4333-8444-555555555555");
        journal.upsert(third);
        const QList<SafeWriteTransaction> stored = journal.load();
        // Two saved entries and one new id make three. If upsert dropped completed entries, the
        // count would be 2 and stored[0] would be the kSecond entry.
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[0].stage, Stage::completed);
        QCOMPARE(stored[1].stage, Stage::localBackupCreated);
        QCOMPARE(stored[2].id, third.id);
    }

    void namesForALaterConnectAreStored()
    {
        TransactionJournal journal(*m_settings, SettingsKeys::refinedSafeWriteTransactions);
        SafeWriteTransaction t = transaction(kFirst, Stage::originalDeleted);
        t.localBackupPath = QStringLiteral("/b/E621E1F8-C36C-495A-93FC-0C247A3E6E5F/ride.TRIP");
        t.folderPath = QStringList { ".System", "Trips" };
        t.originalFilename = QStringLiteral("ride.TRIP");
        // Built from the filename, the first eight hex digits of the id in lower case and .tmp. It
        // is set by hand here, so the journal just has to keep it as given.
        t.canaryName = QStringLiteral("Ride.trip.e621e1f8.tmp");
        // Larger than 4294967295, the 32-bit maximum, so the size has to survive in 64 bits and be
        // written as a plain integer, not in exponent form.
        t.newFileSize = 5000000000ULL;
        t.nameReleased = true;
        t.restoreStarted = true;
        journal.upsert(t);
        QCOMPARE(*m_settings->data(QStringLiteral("RefinedSafeWriteTransactions")),
            QByteArray(
                R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","deviceId":"3400000001","filename":"Ride.trip",)"
                R"("parentId":7,"storageId":65537,"originalObjectId":4294967294,"stage":"originalDeleted",)"
                R"("localBackupPath":"/b/E621E1F8-C36C-495A-93FC-0C247A3E6E5F/ride.TRIP",)"
                R"("folderPath":[".System","Trips"],"originalFilename":"ride.TRIP",)"
                R"("canaryName":"Ride.trip.e621e1f8.tmp","newFileSize":5000000000,"nameReleased":true,)"
                R"("restoreStarted":true,"timestamp":1.5}])"));
        QCOMPARE(journal.load(), QList<SafeWriteTransaction> { t });
        // filename is Ride.trip and originalFilename is ride.TRIP: the replaced name comes from
        // the second, letter case included.
        QCOMPARE(t.replacedName(), QStringLiteral("ride.TRIP"));
    }

    void everyUpdateIsOnDiskAtOnce()
    {
        // Read back from the file itself, not through the store that wrote it: a process
        // ended right after the update must find it at the next start.
        TransactionJournal journal(*m_settings, SettingsKeys::refinedSafeWriteTransactions);
        journal.upsert(transaction(kFirst, Stage::originalDeleted));
        // The stage name serves as the marker. Finding it after the upsert and missing it after
        // the remove shows that both calls reached the file before they returned.
        QVERIFY(wl::test::readFile(m_dir.filePath(QStringLiteral("defaults.ini"))).contains("originalDeleted"));
        journal.remove(QUuid(QString::fromLatin1(kFirst)));
        QVERIFY(!wl::test::readFile(m_dir.filePath(QStringLiteral("defaults.ini"))).contains("originalDeleted"));
    }

    void undecodableStoreReadsEmpty_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("unknown stage") << QByteArray(
            R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","deviceId":"d","filename":"f","parentId":1,"storageId":2,)"
            R"("originalObjectId":3,"stage":"swapping","timestamp":0}])");
        QTest::newRow("missing filename")
            << QByteArray(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","deviceId":"d","parentId":1,"storageId":2,)"
                          R"("originalObjectId":3,"stage":"started","timestamp":0}])");
        // 4294967296 is 2^32, one more than a 32-bit id can hold. Cut down to 32 bits it would
        // turn into 0, so the decoder has to refuse it rather than wrap.
        QTest::newRow("id beyond 32 bits") << QByteArray(
            R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","deviceId":"d","filename":"f","parentId":4294967296,"storageId":2,)"
            R"("originalObjectId":3,"stage":"started","timestamp":0}])");
        QTest::newRow("not json") << QByteArray("[{");
    }
    void undecodableStoreReadsEmpty()
    {
        // The unreadable text may name the only copy of a file: it is set aside under a key of
        // its own, never written over, not even by a second unreadable journal.
        QFETCH(QByteArray, stored);
        // Lists the set-aside keys through a QSettings of its own, as a check that does not depend
        // on what the journal reports through takeSetAside().
        const auto setAside = [&] {
            QStringList keys;
            QSettings file(m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
            for (const QString& key : file.allKeys()) {
                if (key.startsWith(QStringLiteral("RefinedSafeWriteTransactions.unreadable-")))
                    keys.append(key);
            }
            return keys;
        };
        // The rows share one file, so keys left by the row before have to go first, or the counts
        // of 1 and 2 below would not hold.
        for (const QString& key : setAside())
            m_settings->remove(key);
        TransactionJournal journal(*m_settings, SettingsKeys::refinedSafeWriteTransactions);
        // Takes whatever the journal would already hand out, so that the later takeSetAside()
        // returns just the key made in this row.
        journal.takeSetAside();
        m_settings->setValue(SettingsKeys::refinedSafeWriteTransactions, stored);
        QVERIFY(journal.load().isEmpty());
        journal.upsert(transaction(kSecond));
        QCOMPARE(journal.load().size(), 1);
        // One key after load() and upsert() together: the same unreadable text is put away once,
        // not once per call.
        QCOMPARE(setAside().size(), 1);
        QCOMPARE(*m_settings->data(setAside().front()), stored);
        QCOMPARE(journal.takeSetAside(), setAside());

        // One byte more makes this a different text, so the two copies can be told apart below.
        m_settings->setValue(SettingsKeys::refinedSafeWriteTransactions, stored + "x");
        QVERIFY(journal.load().isEmpty());
        const QStringList keys = setAside();
        QCOMPARE(keys.size(), 2);
        QVERIFY(*m_settings->data(keys[0]) != *m_settings->data(keys[1]));
    }

    // The settings file ends in the middle of the journal's value (a write of it cut short):
    // the value reads back as text, not as the journal's bytes. It is set aside whole like any
    // journal that cannot be read, the next write does not write over it, and the set-aside
    // keys are handed out once, for the rider to be told.
    void aJournalCutShortOnDiskIsSetAsideWhole()
    {
        const QString file = m_dir.filePath(QStringLiteral("defaults.ini"));
        TransactionJournal journal(*m_settings, SettingsKeys::refinedSafeWriteTransactions);
        journal.takeSetAside();
        journal.save({ transaction(kFirst, Stage::originalDeleted), transaction(kSecond) });
        const QByteArray whole = wl::test::readFile(file);
        const qsizetype line = whole.indexOf("RefinedSafeWriteTransactions=");
        QVERIFY(line >= 0);
        // The journal's line ends at the next newline or, when it is the last line, at the end of
        // the file.
        const qsizetype end = whole.indexOf('\n', line) < 0 ? whole.size() : whole.indexOf('\n', line);
        // Keeps what comes before the line and the first half of the line itself: a line from 40
        // to 640 would leave 340 bytes. The key name is short against the value, so the cut falls
        // inside the value.
        wl::test::writeFile(file, whole.left(line + (end - line) / 2));
        const QVariant cut = QSettings(file, QSettings::IniFormat).value(SettingsKeys::refinedSafeWriteTransactions);
        // The key has to survive the cut. Without it the journal would look merely empty and there
        // would be nothing to set aside.
        QVERIFY(cut.isValid());

        // The file was rewritten behind m_settings, so an empty list also shows that the two
        // entries saved above were not served from memory.
        QVERIFY(journal.load().isEmpty());
        const QStringList setAside = journal.takeSetAside();
        QCOMPARE(setAside.size(), 1);
        QVERIFY(setAside[0].startsWith(QStringLiteral("RefinedSafeWriteTransactions.unreadable-")));
        QCOMPARE(m_settings->value(setAside[0]), cut);
        QCOMPARE(journal.takeSetAside(), QStringList());

        journal.upsert(transaction(kSecond));
        QCOMPARE(journal.load().size(), 1);
        QCOMPARE(m_settings->value(setAside[0]), cut);
        QCOMPARE(journal.takeSetAside(), QStringList());
        // init() clears the journal's own key and not this one, so the test removes it for those
        // that follow.
        m_settings->remove(setAside[0]);
    }

    void unknownKeysAndNullOptionalsAreAccepted()
    {
        // A null canaryObjectId has to read as unset, the key extra is passed over, and the
        // lower-case id is accepted although the journal writes upper case.
        m_settings->setValue(SettingsKeys::refinedSafeWriteTransactions,
            QByteArray(
                R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","deviceId":"d","filename":"f","parentId":1,"storageId":2,)"
                R"("originalObjectId":3,"stage":"finalUploaded","canaryObjectId":null,"extra":true,"timestamp":-0.25}])"));
        const QList<SafeWriteTransaction> stored
            = TransactionJournal(*m_settings, SettingsKeys::refinedSafeWriteTransactions).load();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].stage, Stage::finalUploaded);
        QVERIFY(!stored[0].canaryObjectId);
        // -0.25 s is 250 ms before the reference date, 2000-12-31 23:59:59.750 UTC: a negative
        // time is kept, neither refused nor raised to zero.
        QCOMPARE(stored[0].timestamp, json::referenceDate().addMSecs(-250));
    }
};

WL_TEST_MAIN(TransactionJournalTest)
#include "tst_TransactionJournal.moc"
