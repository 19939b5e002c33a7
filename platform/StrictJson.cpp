/*
 * Turns JSON text into typed values and back, throwing JsonDecodeError where Qt's own conversions
 * would quietly give a default. Text enters through parseObject or parseArray; the require and
 * optional functions then look a key up and pass the value to a converter such as toString or
 * toInteger, with the key as the context named in the error. The functions share no state.
 */
#include "platform/StrictJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

#include <cmath>

namespace wl::json {

namespace {

// Checks presence only. A key holding null passes here and then fails the caller's kind check,
// whereas the optional functions treat null as absent.
QJsonValue required(const QJsonObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw JsonDecodeError(QStringLiteral("Missing key \"%1\"").arg(key));
    return *it;
}

// Must not return: callers go straight on to Qt's conversion, which would turn a wrong kind into
// an empty string, false or 0.
[[noreturn]] void wrongType(const QString& context, const char* expected)
{
    throw JsonDecodeError(QStringLiteral("Expected %1 for \"%2\"").arg(QLatin1String(expected), context));
}

// A number that reached us as a double is only trusted as an integer while every integer
// up to it is representable: beyond 2^53 the text may already have been rounded.
bool isExactIntegralDouble(double d)
{
    // 3.0 passes; 3.5 fails because trunc gives 3. The bound, 2^53 itself included, also keeps the
    // callers' casts to 64-bit integers within range.
    return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0;
}

bool absentOrNull(const QJsonValue& v)
{
    // QJsonObject::value() gives an undefined value for a missing key, so one test covers both
    // cases.
    return v.isUndefined() || v.isNull();
}

QJsonDocument parse(const QByteArray& text)
{
    QJsonParseError error{};
    // Empty text is a parse error as well, so it throws instead of giving an empty document.
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(QStringLiteral("Malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    return document;
}

} // namespace

QJsonObject parseObject(const QByteArray& text)
{
    const QJsonDocument document = parse(text);
    if (!document.isObject())
        throw JsonDecodeError(QStringLiteral("Expected a JSON object"));
    return document.object();
}

QJsonArray parseArray(const QByteArray& text)
{
    const QJsonDocument document = parse(text);
    if (!document.isArray())
        throw JsonDecodeError(QStringLiteral("Expected a JSON array"));
    return document.array();
}

QByteArray serialize(const QJsonObject& object)
{
    // Compact form has no line breaks or indentation, and QJsonObject keeps its keys sorted, so
    // the order of insertion does not show in the bytes.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray serialize(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QString toString(const QJsonValue& value, const QString& context)
{
    if (!value.isString())
        wrongType(context, "a string");
    return value.toString();
}

QString requireString(const QJsonObject& object, const QString& key)
{
    return toString(required(object, key), key);
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (absentOrNull(v))
        return std::nullopt;
    return toString(v, key);
}

bool requireBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = required(object, key);
    if (!v.isBool())
        wrongType(key, "a Boolean");
    return v.toBool();
}

std::optional<bool> optionalBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (absentOrNull(v))
        return std::nullopt;
    if (!v.isBool())
        wrongType(key, "a Boolean");
    return v.toBool();
}

double toDouble(const QJsonValue& value, const QString& context)
{
    if (!value.isDouble())
        wrongType(context, "a number");
    return value.toDouble();
}

double requireDouble(const QJsonObject& object, const QString& key)
{
    return toDouble(required(object, key), key);
}

std::optional<double> optionalDouble(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (absentOrNull(v))
        return std::nullopt;
    return toDouble(v, key);
}

// Both limits are inclusive. The toInt template passes the limits of its target type and then
// narrows the result, so this check is what keeps that cast lossless: for an 8-bit unsigned type
// the limits are 0 and 255, and 256 throws.
qint64 toInteger(const QJsonValue& value, qint64 min, qint64 max, const QString& context)
{
    if (!value.isDouble())
        wrongType(context, "an integer");
    // The parser keeps integral numbers that fit 64 bits as exact integers; anything
    // else arrives as a double and must be integral and exactly representable.
    const QVariant variant = value.toVariant();
    qint64 result = 0;
    if (variant.typeId() == QMetaType::LongLong) {
        result = variant.toLongLong();
    } else {
        const double d = value.toDouble();
        if (!isExactIntegralDouble(d))
            throw JsonDecodeError(QStringLiteral("Number for \"%1\" is not an exact integer").arg(context));
        result = qint64(d);
    }
    if (result < min || result > max)
        throw JsonDecodeError(QStringLiteral("Number %1 for \"%2\" is out of range").arg(result).arg(context));
    return result;
}

// Separate from toInteger because the upper limit of quint64 does not fit its qint64 parameters.
// Exact integers reach 9223372036854775807; a larger number arrives as a double, lies above 2^53
// and is refused, not returned rounded.
quint64 toUInt64(const QJsonValue& value, const QString& context)
{
    if (!value.isDouble())
        wrongType(context, "an integer");
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        const qint64 v = variant.toLongLong();
        // Without this test the cast below would wrap -1 to 18446744073709551615.
        if (v < 0)
            throw JsonDecodeError(QStringLiteral("Number %1 for \"%2\" is out of range").arg(v).arg(context));
        return quint64(v);
    }
    const double d = value.toDouble();
    if (!isExactIntegralDouble(d) || d < 0)
        throw JsonDecodeError(QStringLiteral("Number for \"%1\" is not an exact integer in range").arg(context));
    return quint64(d);
}

QJsonObject toObject(const QJsonValue& value, const QString& context)
{
    if (!value.isObject())
        wrongType(context, "an object");
    return value.toObject();
}

QJsonObject requireObject(const QJsonObject& object, const QString& key)
{
    return toObject(required(object, key), key);
}

QJsonArray requireArray(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = required(object, key);
    if (!v.isArray())
        wrongType(key, "an array");
    return v.toArray();
}

QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

QJsonValue fromDate(const QDateTime& date)
{
    // Keeps milliseconds as the fraction: 1500 ms after the reference instant gives 1.5, and an
    // earlier date gives a negative number. For an invalid date msecsTo() gives 0, which is the
    // reference instant itself.
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime toDate(const QJsonValue& value, const QString& context)
{
    const double seconds = toDouble(value, context);
    // The limit of 1.0e14 seconds is 1.0e17 milliseconds, well inside qint64, so neither the
    // rounding nor the cast below can overflow.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e14)
        throw JsonDecodeError(QStringLiteral("Date for \"%1\" is out of range").arg(context));
    // Rounds because the product may fall just short: 1.005 * 1000.0 is 1004.9999999999999, and
    // truncation would lose a millisecond.
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

QDateTime requireDate(const QJsonObject& object, const QString& key)
{
    return toDate(required(object, key), key);
}

std::optional<QDateTime> optionalDate(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (absentOrNull(v))
        return std::nullopt;
    return toDate(v, key);
}

} // namespace wl::json
