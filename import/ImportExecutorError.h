#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A folder that an MTP delivery needs and may not create is missing on the navigator.
class ImportExecutorError : public std::runtime_error {
public:
    enum class Kind { folderNotFound };

    // "Required folder '" + name + "' not found on device."
    static ImportExecutorError folderNotFound(const QString& name);

    Kind kind() const { return m_kind; }
    const QString& folderName() const { return m_folderName; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    ImportExecutorError(Kind kind, QString folderName, const QString& text);

    Kind m_kind;
    QString m_folderName;
};

} // namespace wl
