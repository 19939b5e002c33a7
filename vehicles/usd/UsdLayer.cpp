/*
 * Keeps the prim tree together with the name indexes that make lookups quick. findPrim walks from
 * the root one path name at a time and gives up at the first missing child; primForWriting takes
 * the same walk but creates what is missing. The child index points at heap-allocated prims, so
 * its pointers stay valid when the children vector grows.
 */
#include "vehicles/usd/UsdLayer.h"

#include <algorithm>

namespace wl::usd {

const UsdProperty* UsdPrim::property(const std::string& propertyName) const
{
    auto it = m_propertyIndex.find(propertyName);
    return it == m_propertyIndex.end() ? nullptr : &properties[it->second].second;
}

UsdProperty& UsdPrim::propertyForWriting(const std::string& propertyName)
{
    // The index stores a position, since the vector may move its elements as it grows. For the
    // same reason the returned reference is good only until another property is added.
    auto [it, added] = m_propertyIndex.try_emplace(propertyName, properties.size());
    if (added)
        properties.emplace_back(propertyName, UsdProperty {});
    return properties[it->second].second;
}

const UsdPrim* UsdPrim::child(const std::string& childName) const
{
    auto it = m_childIndex.find(childName);
    return it == m_childIndex.end() ? nullptr : it->second;
}

UsdPrim* UsdPrim::child(const std::string& childName)
{
    auto it = m_childIndex.find(childName);
    return it == m_childIndex.end() ? nullptr : it->second;
}

UsdPrim& UsdPrim::addChild(std::unique_ptr<UsdPrim> child)
{
    UsdPrim& added = *child;
    // try_emplace leaves an existing entry alone, so of two children with one name the first stays
    // the one that is found.
    m_childIndex.try_emplace(added.name, &added);
    children.push_back(std::move(child));
    return added;
}

void UsdPrim::removeChildren(const std::string& childName)
{
    if (m_childIndex.erase(childName) == 0)
        return;
    std::erase_if(children, [&](const std::unique_ptr<UsdPrim>& child) { return child->name == childName; });
}

namespace {

std::vector<std::string> splitPrimPath(const std::string& path)
{
    std::vector<std::string> names;
    // The path is cut at its first dot, and empty names between slashes are skipped, so "/" and
    // the empty text both lead to the root.
    std::string primPart = path.substr(0, path.find('.'));
    size_t start = 0;
    while (start < primPart.size()) {
        size_t slash = primPart.find('/', start);
        if (slash == std::string::npos)
            slash = primPart.size();
        if (slash > start)
            names.push_back(primPart.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

} // namespace

const UsdPrim* UsdLayer::findPrim(const std::string& path) const
{
    const UsdPrim* prim = &root;
    for (const std::string& name : splitPrimPath(path)) {
        prim = prim->child(name);
        if (!prim)
            return nullptr;
    }
    return prim;
}

UsdPrim& UsdLayer::primForWriting(const std::string& path)
{
    UsdPrim* prim = &root;
    for (const std::string& name : splitPrimPath(path)) {
        if (UsdPrim* existing = prim->child(name)) {
            prim = existing;
            continue;
        }
        auto child = std::make_unique<UsdPrim>();
        child->name = name;
        // The root's "/" is left out, or its children would be called "//A" instead of "/A".
        child->path = (prim->path == "/" ? std::string() : prim->path) + "/" + name;
        prim = &prim->addChild(std::move(child));
    }
    return *prim;
}

} // namespace wl::usd
