/*
 * Tells custom references from navigator names by their prefix. A custom one is parsed to a UUID
 * that finds its name through index.json and its PNG in the same directory; other references go to
 * the registry.
 */
#include "screens/import/SymbolReferenceLookup.h"

#include "platform/UuidText.h"
#include "symbols/CustomSymbolStore.h"

#include <QFile>

namespace wl {

namespace {

std::optional<QUuid> customID(const QString& reference)
{
    const QString prefix = WaypointSymbolRegistry::customReferencePrefix();
    if (!reference.startsWith(prefix))
        return std::nullopt;
    return parseUuid(QStringView(reference).mid(prefix.size()));
}

} // namespace

// The name cache's path is built from m_customSymbolsDirectory, so that member has to stay
// declared before m_names.
SymbolReferenceLookup::SymbolReferenceLookup(QString customSymbolsDirectory, WaypointSymbolRegistry::Sources sources)
    : m_customSymbolsDirectory(
          customSymbolsDirectory.isEmpty() ? CustomSymbolStore::defaultStorageDirectory() : customSymbolsDirectory)
    , m_registry(std::move(sources))
    , m_names(m_customSymbolsDirectory + QStringLiteral("/index.json"))
{
}

QString SymbolReferenceLookup::label(const QString& reference)
{
    if (!reference.startsWith(WaypointSymbolRegistry::customReferencePrefix()))
        return reference;
    // A malformed UUID and an id without a name both end at the generic label below.
    if (const auto id = customID(reference)) {
        if (auto name = m_names.name(*id))
            return *name;
    }
    return QStringLiteral("Custom Symbol");
}

QUrl SymbolReferenceLookup::iconURL(const QString& reference) const
{
    // A custom id whose PNG is missing gives an empty URL and never reaches the catalogue.
    if (const auto id = customID(reference)) {
        const QUrl url = CustomSymbolStore::pngURL(m_customSymbolsDirectory, *id);
        return QFile::exists(url.toLocalFile()) ? url : QUrl();
    }
    return catalogueIconURL(reference);
}

QUrl SymbolReferenceLookup::catalogueIconURL(const QString& symbolName) const
{
    return m_registry.imageURLForSymbolName(symbolName).value_or(QUrl());
}

} // namespace wl
