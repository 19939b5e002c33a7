#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why an image could not become a navigator symbol bitmap; what() is the text shown.
class CustomSymbolConversionError : public std::runtime_error {
public:
    enum class Kind { tooManyColours, imageLoadFailed, renderingFailed };

    static CustomSymbolConversionError tooManyColours(int count);
    static CustomSymbolConversionError imageLoadFailed();
    static CustomSymbolConversionError renderingFailed();

    Kind kind() const { return m_kind; }
    // The colour count of tooManyColours; 0 otherwise.
    int count() const { return m_count; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    CustomSymbolConversionError(Kind kind, int count, const QString& description);

    Kind m_kind;
    int m_count;
};

} // namespace wl
