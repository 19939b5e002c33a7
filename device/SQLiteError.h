#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A failure of the read-only SQLite access; carries SQLite's own message. what() is the
// text shown to the user: a fixed prefix per kind followed by that message.
class SQLiteError : public std::runtime_error {
public:
    enum class Kind { openFailed, prepareFailed, stepFailed };

    SQLiteError(Kind kind, const QString& message) : std::runtime_error(describe(kind, message).toStdString()), m_kind(kind), m_message(message) {}

    Kind kind() const { return m_kind; }
    // SQLite's message without the prefix.
    const QString& message() const { return m_message; }
    QString description() const { return QString::fromStdString(what()); }

    static QString describe(Kind kind, const QString& message)
    {
        switch (kind) {
        case Kind::openFailed:
            return QStringLiteral("Failed to open SQLite database: ") + message;
        case Kind::prepareFailed:
            return QStringLiteral("Failed to prepare SQL statement: ") + message;
        case Kind::stepFailed:
            return QStringLiteral("Failed to execute SQL statement: ") + message;
        }
        return message;
    }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace wl
