#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why bytes could not be read as a vehicle icon file; what() is the text shown to the user.
class SRFParseError : public std::runtime_error {
public:
    enum class Kind {
        unknownDimTag, // kept for completeness; the reader accepts both size tags and raises it never
        signatureNotFound,
        malformedTLV, // a record runs past the end of the data, or a size block is too short
        missingSection, // the data ends before a strip, or a strip's records are out of place
        unexpectedDataLength, // a frame size of 0, or a plane that does not fit its strip
    };

    explicit SRFParseError(Kind kind);

    Kind kind() const { return m_kind; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

} // namespace wl
