#pragma once

#include "device/SQLiteValue.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

struct sqlite3;

namespace wl {

// Read-only access to a copy of one of the navigator's SQLite databases. The connection
// is opened by the constructor and closed by the destructor; nothing is ever written to
// the database file or beside it.
//
// Not thread-safe: one owner uses an object at a time.
class SQLiteDatabase {
public:
    using Row = QList<SQLiteValue>;

    // Opens the file read-only; throws SQLiteError(openFailed). A missing file is never created.
    // Only a regular file of at most deviceFileLimits::databaseSize bytes is opened; with a
    // folder `inside` (a navigator's volume), only one reached through no link leading out of
    // it. Anything else is refused unopened, with the reason in the error.
    explicit SQLiteDatabase(const QString& path, const QString& inside = {});
    ~SQLiteDatabase();

    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs the first statement of `sql` and returns all its rows, in SQLite's order.
    // Throws SQLiteError(prepareFailed) or SQLiteError(stepFailed); after a step failure no
    // rows are returned. The connection stays usable after a failed query.
    std::vector<Row> query(const QString& sql) const;

    // As above, with `parameters` bound to the statement's placeholders in order, so that
    // values never become part of the SQL text.
    std::vector<Row> query(const QString& sql, const QList<SQLiteValue>& parameters) const;

private:
    sqlite3* m_db = nullptr;
    // When the database has a write-ahead log beside it, the database and its log are
    // read from a private copy: opening in place would create a shared-memory file next
    // to the original, and ignoring the log would lose its recent rows.
    std::unique_ptr<QTemporaryDir> m_walCopy;
};

} // namespace wl
