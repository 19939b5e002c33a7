#pragma once

#include <QHashFunctions>
#include <QString>

namespace wl {

// An entry of a library folder listing: a subfolder or a file of the folder shown. Each
// library area has its own type (a GPX entry is not a theme entry), all of this shape.
// The id keys the screen's selection, so a folder and a file of one name stay apart.
template <typename Tag> class LibraryFolderOrFileItem {
public:
    enum class Kind { folder, file };

    static LibraryFolderOrFileItem folder(QString name) { return { Kind::folder, std::move(name) }; }
    static LibraryFolderOrFileItem file(QString name) { return { Kind::file, std::move(name) }; }

    Kind kind() const { return m_kind; }
    // The folder's name, or the file's name with its extension.
    const QString& name() const { return m_name; }
    QString id() const { return (m_kind == Kind::folder ? QStringLiteral("d/") : QStringLiteral("f/")) + m_name; }

    friend bool operator==(const LibraryFolderOrFileItem&, const LibraryFolderOrFileItem&) = default;

private:
    LibraryFolderOrFileItem(Kind kind, QString name)
        : m_kind(kind)
        , m_name(std::move(name))
    {
    }

    Kind m_kind;
    QString m_name;
};

template <typename Tag> size_t qHash(const LibraryFolderOrFileItem<Tag>& item, size_t seed = 0)
{
    return qHashMulti(seed, int(item.kind()), item.name());
}

} // namespace wl
