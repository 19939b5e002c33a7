/*
 * Opens a navigator's SQLite database for reading and turns query results into typed values. The
 * constructor refuses a path that is no regular file within the size limit, then picks one of two
 * ways in: a database with a filled write-ahead log is copied to a temporary folder together with
 * that log, otherwise the file is opened in place through an immutable URI. A query compiles one
 * statement, binds its parameters, steps through the rows and converts the columns by their
 * storage class. Failures leave as SQLiteError, with SQLite's message read from the connection
 * before another call can replace it.
 */
#include "device/SQLiteDatabase.h"

#include "device/DeviceFileLimits.h"
#include "device/SQLiteError.h"
#include "platform/AppFolders.h"
#include "platform/GuardedFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace wl {

namespace {

// The text describes the connection's most recent failed call, so it has to be taken before the
// handle is closed or used again.
QString connectionMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A URI that opens the file as immutable: SQLite then takes no locks and creates no
// journal or shared-memory file beside it. The path is made absolute first so that a
// leading "//" can never be read as a URI authority.
QByteArray immutableUri(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Only "/" is left unescaped, so a "?" or "#" in a file name cannot end the path early:
    // "/data/a?b.db" becomes "file:/data/a%3Fb.db?immutable=1".
    return QByteArray("file:") + QUrl::toPercentEncoding(absolute, "/") + QByteArray("?immutable=1");
}

bool hasWriteAheadLog(const QString& path)
{
    const QFileInfo wal(path + QStringLiteral("-wal"));
    // A log of zero bytes holds no changes, so such a database can still be read in place.
    return wal.isFile() && wal.size() > 0;
}

// Sole owner of a compiled statement: it is finalized on return and on a throw alike. Copying is
// forbidden because two owners would finalize it twice. A null statement is allowed, as
// sqlite3_finalize() does nothing with it.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement) : m_statement(statement) {}
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement;
};

// Binds one value by its kind and returns SQLite's result code. The index counts from 1.
int bind(sqlite3_stmt* statement, int index, const SQLiteValue& value)
{
    switch (value.kind()) {
    case SQLiteValue::Kind::integer:
        return sqlite3_bind_int64(statement, index, *value.integer());
    case SQLiteValue::Kind::real:
        return sqlite3_bind_double(statement, index, *value.real());
    case SQLiteValue::Kind::text: {
        const QByteArray utf8 = value.text()->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. It is needed here and for
        // blobs, since the local array is gone when the function returns, long before the
        // statement is stepped.
        return sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case SQLiteValue::Kind::blob: {
        const QByteArray bytes = *value.blob();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case SQLiteValue::Kind::null:
        break;
    }
    return sqlite3_bind_null(statement, index);
}

SQLiteValue columnValue(sqlite3_stmt* statement, int column)
{
    // The type is asked before any column is read: reading a column as another type may convert
    // it, after which its reported type is undefined.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return SQLiteValue::fromInteger(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return SQLiteValue::fromReal(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // Read as a zero-terminated string: a text with a zero byte inside ends there.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // Even without a text pointer the result keeps the kind text, and does not become a null
        // value.
        return SQLiteValue::fromText(text ? QString::fromUtf8(text) : QString());
    }
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(statement, column);
        const int length = sqlite3_column_bytes(statement, column);
        // SQLite gives a null pointer for a blob of no bytes. It is returned as an empty blob, so
        // that it stays distinct from SQL NULL.
        if (!bytes || length <= 0)
            return SQLiteValue::fromBlob(QByteArray(""));
        return SQLiteValue::fromBlob(QByteArray(static_cast<const char*>(bytes), length));
    }
    default:
        return SQLiteValue::null();
    }
}

} // namespace

