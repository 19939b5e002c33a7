#pragma once

#include "device/GarminDeviceService.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "tests/device/NavigatorClients.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/TestSupport.h"

#include "mtp/MTPConfiguration.h"

#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace wl::test {

// A device file service over a simulated navigator in a private home folder: its own
// download folder, journal, serializer and backup folder.
class DeviceServiceFixture {
public:
    static constexpr qint64 kGarminVendor = 2334;

    DeviceServiceFixture()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        navigator.description()[QStringLiteral("vendorId")] = kGarminVendor;
        settings = std::make_unique<Settings>(m_home.filePath(QStringLiteral("defaults.ini")));
        journal = std::make_shared<TransactionJournal>(*settings, SettingsKeys::refinedSafeWriteTransactions);
        service = std::make_unique<GarminDeviceService>(
            std::make_shared<dravon::MTPTemporaryFileManager>(downloadDirectory()), journal,
            std::make_shared<MTPSessionSerializer>(), simulatedNavigatorClients(navigator.root()));
        service->setBackupDirectory(backupDirectory());
    }

    QString home() const { return m_home.path(); }
    // A second navigator attached beside the first: a zumo XT with its own serial, whose one
    // storage is the folder "second" of the simulated navigator.
    static constexpr const char* kSecondSerial = "3400000002";
    static constexpr const char* kSecondFolder = "second";
    void addSecondNavigator()
    {
        navigator.addDevice(QJsonObject { { "name", "zumo XT" }, { "manufacturer", "Garmin" }, { "model", "zumo XT" },
            { "serialNumber", kSecondSerial }, { "vendorId", kGarminVendor },
            { "storages",
                QJsonArray { SimulatedNavigator::storage(196609, QStringLiteral("Internal Storage"),
                    QString::fromLatin1(kSecondFolder)) } } });
    }

    QString downloadDirectory() const { return dravon::MTPConfiguration::mtpDownloadDirectory(); }
    QString backupDirectory() const { return m_home.filePath(QStringLiteral("SafeWriteBackups")); }

    // A local file in the download folder, from where uploads are allowed.
    QString stage(const QString& name, const QByteArray& bytes) const
    {
        const QString folder = QDir(downloadDirectory()).filePath(QStringLiteral("outgoing"));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    }

    dravon::MTPDevice device(const std::optional<QString>& serial = std::nullopt)
    {
        const std::vector<dravon::MTPDevice> devices = awaitTask(service->scanNavigators(downloadDirectory()));
        for (const dravon::MTPDevice& d : devices) {
            if (!serial || d.serialNumber() == *serial)
                return d;
        }
        qFatal("no navigator found");
    }

    QByteArray deviceFile(const QString& relativePath, const QString& storage = QStringLiteral("internal")) const
    {
        const QString path = navigator.storagePath(storage) + QLatin1Char('/') + relativePath;
        return QFile::exists(path) ? readFile(path) : QByteArray("<missing>");
    }

    // What the navigator holds in a folder: the simulated navigator's hidden file of an upload
    // whose process was killed before the upload ended is no object of it.
    QStringList deviceFolder(const QString& relativePath, const QString& storage = QStringLiteral("internal")) const
    {
        static const QRegularExpression uploadUnderWay(QStringLiteral("^\\..*\\.partial-[0-9a-f]{16}$"));
        QStringList names = QDir(navigator.storagePath(storage) + QLatin1Char('/') + relativePath)
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        names.removeIf([](const QString& name) { return uploadUnderWay.match(name).hasMatch(); });
        return names;
    }

    // The names of one kind of engine call, in order.
    QStringList operationNames(const QString& op) const
    {
        QStringList names;
        for (const QJsonObject& entry : navigator.operations(op))
            names.append(entry[QStringLiteral("name")].toString());
        return names;
    }

    void clearOperations() const { QFile::remove(navigator.root() + QStringLiteral("/operations.log")); }

    // Every file below a folder, for checking that nothing is left behind.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    static QStringList serviceLines(
        const QByteArray& output, const QString& tag = QStringLiteral("[GarminDeviceService]"))
    {
        QStringList lines;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith(tag.toUtf8()))
                lines.append(QString::fromUtf8(line));
        }
        return lines;
    }

private:
    QTemporaryDir m_home;

public:
    SimulatedNavigator navigator;
    std::unique_ptr<Settings> settings;
    std::shared_ptr<TransactionJournal> journal;
    std::unique_ptr<GarminDeviceService> service;
};

} // namespace wl::test
