/*
 * Keeps safe-write entries as one JSON array under a single settings key, so that they outlive the
 * process that began them. Encoding builds the text member by member, while decoding goes through
 * Qt's JSON values and gives up on the whole array at the first entry that does not fit. upsert
 * and remove both read the stored list afresh through load, change it and write it back whole
 * through save, so no list is held between calls. When the stored value cannot be decoded, load
 * moves it to another key and notes that key until takeSetAside hands it out.
 */
#include "device/TransactionJournal.h"

#include "platform/StandardOutput.h"
#include "platform/StrictJson.h"
#include "platform/UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace wl {

namespace {

// Indexed by the numeric value of Stage, so the order here must follow the enum exactly. These
// names are also the stored form: after renaming one, a journal that holds the old name no longer
// decodes.
constexpr std::array<const char*, 7> kStageNames = { "started", "canaryUploaded", "localBackupCreated",
    "deviceBackupCreated", "originalDeleted", "finalUploaded", "completed" };

// One JSON value in Qt's compact form (strings escaped, numbers in their shortest exact form).
QByteArray jsonText(const QJsonValue& value)
{
    // A QJsonDocument is built from an array or an object, so the value is wrapped in an array and
    // the two brackets are cut off again: the five bytes ["a"] become the three bytes "a".
    QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Expects `out` to begin with the opening brace: a size of 1 then means that no member has been
// written yet, and the first one gets no comma before it.
void appendMember(QByteArray& out, const char* key, const QJsonValue& value)
{
    if (out.size() > 1)
        out += ',';
    out += jsonText(QString::fromLatin1(key));
    out += ':';
    out += jsonText(value);
}

// Put together as text because a QJsonObject would sort its keys by name instead of keeping the
// field order. A qint64 holds any quint32 id exactly.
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
    if (!t.folderPath.isEmpty())
        appendMember(out, "folderPath", QJsonArray::fromStringList(t.folderPath));
    if (t.originalFilename)
        appendMember(out, "originalFilename", *t.originalFilename);
    if (t.canaryName)
        appendMember(out, "canaryName", *t.canaryName);
    if (t.deviceBackupName)
        appendMember(out, "deviceBackupName", *t.deviceBackupName);
    if (t.newFileSize)
        appendMember(out, "newFileSize", qint64(*t.newFileSize));
    if (t.newFileDigest)
        appendMember(out, "newFileDigest", *t.newFileDigest);
    if (t.backupDigest)
        appendMember(out, "backupDigest", *t.backupDigest);
    if (t.nameReleased)
        appendMember(out, "nameReleased", true);
    if (t.restoreStarted)
        appendMember(out, "restoreStarted", true);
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
    // encodeOne leaves an empty path out, so a missing or null member is no error and leaves the
    // list empty. Any other value that is not an array of strings fails the decoding.
    const QJsonValue folderPath = object.value(QStringLiteral("folderPath"));
    if (!folderPath.isUndefined() && !folderPath.isNull()) {
        if (!folderPath.isArray())
            throw JsonDecodeError(QStringLiteral("folderPath is not an array"));
        for (const QJsonValue& name : folderPath.toArray()) {
            if (!name.isString())
                throw JsonDecodeError(QStringLiteral("folderPath holds a value that is not a name"));
            t.folderPath.append(name.toString());
        }
    }
    t.originalFilename = json::optionalString(object, QStringLiteral("originalFilename"));
    t.canaryName = json::optionalString(object, QStringLiteral("canaryName"));
    t.deviceBackupName = json::optionalString(object, QStringLiteral("deviceBackupName"));
    t.newFileSize = json::optionalInt<quint64>(object, QStringLiteral("newFileSize"));
    t.newFileDigest = json::optionalString(object, QStringLiteral("newFileDigest"));
    t.backupDigest = json::optionalString(object, QStringLiteral("backupDigest"));
    // Both flags are written only when they are true, so a missing one reads as false.
    t.nameReleased = json::optionalBool(object, QStringLiteral("nameReleased")).value_or(false);
    t.restoreStarted = json::optionalBool(object, QStringLiteral("restoreStarted")).value_or(false);
    t.timestamp = json::requireDate(object, QStringLiteral("timestamp"));
    return t;
}

} // namespace

QString SafeWriteTransaction::stageName(Stage stage)
{
    return QString::fromLatin1(kStageNames[size_t(stage)]);
}

// The match is exact, letter case included: "originalDeleted" is found at index 4 and gives
// Stage(4). For an unknown name nothing is returned, which decodeOne turns into a decoding error.
std::optional<SafeWriteTransaction::Stage> SafeWriteTransaction::stageFromName(const QString& name)
{
    for (size_t i = 0; i < kStageNames.size(); ++i) {
        if (name == QLatin1String(kStageNames[i]))
            return Stage(i);
    }
    return std::nullopt;
}

