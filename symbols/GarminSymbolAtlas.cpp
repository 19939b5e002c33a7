/*
 * Translates between JSON text and two value types: the sprite list of an atlas, which is only
 * decoded, and the record of an extraction, which is written and read back. Decoding is strict,
 * and a failure leaves as an exception instead of a partly filled result.
 */
#include "symbols/GarminSymbolAtlas.h"

#include "platform/StrictJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace wl {

namespace {

qint64 requireWhole(const QJsonObject& object, const QString& key)
{
    return json::requireInt<qint64>(object, key);
}

} // namespace

AtlasManifest AtlasManifest::decode(const QByteArray& text)
{
    const QJsonObject root = json::parseObject(text);
    const QJsonArray items = json::requireArray(root, QStringLiteral("Items"));
    AtlasManifest manifest;
    manifest.items.reserve(items.size());
    // The index goes into the label, so that an error can point to the item, such as "Items[3]".
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject object = json::toObject(items.at(i), QStringLiteral("Items[%1]").arg(i));
        AtlasItem item;
        item.name = json::requireString(object, QStringLiteral("Name"));
        item.x = requireWhole(object, QStringLiteral("X"));
        item.y = requireWhole(object, QStringLiteral("Y"));
        item.width = requireWhole(object, QStringLiteral("Width"));
        item.height = requireWhole(object, QStringLiteral("Height"));
        manifest.items.append(item);
    }
    return manifest;
}

QByteArray ExtractionInfo::encode() const
{
    // Whole seconds with "Z": the internet date-time form that readers of the record
    // expect. The JSON object orders keys by name, which is also the record's own order.
    const QString date = extractedAt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
    QJsonObject object;
    object.insert(QStringLiteral("extractedAt"), date);
    object.insert(QStringLiteral("itemCount"), itemCount);
    return json::serialize(object);
}

ExtractionInfo ExtractionInfo::decode(const QByteArray& text)
{
    const QJsonObject root = json::parseObject(text);
    const QString date = json::requireString(root, QStringLiteral("extractedAt"));
    // Qt's ISO parser also takes a bare date, or a time without an offset, which it reads as local
    // time. The pattern demands seconds and an offset first.
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    QDateTime moment;
    if (form.match(date).hasMatch())
        moment = QDateTime::fromString(date, Qt::ISODate);
    // Catches both a text of the wrong form, where the moment was left unset, and one of the right
    // form that names no real date, such as month 13.
    if (!moment.isValid())
        throw JsonDecodeError(QStringLiteral("\"extractedAt\" is not an ISO 8601 date-time: %1").arg(date));
    ExtractionInfo info;
    // An offset is folded in here: 17:20:11+01:00 becomes 16:20:11 UTC.
    info.extractedAt = moment.toUTC();
    info.itemCount = json::requireInt<qint64>(root, QStringLiteral("itemCount"));
    return info;
}

} // namespace wl
