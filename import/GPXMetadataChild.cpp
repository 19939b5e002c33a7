/*
 * Parses one metadata child into a tree of nodes and, where its form breaks the GPX 1.1 schema,
 * writes it anew. read() goes over the XML twice: first to collect the prefixes in use, then to
 * build the tree inside a wrapper element that declares them. mended() picks a rebuilder by the
 * root's local name; the rebuilder composes new markup as it goes and sets a shared flag, changed,
 * when it meets something the schema does not take. That flag decides the outcome: unset, the
 * caller's own text is returned; set, the rebuilt one. An empty result means that the child has to
 * be dropped.
 */
#include "import/GPXMetadataChild.h"

#include "formats/gpx/GPXDialect.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace wl {

namespace {

using namespace Qt::StringLiterals;
using Node = GPXMetadataChild::Node;

Q_LOGGING_CATEGORY(lcMetadataChild, "Wanderloom.WizardGPXWriter", QtInfoMsg)

// "<done> the metadata's <name> element: <detail>", done being "Left out" or "Mended".
void logChild(QStringView done, QStringView name, QStringView detail)
{
    // The name stands between one pair of angle brackets, so callers name a nested element by
    // closing and reopening them: "author> element's <email" logs as the email element of the
    // author.
    QString line = done.toString();
    line += u" the metadata's <"_s;
    line += name;
    line += u"> element: "_s;
    line += detail;
    qCInfo(lcMetadataChild).noquote() << line;
}

void logLeftOut(QStringView name, QStringView why)
{
    logChild(u"Left out", name, why);
}

void logMended(QStringView name, QStringView what)
{
    logChild(u"Mended", name, what);
}

bool isGpxNode(const Node& node, QStringView name)
{
    // The resolved namespace is compared, not the prefix, so an element of the same name from
    // another namespace does not match.
    return node.uri == QStringView(gpx::gpxNamespace) && node.name == name;
}

bool isBlank(QStringView text)
{
    return text.trimmed().isEmpty();
}

QString element(QStringView name, QStringView text)
{
    // The text is escaped but the name is not, so the name must be fit for markup already; the
    // callers pass fixed element names.
    QString out = u"<"_s;
    out += name;
    out += u'>';
    out += gpx::escaped(text);
    out += u"</"_s;
    out += name;
    out += u'>';
    return out;
}

// An element of xsd:string: its text, and whether it held anything besides (attributes,
// elements) that the schema does not take.
QString allText(const QString& text, const Node& node)
{
    // The offsets count into the text of the whole child, so they fit only the string that read()
    // built along with the node.
    return text.mid(node.textBegin, node.textEnd - node.textBegin);
}

QString stringValue(const QString& text, const Node& node, bool& changed)
{
    // Nested elements lose their tags but not their text: "a", a nested "b" and "c" give "abc".
    // The flag is only ever set here, never cleared, so that findings of earlier steps survive.
    if (!node.attributes.isEmpty() || !node.children.isEmpty())
        changed = true;
    return allText(text, node);
}

const QString* attribute(const Node& node, QStringView name)
{
    // An unprefixed attribute is in no namespace, so x:href does not stand in for href. The
    // pointer returned leads into the node and lives no longer than it.
    for (const auto& [key, value] : node.attributes) {
        if (key.first.isEmpty() && key.second == name)
            return &value;
    }
    return nullptr;
}

// Whether the node has an attribute other than those named.
bool hasOtherAttributes(const Node& node, std::initializer_list<QStringView> names)
{
    for (const auto& [key, value] : node.attributes) {
        Q_UNUSED(value);
        // An attribute in a namespace counts as another one even when its local name is among
        // those given.
        if (!key.first.isEmpty() || std::find(names.begin(), names.end(), key.second) == names.end())
            return true;
    }
    return false;
}

// linkType: an href and, in this order, a text and a type of text alone.
std::optional<QString> mendedLink(const QString& text, const Node& node, bool& changed, QStringView owner)
{
    const QString* href = attribute(node, u"href");
    if (!href) {
        changed = true;
        logLeftOut(owner, u"a link needs its address (href)"_s);
        return std::nullopt;
    }
    // Text beside the child elements has no place in a link; it is dropped simply by not being
    // written below.
    if (hasOtherAttributes(node, { u"href" }) || !isBlank(node.directText))
        changed = true;
    QString out = u"<link href=\""_s + gpx::escaped(*href) + u"\">"_s;
    static constexpr std::array<QStringView, 2> order { u"text", u"type" };
    std::size_t next = 0;
    for (const Node& child : node.children) {
        // The search starts at next, never back at 0, which keeps the output in order. A link
        // holding only a type passes "text" at rank 0, matches at rank 1 and sets next to 2, after
        // which no further child fits.
        std::size_t rank = next;
        while (rank < order.size() && !isGpxNode(child, order[rank]))
            ++rank;
        if (rank == order.size()) {
            changed = true;
            continue;
        }
        out += element(order[rank], stringValue(text, child, changed));
        next = rank + 1;
    }
    out += u"</link>"_s;
    return out;
}

// emailType: an id and a domain, nothing inside. An address written as text is split at
// its last "@", as GPX 1.1 splits it.
std::optional<QString> mendedEmail(const QString& text, const Node& node, bool& changed)
{
    const QString* id = attribute(node, u"id");
    const QString* domain = attribute(node, u"domain");
    QString idText;
    QString domainText;
    // Both attributes must be there, though either may be empty; with only one of them the
    // element's text is tried instead.
    if (id && domain) {
        idText = *id;
        domainText = *domain;
        if (hasOtherAttributes(node, { u"id", u"domain" }) || !node.children.isEmpty() || !isBlank(allText(text, node)))
            changed = true;
    } else {
        changed = true;
        const QString address = allText(text, node).trimmed();
        const qsizetype at = address.lastIndexOf(u'@');
        // Both halves need at least one character: "@b" has its last @ at 0, "a@" has it at the
        // end, and a text without any gives -1. "a@b@c" splits into "a@b" and "c".
        if (at <= 0 || at == address.size() - 1) {
            logLeftOut(u"author> element's <email", u"an e-mail address needs an id and a domain"_s);
            return std::nullopt;
        }
        idText = address.left(at);
        domainText = address.mid(at + 1);
    }
    return u"<email id=\""_s + gpx::escaped(idText) + u"\" domain=\""_s + gpx::escaped(domainText) + u"\"/>"_s;
}

// personType: in this order a name, an e-mail address and a link, each once. A person
// written as text alone is a person of that name.
std::optional<QString> mendedPerson(const QString& text, const Node& node, bool& changed)
{
    if (!node.attributes.isEmpty())
        changed = true;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> link;
    // The highest rank met so far, by which children out of order or repeated are noticed.
    int last = -1;
    for (const Node& child : node.children) {
        int rank = -1;
        if (isGpxNode(child, u"name"))
            rank = 0;
        else if (isGpxNode(child, u"email"))
            rank = 1;
        else if (isGpxNode(child, u"link"))
            rank = 2;
        if (rank < 0) {
            changed = true;
            logLeftOut(u"author"_s + u"> element's <"_s + child.name, u"GPX 1.1 gives a person no such element"_s);
            continue;
        }
        // A name after a link has rank 0 while last is 2, so a rebuild is due. The name is still
        // kept: the parts are collected apart and joined in schema order at the end.
        if (rank <= last)
            changed = true;
        last = std::max(last, rank);
        // The first usable child of each kind wins. An email that mendedEmail() refuses leaves
        // email empty, so a later one still gets its chance.
        if (rank == 0 && !name)
            name = element(u"name", stringValue(text, child, changed));
        else if (rank == 1 && !email)
            email = mendedEmail(text, child, changed);
        else if (rank == 2 && !link)
            link = mendedLink(text, child, changed, u"author> element's <link");
        else
            changed = true;
    }
    if (!isBlank(node.directText)) {
        changed = true;
        // A name element takes precedence; text beside it is dropped.
        if (!name)
            name = element(u"name", node.directText.trimmed());
    }
    // Also reached when there were children but each was refused, for example a lone link without
    // an href.
    if (!name && !email && !link) {
        changed = true;
        logLeftOut(u"author", u"it holds nothing GPX 1.1 gives a person"_s);
        return std::nullopt;
    }
    return u"<author>"_s + name.value_or(QString()) + email.value_or(QString()) + link.value_or(QString())
        + u"</author>"_s;
}

bool isSchemaYear(QStringView text)
{
    // Takes four digits that are not all 0, or five and more without a leading 0, each with an
    // optional minus sign and time zone: 0999, 12024 and 2024+02:00 match, while 0000, 02024 and
    // 24 do not.
    static const QRegularExpression year(
        u"^-?(?:[1-9][0-9]{4,}|[0-9]{3}[1-9]|[0-9]{2}[1-9][0-9]|[0-9][1-9][0-9]{2}|[1-9][0-9]{3})"
        "(?:Z|[+-](?:(?:0[0-9]|1[0-3]):[0-5][0-9]|14:00))?$"_s);
    return year.match(text.trimmed().toString()).hasMatch();
}

// copyrightType: its author, and in this order a year and a licence.
std::optional<QString> mendedCopyright(const QString& text, const Node& node, bool& changed)
{
    const QString* author = attribute(node, u"author");
    if (!author) {
        changed = true;
        logLeftOut(u"copyright", u"it needs the author it names"_s);
        return std::nullopt;
    }
    if (hasOtherAttributes(node, { u"author" }) || !isBlank(node.directText))
        changed = true;
    QString out = u"<copyright author=\""_s + gpx::escaped(*author) + u"\">"_s;
    bool year = false;
    bool license = false;
    for (const Node& child : node.children) {
        // A year counts only once and only ahead of the licence; otherwise it falls through to the
        // last branch, which drops it.
        if (isGpxNode(child, u"year") && !year && !license) {
            // Set before the value is judged, so a second year is not tried after a refused one.
            year = true;
            const QString value = stringValue(text, child, changed);
            if (isSchemaYear(value)) {
                out += element(u"year", value);
            } else {
                changed = true;
                // The value comes from the source and may be of any length, so the log line takes
                // only its first 64 characters.
                logLeftOut(u"copyright> element's <year", u"\""_s + value.left(64) + u"\" is no year"_s);
            }
        } else if (isGpxNode(child, u"license") && !license) {
            license = true;
            out += element(u"license", stringValue(text, child, changed));
        } else {
            changed = true;
        }
    }
    out += u"</copyright>"_s;
    return out;
}

} // namespace

