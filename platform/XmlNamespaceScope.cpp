/*
 * Tracks which namespace name each prefix stands for while a document is walked tag by tag. A
 * start tag pushes its declarations onto per-prefix stacks and records how many there were. The
 * matching end tag reads that number back and pops just those, so the two calls must pair up.
 */
#include "platform/XmlNamespaceScope.h"

#include <cstring>

namespace wl {

qsizetype XmlNamespaceScope::startElement(const XmlAttributes& attributes)
{
    std::uint32_t declared = 0;
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const char* name = attributes.utf8NameText(i);
        // name[5] is read only once five characters have matched, so it stays inside the string:
        // "xmlnsfoo" is skipped, "xmlns:a" gives prefix "a".
        if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':'))
            continue;
        const std::string_view prefix = name[5] == '\0' ? std::string_view() : std::string_view(name + 6);
        auto found = m_bindings.find(prefix);
        if (found == m_bindings.end())
            found = m_bindings.emplace(std::string(prefix), std::vector<QByteArray>()).first;
        found->second.push_back(attributes.utf8Value(i).toByteArray());
        m_declared.push_back(&*found);
        ++declared;
    }
    // Zero is pushed too, so that each end tag finds its own count.
    m_counts.push_back(declared);
    if (declared > 0)
        ++m_generation;
    return declared;
}

void XmlNamespaceScope::endElement()
{
    if (m_counts.empty())
        return;
    const std::uint32_t declared = m_counts.back();
    m_counts.pop_back();
    for (std::uint32_t i = 0; i < declared; ++i) {
        Bindings::value_type* binding = m_declared.back();
        m_declared.pop_back();
        binding->second.pop_back();
        // A prefix out of scope goes: a file of millions of prefixes, each declared once,
        // holds only those of the open elements.
        if (binding->second.empty())
            m_bindings.erase(m_bindings.find(std::string_view(binding->first)));
    }
    if (declared > 0)
        ++m_generation;
}

const QByteArray* XmlNamespaceScope::uri(QByteArrayView prefix) const
{
    const auto found = m_bindings.find(std::string_view(prefix.data(), std::size_t(prefix.size())));
    if (found == m_bindings.end())
        return nullptr;
    ++m_lookedAt;
    // The stack is never empty here, since endElement() erases emptied ones; the pointer holds
    // only until this prefix's stack changes.
    return &found->second.back();
}

} // namespace wl
