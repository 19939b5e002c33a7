/*
 * Rewrites a description as restricted rich text in one pass from left to right. Text between tags
 * is escaped, and each tag is judged by its lower-case name against three sets, with links handled
 * apart. Tags are written anew from their bare name, never copied, which is how attributes
 * disappear; only a link's target is read, decoded, checked and written back. Two small helpers
 * for the description editor build markup source and do no filtering.
 */
#include "screens/poidetail/POIDescriptionMarkup.h"

#include <QRegularExpression>
#include <QSet>

namespace wl::POIDescriptionMarkup {

namespace {

// Elements kept, without any attribute.
const QSet<QString>& keptElements()
{
    // Names are in lower case because richText() lowers a tag's name before looking it up. An
    // element added here is shown without its attributes, so it must make sense without them.
    static const QSet<QString> names { QStringLiteral("p"), QStringLiteral("br"), QStringLiteral("b"),
        QStringLiteral("strong"), QStringLiteral("i"), QStringLiteral("em"), QStringLiteral("u"), QStringLiteral("s"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("li"),
        QStringLiteral("blockquote"), QStringLiteral("pre"), QStringLiteral("code"), QStringLiteral("small"),
        QStringLiteral("sub"), QStringLiteral("sup"), QStringLiteral("hr"), QStringLiteral("div"),
        QStringLiteral("span"), QStringLiteral("table"), QStringLiteral("thead"), QStringLiteral("tbody"),
        QStringLiteral("tr"), QStringLiteral("td"), QStringLiteral("th") };
    return names;
}

// Elements that go with everything inside them.
const QSet<QString>& droppedWithContent()
{
    static const QSet<QString> names { QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("head"),
        QStringLiteral("title"), QStringLiteral("iframe"), QStringLiteral("object"), QStringLiteral("embed"),
        QStringLiteral("svg"), QStringLiteral("math"), QStringLiteral("template"), QStringLiteral("noscript"),
        QStringLiteral("textarea"), QStringLiteral("select"), QStringLiteral("audio"), QStringLiteral("video") };
    return names;
}

// Every other element of HTML, current or old: the tag goes, its text stays. A name that is
// none of these (as in "Open <daily>") is no markup but text a rider typed, and is shown so.
const QSet<QString>& otherHTMLElements()
{
    // Looked up last, after the links and the other two sets, and only to tell a tag that vanishes
    // from one that is shown as typed. The set is filled once, on first use.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char* name :
            { "abbr", "acronym", "address", "applet", "area", "article", "aside", "base", "basefont", "bdi", "bdo",
                "bgsound", "big", "blink", "body", "button", "canvas", "caption", "center", "cite", "col", "colgroup",
                "data", "datalist", "dd", "del", "details", "dfn", "dialog", "dir", "dl", "dt", "fieldset",
                "figcaption", "figure", "font", "footer", "form", "frame", "frameset", "header", "hgroup", "html",
                "image", "img", "input", "ins", "isindex", "kbd", "keygen", "label", "legend", "link", "listing",
                "main", "map", "mark", "marquee", "menu", "menuitem", "meta", "meter", "nav", "nobr", "noembed",
                "noframes", "optgroup", "option", "output", "param", "picture", "plaintext", "portal", "progress", "q",
                "rb", "rp", "rt", "rtc", "ruby", "samp", "search", "section", "slot", "source", "spacer", "strike",
                "summary", "tfoot", "time", "track", "tt", "var", "wbr", "xmp" })
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

bool isNameStart(QChar c)
{
    // ASCII letters only, where QChar::isLetter() would also accept accented and non-Latin ones:
    // "<é" starts no tag.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The end of the tag that starts at `open` (the index of its ">"), quotes respected, or -1.
qsizetype tagEnd(const QString& text, qsizetype open)
{
    // A null character means outside quotes; otherwise it holds the quote that must close. In <a
    // title="x>y"> the ">" at index 11 is passed over and 14 is returned. A quote left open hides
    // every later ">", which gives -1.
    QChar quote;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i;
        }
    }
    return -1;
}

QString decodeEntities(const QString& text)
{
    // The semicolon is optional here, unlike in appendText(). Letters are taken greedily, so
    // "&ampx" is the unknown name "ampx" and not "&" followed by "x".
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z]+);?"));
    QString decoded;
    qsizetype at = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        decoded += text.mid(at, match.capturedStart() - at);
        const QString name = match.captured(1);
        // An entity not recognised below stays as typed, so the "&b" in "?a=1&b=2" survives.
        QString replacement = match.captured(0);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // The pattern promises a digit or an "x" after "#", so at(1) exists. "#x41" is read as
            // hexadecimal 41, giving 65 and "A"; "#58" is read as decimal, giving ":".
            const uint code = name.at(1).toLower() == QLatin1Char('x') ? name.mid(2).toUInt(&ok, 16)
                                                                        : name.mid(1).toUInt(&ok, 10);
            // Zero, a number too large for uint and one beyond the last Unicode code point leave
            // the entity as it was typed.
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t character = code;
                replacement = QString::fromUcs4(&character, 1);
            }
        } else if (name == QLatin1String("amp")) {
            replacement = QStringLiteral("&");
        } else if (name == QLatin1String("lt")) {
            replacement = QStringLiteral("<");
        } else if (name == QLatin1String("gt")) {
            replacement = QStringLiteral(">");
        } else if (name == QLatin1String("quot")) {
            replacement = QStringLiteral("\"");
        } else if (name == QLatin1String("apos")) {
            replacement = QStringLiteral("'");
        } else if (name == QLatin1String("colon")) {
            replacement = QStringLiteral(":");
        }
        decoded += replacement;
        at = match.capturedEnd();
    }
    decoded += text.mid(at);
    return decoded;
}

