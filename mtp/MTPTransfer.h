/*
 * Value types for file copies between the computer and a device: a direction, a status, and a task
 * that holds one of each. A task gets its full state at construction; afterwards callers record
 * progress through the setters, and readers ask the getters, as nothing here signals a change. The
 * setters work independently of one another, so keeping status, sizes and times consistent is up
 * to the caller. Nothing here locks, so a task changed by one thread and read by another needs
 * outside synchronisation.
 */
#pragma once

#include "mtp/DravonExport.h"
#include "mtp/ExactJson.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace dravon {

// The direction of a transfer; raw values "upload" and "download".
enum class MTPTransferType { upload, download };

DRAVON_EXPORT QString rawValue(MTPTransferType type);
// Exact, case-sensitive match; any other text gives nothing.
DRAVON_EXPORT std::optional<MTPTransferType> transferTypeFromRawValue(QStringView text);
DRAVON_EXPORT json::Value toJson(MTPTransferType type);
// Throws wl::JsonDecodeError for anything but one of the two raw texts.
DRAVON_EXPORT MTPTransferType transferTypeFromJson(const json::Value& value);
DRAVON_EXPORT size_t qHash(MTPTransferType type, size_t seed = 0);

// The state of a transfer; `failed` carries its description.
class DRAVON_EXPORT MTPTransferStatus {
public:
    enum class Kind { pending, transferring, paused, completed, failed, cancelled };

    // Only failed() hands a text to the constructor; the other factories leave it empty, which is
    // what failureDescription() relies on.
    static MTPTransferStatus pending() { return MTPTransferStatus(Kind::pending); }
    static MTPTransferStatus transferring() { return MTPTransferStatus(Kind::transferring); }
    static MTPTransferStatus paused() { return MTPTransferStatus(Kind::paused); }
    static MTPTransferStatus completed() { return MTPTransferStatus(Kind::completed); }
    static MTPTransferStatus failed(QString description) { return MTPTransferStatus(Kind::failed, std::move(description)); }
    static MTPTransferStatus cancelled() { return MTPTransferStatus(Kind::cancelled); }

    Kind kind() const { return m_kind; }
    // The failure description; empty for the other cases.
    const QString& failureDescription() const { return m_failure; }
    // Paused is not active, and neither are completed, failed and cancelled, so a false result
    // does not mean that the transfer has ended.
    bool isActive() const { return m_kind == Kind::pending || m_kind == Kind::transferring; }

    // {"<case>":{}} or {"failed":{"_0":"<text>"}}.
    json::Value toJson() const;
    // Exactly one case key is required (others are ignored); throws wl::JsonDecodeError.
    static MTPTransferStatus fromJson(const json::Value& value);

    friend DRAVON_EXPORT bool operator==(const MTPTransferStatus& a, const MTPTransferStatus& b);

private:
    // Private, so that code outside the class cannot pair a text with a kind other than failed.
    explicit MTPTransferStatus(Kind kind, QString failure = {}) : m_kind(kind), m_failure(std::move(failure)) {}

    Kind m_kind;
    QString m_failure;
};

// One transfer between the computer and a device.
class DRAVON_EXPORT MTPTransferTask {
public:
    MTPTransferTask(QUuid id, MTPTransferType type, QString fileName, QUrl sourceURL, QString destinationPath,
                    quint64 totalSize, quint64 transferredSize, MTPTransferStatus status, double speed,
                    std::optional<QDateTime> startTime, std::optional<QDateTime> endTime);

    // The values from here to totalSize() have no setter: they change only when a whole task is
    // assigned over this one.
    QUuid id() const { return m_id; }
    MTPTransferType type() const { return m_type; }
    const QString& fileName() const { return m_fileName; }
    const QUrl& sourceURL() const { return m_sourceURL; }
    const QString& destinationPath() const { return m_destinationPath; }
    quint64 totalSize() const { return m_totalSize; }

    quint64 transferredSize() const { return m_transferredSize; }
    // Stores the size as given and leaves the status alone: a transferring task that reaches 100
    // of 100 stays transferring until setStatus() is called.
    void setTransferredSize(quint64 size) { m_transferredSize = size; }
    // Refers into the task: a reference held across setStatus() shows the new status, so copy it
    // to compare before and after.
    const MTPTransferStatus& status() const { return m_status; }
    // Replaces kind and text together, so going from failed to pending drops the old description;
    // the start and end times stay as they are.
    void setStatus(MTPTransferStatus status) { m_status = std::move(status); }
    double speed() const { return m_speed; }
    void setSpeed(double speed) { m_speed = speed; }
    const std::optional<QDateTime>& startTime() const { return m_startTime; }
    void setStartTime(std::optional<QDateTime> time) { m_startTime = std::move(time); }
    const std::optional<QDateTime>& endTime() const { return m_endTime; }
    void setEndTime(std::optional<QDateTime> time) { m_endTime = std::move(time); }

private:
    QUuid m_id;
    MTPTransferType m_type;
    QString m_fileName;
    QUrl m_sourceURL;
    QString m_destinationPath;
    quint64 m_totalSize;
    quint64 m_transferredSize;
    MTPTransferStatus m_status;
    double m_speed;
    std::optional<QDateTime> m_startTime;
    std::optional<QDateTime> m_endTime;
};

} // namespace dravon
