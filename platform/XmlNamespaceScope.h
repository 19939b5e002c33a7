#pragma once

#include "platform/XmlEventReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wl {

// The namespace bindings in scope at the current element of a document read without
// namespace processing (XmlEventReader hands names over as written): each prefix keeps the
// stack of its bindings, innermost on top, so a lookup costs the same however many
// bindings are in scope and however deep they were made. A reader tells it of every start
// tag it reads and of the matching end tags, in document order.
class XmlNamespaceScope {
public:
    // The declarations among a start tag's attributes ("xmlns" for the default namespace,
    // "xmlns:<prefix>"), in scope until the element's endElement(). Returns how many.
    qsizetype startElement(const XmlAttributes& attributes);
    // Ends the scope of the innermost element's declarations.
    void endElement();

    // The namespace name (as written, UTF-8) a prefix is bound to, the empty prefix standing
    // for the default namespace; null when no element in scope declares the prefix. An
    // empty name undeclares the default namespace.
    const QByteArray* uri(QByteArrayView prefix) const;

    // Counts every change of the bindings in scope: a reader that keeps what it resolved
    // may keep it while this stays the same.
    std::uint64_t generation() const { return m_generation; }
    // The bindings the lookups have looked at in all: at most one each, however many are in
    // scope.
    std::uint64_t bindingsLookedAt() const { return m_lookedAt; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    using Bindings = std::unordered_map<std::string, std::vector<QByteArray>, Hash, std::equal_to<>>;

    // Node-based: an entry stays where it is while others come and go.
    Bindings m_bindings;
    // The prefixes each open element declared, in order: m_counts.back() of them last.
    std::vector<Bindings::value_type*> m_declared;
    std::vector<std::uint32_t> m_counts;
    std::uint64_t m_generation = 0;
    mutable std::uint64_t m_lookedAt = 0;
};

} // namespace wl
