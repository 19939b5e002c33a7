#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The errors of the per-navigator reference data; what() is the text shown to the user.
class ReferenceTripError : public std::runtime_error {
public:
    enum class Kind {
        notFound,         // the navigator was never prepared
        extractionFailed, // raised by the callers that drive an extraction
        noStorage,        // raised by the callers that drive an extraction
        invalidDeviceId,  // the id cannot name a folder of its own
        fileFailed,       // a file or folder could not be read, written or removed
        unreadableData,   // a stored file is not valid device data
    };

    static ReferenceTripError notFound(const QString& deviceId);
    static ReferenceTripError extractionFailed(const QString& reason);
    static ReferenceTripError noStorage();
    static ReferenceTripError invalidDeviceId(const QString& deviceId);
    static ReferenceTripError fileFailed(const QString& action, const QString& path, const QString& reason);
    static ReferenceTripError unreadableData(const QString& path, const QString& reason);

    Kind kind() const { return m_kind; }
    QString description() const { return QString::fromStdString(what()); }

private:
    ReferenceTripError(Kind kind, const QString& description) : std::runtime_error(description.toStdString()), m_kind(kind) {}

    Kind m_kind;
};

} // namespace wl
