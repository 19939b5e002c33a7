#pragma once

#include <QHashFunctions>
#include <QString>

namespace wl {

// An entry of the library POI area's folder listing: a subfolder, a GPI file or a POI
// package. The id keys the screen's selection.
class LibraryPOIItem {
public:
    enum class Kind { folder, gpiFile, packageFile };

    static LibraryPOIItem folder(QString name) { return { Kind::folder, std::move(name) }; }
    static LibraryPOIItem gpiFile(QString name) { return { Kind::gpiFile, std::move(name) }; }
    static LibraryPOIItem packageFile(QString name) { return { Kind::packageFile, std::move(name) }; }

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    QString id() const;

    friend bool operator==(const LibraryPOIItem&, const LibraryPOIItem&) = default;

private:
    LibraryPOIItem(Kind kind, QString name)
        : m_kind(kind)
        , m_name(std::move(name))
    {
    }

    Kind m_kind;
    QString m_name;
};

inline size_t qHash(const LibraryPOIItem& item, size_t seed = 0)
{
    return qHashMulti(seed, int(item.kind()), item.name());
}

} // namespace wl
