/*
 * Builds the what() text of the three error types once, at construction, from the type's name and
 * the index of the case held.
 */
#include "mtp/MTPErrors.h"

namespace dravon {

namespace {

std::string genericText(const char* type, std::size_t code)
{
    return "The operation couldn't be completed. (" + std::string(type) + " error " + std::to_string(code) + ".)";
}

} // namespace

// m_case is declared before m_what, so its index can be read here.
MTPError::MTPError(Case value) : m_case(std::move(value)), m_what(genericText("MTPError", m_case.index())) {}

MTPFileSystemError::MTPFileSystemError(Case value)
    : m_case(std::move(value)), m_what(genericText("MTPFileSystemError", m_case.index()))
{
}

MTPTransferError::MTPTransferError(Case value)
    : m_case(std::move(value)), m_what(genericText("MTPTransferError", m_case.index()))
{
}

} // namespace dravon
