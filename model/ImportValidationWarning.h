/*
 * Holds one import warning as a kind plus a count or a name. The constructor is private, so new
 * warnings are made through the static functions, which put 0 or an empty string in a field their
 * kind does not use. kind() therefore tells whether count() or existing() carries a meaning, and
 * for the three missing settings neither does.
 */
#pragma once

#include <QString>

namespace wl {

// Something about a document that the import can live with; warnings have no user text.
class ImportValidationWarning {
public:
    enum class Kind {
        missingRoutePointExtension,
        duplicateRouteName,
        duplicateWaypointNames,
        missingTransportationMode,
        missingCalculationMode,
        missingAdventurousLevel,
    };

    static ImportValidationWarning missingRoutePointExtension(qint64 count)
    {
        return { Kind::missingRoutePointExtension, count, {} };
    }
    static ImportValidationWarning duplicateRouteName(QString existing)
    {
        return { Kind::duplicateRouteName, 0, std::move(existing) };
    }
    static ImportValidationWarning duplicateWaypointNames(qint64 count)
    {
        return { Kind::duplicateWaypointNames, count, {} };
    }
    static ImportValidationWarning missingTransportationMode() { return { Kind::missingTransportationMode, 0, {} }; }
    static ImportValidationWarning missingCalculationMode() { return { Kind::missingCalculationMode, 0, {} }; }
    static ImportValidationWarning missingAdventurousLevel() { return { Kind::missingAdventurousLevel, 0, {} }; }

    Kind kind() const { return m_kind; }
    // The count of missingRoutePointExtension and duplicateWaypointNames.
    qint64 count() const { return m_count; }
    // The existing name of duplicateRouteName.
    const QString& existing() const { return m_existing; }

    // Compares kind, count and name together: duplicateWaypointNames(2) differs from
    // duplicateWaypointNames(3), while two missingCalculationMode() warnings are equal because
    // their unused fields are filled alike.
    friend bool operator==(const ImportValidationWarning&, const ImportValidationWarning&) = default;

private:
    ImportValidationWarning(Kind kind, qint64 count, QString existing)
        : m_kind(kind)
        , m_count(count)
        , m_existing(std::move(existing))
    {
    }

    Kind m_kind;
    qint64 m_count;
    QString m_existing;
};

} // namespace wl
