/*
 * Builds a folder on disk that the engine treats as a connected navigator. The device is described
 * by a JSON object held in memory, which write() puts into device.json, while files and folders
 * are created directly below the storage folders. activate() writes the description and points the
 * engine at the folder through an environment variable; afterwards operations() reads back the log
 * of what was done.
 */
#include "SimulatedNavigator.h"

#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace wl::test {

SimulatedNavigator::SimulatedNavigator()
{
    m_description = QJsonObject{
        {"name", "zumo XT2"},
        {"manufacturer", "Garmin"},
        {"model", "zumo XT2"},
        {"serialNumber", "3400000001"},
        {"deviceVersion", "7.20"},
        {"storages", QJsonArray{storage(kStorage, "Internal Storage", "internal")}},
    };
    QDir(root()).mkpath("internal");
}

QJsonObject SimulatedNavigator::storage(uint32_t id, const QString& description, const QString& folder,
                                        quint64 maxCapacity, quint64 freeSpace)
{
    // JSON numbers have no unsigned 64-bit form in Qt, so the values are cast to qint64. An id
    // such as 4294967295 stays positive.
    return QJsonObject{{"id", qint64(id)},
                       {"description", description},
                       {"folder", folder},
                       {"maxCapacity", qint64(maxCapacity)},
                       {"freeSpace", qint64(freeSpace)}};
}

QString SimulatedNavigator::storagePath(const QString& folder) const
{
    return root() + "/" + folder;
}

// Faults take effect on disk at once, unlike addDevice(), which changes only the description in
// memory and needs activate() or write() afterwards.
void SimulatedNavigator::setFaults(const QJsonObject& faults)
{
    m_description["faults"] = faults;
    write();
}

void SimulatedNavigator::addDevice(const QJsonObject& device)
{
    // toArray() returns a copy, and an empty one if the key is absent, so the extended array has
    // to be put back.
    QJsonArray devices = m_description["additionalDevices"].toArray();
    devices.append(device);
    m_description["additionalDevices"] = devices;
    for (const QJsonValue& storage : device["storages"].toArray())
        QDir(root()).mkpath(storage["folder"].toString());
}

void SimulatedNavigator::write() const
{
    // The engine may read the description at any moment (a scan of the app under test): it is
    // replaced whole, so that a read never finds it half written.
    QSaveFile file(root() + "/device.json");
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(m_description).toJson()) < 0 || !file.commit())
        qFatal("cannot write the simulated device's description in %s", qPrintable(root()));
}

void SimulatedNavigator::activate()
{
    // The description must exist before the variable names the folder.
    write();
    qputenv("DAZUDODA_SIMULATED_DEVICE", QFile::encodeName(root()));
}

QString SimulatedNavigator::addFile(const QString& relativePath, const QByteArray& bytes, qint64 modTime,
                                    const QString& storageFolder)
{
    const QString path = storagePath(storageFolder) + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, bytes);
    // The time is set after the content, since writing would change it again. ReadWrite keeps the
    // bytes just written, whereas WriteOnly alone would truncate them.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::fromSecsSinceEpoch(modTime, Qt::UTC), QFileDevice::FileModificationTime))
        qFatal("cannot set the modification time of %s", qPrintable(path));
    return path;
}

QString SimulatedNavigator::addFolder(const QString& relativePath, const QString& storageFolder)
{
    const QString path = storagePath(storageFolder) + "/" + relativePath;
    QDir().mkpath(path);
    return path;
}

// A log that cannot be opened, for example before any operation, gives an empty list. An empty op
// selects all entries.
QList<QJsonObject> SimulatedNavigator::operations(const QString& op) const
{
    QList<QJsonObject> result;
    QFile file(root() + "/operations.log");
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Splitting text that ends in a newline leaves an empty last piece.
        if (line.isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (op.isEmpty() || entry["op"].toString() == op)
            result.append(entry);
    }
    return result;
}

} // namespace wl::test
