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
// UTF-16 units, as FAT counts): the 255 that file systems allow, less the temporary name
// an atomic write uses beside the file, with some to spare.
inline constexpr qsizetype maxSafeFileNameBytes = 240;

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
// - the refused characters replaced as the rule says;
// - control characters, line and paragraph separators each become "_" (a tab, a line break:
//   FAT refuses them, and nobody could type or see them);
// - format characters are removed (a right-to-left override would show the name reversed,
//   a zero-width space hides in it), except the zero-width joiner and non-joiner, which
//   hold emoji sequences and words of some scripts together;
// - cut to the rule's number of scalars, trimmed again;
// - leading dots removed, with blanks among them: the file would be hidden, and never
//   listed, or be "." or "..";
// - cut at the end of a whole character (never inside an emoji) so that it and the suffix
//   fit maxSafeFileNameBytes, trimmed again;
// - when nothing is left, the rule's fallback.
// A name that is already fine comes back unchanged; applied to its own result, it returns
// that result.
QString safeFileBaseName(QStringView text, const SafeFileNameRule& rule, qsizetype suffixBytes);

// Why `name`, typed by the rider for a file that is to carry it as typed (with a suffix of
// at most `suffixBytes` bytes), would not be kept by safeFileBaseName (the refused
// characters aside, which the caller's own checks deal with); nothing when it would. Such a
// name is refused rather than silently changed, so that the file shows as it was named.
std::optional<QString> safeFileNameRefusal(QStringView name, qsizetype suffixBytes);

} // namespace wl
