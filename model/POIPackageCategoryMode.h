#pragma once

#include <QHashFunctions>
#include <QString>

namespace wl {

// How a package's points are put into GPI categories: all into one named category, or
// one category per symbol.
class POIPackageCategoryMode {
public:
    enum class Kind { named, perSymbolType };

    static POIPackageCategoryMode named(const QString& name) { return { Kind::named, name }; }
    static POIPackageCategoryMode perSymbolType() { return { Kind::perSymbolType, {} }; }

    Kind kind() const { return m_kind; }
    bool isNamed() const { return m_kind == Kind::named; }
    // The category name of `named`; empty for `perSymbolType`.
    const QString& name() const { return m_name; }

    friend bool operator==(const POIPackageCategoryMode& a, const POIPackageCategoryMode& b)
    {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::named || a.m_name == b.m_name);
    }

private:
    POIPackageCategoryMode(Kind kind, const QString& name)
        : m_kind(kind)
        , m_name(name)
    {
    }

    Kind m_kind;
    QString m_name;
};

inline size_t qHash(const POIPackageCategoryMode& mode, size_t seed = 0)
{
    seed = qHashMulti(seed, mode.isNamed() ? 0 : 1);
    return mode.isNamed() ? qHash(mode.name(), seed) : seed;
}

} // namespace wl
