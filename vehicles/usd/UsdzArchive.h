#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace wl::usd {

// A model package: a zip archive whose entries are stored uncompressed, the first of them
// being the root layer. Built from the package's bytes (kept shared, not copied); every
// offset and size of the archive's directory is checked against those bytes. Throws
// UsdReadError for a damaged archive, a compressed or encrypted entry, or a zip64 archive.
class UsdzArchive {
public:
    struct Entry {
        std::string name;
        qsizetype offset = 0; // of the entry's data within the package
        qsizetype size = 0;
    };

    explicit UsdzArchive(QByteArray bytes);

    const std::vector<Entry>& entries() const { return m_entries; }
    // The data of the entry with this name (exact, after dropping a leading "./"), or nothing.
    std::optional<QByteArray> read(const std::string& name) const;
    QByteArray data(const Entry& entry) const;

private:
    QByteArray m_bytes;
    std::vector<Entry> m_entries;
};

} // namespace wl::usd
