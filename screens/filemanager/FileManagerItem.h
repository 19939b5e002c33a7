#pragma once

#include "mtp/MTPConfiguration.h"
#include "mtp/MTPFile.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace wl {

// Where a row of the file manager lives: a file or folder of a mounted volume, or an
// object of an MTP device with the whole record its listing gave.
class FileManagerNode {
public:
    struct Volume {
        QUrl url;
        QString name;
        bool isDirectory = false;

        friend bool operator==(const Volume&, const Volume&) = default;
    };

    explicit FileManagerNode(Volume volume)
        : m_value(std::move(volume))
    {
    }
    explicit FileManagerNode(dravon::MTPFile file)
        : m_value(std::move(file))
    {
    }

    const Volume* volume() const { return std::get_if<Volume>(&m_value); }
    const dravon::MTPFile* mtpFile() const { return std::get_if<dravon::MTPFile>(&m_value); }

    // The URL's path for a volume; "<storage id>-<object id>" in decimal for an MTP object.
    QString id() const;

    friend bool operator==(const FileManagerNode& a, const FileManagerNode& b) { return a.m_value == b.m_value; }

private:
    std::variant<Volume, dravon::MTPFile> m_value;
};

size_t qHash(const FileManagerNode& node, size_t seed = 0);

// One row of the shown folder. Rows have an identity (`id`) but no equality of their own.
struct FileManagerItem {
    QString id;
    QString name;
    bool isDirectory = false;
    qint64 size = 0;
    std::optional<QDateTime> date;
    QString fileType; // lower-case extension; empty for folders and names without one
    FileManagerNode node;

    // The date, or the Unix epoch when the device gave none: undated rows sort oldest.
    QDateTime sortableDate() const;

    // The row of one listed device object.
    static FileManagerItem fromMTPFile(const dravon::MTPFile& file);
};

// One level of the path bar.
struct FileManagerBreadcrumb {
    quint32 objectId = dravon::MTPConfiguration::rootDirectoryId;
    quint32 storageId = 0;
    QString name;
};

} // namespace wl