// The value of the attribute `wanted` inside a tag's attribute text, decoded, or nothing.
std::optional<QString> attribute(const QString& attributes, const QString& wanted)
{
    // Each turn reads one name with its optional value, and the first attribute with the wanted
    // name wins. From: class=x href="a&amp;b" the first turn passes over class, the second returns
    // "a&b".
    qsizetype i = 0;
    const qsizetype n = attributes.size();
    while (i < n) {
        // Spaces, slashes and stray signs before a name are skipped. This also guarantees
        // progress: a turn either reads at least one letter or reaches the end.
        while (i < n && !isNameStart(attributes.at(i)))
            ++i;
        const qsizetype nameStart = i;
        // The hyphen belongs to the name, so "data-href" is not mistaken for "href".
        while (i < n && (isNameChar(attributes.at(i)) || attributes.at(i) == QLatin1Char('-')))
            ++i;
        const QString name = attributes.mid(nameStart, i - nameStart).toLower();
        while (i < n && attributes.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && attributes.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < n && attributes.at(i).isSpace())
                ++i;
            if (i < n && (attributes.at(i) == QLatin1Char('"') || attributes.at(i) == QLatin1Char('\''))) {
                const QChar quote = attributes.at(i++);
                const qsizetype start = i;
                while (i < n && attributes.at(i) != quote)
                    ++i;
                value = attributes.mid(start, i - start);
                // Steps over the closing quote. With the quote missing, `i` ends one past the
                // size, which the "i < n" tests tolerate.
                ++i;
            } else {
                const qsizetype start = i;
                while (i < n && !attributes.at(i).isSpace())
                    ++i;
                value = attributes.mid(start, i - start);
            }
        }
        // An attribute without a value gives an empty string, not nothing. Decoding happens before
        // the caller checks the link, so "javascript&colon;x" is judged as "javascript:x" and
        // refused.
        if (!name.isEmpty() && name == wanted)
            return decodeEntities(value);
    }
    return std::nullopt;
}

// Text between tags: "&" stays only as the start of an entity, ">" is escaped.
void appendText(QString& out, const QString& text)
{
    // Here the semicolon is required: "Fish & chips &lt; 5 > 4" becomes "Fish &amp; chips &lt; 5
    // &gt; 4", the existing entity kept and the lone signs escaped.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            // Anchored at `i`, so an entity further on does not count for this "&".
            const QRegularExpressionMatch match
                = entity.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (match.hasMatch()) {
                out += match.captured(0);
                // One less than the entity's length, because the loop adds the last step itself.
                i += match.capturedLength() - 1;
            } else {
                out += QStringLiteral("&amp;");
            }
        } else if (c == QLatin1Char('>')) {
            out += QStringLiteral("&gt;");
        } else if (c == QLatin1Char('<')) {
            // Reached when richText() passes on a whole tag as text, such as "<daily>" or one that
            // never closes.
            out += QStringLiteral("&lt;");
        } else {
            out += c;
        }
    }
}

} // namespace

