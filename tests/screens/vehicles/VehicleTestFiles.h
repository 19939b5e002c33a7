#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

namespace wl::test {

// Writes the file, making its folders first.
inline void writeNewFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, bytes);
}

// The hand-made small icon of the fixtures (two 2 × 2 frames, three 1 × 1 frames).
inline QByteArray iconBytes()
{
    return readFile(fixturePath(QStringLiteral("vehicles/two-strips-small~hand.srf")));
}

// A navigator's settings database whose VehiclePath row names `vehiclePath`.
inline void writeVehicleSettings(const QString& path, const QString& vehiclePath)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK);
    const QByteArray sql = "CREATE TABLE data_string (name TEXT, value TEXT);"
                           "INSERT INTO data_string VALUES ('VehiclePath', '"
        + vehiclePath.toUtf8() + "');";
    QVERIFY(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_close(db);
}

} // namespace wl::test