std::optional<GPXMetadataChild> GPXMetadataChild::read(const QString& xml, const QHash<QString, QString>& namespaces)
{
    // Only the prefixes the child uses are declared around it: a source may declare
    // thousands, and a child is read on its own.
    QSet<QString> used { QString() };
    {
        // The wrapper gives the reader a single root whatever xml holds; how many elements are in
        // it is checked in the second pass.
        QXmlStreamReader scan(u"<r>"_s + xml + u"</r>"_s);
        // With namespace processing off, an undeclared prefix is no error yet, and namespace
        // declarations show up as plain attributes.
        scan.setNamespaceProcessing(false);
        auto use = [&used](QStringView qualifiedName) {
            const qsizetype colon = qualifiedName.indexOf(u':');
            if (colon > 0)
                used.insert(qualifiedName.left(colon).toString());
        };
        while (!scan.atEnd()) {
            if (scan.readNext() != QXmlStreamReader::StartElement)
                continue;
            use(scan.qualifiedName());
            for (const QXmlStreamAttribute& attribute : scan.attributes())
                use(attribute.qualifiedName());
        }
        if (scan.hasError())
            return std::nullopt;
    }
    QString wrapper = u"<r"_s;
    for (const QString& prefix : std::as_const(used)) {
        const auto uri = namespaces.constFind(prefix);
        // A prefix unknown to namespaces stays undeclared, so the second reader fails on it unless
        // the child declares it itself. The prefix xml is built in; xmlns gets into the set
        // through declarations inside the child and may not be declared.
        if (uri == namespaces.cend() || prefix == u"xml" || prefix == u"xmlns")
            continue;
        if (prefix.isEmpty()) {
            // An empty default namespace leaves unprefixed names in none, as it is.
            wrapper += u" xmlns=\""_s + gpx::escaped(*uri) + u'"';
        } else if (!uri->isEmpty()) {
            // XML 1.0 allows no empty URI for a prefix, so such an entry is passed over instead of
            // breaking the wrapper.
            wrapper += u" xmlns:"_s + prefix + u"=\""_s + gpx::escaped(*uri) + u'"';
        }
    }
    wrapper += u'>';
    QXmlStreamReader reader(wrapper + xml + u"</r>"_s);
    reader.setNamespaceProcessing(true);
    QList<Node> open;
    std::optional<Node> root;
    // All text in document order: an element's text with its descendants' is one stretch.
    QString text;
    bool wrapperOpen = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The first start tag is the wrapper's own and must not become the root.
            if (!wrapperOpen) {
                wrapperOpen = true;
                continue;
            }
            Node node;
            // With "ab" directly in desc, followed by "c" in a nested element, desc spans 0 to 3
            // and the nested one 2 to 3.
            node.textBegin = text.size();
            node.uri = reader.namespaceUri().toString();
            node.name = reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                node.attributes.append({ { attribute.namespaceUri().toString(), attribute.name().toString() },
                    attribute.value().toString() });
            open.append(std::move(node));
        } else if (token == QXmlStreamReader::Characters) {
            // Text around the child, such as line breaks before or after it, belongs to no node.
            if (open.isEmpty())
                continue;
            open.last().directText += reader.text();
            text += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            // Nothing is open at the wrapper's end tag, as every other end tag has its node on the
            // stack.
            if (open.isEmpty())
                continue;
            // A finished node moves into its parent, which keeps children in document order; when
            // no parent is left it is the root.
            Node done = open.takeLast();
            done.textEnd = text.size();
            if (open.isEmpty()) {
                if (root)
                    return std::nullopt; // more than one element
                root = std::move(done);
            } else {
                open.last().children.append(std::move(done));
            }
        }
    }
    // Covers malformed XML, a prefix without a declaration, and text that holds no element at all.
    if (reader.hasError() || !root)
        return std::nullopt;
    GPXMetadataChild child;
    child.m_root = std::move(*root);
    child.m_text = std::move(text);
    return child;
}

