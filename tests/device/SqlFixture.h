#pragma once

#include <QString>
#include <QtTest/QtTest>

#include <sqlite3.h>

namespace wl::test {

// Builds a small SQLite database at `path` from SQL, the way the navigator's own files
// look. With `keepWriteAheadLog` the database is switched to WAL mode first and closed
// without a checkpoint, so that the rows written by `sql` live only in "<path>-wal".
inline void buildDatabase(const QString& path, const QString& sql, bool keepWriteAheadLog = false)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        qFatal("Cannot create fixture database %s", qPrintable(path));
    char* error = nullptr;
    auto exec = [&](const QByteArray& text) {
        if (sqlite3_exec(db, text.constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("Fixture SQL failed: %s", error);
    };
    if (keepWriteAheadLog) {
        exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        int enabled = 0;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &enabled);
        if (!enabled)
            qFatal("SQLite refused to keep the write-ahead log");
    }
    exec(sql.toUtf8());
    sqlite3_close(db);
}

} // namespace wl::test
