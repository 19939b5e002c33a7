#include "vehicles/usd/UsdLayer.h"

namespace wl::usd {

const UsdProperty* UsdPrim::property(const std::string& propertyName) const
{
    for (const auto& [name, property] : properties) {
        if (name == propertyName)
            return &property;
    }
    return nullptr;
}

UsdProperty& UsdPrim::propertyForWriting(const std::string& propertyName)
{
    for (auto& [name, property] : properties) {
        if (name == propertyName)
            return property;
    }
    properties.emplace_back(propertyName, UsdProperty {});
    return properties.back().second;
}

namespace {

std::vector<std::string> splitPrimPath(const std::string& path)
{
    std::vector<std::string> names;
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
        const UsdPrim* next = nullptr;
        for (const auto& child : prim->children) {
            if (child->name == name) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return nullptr;
        prim = next;
    }
    return prim;
}

UsdPrim& UsdLayer::primForWriting(const std::string& path)
{
    UsdPrim* prim = &root;
    for (const std::string& name : splitPrimPath(path)) {
        UsdPrim* next = nullptr;
        for (const auto& child : prim->children) {
            if (child->name == name) {
                next = child.get();
                break;
            }
        }
        if (!next) {
            auto child = std::make_unique<UsdPrim>();
            child->name = name;
            child->path = (prim->path == "/" ? std::string() : prim->path) + "/" + name;
            next = child.get();
            prim->children.push_back(std::move(child));
        }
        prim = next;
    }
    return *prim;
}

} // namespace wl::usd
