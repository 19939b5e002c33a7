#pragma once

#include "model/ThemeDocument.h"

#include <QByteArray>

#include <optional>

namespace wl {

// The map theme file format (.kmtf, XML). The reader is lenient: element names in any
// letter case, "Field" for "field", "id" for "ID", and a style list directly under the
// root when no presentation holds one. The writer always produces one canonical form,
// so a file read and written back loses what a ThemeDocument cannot hold (unknown
// elements and attributes, comments, blank texts). Both keep no state.
//
// The reader logs its progress as "[Theme] parse: " lines on standard output.
class ThemeFileParser {
public:
    // Throws ThemeFileParserError(invalidXML) for bytes that are not well-formed XML (and
    // for a document type declaration, which theme files never carry). Returns nothing
    // for a document without a root element.
    static std::optional<ThemeDocument> parse(const QByteArray& bytes);

    // The canonical file: UTF-8, XML declaration, one element per line. Cannot fail.
    static QByteArray write(const ThemeDocument& document);

    // The document as its written file reads back: what the canonical file cannot hold is
    // gone. A screen shows a saved theme this way, as the file now is.
    static ThemeDocument asWritten(const ThemeDocument& document);
};

} // namespace wl
