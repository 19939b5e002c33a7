#pragma once

#include "mtp/DravonExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace dravon::json {

// A JSON value whose numbers keep their text, so that 64-bit integers are read and
// written exactly (a double would round anything above 2^53).
class DRAVON_EXPORT Value {
public:
    enum class Kind { null, boolean, number, string, array, object };
    using Members = std::vector<std::pair<QString, Value>>;

    Value() = default;
    static Value boolean(bool b);
    static Value number(QByteArray lexeme);
    static Value integer(qint64 n);
    static Value unsignedInteger(quint64 n);
    static Value string(QString s);
    static Value array(std::vector<Value> elements = {});
    static Value object(Members members = {});

    Kind kind() const { return m_kind; }
    bool isObject() const { return m_kind == Kind::object; }
    bool isArray() const { return m_kind == Kind::array; }

    bool toBool() const { return m_bool; }
    const QByteArray& numberText() const { return m_number; }
    const QString& text() const { return m_string; }
    const std::vector<Value>& elements() const { return m_elements; }
    const Members& members() const { return m_members; }

    // The member under `key` (the last one when a key repeats), or null when absent.
    const Value* find(const QString& key) const;
    void append(QString key, Value value) { m_members.emplace_back(std::move(key), std::move(value)); }

private:
    Kind m_kind = Kind::null;
    bool m_bool = false;
    QByteArray m_number;
    QString m_string;
    std::vector<Value> m_elements;
    Members m_members;
};

// Parses one JSON text (RFC 8259; surrounding whitespace allowed). Throws
// wl::JsonDecodeError on malformed text, unpaired surrogates or nesting deeper than 64.
DRAVON_EXPORT Value parse(QByteArrayView utf8);
// Compact text, members in their stored order.
DRAVON_EXPORT QByteArray write(const Value& value);

// Strict readers: a missing key, a null, another kind or a number that is not an
// integer within the type's range throws wl::JsonDecodeError.
DRAVON_EXPORT const Value& require(const Value& object, const QString& key);
DRAVON_EXPORT QString requireString(const Value& object, const QString& key);
DRAVON_EXPORT bool requireBool(const Value& object, const QString& key);
DRAVON_EXPORT const Value& requireObject(const Value& object, const QString& key);
DRAVON_EXPORT const std::vector<Value>& requireArray(const Value& object, const QString& key);
DRAVON_EXPORT qint64 requireInt64(const Value& object, const QString& key);
DRAVON_EXPORT quint64 requireUInt64(const Value& object, const QString& key);
DRAVON_EXPORT quint32 requireUInt32(const Value& object, const QString& key);
DRAVON_EXPORT const Value& expectObject(const Value& value, const QString& context);

} // namespace dravon::json
