#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The import service's own failures to put a new trip on the navigator; what() is the text
// shown to the user. The errors of its collaborators reach the caller unchanged.
class GPXImportServiceError : public std::runtime_error {
public:
    enum class Kind {
        writeFailed, // a local or volume file could not be written
        tripExists, // a file of the new trip's name is already on the volume
        notUploaded, // the navigator does not show the uploaded trip
    };

    // "Could not write <path>: <reason>"
    static GPXImportServiceError writeFailed(const QString& path, const QString& reason);
    // "A trip file named <name> already exists on the navigator"
    static GPXImportServiceError tripExists(const QString& name);
    // "The trip <name> did not arrive on the navigator"
    static GPXImportServiceError notUploaded(const QString& name);

    Kind kind() const { return m_kind; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    GPXImportServiceError(Kind kind, const QString& description);

    Kind m_kind;
};

} // namespace wl
