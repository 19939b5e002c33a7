#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace wl::test {

// Packs files into a model package the way the format lays it out: a zip archive of stored
// entries, each entry's data starting on a 64-byte boundary (padding in the extra field), the
// root layer first. `compressedEntry` marks one entry as deflated (method 8) without
// changing its bytes, for the refusal of compressed packages.
struct UsdzPacker {
    struct File {
        QString name;
        QByteArray data;
    };

    static std::uint32_t crc32(const QByteArray& data)
    {
        static const std::array<std::uint32_t, 256> table = [] {
            std::array<std::uint32_t, 256> values {};
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                values[i] = c;
            }
            return values;
        }();
        std::uint32_t crc = 0xFFFFFFFFu;
        for (char byte : data)
            crc = table[(crc ^ std::uint8_t(byte)) & 0xFF] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    }

    static void put16(QByteArray& out, std::uint32_t value)
    {
        out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
    }

    static void put32(QByteArray& out, std::uint32_t value)
    {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    }

    static QByteArray pack(const QList<File>& files, int compressedEntry = -1)
    {
        QByteArray out;
        QByteArray directory;
        for (int i = 0; i < files.size(); ++i) {
            const File& file = files[i];
            const QByteArray name = file.name.toUtf8();
            const std::uint32_t offset = std::uint32_t(out.size());
            const std::uint32_t method = i == compressedEntry ? 8 : 0;
            const std::uint32_t crc = crc32(file.data);
            // Data follows the 30-byte header, the name and the extra field.
            const qsizetype unpadded = out.size() + 30 + name.size();
            const qsizetype padding = (64 - unpadded % 64) % 64;
            auto header = [&](QByteArray& target, bool central) {
                put32(target, central ? 0x02014b50 : 0x04034b50);
                if (central)
                    put16(target, 20); // made by
                put16(target, 20); // needed to extract
                put16(target, 0); // flags
                put16(target, method);
                put16(target, 0); // time
                put16(target, 0x21); // date: 1980-01-01
                put32(target, crc);
                put32(target, std::uint32_t(file.data.size()));
                put32(target, std::uint32_t(file.data.size()));
                put16(target, std::uint32_t(name.size()));
                put16(target, central ? 0 : std::uint32_t(padding));
                if (central) {
                    put16(target, 0); // comment
                    put16(target, 0); // disk
                    put16(target, 0); // internal attributes
                    put32(target, 0); // external attributes
                    put32(target, offset);
                }
                target.append(name);
            };
            header(out, false);
            out.append(QByteArray(padding, '\0'));
            out.append(file.data);
            header(directory, true);
        }
        const std::uint32_t directoryOffset = std::uint32_t(out.size());
        out.append(directory);
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, std::uint32_t(files.size()));
        put16(out, std::uint32_t(files.size()));
        put32(out, std::uint32_t(directory.size()));
        put32(out, directoryOffset);
        put16(out, 0);
        return out;
    }
};

} // namespace wl::test
