/*
 * Converts a symbol reference between its variant form and its text, and hashes it. Reading picks
 * the case by prefix, and encoded() puts the same prefix back. The kind is the variant's index, so
 * the std::get calls in the switches fit only while Kind and the variant's types keep the same
 * order.
 */
#include "model/POIPackageSymbolReference.h"

#include "platform/UuidText.h"

namespace wl {

namespace {

constexpr QStringView customPrefix = u"Custom:";
constexpr QStringView packagePrefix = u"Package:";

} // namespace

POIPackageSymbolReference POIPackageSymbolReference::fromEncoded(QStringView text)
{
    // Only the outer white space goes: " Package: a.png " gives the file name " a.png", with its
    // inner space.
    const QStringView trimmed = text.trimmed();
    // "Custom:" is tested first; a malformed UUID keeps the whole text as a standard name.
    if (trimmed.startsWith(customPrefix)) {
        // The prefix test is case-sensitive, so "custom:" with a valid UUID ends up as a standard
        // name.
        if (const auto uuid = parseUuid(trimmed.mid(customPrefix.size())))
            return libraryCustom(*uuid);
        return garminStandard(trimmed.toString());
    }
    // The rest is taken unchecked; "Package:" alone gives an embedded reference with an empty file
    // name.
    if (trimmed.startsWith(packagePrefix))
        return packageEmbedded(trimmed.mid(packagePrefix.size()).toString());
    return garminStandard(trimmed.toString());
}

QString POIPackageSymbolReference::encoded() const
{
    switch (kind()) {
    case Kind::garminStandard:
        return std::get<GarminStandard>(m_value).name;
    case Kind::libraryCustom:
        return customPrefix.toString() + uuidText(std::get<LibraryCustom>(m_value).uuid);
    case Kind::packageEmbedded:
        return packagePrefix.toString() + std::get<PackageEmbedded>(m_value).filename;
    }
    return {};
}

std::optional<QString> POIPackageSymbolReference::standardName() const
{
    if (const auto* value = std::get_if<GarminStandard>(&m_value))
        return value->name;
    return std::nullopt;
}

std::optional<QUuid> POIPackageSymbolReference::customSymbolId() const
{
    if (const auto* value = std::get_if<LibraryCustom>(&m_value))
        return value->uuid;
    return std::nullopt;
}

std::optional<QString> POIPackageSymbolReference::packageFileName() const
{
    if (const auto* value = std::get_if<PackageEmbedded>(&m_value))
        return value->filename;
    return std::nullopt;
}

size_t qHash(const POIPackageSymbolReference& reference, size_t seed)
{
    // The index is mixed in first so that a standard name and a file name of equal text start from
    // different seeds.
    seed = qHashMulti(seed, int(reference.m_value.index()));
    switch (reference.kind()) {
    case POIPackageSymbolReference::Kind::garminStandard:
        return qHash(std::get<POIPackageSymbolReference::GarminStandard>(reference.m_value).name, seed);
    case POIPackageSymbolReference::Kind::libraryCustom:
        return qHash(std::get<POIPackageSymbolReference::LibraryCustom>(reference.m_value).uuid, seed);
    case POIPackageSymbolReference::Kind::packageEmbedded:
        return qHash(std::get<POIPackageSymbolReference::PackageEmbedded>(reference.m_value).filename, seed);
    }
    return seed;
}

} // namespace wl
