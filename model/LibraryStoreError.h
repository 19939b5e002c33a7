#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// "An item named "<name>" already exists in this folder." — shared by every library store.
inline QString duplicateNameDescription(const QString& name)
{
    return QStringLiteral("An item named \"%1\" already exists in this folder.").arg(name);
}

// A failed file operation of a library area (new folder, import, copy, delete). Each
// area has its own type of this shape; what() is the text the screen shows.
template <typename Tag> class LibraryStoreError : public std::runtime_error {
public:
    enum class Kind { duplicateName, fileSystemError };

    // The name that is already taken in the folder.
    static LibraryStoreError duplicateName(const QString& name)
    {
        return { Kind::duplicateName, name, duplicateNameDescription(name) };
    }
    // A failure of the file system, shown with that failure's own description.
    static LibraryStoreError fileSystemError(const QString& description)
    {
        return { Kind::fileSystemError, description, description };
    }

    Kind kind() const { return m_kind; }
    // The taken name, or the file system's description.
    const QString& payload() const { return m_payload; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    LibraryStoreError(Kind kind, QString payload, const QString& description)
        : std::runtime_error(description.toStdString())
        , m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    QString m_payload;
};

} // namespace wl
