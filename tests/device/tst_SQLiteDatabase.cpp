/*
 * Tests the read-only SQLite wrapper: opening, querying, value conversion and the refusal of unfit
 * files. initTestCase() builds typed.db once, and many tests open it through connections of their
 * own, so no test may change it. Queries return rows of SQLiteValue, which keep SQLite's storage
 * class, and errors come as SQLiteError with a kind that tells whether opening, preparing or
 * stepping failed. Tests that need a write-ahead log or a hostile file build their own folder.
 * Again and again they compare bytes and directory listings, because reading must leave no trace
 * beside the original.
 */
#include "device/DeviceFileLimits.h"
#include "device/SQLiteDatabase.h"
#include "device/SQLiteError.h"
#include "platform/GuardedFileRead.h"
#include "tests/device/SqlFixture.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QTemporaryDir>

#include <limits>

using namespace wl;
using wl::test::buildDatabase;

// Lets int64Value_data() use SQLiteValue as a column type, since Qt Test keeps row data by
// metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(wl::SQLiteValue)

class SQLiteDatabaseTest : public QObject {
    Q_OBJECT

private:
    // Shared by the tests that call path(), so each file made in it needs a name of its own.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Lists hidden files as well, so that any file SQLite might put beside a database, such as
    // -wal, -shm or -journal, is seen.
    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QVERIFY(m_dir.isValid());
        // The rows hold the edge cases: text with a zero byte inside, two ways to write an empty
        // blob, empty text beside NULL, and the largest 64-bit integer.
        buildDatabase(path(QStringLiteral("typed.db")), QStringLiteral(R"(
            CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB, n TEXT);
            INSERT INTO t VALUES (1, -5, 2.5, 'zumo', x'000102', NULL);
            INSERT INTO t VALUES (2, '12', 1e300, 'a' || char(0) || 'b', x'', NULL);
            INSERT INTO t VALUES (3, 9223372036854775807, -0.5, '', zeroblob(0), 'x');
        )"));
    }

    void missingFileIsNotCreated()
    {
        const QString missing = path(QStringLiteral("missing.db"));
        try {
            // SQLite's usual open mode would create an empty database here. The constructor must
            // throw instead, and the check after the catch makes sure that no file appeared.
            SQLiteDatabase database(missing);
            QFAIL("opening a missing file must fail");
        } catch (const SQLiteError& error) {
            QCOMPARE(error.kind(), SQLiteError::Kind::openFailed);
            QVERIFY(error.description().startsWith(QStringLiteral("Failed to open SQLite database: ")));
            QVERIFY(!error.message().isEmpty());
        }
        QVERIFY(!QFileInfo::exists(missing));
    }

    void corruptFileFailsToPrepare()
    {
        const QString corrupt = path(QStringLiteral("corrupt.db"));
        wl::test::writeFile(corrupt, QByteArray(4096, 'Z'));
        // Stands outside the try block because opening is expected to succeed: SQLite does not
        // look at the file's header until the first statement is prepared.
        SQLiteDatabase database(corrupt);
        try {
            database.query(QStringLiteral("SELECT * FROM sqlite_master"));
            QFAIL("a corrupt file must not be read");
        } catch (const SQLiteError& error) {
            QCOMPARE(error.kind(), SQLiteError::Kind::prepareFailed);
            QCOMPARE(error.description(), QStringLiteral("Failed to prepare SQL statement: file is not a database"));
        }
    }

    void valuesKeepTheirStorageClass()
    {
        SQLiteDatabase database(path(QStringLiteral("typed.db")));
        const auto rows = database.query(QStringLiteral("SELECT i, r, s, b, n FROM t ORDER BY id"));
        QCOMPARE(rows.size(), std::size_t(3));
        // The blob is built with an explicit length of 3, since its first byte is zero and a
        // length taken from a C string would be 0.
        QCOMPARE(rows[0], (SQLiteDatabase::Row{SQLiteValue::fromInteger(-5), SQLiteValue::fromReal(2.5), SQLiteValue::fromText(QStringLiteral("zumo")),
                                               SQLiteValue::fromBlob(QByteArray("\x00\x01\x02", 3)), SQLiteValue::null()}));
        // A zero byte ends the text; a zero-length blob stays a blob.
        QCOMPARE(rows[1][2], SQLiteValue::fromText(QStringLiteral("a")));
        QCOMPARE(rows[1][3].kind(), SQLiteValue::Kind::blob);
        QCOMPARE(rows[1][3].blob()->size(), 0);
        QCOMPARE(rows[2][3].kind(), SQLiteValue::Kind::blob);
        QCOMPARE(rows[2][2], SQLiteValue::fromText(QString()));
        // The value must not pass through a double on its way, which would round
        // 9223372036854775807 up to 2^63.
        QCOMPARE(rows[2][0].int64Value(), std::numeric_limits<qint64>::max());
    }

    void textInIntegerColumn()
    {
        // The navigator's files can hold a text in a column declared INTEGER (the value was
        // stored before the declaration changed); the value's own class decides.
        const QString file = path(QStringLiteral("affinity.db"));
        // The text '12' is stored while the column is TEXT, and then the declaration is rewritten
        // in the schema table. A plain insert into an INTEGER column would have turned it into a
        // number.
        buildDatabase(file, QStringLiteral("CREATE TABLE v (x TEXT); INSERT INTO v VALUES ('12'); PRAGMA writable_schema=ON; "
                                           "UPDATE sqlite_master SET sql = 'CREATE TABLE v (x INTEGER)' WHERE name = 'v';"));
        SQLiteDatabase database(file);
        // The declaration is read along with the value to prove that the set-up worked and that
        // this connection sees the column as INTEGER.
        const auto rows = database.query(QStringLiteral("SELECT x, (SELECT sql FROM sqlite_master WHERE name = 'v') FROM v"));
        QCOMPARE(rows[0][1], SQLiteValue::fromText(QStringLiteral("CREATE TABLE v (x INTEGER)")));
        QCOMPARE(rows[0][0], SQLiteValue::fromText(QStringLiteral("12")));
        // The value stays text, and int64Value() parses it on request.
        QCOMPARE(rows[0][0].int64Value(), qint64(12));
    }

    void illFormedUtf8BecomesReplacementCharacters()
    {
        SQLiteDatabase database(path(QStringLiteral("typed.db")));
        // The bytes are 61 C3 28 62. C3 opens a two-byte character, but 28 cannot continue it, so
        // C3 alone becomes U+FFFD and the "(" and "b" after it are kept.
        const auto rows = database.query(QStringLiteral("SELECT CAST(x'61C32862' AS TEXT)"));
        QCOMPARE(rows[0][0], SQLiteValue::fromText(QStringLiteral("a\uFFFD(b")));
    }

    void emptyResult()
    {
        SQLiteDatabase database(path(QStringLiteral("typed.db")));
        // No matching row is a normal result and not an error.
        QVERIFY(database.query(QStringLiteral("SELECT * FROM t WHERE id > 100")).empty());
    }

    void stepFailureDiscardsRows()
    {
        SQLiteDatabase database(path(QStringLiteral("typed.db")));
        // The third row overflows, after two rows were delivered.
        try {
            // The subtraction gives -2^63, whose absolute value does not fit in 64 bits, so abs()
            // fails when it reaches id 3. Rows 1 and 2 have already been stepped by then, and the
            // caller must get the error and not those two rows.
            database.query(QStringLiteral("SELECT CASE WHEN id < 3 THEN id ELSE abs(-9223372036854775807 - 1) END FROM t ORDER BY id"));
            QFAIL("the overflow must fail the query");
        } catch (const SQLiteError& error) {
            QCOMPARE(error.kind(), SQLiteError::Kind::stepFailed);
            QCOMPARE(error.description(), QStringLiteral("Failed to execute SQL statement: integer overflow"));
        }
        // The connection stays usable.
        QCOMPARE(database.query(QStringLiteral("SELECT count(*) FROM t"))[0][0], SQLiteValue::fromInteger(3));
    }

    void writesAreRefused()
    {
        const QString file = path(QStringLiteral("typed.db"));
        // Taken before the file is opened, so that it can be compared byte for byte after the
        // attempts to write.
        const QByteArray before = wl::test::readFile(file);
        SQLiteDatabase database(file);
        QVERIFY_THROWS_EXCEPTION(SQLiteError, database.query(QStringLiteral("DELETE FROM t")));
        try {
            database.query(QStringLiteral("INSERT INTO t (id) VALUES (9)"));
        } catch (const SQLiteError& error) {
            // The statement is valid and prepares well; it is refused when it is run, hence
            // stepFailed and not prepareFailed.
            QCOMPARE(error.kind(), SQLiteError::Kind::stepFailed);
        }
        QCOMPARE(wl::test::readFile(file), before);
        // The filter keeps each name that contains typed.db, so a journal left beside it would
        // make the list longer.
        QCOMPARE(filesIn(m_dir.path()).filter(QStringLiteral("typed.db")), QStringList{QStringLiteral("typed.db")});
    }

    void onlyTheFirstStatementRuns()
    {
        SQLiteDatabase database(path(QStringLiteral("typed.db")));
        // What follows the first semicolon is ignored without an error, so the result is the
        // single row 1.
        const auto rows = database.query(QStringLiteral("SELECT 1; SELECT 2"));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0], SQLiteDatabase::Row{SQLiteValue::fromInteger(1)});
        QVERIFY_THROWS_EXCEPTION(SQLiteError, database.query(QStringLiteral("SELEC 1")));
        // A text with nothing but a comment gives no statement to run. That is an error here and
        // not an empty result, so a caller can tell it from a query without matches.
        QVERIFY_THROWS_EXCEPTION(SQLiteError, database.query(QStringLiteral("  -- nothing")));
    }

    void parametersAreBoundNotPasted()
    {
        SQLiteDatabase database(path(QStringLiteral("typed.db")));
        // Pasted into the query this would read s = 'zumo' OR '1'='1' and match all three rows.
        // Bound as a value it is just an odd text that equals none of them.
        const QString hostile = QStringLiteral("zumo' OR '1'='1");
        QVERIFY(database.query(QStringLiteral("SELECT id FROM t WHERE s = ?"), {SQLiteValue::fromText(hostile)}).empty());
        // A bare ? has no column type that could convert it, so each value must come back with the
        // class it was bound with.
        const auto rows = database.query(QStringLiteral("SELECT ?, ?, ?, ?, ?"),
                                         {SQLiteValue::fromInteger(-7), SQLiteValue::fromReal(0.25), SQLiteValue::fromText(hostile),
                                          SQLiteValue::fromBlob(QByteArray("\xff\x00", 2)), SQLiteValue::null()});
        QCOMPARE(rows[0], (SQLiteDatabase::Row{SQLiteValue::fromInteger(-7), SQLiteValue::fromReal(0.25), SQLiteValue::fromText(hostile),
                                               SQLiteValue::fromBlob(QByteArray("\xff\x00", 2)), SQLiteValue::null()}));
        try {
            // SQLite itself would read an unbound parameter as NULL and carry on. The wrapper
            // counts it as a failure to prepare, so a forgotten value does not pass as an empty
            // match.
            database.query(QStringLiteral("SELECT ?"));
            QFAIL("a missing parameter must be refused");
        } catch (const SQLiteError& error) {
            QCOMPARE(error.kind(), SQLiteError::Kind::prepareFailed);
        }
    }

    void writeAheadLogIsReadWithoutTouchingTheOriginal()
    {
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath(QStringLiteral("vehicle_profile.db"));
        buildDatabase(file, QStringLiteral("CREATE TABLE v (id INTEGER); INSERT INTO v VALUES (1), (2), (3);"), true);
        // Makes sure that the log was really left behind; without it the rest would test a plain
        // database.
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
        // Without the -shm file a reader of the original would have to make it anew, and the
        // listing below would show that.
        QFile::remove(file + QStringLiteral("-shm"));
        const QByteArray database = wl::test::readFile(file);
        const QByteArray log = wl::test::readFile(file + QStringLiteral("-wal"));
        {
            // The inner block closes the reader before the folder is checked, so files dropped or
            // written on closing are covered too.
            SQLiteDatabase reader(file);
            QCOMPARE(reader.query(QStringLiteral("SELECT count(*) FROM v"))[0][0], SQLiteValue::fromInteger(3));
        }
        // Just the database and its log are there, and the next two checks show that neither was
        // changed, not even by moving the log into the database.
        QCOMPARE(filesIn(folder.path()), (QStringList{QStringLiteral("vehicle_profile.db"), QStringLiteral("vehicle_profile.db-wal")}));
        QCOMPARE(wl::test::readFile(file), database);
        QCOMPARE(wl::test::readFile(file + QStringLiteral("-wal")), log);
    }

    // A navigator's database, or its write-ahead log, that is no regular file, leads out of
    // the volume by a link, or is larger than any navigator database, is refused unopened
    // with the reason: never waited on, never followed out, never copied whole.
    void aVolumeDatabaseIsReadOnlyWithinTheLimitAndTheVolume_data()
    {
        QTest::addColumn<bool>("log"); // the entry stands in place of the log, beside a database
        QTest::addColumn<test::HostileEntry>("entry");
        QTest::addColumn<qint64>("size"); // a sparse regular file of that size when not 0
        const qint64 huge = qint64(3) << 30;
        QTest::newRow("FIFO") << false << test::HostileEntry::fifo << qint64(0);
        QTest::newRow("link to /dev/zero") << false << test::HostileEntry::linkToDevZero << qint64(0);
        QTest::newRow("link leading out of the volume") << false << test::HostileEntry::linkLeadingOut << qint64(0);
        // With a size other than 0 the entry column is not used, so its value here just fills the
        // place.
        QTest::newRow("3 GB") << false << test::HostileEntry::fifo << huge;
        // The minus sign marks a third case: the database has the size without the sign, and a
        // genuine log lies beside it.
        QTest::newRow("3 GB with its log") << false << test::HostileEntry::fifo << -huge;
        QTest::newRow("log leading out of the volume") << true << test::HostileEntry::linkLeadingOut << qint64(0);
        QTest::newRow("log of 3 GB") << true << test::HostileEntry::fifo << huge;
    }
    void aVolumeDatabaseIsReadOnlyWithinTheLimitAndTheVolume()
    {
        QFETCH(bool, log);
        QFETCH(test::HostileEntry, entry);
        QFETCH(qint64, size);
        QTemporaryDir volume;
        const QString file = volume.filePath(QStringLiteral("Settings.db"));
        const QString sql = QStringLiteral("CREATE TABLE v (id INTEGER); INSERT INTO v VALUES (1);");
        // A second directory, so that a link to it really leaves the folder that is given as the
        // volume.
        QTemporaryDir outside;
        const QString elsewhere = outside.filePath(QStringLiteral("Settings.db"));
        // A sound database with its log serves as the source, so in the rows with links the
        // refusal comes from where the file lies and not from what it holds.
        buildDatabase(elsewhere, sql, true);
        QFile::remove(elsewhere + QStringLiteral("-shm"));
        const QString hostile = log ? file + QStringLiteral("-wal") : file;
        if (log) {
            // The database itself is in order, so the log beside it is the one thing that can
            // cause the refusal.
            QVERIFY(QFile::copy(elsewhere, file));
            if (size > 0)
                test::makeSparseFile(hostile, size, "WAL");
            else
                WL_MAKE_HOSTILE_ENTRY(entry, hostile, test::readFile(elsewhere + QStringLiteral("-wal")));
        } else if (size != 0) {
            // Starts with the words of a SQLite header, so the file looks like a database at first
            // glance and its size has to be what stops it.
            test::makeSparseFile(file, std::abs(size), "SQLite format 3");
            if (size < 0)
                QVERIFY(QFile::copy(elsewhere + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
        } else {
            WL_MAKE_HOSTILE_ENTRY(entry, file, test::readFile(elsewhere));
        }
        // Rows with a size use a regular file, where there is no FIFO to watch. The watch is set
        // up before the reader is made, so an opening by the constructor is noticed.
        const std::unique_ptr<test::FifoWatch> watch = size != 0 ? nullptr : test::watchHostileEntry(entry, hostile);
        const QString reason = size != 0 ? fileTooLargeReason(deviceFileLimits::databaseSize)
                                         : test::hostileEntryReason(entry, volume.path());
        try {
            // The second argument names the folder that the file must not lead out of. All
            // refusals are expected from the constructor, before any query.
            SQLiteDatabase reader(file, volume.path());
            QFAIL("opened");
        } catch (const SQLiteError& error) {
            QCOMPARE(error.kind(), SQLiteError::Kind::openFailed);
            QVERIFY2(error.description().contains(reason), qPrintable(error.description()));
        }
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void nothingIsWrittenBesideAPlainDatabase()
    {
        QTemporaryDir folder;
        // The space, # and ? have a meaning of their own or need escaping in a URI, so a path
        // pasted into one would be cut off or misread.
        const QString file = QDir(folder.path()).filePath(QStringLiteral("odd name #1?.db"));
        // WAL mode is recorded in the database file, so it still applies after the side files are
        // removed. Opening such a file in the usual way can make new -wal and -shm files, which
        // the listing at the end rules out.
        buildDatabase(file, QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE v (id INTEGER); INSERT INTO v VALUES (4);"));
        QFile::remove(file + QStringLiteral("-shm"));
        QFile::remove(file + QStringLiteral("-wal"));
        {
            SQLiteDatabase reader(file);
            QCOMPARE(reader.query(QStringLiteral("SELECT id FROM v"))[0][0], SQLiteValue::fromInteger(4));
        }
        QCOMPARE(filesIn(folder.path()), QStringList{QStringLiteral("odd name #1?.db")});
    }

    void int64Value_data()
    {
        QTest::addColumn<SQLiteValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << SQLiteValue::fromInteger(-42) << qint64(-42);
        QTest::newRow("plus sign") << SQLiteValue::fromText(QStringLiteral("+7")) << qint64(7);
        QTest::newRow("minus zero") << SQLiteValue::fromText(QStringLiteral("-0")) << qint64(0);
        QTest::newRow("leading zeros") << SQLiteValue::fromText(QStringLiteral("007")) << qint64(7);
        // The whole text must be a number. Spaces are not skipped and "4.2" is not cut to 4: both
        // give 0.
        QTest::newRow("leading space") << SQLiteValue::fromText(QStringLiteral(" 7")) << qint64(0);
        QTest::newRow("fraction text") << SQLiteValue::fromText(QStringLiteral("4.2")) << qint64(0);
        QTest::newRow("empty text") << SQLiteValue::fromText(QString()) << qint64(0);
        QTest::newRow("lone sign") << SQLiteValue::fromText(QStringLiteral("-")) << qint64(0);
        // One past the largest value gives 0 and is not held at the maximum, while the smallest
        // value in the next row still fits and is kept.
        QTest::newRow("one above max") << SQLiteValue::fromText(QStringLiteral("9223372036854775808")) << qint64(0);
        QTest::newRow("min") << SQLiteValue::fromText(QStringLiteral("-9223372036854775808")) << std::numeric_limits<qint64>::min();
        // The fraction is cut toward zero, so -3.9 becomes -3 and not -4.
        QTest::newRow("real truncates") << SQLiteValue::fromReal(-3.9) << qint64(-3);
        QTest::newRow("real too large") << SQLiteValue::fromReal(9.3e18) << qint64(0);
        // 2^63 is the first double that does not fit. The largest qint64 rounds up to this same
        // double when converted, so a check with "not greater than the maximum" would let it
        // through. On the negative side -2^63 fits exactly.
        QTest::newRow("real 2^63") << SQLiteValue::fromReal(9223372036854775808.0) << qint64(0);
        QTest::newRow("real -2^63") << SQLiteValue::fromReal(-9223372036854775808.0) << std::numeric_limits<qint64>::min();
        QTest::newRow("real nan") << SQLiteValue::fromReal(std::numeric_limits<double>::quiet_NaN()) << qint64(0);
        QTest::newRow("real infinity") << SQLiteValue::fromReal(std::numeric_limits<double>::infinity()) << qint64(0);
        // The bytes spell "12", but a blob is not parsed as text and counts as 0, as does NULL.
        QTest::newRow("blob") << SQLiteValue::fromBlob(QByteArray("12")) << qint64(0);
        QTest::newRow("null") << SQLiteValue::null() << qint64(0);
    }
    void int64Value()
    {
        QFETCH(SQLiteValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(value.int64Value(), expected);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
WL_TEST_MAIN(SQLiteDatabaseTest)
#include "tst_SQLiteDatabase.moc"
