#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace wl::usd {

// One value of a model layer, as the text and the binary layer forms both carry it: numbers
// are kept flattened (a scalar, a tuple such as a point, or an array of tuples), texts hold
// tokens, strings, asset paths or paths. Quaternions are kept as (w, x, y, z) in either form.
struct UsdValue {
    enum class Kind { none, number, text };
    Kind kind = Kind::none;
    bool isArray = false;
    int tupleSize = 1; // numbers per element
    std::vector<double> numbers;
    std::vector<std::string> texts;

    bool isNumber() const { return kind == Kind::number; }
    bool isText() const { return kind == Kind::text; }
    size_t elementCount() const
    {
        return kind == Kind::number ? numbers.size() / size_t(tupleSize > 0 ? tupleSize : 1) : texts.size();
    }
    const std::string& firstText() const
    {
        static const std::string empty;
        return texts.empty() ? empty : texts.front();
    }
};

// An attribute or a relationship of a prim. Relationship targets and attribute connections
// are absolute paths ("/Root/Material/Shader.outputs:rgb").
struct UsdProperty {
    std::string typeName; // the value type ("point3f[]"), or "rel" for a relationship
    bool hasValue = false;
    UsdValue value; // the default value, or the first time sample when there is no default
    std::vector<std::string> targets;
    std::string interpolation; // primvar metadata; empty when not authored
};

// Properties and children are found by name through an index (a prim may hold many thousands
// of either), so they are added only through propertyForWriting and addChild.
struct UsdPrim {
    std::string name;
    std::string path; // "/" for the layer's root
    std::string typeName; // "Mesh", "Xform", "Material", "Shader", "GeomSubset", ...
    bool active = true;
    std::vector<std::pair<std::string, UsdProperty>> properties; // in the order the layer lists them
    std::vector<std::unique_ptr<UsdPrim>> children; // in the order the layer lists them

    const UsdProperty* property(const std::string& propertyName) const;
    UsdProperty& propertyForWriting(const std::string& propertyName);
    // The first child of that name, or nullptr.
    const UsdPrim* child(const std::string& childName) const;
    UsdPrim* child(const std::string& childName);
    UsdPrim& addChild(std::unique_ptr<UsdPrim> child);
    // Drops every child of that name.
    void removeChildren(const std::string& childName);

private:
    std::unordered_map<std::string, size_t> m_propertyIndex;
    std::unordered_map<std::string, UsdPrim*> m_childIndex;
};

// What the readers of the text layer, the binary crate layer and the package make of a model:
// one tree of prims under a root, and the layer's stage metadata.
struct UsdLayer {
    char upAxis = 'Y';
    UsdPrim root;

    // The prim with this absolute path, or nullptr; "/A/B.prop" finds "/A/B".
    const UsdPrim* findPrim(const std::string& path) const;
    // Creates the prim and its missing ancestors (a binary layer lists its specs by path).
    UsdPrim& primForWriting(const std::string& path);
};

} // namespace wl::usd
