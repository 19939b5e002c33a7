#pragma once

#include <QString>
#include <QUuid>

#include <stdexcept>

namespace wl {

// A failure of the custom symbol library; what() is the text shown to the user.
class CustomSymbolStoreError : public std::runtime_error {
public:
    enum class Kind { duplicateName, folderNotFound, entryNotFound, fileSystemError };

    static CustomSymbolStoreError duplicateName(const QString& name);
    static CustomSymbolStoreError folderNotFound(const QUuid& id);
    static CustomSymbolStoreError entryNotFound(const QUuid& id);
    // A file operation that failed; the description names the file and the reason.
    static CustomSymbolStoreError fileSystemError(const QString& description);

    Kind kind() const { return m_kind; }
    // The name of duplicateName, the id text of the two not-found cases.
    const QString& detail() const { return m_detail; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    CustomSymbolStoreError(Kind kind, QString detail, const QString& description);

    Kind m_kind;
    QString m_detail;
};

} // namespace wl
