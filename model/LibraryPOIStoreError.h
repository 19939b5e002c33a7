#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A failed file operation of the library POI area; what() is the text the screen shows.
class LibraryPOIStoreError : public std::runtime_error {
public:
    enum class Kind { duplicateName, fileSystemError, packageLoadFailed, invalidName };

    static LibraryPOIStoreError duplicateName(const QString& name);
    static LibraryPOIStoreError fileSystemError(const QString& description);
    static LibraryPOIStoreError packageLoadFailed(const QString& message);
    static LibraryPOIStoreError invalidName();

    Kind kind() const { return m_kind; }
    // The taken name, the file system's description or what went wrong; empty for invalidName.
    const QString& payload() const { return m_payload; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    LibraryPOIStoreError(Kind kind, QString payload, const QString& description);

    Kind m_kind;
    QString m_payload;
};

} // namespace wl
