#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace wl {

// File names made from a rider's text: a GPX file's or route's name, a POI category, a
// typed import name. Every writer that makes such a name goes through safeFileBaseName, so
// that each store the file goes to (the computer, a navigator's FAT storage, over MTP)
// takes the name, and the file shows under it in every listing.

// The longest file name made this way, suffix included, in UTF-8 bytes (and so also in
// UTF-16 units, as FAT counts): within the 255 that file systems allow, with room for what
// a writer adds to find a free name (" 2"). The names made beside a file while it is
// written are cut to fit (besideName), whatever the file's name.
inline constexpr qsizetype maxSafeFileNameBytes = 240;

// The longest name a file system takes, in UTF-8 bytes.
inline constexpr qsizetype maxFileNameBytes = 255;

// What differs between writers, so that every name already written stays as it was.
struct SafeFileNameRule {
    // What stands in for each character that volumes and navigators refuse in a name
    // (/ \ : * ? " < > | and NUL): empty removes them; nothing keeps them, for a name that
    // is joined to its folder through safeComponent, which deals with separators.
    std::optional<QString> forbiddenReplacement;
    // The most Unicode scalars kept (0: only the byte limit holds).
    qsizetype maxScalars = 0;
    // The name when nothing is left.
    QString fallback;
};

// The base of a file name made from `text`, to which the writer appends a suffix of at most
// `suffixBytes` UTF-8 bytes (".gpx", "-waypoints.gpx", ".wlpoi"):
// - white space trimmed at both ends;
// - a lone surrogate (half of a character, no text) becomes the replacement character;
// - the refused characters replaced as the rule says;
// - control characters, line and paragraph separators each become "_" (a tab, a line break:
//   FAT refuses them, and nobody could type or see them);
// - format characters are removed (a right-to-left override would show the name reversed,
//   a zero-width space hides in it), except the zero-width joiner and non-joiner, which
//   hold emoji sequences and words of some scripts together;
// - cut to the rule's number of scalars, trimmed again;
// - leading dots removed, with blanks among them: the file would be hidden, and never
//   listed, or be "." or "..";
// - cut so that it and the suffix fit maxSafeFileNameBytes (see cutToUtf8Bytes), trimmed
//   again;
// - when nothing is left, the rule's fallback.
// A name that is already fine comes back unchanged; applied to its own result, it returns
// that result.
QString safeFileBaseName(QStringView text, const SafeFileNameRule& rule, qsizetype suffixBytes);

// The base name of every file and custom folder an import creates, and of every GPX folder
// made on a navigator, from any text (an import name, a metadata name, a file or folder
// name): white space trimmed at both ends, the characters / \ : * ? " < > | and NUL
// removed, control characters and line breaks made "_", format characters removed, cut to
// at most 63 Unicode scalars and trimmed again, leading dots removed (no hidden files, never
// "." or ".."), and short enough in bytes for any suffix the import appends. An empty result
// is "GPXImport". Never empty; applied to its own result it returns that result.
QString baseFileName(QStringView text);

// The longest start of `text` that takes at most `budget` bytes in UTF-8, counted on whole
// code points (a surrogate pair is never split; a lone surrogate counts as three bytes, the
// most it is written as). It then backs off to the end of the last whole character
// (grapheme cluster) within it, so that an accent or an emoji sequence is not cut apart;
// where the text's grapheme boundaries cannot be trusted (a boundary inside a surrogate
// pair) it keeps the cut at the code point.
QString cutToUtf8Bytes(QStringView text, qsizetype budget);

// The name of an item made beside the file or folder `fileName`, in the same folder (a copy
// being written, a package being built, a download in progress): `prefix` + `fileName` +
// `tail`, always within maxFileNameBytes. When it would be longer, the middle of `fileName`
// is cut at the end of a whole character: its start is kept as far as it fits, and its last
// `keptEnd` UTF-16 units (an extension by which the name is recognised) always stay.
QString besideName(QStringView prefix, QStringView fileName, QStringView tail, qsizetype keptEnd = 0);

// Why `name`, typed by the rider for a file that is to carry it as typed (with a suffix of
// at most `suffixBytes` bytes), would not be kept by safeFileBaseName (the refused
// characters aside, which the caller's own checks deal with); nothing when it would. Such a
// name is refused rather than silently changed, so that the file shows as it was named.
std::optional<QString> safeFileNameRefusal(QStringView name, qsizetype suffixBytes);

// The refusal of a name longer than `bytes` UTF-8 bytes.
QString nameTooLongRefusal(qsizetype bytes);

// The UTF-8 bytes `name` takes as a file name, counted as cutToUtf8Bytes counts them.
qsizetype fileNameBytes(QStringView name);

} // namespace wl
