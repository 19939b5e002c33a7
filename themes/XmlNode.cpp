/*
 * Supplies the building and lookup helpers of the XML tree. Nodes own their children by value, so
 * the lookups return pointers into the tree, and these become invalid when the child list they
 * point into changes.
 */
#include "themes/XmlNode.h"

namespace wl {

XmlNode XmlNode::element(const QString& name)
{
    XmlNode node;
    node.kind = Kind::element;
    node.name = name;
    return node;
}

XmlNode XmlNode::text(const QString& text)
{
    XmlNode node;
    node.kind = Kind::text;
    node.value = text;
    return node;
}

std::vector<const XmlNode*> XmlNode::childElements() const
{
    std::vector<const XmlNode*> elements;
    for (const XmlNode& child : children) {
        if (child.isElement())
            elements.push_back(&child);
    }
    return elements;
}

// Only the child's name is lower-cased: "field" finds <Field>, but an argument of "Field" finds
// nothing.
const XmlNode* XmlNode::firstChildElement(QStringView lowerCaseName) const
{
    for (const XmlNode& child : children) {
        if (child.isElement() && child.name.toLower() == lowerCaseName)
            return &child;
    }
    return nullptr;
}

std::optional<QString> XmlNode::attribute(QStringView name) const
{
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == name)
            return attribute.value;
    }
    // Tells a missing attribute from one that is present but empty.
    return std::nullopt;
}

QString XmlNode::textContent() const
{
    if (kind == Kind::text || kind == Kind::cdata)
        return value;
    QString text;
    // Comments and processing instructions contribute nothing, though they have a value.
    if (kind != Kind::element)
        return text;
    for (const XmlNode& child : children)
        text += child.textContent();
    return text;
}

XmlNode& XmlNode::append(XmlNode child)
{
    children.push_back(std::move(child));
    // The reference may dangle after the next append to the same parent, as the vector can
    // reallocate.
    return children.back();
}

void XmlNode::setAttribute(const QString& name, const QString& value)
{
    for (XmlAttribute& attribute : attributes) {
        if (attribute.name == name) {
            attribute.value = value;
            return;
        }
    }
    // Reached only when the name is new; a replaced attribute keeps its place in the order.
    attributes.append({ name, value });
}

} // namespace wl
