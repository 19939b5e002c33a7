#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A file of an import that could not be written; what() is the text shown to the user.
class WizardImportFileError : public std::runtime_error {
public:
    // "Could not write " + file name + ": " + the file system's reason.
    WizardImportFileError(const QString& fileName, const QString& reason);

    QString errorDescription() const { return QString::fromUtf8(what()); }
};

} // namespace wl
