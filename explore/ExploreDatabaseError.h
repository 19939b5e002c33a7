#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A failure of the Explore database service; what() is the text shown to the rider.
class ExploreDatabaseError : public std::runtime_error {
public:
    enum class Kind {
        downloadFailed, // the detail: the failed step's description
        databaseNotFound,
        databaseNotLoaded,
        noStorage,
        fileOperationFailed, // a local file step failed; the detail is the whole text
    };

    ExploreDatabaseError(Kind kind, const QString& detail = {})
        : std::runtime_error(describe(kind, detail).toStdString())
        , m_kind(kind)
        , m_detail(detail)
    {
    }

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    QString description() const { return QString::fromStdString(what()); }

    static QString describe(Kind kind, const QString& detail)
    {
        switch (kind) {
        case Kind::downloadFailed:
            return QStringLiteral("Failed to download Explore.db: ") + detail;
        case Kind::databaseNotFound:
            return QStringLiteral("Explore.db was not found on the device. Make sure at least one Explore collection "
                                  "exists on the device.");
        case Kind::databaseNotLoaded:
            return QStringLiteral("Explore database has not been loaded yet.");
        case Kind::noStorage:
            return QStringLiteral("Device has no storage available.");
        case Kind::fileOperationFailed:
            return detail;
        }
        return detail;
    }

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace wl
