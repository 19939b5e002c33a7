#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace wl {

// Writes `bytes` into a new file at `path`, under a name nobody has taken: an existing entry of
// that name (a file, a link, whoever made it) is never written over or followed. Every byte is
// checked; a file this call made and could not fill is removed again. For files that appear
// whole or not at all by other means (a staging folder of one's own, a name no reader looks for
// yet); a file that readers may see while it is written goes through writeFileAtomically.
//
// Returns nothing on success, else the reason.
std::optional<QString> writeNewFile(const QString& path, const QByteArray& bytes);

} // namespace wl
