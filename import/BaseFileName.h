#pragma once

#include <QString>
#include <QStringView>

namespace wl {

// The base name of every file and custom folder an import creates, from any text (an
// import name, a metadata name, a file or folder name): white space trimmed at both ends,
// the characters / \ : * ? " < > | and NUL removed, cut to at most 63 Unicode scalars and
// trimmed again. Because the result is joined to a folder as one path component, leading
// dots are removed as well (no hidden files, never "." or ".."). An empty result is
// "GPXImport". Never empty; applied to its own result it returns that result.
QString baseFileName(QStringView text);

} // namespace wl
