#pragma once

#include <QString>

namespace wl {

enum class FolderTransferState { pending, inProgress, completed, skipped, failed };

// One row of the snapshot's folder list.
struct SnapshotFolderStatus {
    QString id; // the folder descriptor's key
    QString displayName;
    FolderTransferState state = FolderTransferState::pending;

    friend bool operator==(const SnapshotFolderStatus&, const SnapshotFolderStatus&) = default;
};

} // namespace wl
