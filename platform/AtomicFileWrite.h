#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace wl {

// Replaces the contents of the file at `path` with `bytes` through a new file in the same
// folder that is renamed over it: readers see the old file or the new one, never a mix,
// and on any failure the old file stays as it was and the temporary file is removed.
// Every write is checked to the last byte (QSaveFile can report success for a copy cut
// short by a file size limit). An existing file keeps its permissions. A symbolic link
// at `path` is itself replaced by the new file; its target is never written. A directory
// is never replaced.
//
// Returns nothing on success, else the reason.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace wl
