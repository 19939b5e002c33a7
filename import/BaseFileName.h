#pragma once

#include <QString>
#include <QStringView>

namespace wl {

// The base name of every file and custom folder an import creates, from any text (an
// import name, a metadata name, a file or folder name), by the safe-name rule of
// platform/SafeFileName.h: white space trimmed at both ends, the characters / \ : * ? " < >
// | and NUL removed, control characters and line breaks made "_", format characters
// removed, cut to at most 63 Unicode scalars and trimmed again, leading dots removed (no
// hidden files, never "." or ".."), and short enough in bytes for any suffix the import
// appends. An empty result is "GPXImport". Never empty; applied to its own result it
// returns that result.
QString baseFileName(QStringView text);

} // namespace wl