SQLiteDatabase::SQLiteDatabase(const QString& path, const QString& inside)
{
    // Asked before SQLite opens anything: it would wait on a FIFO, and follow a link anywhere.
    if (const std::optional<QString> refusal = regularFileRefusal({ path, inside }, deviceFileLimits::databaseSize))
        throw SQLiteError(SQLiteError::Kind::openFailed, QString::fromUtf8(GuardedReadError(path, *refusal).what()));
    QByteArray target;
    int flags = SQLITE_OPEN_READONLY;
    // An immutable connection would not look at the log, so in-place reading is chosen only when
    // there is nothing in it.
    if (hasWriteAheadLog(path)) {
        try {
            m_walCopy = AppFolders::makeTemporaryFolder(QStringLiteral("sqlite"));
        } catch (const std::exception& error) {
            throw SQLiteError(SQLiteError::Kind::openFailed, QString::fromUtf8(error.what()));
        }
        const QString copy = QDir(m_walCopy->path()).filePath(QStringLiteral("database.db"));
        // The empty suffix copies the database itself, the second one its log. SQLite finds a log
        // by the database's name plus "-wal", so the copies must be "database.db" and
        // "database.db-wal".
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            // The database and its log are read as any file of the navigator: within the
            // limit, and through no link leading out of the folder they lie in.
            try {
                copyRegularFile({ path + suffix, inside }, copy + suffix, deviceFileLimits::databaseSize);
            } catch (const std::exception& error) {
                throw SQLiteError(SQLiteError::Kind::openFailed,
                    QStringLiteral("could not copy %1 to read its write-ahead log: %2")
                        .arg(path + suffix, QString::fromUtf8(error.what())));
            }
        }
        target = copy.toUtf8();
    } else {
        target = immutableUri(path);
        // Without this flag the "file:" text would be taken for a plain file name.
        flags |= SQLITE_OPEN_URI;
    }

    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(target.constData(), &db, flags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still hands back a connection, which holds the reason and must be
        // closed. That happens here because the destructor does not run when a constructor throws;
        // sqlite3_close() accepts null.
        const QString message = db ? connectionMessage(db) : QStringLiteral("unknown error");
        sqlite3_close(db);
        throw SQLiteError(SQLiteError::Kind::openFailed, message);
    }
    m_db = db;
}

SQLiteDatabase::~SQLiteDatabase()
{
    // Members are destroyed after this body, so the connection is closed before the temporary
    // folder's owner goes. Statements are finalized before their query ends, so none is left to
    // keep the connection open.
    sqlite3_close(m_db);
}

std::vector<SQLiteDatabase::Row> SQLiteDatabase::query(const QString& sql) const
{
    // With no parameters given, a statement that has placeholders is refused instead of running
    // with them unset.
    return query(sql, {});
}

std::vector<SQLiteDatabase::Row> SQLiteDatabase::query(const QString& sql, const QList<SQLiteValue>& parameters) const
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    // Only the first statement of the text is compiled; the rest is never run.
    const int prepared = sqlite3_prepare_v2(m_db, utf8.constData(), -1, &raw, nullptr);
    Statement statement(raw);
    if (prepared != SQLITE_OK)
        throw SQLiteError(SQLiteError::Kind::prepareFailed, connectionMessage(m_db));
    // An empty text or a lone comment compiles without an error but yields no statement.
    if (!raw)
        throw SQLiteError(SQLiteError::Kind::prepareFailed, QStringLiteral("the text holds no SQL statement"));

    // This is the highest parameter index, not the number of placeholders written: a named one
    // used twice counts once, while a lone "?3" asks for three values.
    const int expected = sqlite3_bind_parameter_count(raw);
    if (expected != parameters.size())
        throw SQLiteError(SQLiteError::Kind::prepareFailed,
                          QStringLiteral("the statement takes %1 parameters, %2 were given").arg(expected).arg(parameters.size()));
    for (int i = 0; i < expected; ++i) {
        // The list counts from 0 and SQLite from 1, so parameters[0] fills the first placeholder.
        if (bind(raw, i + 1, parameters[i]) != SQLITE_OK)
            throw SQLiteError(SQLiteError::Kind::prepareFailed, connectionMessage(m_db));
    }

    const int columns = sqlite3_column_count(raw);
    std::vector<Row> rows;
    // Rows are collected until SQLite reports the end. Any other result throws, which drops the
    // rows gathered so far, so a caller never takes a partial result for a whole one.
    for (;;) {
        const int stepped = sqlite3_step(raw);
        if (stepped == SQLITE_ROW) {
            Row row;
            row.reserve(columns);
            for (int column = 0; column < columns; ++column)
                row.append(columnValue(raw, column));
            rows.push_back(std::move(row));
            continue;
        }
        if (stepped == SQLITE_DONE)
            return rows;
        throw SQLiteError(SQLiteError::Kind::stepFailed, connectionMessage(m_db));
    }
}

} // namespace wl
