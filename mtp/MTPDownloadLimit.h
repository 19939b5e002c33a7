#pragma once

#include "mtp/DravonExport.h"
#include "mtp/MTPFile.h"

#include <QString>

#include <limits>
#include <optional>
#include <stdexcept>

namespace dravon {

// What one download may bring, given by the caller for the kind of file it fetches: the most
// bytes such a file may hold, the kind in a rider's words (one file and many) for the refusal,
// and what the listing said of the object (its name, and its size when it was listed).
// A navigator's file may be far larger than anything of its kind; it is refused before a byte
// comes when its listing says so, and stopped at the limit when it grows while it comes.
struct DRAVON_EXPORT MTPDownloadLimit {
    QString kind; // "trip file"
    QString kinds; // "trip files"
    quint64 maxBytes = std::numeric_limits<quint64>::max();
    QString fileName;
    std::optional<quint64> listedSize;

    // A download that keeps no limit of a kind (a rider's own copy of a device file).
    static MTPDownloadLimit none() { return {}; }
    static MTPDownloadLimit of(QString kind, QString kinds, quint64 maxBytes)
    {
        return { std::move(kind), std::move(kinds), maxBytes, {}, std::nullopt };
    }
    bool limited() const { return maxBytes != std::numeric_limits<quint64>::max(); }
    // The same limit for the object as it was listed.
    MTPDownloadLimit forFile(const MTPFile& file) const;
    // The same limit for an object known by its name alone.
    MTPDownloadLimit forName(const QString& name) const;
};

// A download refused for its size: the object was listed larger than its kind's limit (no
// byte was fetched), or grew past it while it came (what came is removed).
class DRAVON_EXPORT MTPDownloadTooLarge : public std::runtime_error {
public:
    // `listedSize` is the size that the listing gave, or nothing when the file grew past
    // the limit while it came.
    MTPDownloadTooLarge(const MTPDownloadLimit& limit, std::optional<quint64> listedSize);

    const MTPDownloadLimit& limit() const { return m_limit; }
    const std::optional<quint64>& listedSize() const { return m_listedSize; }

    // "The trip file “a.trip” is 600 MB; trip files over 64 MB are not read." or, for one that
    // grew, "The trip file “a.trip” grew past 64 MB while it was downloaded; …".
    static QString message(const MTPDownloadLimit& limit, std::optional<quint64> listedSize);

private:
    MTPDownloadLimit m_limit;
    std::optional<quint64> m_listedSize;
};

} // namespace dravon