bool GPXMetadataChild::isGpx(QStringView name) const
{
    return isGpxNode(m_root, name);
}

std::optional<QString> GPXMetadataChild::mended(const QString& xml) const
{
    bool changed = false;
    std::optional<QString> out;
    // Only the local name is looked at here; whether the child is in the GPX namespace is for the
    // caller to ask isGpx() first.
    const QString& name = m_root.name;
    // A time's value is the writer's to judge (see checkedTime there), once it is text.
    if (name == u"desc" || name == u"keywords" || name == u"time") {
        out = element(name, stringValue(m_text, m_root, changed));
    } else if (name == u"author") {
        out = mendedPerson(m_text, m_root, changed);
    } else if (name == u"copyright") {
        out = mendedCopyright(m_text, m_root, changed);
    } else if (name == u"link") {
        out = mendedLink(m_text, m_root, changed, u"link");
    } else {
        // A name without a rebuilder passes through unjudged.
        return xml;
    }
    if (!out)
        return std::nullopt;
    // The rebuilt text is thrown away, so the source's own prefixes and spacing survive. This
    // relies on xml being the very text that read() was given, which is not checked.
    if (!changed)
        return xml;
    logMended(name, u"GPX 1.1 did not take it as it was written"_s);
    return out;
}

} // namespace wl
