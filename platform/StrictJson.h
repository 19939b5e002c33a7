#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace wl {

// A JSON text that does not have the shape a record expects: a missing key, a value
// of the wrong kind, an integer out of range, or malformed JSON.
class JsonDecodeError : public std::runtime_error {
public:
    explicit JsonDecodeError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Strict decoding helpers. Every "require" fails on a missing key or wrong kind; every
// "optional" gives nothing for a missing key or null and fails on a wrong kind.
namespace json {

QJsonObject parseObject(const QByteArray& text);
QJsonArray parseArray(const QByteArray& text);
QByteArray serialize(const QJsonObject& object);
QByteArray serialize(const QJsonArray& array);

QString requireString(const QJsonObject& object, const QString& key);
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
QString toString(const QJsonValue& value, const QString& context);

bool requireBool(const QJsonObject& object, const QString& key);
std::optional<bool> optionalBool(const QJsonObject& object, const QString& key);

double requireDouble(const QJsonObject& object, const QString& key);
std::optional<double> optionalDouble(const QJsonObject& object, const QString& key);
double toDouble(const QJsonValue& value, const QString& context);

// An integral JSON number that fits [min, max] exactly; a fraction or anything outside fails.
qint64 toInteger(const QJsonValue& value, qint64 min, qint64 max, const QString& context);
quint64 toUInt64(const QJsonValue& value, const QString& context);


template <typename T>
T toInt(const QJsonValue& value, const QString& context)
{
    if constexpr (std::is_same_v<T, quint64>)
        return toUInt64(value, context);
    else
        return T(toInteger(value, qint64(std::numeric_limits<T>::min()), qint64(std::numeric_limits<T>::max()), context));
}

template <typename T>
T requireInt(const QJsonObject& object, const QString& key)
{
    if (!object.contains(key))
        throw JsonDecodeError(QStringLiteral("Missing key \"%1\"").arg(key));
    return toInt<T>(object.value(key), key);
}

template <typename T>
std::optional<T> optionalInt(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return toInt<T>(v, key);
}

QJsonObject requireObject(const QJsonObject& object, const QString& key);
QJsonArray requireArray(const QJsonObject& object, const QString& key);
QJsonObject toObject(const QJsonValue& value, const QString& context);

// Dates in the default form: seconds since 2001-01-01 00:00:00 UTC, as a number.
QJsonValue fromDate(const QDateTime& date);
QDateTime toDate(const QJsonValue& value, const QString& context);
QDateTime requireDate(const QJsonObject& object, const QString& key);
std::optional<QDateTime> optionalDate(const QJsonObject& object, const QString& key);

// The reference instant of the default date form.
QDateTime referenceDate();

} // namespace json
} // namespace wl
