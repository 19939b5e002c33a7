/*
 * Turns the reason a vehicle icon file was rejected into the text shown to the user, and keeps
 * text and reason together in one exception.
 */
#include "vehicles/SRFParseError.h"

namespace wl {

namespace {

const char* describe(SRFParseError::Kind kind)
{
    switch (kind) {
    case SRFParseError::Kind::unknownDimTag:
        return "The vehicle icon file has an unknown size record.";
    case SRFParseError::Kind::signatureNotFound:
        return "This is not a vehicle icon file (its signature is missing).";
    case SRFParseError::Kind::malformedTLV:
        return "The vehicle icon file is damaged: a record runs past the end of the file.";
    case SRFParseError::Kind::missingSection:
        return "The vehicle icon file is incomplete: an image strip is missing.";
    case SRFParseError::Kind::unexpectedDataLength:
        return "The vehicle icon file is damaged: an image strip does not match its size.";
    }
    return "The vehicle icon file could not be read.";
}

} // namespace

// The base class is built before m_kind is set, so the text is looked up from the parameter, not
// from the member.
SRFParseError::SRFParseError(Kind kind)
    : std::runtime_error(describe(kind))
    , m_kind(kind)
{
}

} // namespace wl
