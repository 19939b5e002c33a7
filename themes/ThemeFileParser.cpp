/*
 * Reads theme XML into a ThemeDocument and writes a ThemeDocument back as indented XML. Reading is
 * lenient: the case of element names is ignored where they are compared here, unknown elements are
 * passed over, and a style list directly below the root serves when the presentation gave no
 * styles. Writing uses fixed names in a fixed order, so a file that is read and written again
 * comes out in one uniform shape. Malformed XML raises an error and a missing root gives no
 * document, while smaller gaps leave fields unset and are partly reported in log lines.
 */
#include "themes/ThemeFileParser.h"

#include "platform/StandardOutput.h"
#include "themes/ThemeFileParserError.h"
#include "themes/XmlDocument.h"

#include <QStringList>

namespace wl {

namespace {

void log(const QString& message)
{
    printLine(QStringLiteral("[Theme] parse: ") + message);
}

// Names lowered here must be compared with lower-case literals; a literal with a capital would
// never match.
QString lowerName(const XmlNode& node)
{
    return node.name.toLower();
}

// A list of names as the log lines show it: ["A", "B"].
QString bracketed(const std::vector<const XmlNode*>& elements, std::size_t limit = SIZE_MAX)
{
    QStringList quoted;
    // Names beyond the limit are left out without a mark: eight elements with a limit of 5 show
    // the first five.
    for (std::size_t i = 0; i < elements.size() && i < limit; ++i)
        quoted.append(QLatin1Char('"') + elements[i]->name + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::optional<QString> nonEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Text made only of white space counts as absent, like an empty element.
std::optional<QString> trimmedTextOf(const XmlNode& element)
{
    return nonEmpty(element.textContent().trimmed());
}

// Elements may come in any order. When one is repeated the last wins, even if it is blank: a TITLE
// "A" followed by an empty TITLE leaves no title.
void readMetadata(const XmlNode& metadata, ThemeDocument& document)
{
    for (const XmlNode* child : metadata.childElements()) {
        const QString name = lowerName(*child);
        if (name == u"title") {
            document.title = trimmedTextOf(*child);
        } else if (name == u"description") {
            document.description = trimmedTextOf(*child);
        } else if (name == u"localelist") {
            // Only the first locale of the list is kept.
            const XmlNode* locale = child->firstChildElement(u"locale");
            document.locale = locale ? trimmedTextOf(*locale) : std::nullopt;
        } else if (name == u"version") {
            for (const XmlNode* part : child->childElements()) {
                const QString partName = lowerName(*part);
                if (partName == u"major")
                    document.versionMajor = trimmedTextOf(*part);
                else if (partName == u"minor")
                    document.versionMinor = trimmedTextOf(*part);
            }
        }
    }
    log(QStringLiteral("METADATA title=") + document.title.value_or(QStringLiteral("nil"))
        + QStringLiteral(" description=") + document.description.value_or(QStringLiteral("nil")));
}

// Absent means that the attribute is missing; a blank one gives an empty string. readStyle relies
// on this difference when it chooses between the two spellings of the field.
std::optional<QString> trimmedAttribute(const XmlNode& element, QStringView name)
{
    const auto value = element.attribute(name);
    if (!value)
        return std::nullopt;
    return value->trimmed();
}

std::optional<ThemeStyle> readStyle(const XmlNode& element)
{
    // A blank "field" is final: "Field" is only the spelling used when "field" is missing.
    auto field = trimmedAttribute(element, u"field");
    if (!field)
        field = trimmedAttribute(element, u"Field");
    // With field=" " and Field="Road" the first lookup gives an empty string, the second is not
    // tried, and the style is rejected here.
    if (!field || field->isEmpty())
        return std::nullopt;

    ThemeStyle style;
    style.field = *field;
    style.scale = trimmedAttribute(element, u"scale");
    style.border = trimmedAttribute(element, u"border");
    for (const XmlNode* color : element.childElements()) {
        if (lowerName(*color) != u"color")
            continue;
        // A repeated shade replaces both of its values, so a later PRIMARY with only a day colour
        // empties the night colour.
        for (const XmlNode* shade : color->childElements()) {
            const QString name = shade->name.toUpper();
            if (name == u"PRIMARY") {
                // The primary colours are plain strings, empty when missing, while a blank
                // secondary colour becomes absent. write() depends on that to decide whether
                // SECONDARY is needed.
                style.primaryDay = trimmedAttribute(*shade, u"day").value_or(QString());
                style.primaryNight = trimmedAttribute(*shade, u"night").value_or(QString());
            } else if (name == u"SECONDARY") {
                style.secondaryDay = nonEmpty(trimmedAttribute(*shade, u"day").value_or(QString()));
                style.secondaryNight = nonEmpty(trimmedAttribute(*shade, u"night").value_or(QString()));
            }
        }
    }
    return style;
}

void readPresentation(const XmlNode& presentation, ThemeDocument& document)
{
    // "ID" goes before "id", and the value is kept as it stands, neither trimmed nor dropped when
    // blank.
    auto identifier = presentation.attribute(u"ID");
    if (!identifier)
        identifier = presentation.attribute(u"id");
    document.presentationId = identifier;

    log(QStringLiteral("PRESENTATION children=") + bracketed(presentation.childElements()));
    const XmlNode* styleList = presentation.firstChildElement(u"stylelist");
    if (!styleList) {
        log(QStringLiteral("no STYLELIST under PRESENTATION"));
        return;
    }
    const auto listElements = styleList->childElements();
    // The count covers child nodes of all kinds, which can include text between the elements, so
    // it may be higher than the number of elements named.
    log(QStringLiteral("STYLELIST found childrenCount=") + QString::number(styleList->children.size())
        + QStringLiteral(" firstNames=") + bracketed(listElements, 5));
    for (const XmlNode* child : listElements) {
        if (lowerName(*child) == u"style") {
            // A style without a usable field is logged and skipped; the styles after it are still
            // read.
            if (auto style = readStyle(*child)) {
                document.styles.append(std::move(*style));
                continue;
            }
            // The untrimmed value is logged, so a blank field can be told from a missing one.
            const QString rawField = child->attribute(u"field").value_or(
                child->attribute(u"Field").value_or(QStringLiteral("(no field)")));
            log(QStringLiteral("parseStyle failed for field='") + rawField + QStringLiteral("' styleChildren=")
                + bracketed(child->childElements()));
        } else if (!child->name.isEmpty()) {
            log(QStringLiteral("skip non-STYLE child '") + child->name + QLatin1Char('\''));
        }
    }
}

// Empty text gives an element without a text node, which trimmedTextOf later reads as absent.
void appendTextElement(XmlNode& parent, const QString& name, const QString& text)
{
    XmlNode& element = parent.append(XmlNode::element(name));
    if (!text.isEmpty())
        element.append(XmlNode::text(text));
}

} // namespace

// The name of the root element is not checked, and a file without styles still gives a document.
// Callers have to handle both an empty result, for a missing root, and a ThemeFileParserError, for
// malformed XML.
std::optional<ThemeDocument> ThemeFileParser::parse(const QByteArray& bytes)
{
    XmlDocument xml;
    try {
        xml = XmlDocument::parse(bytes);
    } catch (const XmlParseError& error) {
        throw ThemeFileParserError::invalidXML(error.description());
    }
    const XmlNode* root = xml.rootElement();
    if (!root) {
        log(QStringLiteral("no root element"));
        return std::nullopt;
    }

    ThemeDocument document;
    // Repeated sections add up differently: styles of a second PRESENTATION are appended, while
    // its identifier replaces the first, even with none.
    for (const XmlNode* child : root->childElements()) {
        const QString name = lowerName(*child);
        if (name == u"metadata")
            readMetadata(*child, document);
        else if (name == u"presentation")
            readPresentation(*child, document);
    }

    // The fallback runs only while the list is empty, so styles from the two places never mix.
    // Styles rejected here are not logged one by one.
    if (document.styles.isEmpty()) {
        log(QStringLiteral("fallback, checking root direct children for stylelist"));
        if (const XmlNode* styleList = root->firstChildElement(u"stylelist")) {
            for (const XmlNode* child : styleList->childElements()) {
                if (lowerName(*child) != u"style")
                    continue;
                if (auto style = readStyle(*child))
                    document.styles.append(std::move(*style));
            }
            log(QStringLiteral("fallback found ") + QString::number(document.styles.size())
                + QStringLiteral(" styles"));
        }
    }

    log(QStringLiteral("result styles.count=") + QString::number(document.styles.size()));
    return document;
}

QByteArray ThemeFileParser::write(const ThemeDocument& document)
{
    XmlNode root = XmlNode::element(QStringLiteral("GARMIN_MAP_THEME"));

    // append returns a reference to the new child. Each one is used up before its parent receives
    // another child, so keep this order: a growing child list could move the earlier children.
    XmlNode& metadata = root.append(XmlNode::element(QStringLiteral("METADATA")));
    if (document.title)
        appendTextElement(metadata, QStringLiteral("TITLE"), *document.title);
    if (document.description)
        appendTextElement(metadata, QStringLiteral("DESCRIPTION"), *document.description);
    if (document.locale) {
        XmlNode& localeList = metadata.append(XmlNode::element(QStringLiteral("LOCALELIST")));
        appendTextElement(localeList, QStringLiteral("locale"), *document.locale);
    }
    // The minor version is written only together with a major one.
    if (document.versionMajor) {
        XmlNode& version = metadata.append(XmlNode::element(QStringLiteral("Version")));
        appendTextElement(version, QStringLiteral("Major"), *document.versionMajor);
        if (document.versionMinor)
            appendTextElement(version, QStringLiteral("Minor"), *document.versionMinor);
    }

    XmlNode& presentation = root.append(XmlNode::element(QStringLiteral("PRESENTATION")));
    if (document.presentationId)
        presentation.setAttribute(QStringLiteral("ID"), *document.presentationId);
    // The list is written even without styles, and in the place where parse() looks first.
    XmlNode& styleList = presentation.append(XmlNode::element(QStringLiteral("STYLELIST")));
    for (const ThemeStyle& style : document.styles) {
        XmlNode& element = styleList.append(XmlNode::element(QStringLiteral("STYLE")));
        element.setAttribute(QStringLiteral("field"), style.field);
        if (style.scale)
            element.setAttribute(QStringLiteral("scale"), *style.scale);
        if (style.border)
            element.setAttribute(QStringLiteral("border"), *style.border);
        XmlNode& color = element.append(XmlNode::element(QStringLiteral("COLOR")));
        XmlNode& primary = color.append(XmlNode::element(QStringLiteral("PRIMARY")));
        primary.setAttribute(QStringLiteral("day"), style.primaryDay);
        primary.setAttribute(QStringLiteral("night"), style.primaryNight);
        // SECONDARY is written only when both colours are set; a day colour alone is left out of
        // the file.
        if (style.secondaryDay && style.secondaryNight) {
            XmlNode& secondary = color.append(XmlNode::element(QStringLiteral("SECONDARY")));
            secondary.setAttribute(QStringLiteral("day"), *style.secondaryDay);
            secondary.setAttribute(QStringLiteral("night"), *style.secondaryNight);
        }
    }

    XmlDocument xml;
    xml.nodes.push_back(std::move(root));
    return xml.serialize(XmlDocument::Layout::indented);
}

// Gives the document as a later read of the written file would show it: a title " A " becomes "A",
// and a lone secondary colour is gone. The parse inside also prints its usual log lines.
ThemeDocument ThemeFileParser::asWritten(const ThemeDocument& document)
{
    try {
        // An empty result from parse() falls through to the return of the unchanged document, just
        // as an exception does.
        if (std::optional<ThemeDocument> read = parse(write(document)))
            return std::move(*read);
    } catch (const std::exception&) {
        // The writer's output always reads back; should it not, the document stays as it is.
    }
    return document;
}

} // namespace wl
