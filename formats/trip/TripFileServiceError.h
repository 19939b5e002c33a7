#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The errors of TripFileService; what() is the text shown to the user.
class TripFileServiceError : public std::runtime_error {
public:
    enum class Kind {
        systemFolderNotFound,
        tripsFolderNotFound,
        directoryNotFound,
        fileNotFound,
        invalidOffset,
        fileReadError,
        fileWriteError,
        // The file system refused a listing, read, write or replacement; the text says
        // what was done to which file and why.
        fileSystemError,
    };

    explicit TripFileServiceError(Kind kind);
    static TripFileServiceError fileSystem(const QString& action, const QString& path, const QString& reason);

    Kind kind() const { return m_kind; }
    QString description() const { return QString::fromStdString(what()); }

private:
    TripFileServiceError(Kind kind, const QString& description)
        : std::runtime_error(description.toStdString())
        , m_kind(kind)
    {
    }

    Kind m_kind;
};

} // namespace wl
