#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace wl::test {

// A simulated navigator folder for the engine: "device.json" plus one subfolder per storage.
// Starts as one zumo XT2 with storage 65537 ("Internal Storage", folder "internal").
class SimulatedNavigator {
public:
    static constexpr uint32_t kStorage = 65537;

    SimulatedNavigator();

    QString root() const { return m_dir.path(); }
    QString storagePath(const QString& folder = QStringLiteral("internal")) const;
    QJsonObject& description() { return m_description; }
    void setFaults(const QJsonObject& faults);
    void addDevice(const QJsonObject& device);
    // Writes device.json and makes the engine use this folder from its next scan on.
    void activate();
    // Writes device.json again (the engine reads it at every call).
    void write() const;
    // Creates the file (and its folders) below the storage folder with a fixed modification time.
    QString addFile(const QString& relativePath, const QByteArray& bytes, qint64 modTime = 1700000000,
                    const QString& storageFolder = QStringLiteral("internal"));
    QString addFolder(const QString& relativePath, const QString& storageFolder = QStringLiteral("internal"));
    // Every line of operations.log, optionally only those of one operation.
    QList<QJsonObject> operations(const QString& op = {}) const;

    static QJsonObject storage(uint32_t id, const QString& description, const QString& folder,
                               quint64 maxCapacity = 32000000000ULL, quint64 freeSpace = 8000000000ULL);

private:
    QTemporaryDir m_dir;
    QJsonObject m_description;
};

} // namespace wl::test
