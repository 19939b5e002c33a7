#pragma once

#include "symbols/CustomSymbolNameCache.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QString>
#include <QUrl>

namespace wl {

// How a symbol reference shows in a list: its label and, when one is found, its picture.
// "Custom:<UUID>" takes the custom symbol's name and picture file, anything else is looked
// up in the navigator's catalogue ("Package:" references show their whole text). Every
// call looks again, so renamed or newly drawn symbols show at once. GUI thread.
class SymbolReferenceLookup {
public:
    // Empty: the default custom symbol library.
    explicit SymbolReferenceLookup(QString customSymbolsDirectory = {},
        WaypointSymbolRegistry::Sources sources = WaypointSymbolRegistry::defaultSources());

    QString label(const QString& reference);
    // An empty URL when there is no picture.
    QUrl iconURL(const QString& reference) const;
    // The catalogue's picture of a navigator symbol name; empty when it has none.
    QUrl catalogueIconURL(const QString& symbolName) const;
    const QString& customSymbolsDirectory() const { return m_customSymbolsDirectory; }

private:
    QString m_customSymbolsDirectory;
    WaypointSymbolRegistry m_registry;
    CustomSymbolNameCache m_names;
};

} // namespace wl
