#pragma once

#include <QString>

namespace wl {

// Where a snapshot run stands; equal when the case and its payload are equal.
struct SnapshotPhase {
    enum class Kind { idle, connecting, transferring, finished, failed };

    Kind kind = Kind::idle;
    qint64 fileCount = 0; // finished
    qint64 errorCount = 0; // finished
    QString message; // failed: a description for the rider

    static SnapshotPhase idle() { return {}; }
    static SnapshotPhase connecting() { return { Kind::connecting, 0, 0, {} }; }
    static SnapshotPhase transferring() { return { Kind::transferring, 0, 0, {} }; }
    static SnapshotPhase finished(qint64 fileCount, qint64 errorCount)
    {
        return { Kind::finished, fileCount, errorCount, {} };
    }
    static SnapshotPhase failed(const QString& message) { return { Kind::failed, 0, 0, message }; }

    friend bool operator==(const SnapshotPhase&, const SnapshotPhase&) = default;
};

} // namespace wl
