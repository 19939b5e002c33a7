#include "device/TransactionJournal.h"

#include "platform/StrictJson.h"
#include "platform/UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace wl {

namespace {

constexpr std::array<const char*, 7> kStageNames = { "started", "canaryUploaded", "localBackupCreated",
    "deviceBackupCreated", "originalDeleted", "finalUploaded", "completed" };

// One JSON value in Qt's compact form (strings escaped, numbers in their shortest exact form).
QByteArray jsonText(const QJsonValue& value)
{
    QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void appendMember(QByteArray& out, const char* key, const QJsonValue& value)
{
    if (out.size() > 1)
        out += ',';
    out += jsonText(QString::fromLatin1(key));
    out += ':';
    out += jsonText(value);
}

QByteArray encodeOne(const SafeWriteTransaction& t)
{
    QByteArray out = "{";
    appendMember(out, "id", uuidText(t.id));
    appendMember(out, "deviceId", t.deviceId);
    appendMember(out, "filename", t.filename);
    appendMember(out, "parentId", qint64(t.parentId));
    appendMember(out, "storageId", qint64(t.storageId));
    appendMember(out, "originalObjectId", qint64(t.originalObjectId));
    appendMember(out, "stage", SafeWriteTransaction::stageName(t.stage));
    if (t.localBackupPath)
        appendMember(out, "localBackupPath", *t.localBackupPath);
    if (t.deviceBackupObjectId)
        appendMember(out, "deviceBackupObjectId", qint64(*t.deviceBackupObjectId));
    if (t.canaryObjectId)
        appendMember(out, "canaryObjectId", qint64(*t.canaryObjectId));
    appendMember(out, "timestamp", json::fromDate(t.timestamp));
    out += '}';
    return out;
}

SafeWriteTransaction decodeOne(const QJsonObject& object)
{
    SafeWriteTransaction t;
    const std::optional<QUuid> id = parseUuid(json::requireString(object, QStringLiteral("id")));
    if (!id)
        throw JsonDecodeError(QStringLiteral("id is not a UUID"));
    t.id = *id;
    t.deviceId = json::requireString(object, QStringLiteral("deviceId"));
    t.filename = json::requireString(object, QStringLiteral("filename"));
    t.parentId = json::requireInt<quint32>(object, QStringLiteral("parentId"));
    t.storageId = json::requireInt<quint32>(object, QStringLiteral("storageId"));
    t.originalObjectId = json::requireInt<quint32>(object, QStringLiteral("originalObjectId"));
    const std::optional<SafeWriteTransaction::Stage> stage
        = SafeWriteTransaction::stageFromName(json::requireString(object, QStringLiteral("stage")));
    if (!stage)
        throw JsonDecodeError(QStringLiteral("unknown stage"));
    t.stage = *stage;
    t.localBackupPath = json::optionalString(object, QStringLiteral("localBackupPath"));
    t.deviceBackupObjectId = json::optionalInt<quint32>(object, QStringLiteral("deviceBackupObjectId"));
    t.canaryObjectId = json::optionalInt<quint32>(object, QStringLiteral("canaryObjectId"));
    t.timestamp = json::requireDate(object, QStringLiteral("timestamp"));
    return t;
}

} // namespace

QString SafeWriteTransaction::stageName(Stage stage)
{
    return QString::fromLatin1(kStageNames[size_t(stage)]);
}

std::optional<SafeWriteTransaction::Stage> SafeWriteTransaction::stageFromName(const QString& name)
{
    for (size_t i = 0; i < kStageNames.size(); ++i) {
        if (name == QLatin1String(kStageNames[i]))
            return Stage(i);
    }
    return std::nullopt;
}

TransactionJournal::TransactionJournal(Settings& settings, QString storageKey)
    : m_settings(settings)
    , m_storageKey(std::move(storageKey))
{
}

QByteArray TransactionJournal::encode(const QList<SafeWriteTransaction>& transactions)
{
    QByteArray out = "[";
    for (const SafeWriteTransaction& t : transactions) {
        if (out.size() > 1)
            out += ',';
        out += encodeOne(t);
    }
    out += ']';
    return out;
}

QList<SafeWriteTransaction> TransactionJournal::decode(const QByteArray& text)
{
    QList<SafeWriteTransaction> transactions;
    const QJsonArray array = json::parseArray(text);
    for (const QJsonValue& value : array)
        transactions.append(decodeOne(json::toObject(value, QStringLiteral("transaction"))));
    return transactions;
}

QList<SafeWriteTransaction> TransactionJournal::load() const
{
    const std::optional<QByteArray> stored = m_settings.data(m_storageKey);
    if (!stored)
        return {};
    try {
        return decode(*stored);
    } catch (const JsonDecodeError&) {
        return {};
    }
}

void TransactionJournal::save(const QList<SafeWriteTransaction>& transactions)
{
    m_settings.setValue(m_storageKey, encode(transactions));
}

void TransactionJournal::upsert(const SafeWriteTransaction& transaction)
{
    QList<SafeWriteTransaction> transactions = load();
    QList<SafeWriteTransaction> kept;
    bool replaced = false;
    for (const SafeWriteTransaction& entry : transactions) {
        if (!replaced && entry.id == transaction.id) {
            kept.append(transaction);
            replaced = true;
        } else if (entry.stage != SafeWriteTransaction::Stage::completed) {
            // A completed write whose removal never happened (the app ended in between)
            // needs nothing more; only failed and interrupted writes are worth keeping.
            kept.append(entry);
        }
    }
    if (!replaced)
        kept.append(transaction);
    save(kept);
}

void TransactionJournal::remove(const QUuid& id)
{
    QList<SafeWriteTransaction> transactions = load();
    transactions.removeIf([&](const SafeWriteTransaction& t) { return t.id == id; });
    save(transactions);
}

} // namespace wl