TransactionJournal::TransactionJournal(const Settings& settings, QString storageKey)
    : m_settings(settings.sameStore())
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

// All or nothing: one entry that does not decode throws for the whole list. Skipping it instead
// would let the next save write the list back without it, and the backup it names would lose its
// entry.
QList<SafeWriteTransaction> TransactionJournal::decode(const QByteArray& text)
{
    QList<SafeWriteTransaction> transactions;
    const QJsonArray array = json::parseArray(text);
    for (const QJsonValue& value : array)
        transactions.append(decodeOne(json::toObject(value, QStringLiteral("transaction"))));
    return transactions;
}

// Although const, this may change the store, since an unreadable journal is moved away here. The
// caller gets an empty list both then and when nothing is stored, and cannot tell the two apart.
QList<SafeWriteTransaction> TransactionJournal::load() const
{
    // What another process (an earlier run that ended in the middle of a write) left on disk
    // counts, not an older copy held in memory.
    m_settings->sync();
    if (!m_settings->contains(m_storageKey))
        return {};
    // A value cut short on disk reads back as text, not as the bytes written: it is as
    // unreadable as text that does not decode, and is set aside the same way.
    const std::optional<QByteArray> stored = m_settings->data(m_storageKey);
    QString why = QStringLiteral("it is not the stored form of a journal");
    if (stored) {
        try {
            return decode(*stored);
        } catch (const JsonDecodeError& error) {
            why = error.message();
        }
    }
    // The entries may name backups that are the only copy of a file; a journal this version
    // cannot read is kept whole for a person to look at, the next connect tells the rider
    // (takeSetAside), and the next write starts a new one instead of writing over it.
    const QString base = m_storageKey + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    // The time in the key is exact only to the second, so a second journal set aside within the
    // same second gets "-2" and a third "-3", and neither replaces an earlier one.
    QString key = base;
    for (int n = 2; m_settings->contains(key); ++n)
        key = base + QStringLiteral("-%1").arg(n);
    // The stored value is copied as it is, without going through the decoder. The copy and the
    // note of its key are set before the journal's own key is removed; without that removal, each
    // later load would set the same value aside again.
    m_settings->setValue(key, m_settings->value(m_storageKey));
    QStringList untold = setAsideKeys();
    untold.append(key);
    m_settings->setValue(untoldKey(), untold.join(QLatin1Char('\n')));
    m_settings->remove(m_storageKey);
    m_settings->sync();
    printLine(QStringLiteral("[TransactionJournal] The journal could not be read (") + why
        + QStringLiteral("); it is kept under ") + key);
    return {};
}

QString TransactionJournal::untoldKey() const
{
    return m_storageKey + QStringLiteral(".setAsideUntold");
}

// An empty text is handled apart because splitting it would give a list with one empty key. The
// line break works as separator only as long as the storage key itself contains none.
QStringList TransactionJournal::setAsideKeys() const
{
    const QString untold = m_settings->string(untoldKey()).value_or(QString());
    return untold.isEmpty() ? QStringList() : untold.split(QLatin1Char('\n'));
}

// Reports only what an earlier load has set aside, as it does not try to decode the journal
// itself. The note is removed and synced before the keys are returned, so a second call gives an
// empty list.
QStringList TransactionJournal::takeSetAside()
{
    m_settings->sync();
    const QStringList keys = setAsideKeys();
    if (!keys.isEmpty()) {
        m_settings->remove(untoldKey());
        m_settings->sync();
    }
    return keys;
}

// Replaces the whole stored list, so `transactions` must come from a fresh load or entries added
// since would be lost. An empty list is stored as "[]"; the key stays.
void TransactionJournal::save(const QList<SafeWriteTransaction>& transactions)
{
    m_settings->setValue(m_storageKey, encode(transactions));
    // On disk before the next step on the device: a write that ends with the process must
    // still be found at the next start.
    m_settings->sync();
}

void TransactionJournal::upsert(const SafeWriteTransaction& transaction)
{
    // If the stored journal was unreadable, load has just moved it away and returned an empty
    // list, so this entry becomes the first of a new journal.
    QList<SafeWriteTransaction> transactions = load();
    // A completed entry stays too: the process may have ended before its canary and backups
    // were removed, which the next connect does.
    const auto same = std::find_if(transactions.begin(), transactions.end(),
        [&](const SafeWriteTransaction& entry) { return entry.id == transaction.id; });
    if (same != transactions.end())
        *same = transaction;
    else
        transactions.append(transaction);
    save(transactions);
}

void TransactionJournal::remove(const QUuid& id)
{
    QList<SafeWriteTransaction> transactions = load();
    // An id that is not in the list removes nothing, and the same entries are written back.
    transactions.removeIf([&](const SafeWriteTransaction& t) { return t.id == id; });
    save(transactions);
}

} // namespace wl
