#pragma once

#include <QString>

namespace wl {

// A reason why a document cannot be imported, with the text shown to the user.
class ImportValidationError {
public:
    enum class Kind { multipleRoutes, multipleTracks, parseError, emptyRoute, noReferenceTrip, deviceNotConnected };

    static ImportValidationError multipleRoutes(qint64 count) { return { Kind::multipleRoutes, count, {} }; }
    static ImportValidationError multipleTracks(qint64 count) { return { Kind::multipleTracks, count, {} }; }
    static ImportValidationError parseError(QString text) { return { Kind::parseError, 0, std::move(text) }; }
    static ImportValidationError emptyRoute() { return { Kind::emptyRoute, 0, {} }; }
    static ImportValidationError noReferenceTrip() { return { Kind::noReferenceTrip, 0, {} }; }
    static ImportValidationError deviceNotConnected() { return { Kind::deviceNotConnected, 0, {} }; }

    Kind kind() const { return m_kind; }
    // The count of multipleRoutes and multipleTracks.
    qint64 count() const { return m_count; }
    // The parser's text of parseError.
    const QString& text() const { return m_text; }

    QString message() const;

    friend bool operator==(const ImportValidationError&, const ImportValidationError&) = default;

private:
    ImportValidationError(Kind kind, qint64 count, QString text)
        : m_kind(kind)
        , m_count(count)
        , m_text(std::move(text))
    {
    }

    Kind m_kind;
    qint64 m_count;
    QString m_text;
};

} // namespace wl