bool isOpenableLink(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // Asked before the host, which a mailto URL does not have; its address is the path.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<QString> richText(const QString& description)
{
    if (!description.contains(QLatin1Char('<')))
        return std::nullopt;
    QString out;
    // Counts the links written and not yet closed. A refused link is not counted, as nothing was
    // written for it.
    int openLinks = 0;
    qsizetype at = 0;
    const qsizetype n = description.size();
    while (at < n) {
        const qsizetype open = description.indexOf(QLatin1Char('<'), at);
        if (open < 0) {
            appendText(out, description.mid(at));
            break;
        }
        appendText(out, description.mid(at, open - at));
        // Comments, declarations and processing instructions go whole.
        if (description.mid(open, 4) == QLatin1String("<!--")) {
            // Looked for before the general "<!" case because a comment may hold ">" and quotes:
            // "<!-- a > b -->" must end at "-->", not at the first ">". A comment left open takes
            // the rest of the text.
            const qsizetype close = description.indexOf(QStringLiteral("-->"), open + 4);
            at = close < 0 ? n : close + 3;
            continue;
        }
        // A "<" at the very end gives a null character here and is written as "&lt;" below.
        const QChar next = open + 1 < n ? description.at(open + 1) : QChar();
        const bool closing = next == QLatin1Char('/');
        const qsizetype nameStart = open + (closing ? 2 : 1);
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            const qsizetype close = tagEnd(description, open);
            at = close < 0 ? n : close + 1;
            continue;
        }
        // "5 < 6" comes here. Only the sign itself is consumed, so the text after it is scanned as
        // usual.
        if (nameStart >= n || !isNameStart(description.at(nameStart))) {
            out += QStringLiteral("&lt;");
            at = open + 1;
            continue;
        }
        const qsizetype close = tagEnd(description, open);
        if (close < 0) {
            // An element that never closes: the rest is text.
            appendText(out, description.mid(open));
            break;
        }
        qsizetype nameEnd = nameStart;
        // Stops at the first character that is no letter or digit, so "<br/>" gives "br".
        while (nameEnd < close && isNameChar(description.at(nameEnd)))
            ++nameEnd;
        const QString name = description.mid(nameStart, nameEnd - nameStart).toLower();
        // Set before the branches, so that each "continue" below resumes behind this tag.
        at = close + 1;
        if (droppedWithContent().contains(name)) {
            if (!closing) {
                // The name holds only letters and digits and needs no escaping in the pattern.
                // Spaces before ">" are allowed, as in "</script >"; without an end tag the rest
                // of the description is dropped. A closing tag met on its own drops only itself.
                const QRegularExpression end(
                    QStringLiteral("</") + name + QStringLiteral("\\s*>"), QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch match = end.match(description, at);
                at = match.hasMatch() ? match.capturedEnd() : n;
            }
            continue;
        }
        if (name == QLatin1String("a")) {
            if (closing) {
                // Closes only what was opened: the "</a>" of a refused link, with no other link
                // open, is left out and the link's text stays.
                if (openLinks > 0) {
                    --openLinks;
                    out += QStringLiteral("</a>");
                }
                continue;
            }
            const std::optional<QString> href = attribute(description.mid(nameEnd, close - nameEnd), QStringLiteral("href"));
            // Without an "href" the URL is empty, and the test below drops the tag.
            const QUrl url(href.value_or(QString()).trimmed(), QUrl::StrictMode);
            if (href && isOpenableLink(url)) {
                ++openLinks;
                // The URL that was checked is written, not the text it came from. Encoding and
                // escaping keep a quote or "&" in it from ending the attribute.
                out += QStringLiteral("<a href=\"") + url.toString(QUrl::FullyEncoded).toHtmlEscaped()
                    + QStringLiteral("\">");
            }
            continue;
        }
        if (!keptElements().contains(name)) {
            // "<daily>" comes out as "&lt;daily&gt;", attributes included if it has any.
            if (!otherHTMLElements().contains(name))
                appendText(out, description.mid(open, close + 1 - open));
            continue;
        }
        if (closing)
            out += QStringLiteral("</") + name + QLatin1Char('>');
        else if (name == QLatin1String("br") || name == QLatin1String("hr"))
            out += QLatin1Char('<') + name + QStringLiteral("/>");
        else
            out += QLatin1Char('<') + name + QLatin1Char('>');
    }
    // Also reached by the breaks above, so a link still open at the end of the text is closed in
    // every case.
    while (openLinks-- > 0)
        out += QStringLiteral("</a>");
    return out;
}

QString wrapped(const QString& text, const QString& tag)
{
    // Nothing is escaped, as the result is markup source: "Hut" with the tag "b" gives
    // "<b>Hut</b>".
    return QLatin1Char('<') + tag + QLatin1Char('>') + text + QStringLiteral("</") + tag + QLatin1Char('>');
}

QString withLineBreak(const QString& text)
{
    return text + QStringLiteral("<br/>");
}

} // namespace wl::POIDescriptionMarkup
