#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why a sprite sheet could not be turned into a vehicle icon file; what() is a text the
// caller can show.
class SRFWriteError : public std::runtime_error {
public:
    enum class Kind {
        invalidSpritesheetDimensions, // the sheet is not exactly the size of its variant
        frameSliceFailed, // the sheet's pixels cannot be read
    };

    SRFWriteError(Kind kind, const QString& description);

    Kind kind() const { return m_kind; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

} // namespace wl
