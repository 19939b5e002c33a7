/*
 * Translates transfer types and statuses to and from JSON, compares statuses and fills in transfer
 * tasks. A type is written as a plain string, a status as an object whose single key names its
 * kind and whose value is a payload object. The payload is empty except for a failure, which
 * carries its text. Reading mirrors writing, and unknown type names or an ambiguous status throw
 * wl::JsonDecodeError.
 */
#include "mtp/MTPTransfer.h"

#include "platform/FinderOrder.h"
#include "platform/StrictJson.h"

#include <QHashFunctions>

#include <array>

namespace dravon {

namespace {

// Indexed by the numeric value of the kind, so each entry must stand at its enumerator's position.
// The names are also the JSON keys: changing one makes data written earlier unreadable.
constexpr std::array<std::pair<MTPTransferStatus::Kind, const char*>, 6> caseNames{{
    {MTPTransferStatus::Kind::pending, "pending"},
    {MTPTransferStatus::Kind::transferring, "transferring"},
    {MTPTransferStatus::Kind::paused, "paused"},
    {MTPTransferStatus::Kind::completed, "completed"},
    {MTPTransferStatus::Kind::failed, "failed"},
    {MTPTransferStatus::Kind::cancelled, "cancelled"},
}};

} // namespace

QString rawValue(MTPTransferType type)
{
    return type == MTPTransferType::upload ? QStringLiteral("upload") : QStringLiteral("download");
}

std::optional<MTPTransferType> transferTypeFromRawValue(QStringView text)
{
    // The match is exact, including case: "Upload" gives no type.
    if (text == u"upload")
        return MTPTransferType::upload;
    if (text == u"download")
        return MTPTransferType::download;
    return std::nullopt;
}

json::Value toJson(MTPTransferType type)
{
    return json::Value::string(rawValue(type));
}

MTPTransferType transferTypeFromJson(const json::Value& value)
{
    if (value.kind() != json::Value::Kind::string)
        throw wl::JsonDecodeError(QStringLiteral("Expected a string for MTPTransferType"));
    if (const auto type = transferTypeFromRawValue(value.text()))
        return *type;
    throw wl::JsonDecodeError(
        QStringLiteral("Cannot initialize MTPTransferType from invalid String value %1").arg(value.text()));
}

size_t qHash(MTPTransferType type, size_t seed)
{
    // Hashes the name rather than the enumerator's number; equal types have equal names and so
    // equal hashes.
    return qHash(rawValue(type), seed);
}

// A paused transfer becomes {"paused":{}}, and one that failed with "timeout" becomes
// {"failed":{"_0":"timeout"}}.
json::Value MTPTransferStatus::toJson() const
{
    json::Value payload = json::Value::object();
    if (m_kind == Kind::failed)
        payload.append(QStringLiteral("_0"), json::Value::string(m_failure));
    json::Value result = json::Value::object();
    result.append(QLatin1String(caseNames[size_t(m_kind)].second), std::move(payload));
    return result;
}

MTPTransferStatus MTPTransferStatus::fromJson(const json::Value& value)
{
    json::expectObject(value, QStringLiteral("MTPTransferStatus"));
    std::optional<Kind> found;
    int count = 0;
    // Goes through all names instead of stopping at the first hit, so that an object with both
    // "paused" and "failed" counts 2 and is refused, as is an empty one with 0.
    for (const auto& [kind, name] : caseNames) {
        if (value.find(QLatin1String(name))) {
            found = kind;
            ++count;
        }
    }
    if (count != 1)
        throw wl::JsonDecodeError(QStringLiteral("Invalid number of keys found, expected one."));
    // Exactly one name matched, so the optional holds a value from here on.
    const QString key = QLatin1String(caseNames[size_t(*found)].second);
    const json::Value& payload = json::requireObject(value, key);
    if (*found == Kind::failed)
        return failed(json::requireString(payload, QStringLiteral("_0")));
    return MTPTransferStatus(*found);
}

bool operator==(const MTPTransferStatus& a, const MTPTransferStatus& b)
{
    // The failure text matters only when both statuses are failed; for other kinds, equal kinds
    // are enough.
    return a.m_kind == b.m_kind && (a.m_kind != MTPTransferStatus::Kind::failed || wl::canonicallyEquivalent(a.m_failure, b.m_failure));
}

// Takes its arguments by value and moves the larger ones into place. Nothing is checked or
// adjusted, so sizes, speed and times are kept exactly as the caller gives them.
MTPTransferTask::MTPTransferTask(QUuid id, MTPTransferType type, QString fileName, QUrl sourceURL,
                                 QString destinationPath, quint64 totalSize, quint64 transferredSize,
                                 MTPTransferStatus status, double speed, std::optional<QDateTime> startTime,
                                 std::optional<QDateTime> endTime)
    : m_id(id), m_type(type), m_fileName(std::move(fileName)), m_sourceURL(std::move(sourceURL)),
      m_destinationPath(std::move(destinationPath)), m_totalSize(totalSize), m_transferredSize(transferredSize),
      m_status(std::move(status)), m_speed(speed), m_startTime(std::move(startTime)), m_endTime(std::move(endTime))
{
}

} // namespace dravon
