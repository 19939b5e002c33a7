/*
 * Runs a theme file parser and writer on fixture files and inline XML, and compares the results
 * with text written out in full. Parsed documents pass through a helper that swallows what the
 * parser prints, then through one that flattens them to text, so a single string comparison covers
 * content, order and absence together. Style ids stay out of that text and are compared on their
 * own. Other slots compare the printed log lines, the error raised for unusable input, and the
 * written bytes. The last pair feeds the writer's output back to the parser.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/support/XmlFlood.h"
#include "themes/ThemeFileParser.h"
#include "themes/ThemeFileParserError.h"

#include <QStringList>

using namespace wl;

// Lets a document travel inside a QVariant, which the addColumn and QFETCH calls for ThemeDocument
// below depend on. The macro has to stand at global scope, after the full type is known.
Q_DECLARE_METATYPE(wl::ThemeDocument)

namespace {

// The quotes keep three cases apart in the expected texts: absent gives nil, present but empty
// gives '', and padding stays visible, as in ' up '.
QString orNil(const std::optional<QString>& value)
{
    return value ? QLatin1Char('\'') + *value + QLatin1Char('\'') : QStringLiteral("nil");
}

// Everything of a document except the style ids, on one line per part.
QString describe(const std::optional<ThemeDocument>& document)
{
    // A missing document gets a text of its own, so the comparison fails with a readable message
    // instead of reading an empty optional.
    if (!document)
        return QStringLiteral("no document");
    QStringList lines;
    // Each half of the version shows its own absence: a minor number 4 without a major one reads
    // version=nil/'4'.
    lines << QStringLiteral("title=") + orNil(document->title)
          << QStringLiteral("description=") + orNil(document->description)
          << QStringLiteral("locale=") + orNil(document->locale)
          << QStringLiteral("version=") + orNil(document->versionMajor) + QLatin1Char('/')
            + orNil(document->versionMinor)
          << QStringLiteral("presentation=") + orNil(document->presentationId);
    // Styles are listed in document order, so a comparison also fails when the same styles come in
    // another order.
    for (const ThemeStyle& style : document->styles) {
        // One arg call with all seven values fills the places in a single pass, so a field that
        // itself contains %1 is not substituted again. The primary colours are plain strings: a
        // missing one shows as '' and never as nil.
        lines << QStringLiteral("style '%1' scale=%2 border=%3 primary='%4'/'%5' secondary=%6/%7")
                     .arg(style.field, orNil(style.scale), orNil(style.border), style.primaryDay, style.primaryNight,
                         orNil(style.secondaryDay), orNil(style.secondaryNight));
    }
    return lines.join(QLatin1Char('\n'));
}

// The text describe gives for a document with no metadata and no presentation id. Since describe
// joins its lines with line breaks, style lines passed in rest must start with one.
QString header(const QString& rest = {})
{
    return QStringLiteral("title=nil\ndescription=nil\nlocale=nil\nversion=nil/nil\npresentation=nil") + rest;
}

// The optional exists only so that the document can be declared outside the lambda that fills it.
// The captured log text is dropped here; logLines is the test that looks at it.
std::optional<ThemeDocument> parseQuietly(const QByteArray& bytes)
{
    std::optional<ThemeDocument> document;
    test::captureStandardOutput([&] { document = ThemeFileParser::parse(bytes); });
    return document;
}

// Sets only the field and the primary pair. Scale, border and both secondary colours stay absent
// until the caller assigns them.
ThemeStyle style(const QString& field, const QString& day, const QString& night)
{
    ThemeStyle style;
    style.field = field;
    style.primaryDay = day;
    style.primaryNight = night;
    return style;
}

} // namespace

class TestThemeFileParser : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the test slots, so the warning guard is set up ahead of the
    // first row.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The canonical file reads into every field and is written back byte for byte.
    void canonicalFile()
    {
        const QByteArray bytes = test::readFile(test::fixturePath("themes/canonical~hand.kmtf"));
        const auto document = parseQuietly(bytes);
        // QCOMPARE leaves the function when it fails, so past this point the document exists and
        // has exactly two styles, which the indexes and the dereference below rely on.
        QCOMPARE(describe(document),
            QStringLiteral("title='Alpine Night'\ndescription='Dark roads & bright water'\nlocale='en_GB'\n"
                           "version='1'/'3'\npresentation='alpine-night'\n"
                           "style 'road.motorway' scale='0-5' border='2' primary='#FF8800'/'#AA5500' "
                           "secondary='#FFFFFF'/'#222222'\n"
                           "style 'water' scale=nil border=nil primary='#99CCFF'/'#112244' secondary=nil/nil"));
        // describe leaves the ids out, so their difference needs a check of its own.
        QVERIFY(document->styles[0].id != document->styles[1].id);
        QCOMPARE(ThemeFileParser::write(*document), bytes);
    }

    // A file with everything the model does not hold: read leniently, rewritten canonically
    // without the comments, unknown elements and attributes, extra locales and blank styles.
    void lenientFileRewrittenCanonically()
    {
        const QByteArray bytes = test::readFile(test::fixturePath("themes/extras~hand.kmtf"));
        const auto document = parseQuietly(bytes);
        // The line break inside the title and the spaces around the presentation id are both kept.
        // The primaries of 'rail' come out as empty strings, while its absent secondaries are nil.
        QCOMPARE(describe(document),
            QStringLiteral("title='Coast\n Road'\ndescription=nil\nlocale='de_DE'\nversion='2'/nil\n"
                           "presentation=' coast '\n"
                           "style 'road.primary' scale=nil border=nil primary='#112233'/'#445566' "
                           "secondary='#778899'/nil\n"
                           "style 'rail' scale=nil border=nil primary=''/'' secondary=nil/nil"));
        QCOMPARE(
            ThemeFileParser::write(*document), test::readFile(test::fixturePath("themes/extras-rewritten~hand.kmtf")));
        // As a screen shows it once saved: the secondary colour by day alone is gone.
        QCOMPARE(describe(ThemeFileParser::asWritten(*document)),
            QStringLiteral("title='Coast\n Road'\ndescription=nil\nlocale='de_DE'\nversion='2'/nil\n"
                           "presentation=' coast '\n"
                           "style 'road.primary' scale=nil border=nil primary='#112233'/'#445566' "
                           "secondary=nil/nil\n"
                           "style 'rail' scale=nil border=nil primary=''/'' secondary=nil/nil"));
    }

    void readingRules_data()
    {
        // The column names are looked up as strings by QFETCH and QTEST at run time, so they must
        // match the names used in readingRules.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");

        QTest::newRow("lower-case names, any root name")
            << QByteArray("<theme><presentation><stylelist><style field=\"road\"><color>"
                          "<primary day=\"#010203\" night=\"#040506\"/></color></style></stylelist>"
                          "</presentation></theme>")
            << header("\nstyle 'road' scale=nil border=nil primary='#010203'/'#040506' secondary=nil/nil");
        QTest::newRow("field spelled Field")
            << QByteArray("<T><PRESENTATION><STYLELIST><STYLE Field=\"rail\"/></STYLELIST></PRESENTATION></T>")
            << header("\nstyle 'rail' scale=nil border=nil primary=''/'' secondary=nil/nil");
        // Which spelling counts is settled by presence, before the value is tested for blankness.
        // The blank field is therefore taken, the style is dropped, and no style line follows the
        // header.
        QTest::newRow("blank field wins over Field") << QByteArray(
            "<T><PRESENTATION><STYLELIST><STYLE field=\"  \" Field=\"rail\"/></STYLELIST>"
            "</PRESENTATION></T>") << header();
        // An empty scale is a value and reads as '', whereas a blank title counts as absent. The
        // border " 3 " loses its spaces and reads '3'.
        QTest::newRow("empty scale kept, border trimmed") << QByteArray(
            "<T><PRESENTATION><STYLELIST><STYLE field=\"a\" scale=\"\" border=\" 3 \"/></STYLELIST>"
            "</PRESENTATION></T>") << header("\nstyle 'a' scale='' border='3' primary=''/'' secondary=nil/nil");
        // The first element alone would give 'low' through its id attribute. The second replaces
        // it, and there ID is chosen over id, with its spaces kept.
        QTest::newRow("presentation id spelled id, ID preferred")
            << QByteArray("<T><PRESENTATION id=\"low\"/><PRESENTATION ID=\" up \" id=\"low\"/></T>")
            << QStringLiteral("title=nil\ndescription=nil\nlocale=nil\nversion=nil/nil\npresentation=' up '");
        QTest::newRow("later presentation without id clears it")
            << QByteArray("<T><PRESENTATION ID=\"a\"/><PRESENTATION/></T>") << header();
        // Unlike the presentation id, which the last element decides, the style lists add up in
        // document order.
        QTest::newRow("styles of two presentations appended")
            << QByteArray("<T><PRESENTATION><STYLELIST><STYLE field=\"a\"/></STYLELIST></PRESENTATION>"
                          "<PRESENTATION><STYLELIST><STYLE field=\"b\"/></STYLELIST></PRESENTATION></T>")
            << header("\nstyle 'a' scale=nil border=nil primary=''/'' secondary=nil/nil"
                      "\nstyle 'b' scale=nil border=nil primary=''/'' secondary=nil/nil");
        // The list sits directly under the root and is used because no presentation supplied
        // styles. The X element in it is passed over without an error.
        QTest::newRow("root style list only as fallback")
            << QByteArray("<T><STYLELIST><STYLE field=\"root\"/><X/></STYLELIST></T>")
            << header("\nstyle 'root' scale=nil border=nil primary=''/'' secondary=nil/nil");
        QTest::newRow("root style list ignored when presentation has styles")
            << QByteArray("<T><STYLELIST><STYLE field=\"root\"/></STYLELIST>"
                          "<PRESENTATION><STYLELIST><STYLE field=\"p\"/></STYLELIST></PRESENTATION></T>")
            << header("\nstyle 'p' scale=nil border=nil primary=''/'' secondary=nil/nil");
        QTest::newRow("blank title is absent")
            << QByteArray("<T><METADATA><TITLE> \n\t</TITLE></METADATA></T>") << header();
        // The empty second title resets 'A' to nil rather than leaving it in place. The
        // description beside it is not affected.
        QTest::newRow("second title wins even when empty")
            << QByteArray("<T><METADATA><TITLE>A</TITLE><TITLE/><DESCRIPTION>d</DESCRIPTION></METADATA></T>")
            << QStringLiteral("title=nil\ndescription='d'\nlocale=nil\nversion=nil/nil\npresentation=nil");
        // The pieces are " A", "B", "<C>" and a final space, with nothing from the comment. Joined
        // they make " AB<C> ", and trimming the ends gives 'AB<C>'.
        QTest::newRow("text of descendants and CDATA joined")
            << QByteArray("<T><METADATA><TITLE> A<b>B</b><![CDATA[<C>]]><!-- no --> </TITLE></METADATA></T>")
            << QStringLiteral("title='AB<C>'\ndescription=nil\nlocale=nil\nversion=nil/nil\npresentation=nil");
        // The x element is skipped, then LOCALE is taken as the first locale in either letter
        // case. A minor number is kept on reading even without a major one; only the writer drops
        // it.
        QTest::newRow("first locale, minor without major")
            << QByteArray("<T><METADATA><LOCALELIST><x/><LOCALE>de</LOCALE><locale>fr</locale></LOCALELIST>"
                          "<Version><Minor>4</Minor></Version></METADATA></T>")
            << QStringLiteral("title=nil\ndescription=nil\nlocale='de'\nversion=nil/'4'\npresentation=nil");
        // The first locale element decides even when it is empty: fr is not tried in its place.
        QTest::newRow("empty first locale is absent")
            << QByteArray("<T><METADATA><LOCALELIST><locale/><locale>fr</locale></LOCALELIST></METADATA></T>")
            << header();
        // The first COLOR gives 1/2. The second has only a day value, yet it replaces the whole
        // pair, leaving '3'/''. The secondary colour survives because the second COLOR has none,
        // and its empty night value reads as nil, not as ''.
        QTest::newRow("secondary with only day, later primary wins")
            << QByteArray("<T><PRESENTATION><STYLELIST><STYLE field=\"a\"><COLOR><PRIMARY day=\"1\" night=\"2\"/>"
                          "<SECONDARY day=\" 5 \" night=\"\"/></COLOR><COLOR><PRIMARY day=\"3\"/></COLOR></STYLE>"
                          "</STYLELIST></PRESENTATION></T>")
            << header("\nstyle 'a' scale=nil border=nil primary='3'/'' secondary='5'/nil");
        QTest::newRow("no presentation, no style list") << QByteArray("<T><METADATA/></T>") << header();
        // The attributes that matter come after 30,000 others on both elements, so they have to be
        // found at the very end of each list.
        QTest::newRow("style and colours among thousands of attributes")
            << QByteArray("<T><PRESENTATION><STYLELIST><STYLE") + test::attributeFlood(30'000)
                + " field=\" far \"><COLOR><PRIMARY" + test::attributeFlood(30'000)
                + " day=\"1\" night=\"2\"/></COLOR></STYLE></STYLELIST></PRESENTATION></T>"
            << header("\nstyle 'far' scale=nil border=nil primary='1'/'2' secondary=nil/nil");
    }

    void readingRules()
    {
        QFETCH(QByteArray, xml);
        // QTEST fetches the expected column of the current row by name, so only the input needs a
        // QFETCH.
        QTEST(describe(parseQuietly(xml)), "expected");
    }

    void logLines_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QByteArray>("expected");
        // The list holds six elements, and the line break after its opening tag counts as a
        // seventh child. firstNames stops after five elements, so C is missing there but still
        // gets its own skip line. Of the three STYLE elements only the one with field "a" is
        // usable, hence the final count of 1.
        QTest::newRow("style list walk")
            << QByteArray("<T><METADATA><TITLE>t</TITLE></METADATA><PRESENTATION><A/><STYLELIST>\n"
                          "<STYLE field=\"a\"/><Label/><STYLE field=\" \"><COLOR/></STYLE><STYLE/>"
                          "<B/><C/></STYLELIST></PRESENTATION></T>")
            << QByteArray("[Theme] parse: METADATA title=t description=nil\n"
                          "[Theme] parse: PRESENTATION children=[\"A\", \"STYLELIST\"]\n"
                          "[Theme] parse: STYLELIST found childrenCount=7 firstNames=[\"STYLE\", \"Label\", \"STYLE\", "
                          "\"STYLE\", \"B\"]\n"
                          "[Theme] parse: skip non-STYLE child 'Label'\n"
                          "[Theme] parse: parseStyle failed for field=' ' styleChildren=[\"COLOR\"]\n"
                          "[Theme] parse: parseStyle failed for field='(no field)' styleChildren=[]\n"
                          "[Theme] parse: skip non-STYLE child 'B'\n"
                          "[Theme] parse: skip non-STYLE child 'C'\n"
                          "[Theme] parse: result styles.count=1\n");
        // In the fallback a style without a field is dropped with no log line, unlike in the walk
        // under a presentation. With no METADATA element there is no METADATA line either.
        QTest::newRow("fallback found") << QByteArray(
            "<T><PRESENTATION/><STYLELIST><STYLE field=\"a\"/><STYLE/></STYLELIST></T>")
                                        << QByteArray(
                                               "[Theme] parse: PRESENTATION children=[]\n"
                                               "[Theme] parse: no STYLELIST under PRESENTATION\n"
                                               "[Theme] parse: fallback, checking root direct children for stylelist\n"
                                               "[Theme] parse: fallback found 1 styles\n"
                                               "[Theme] parse: result styles.count=1\n");
        // Even a lone empty root is a valid theme: the fallback finds no list, logs no "found"
        // line, and the count is 0.
        QTest::newRow("fallback without list")
            << QByteArray("<T/>")
            << QByteArray("[Theme] parse: fallback, checking root direct children for stylelist\n"
                          "[Theme] parse: result styles.count=0\n");
    }

    void logLines()
    {
        QFETCH(QByteArray, xml);
        const QByteArray output = test::captureStandardOutput([&] { ThemeFileParser::parse(xml); });
        QTEST(output, "expected");
    }

    void invalidXML_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("<?xml version=\"1.0\"?><T><METADATA>");
        QTest::newRow("mismatched tags") << QByteArray("<T><A></B></T>");
        QTest::newRow("two roots") << QByteArray("<T/><U/>");
        // XML itself predefines only lt, gt, amp, quot and apos, so nbsp is unknown without a
        // declaration.
        QTest::newRow("undeclared entity") << QByteArray("<T>&nbsp;</T>");
        // The expansion is small: b stands for 8 times 10 characters and is used 4 times, 320 in
        // all. The refusal expected here therefore does not depend on a huge result.
        QTest::newRow("entity expansion")
            << QByteArray("<!DOCTYPE T [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                          "<T><METADATA><TITLE>&b;&b;&b;&b;</TITLE></METADATA></T>");
        QTest::newRow("outside entity") << QByteArray(
            "<!DOCTYPE T [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><T>&x;</T>");
        // The tags balance, so depth alone is at fault: 300 levels, against the 256 that
        // deepButAllowedNesting reads.
        QTest::newRow("nested too deep") << QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300);
        // The flood numbers its attributes from a0, so 30,000 of them end at a29999 and the one
        // added here repeats the last.
        QTest::newRow("duplicate attribute in a flood")
            << QByteArray("<T><STYLE") + test::attributeFlood(30'000) + " a29999=\"x\"/></T>";
    }

    void invalidXML()
    {
        QFETCH(QByteArray, xml);
        QByteArray output;
        try {
            output = test::captureStandardOutput([&] { ThemeFileParser::parse(xml); });
            // Reached only when parse returns normally. An exception of another type would pass
            // the handler below and fail the test as well.
            QFAIL("read bytes that are not a theme");
        } catch (const ThemeFileParserError& error) {
            QCOMPARE(error.kind(), ThemeFileParserError::Kind::invalidXML);
            QVERIFY(!error.detail().isEmpty());
            // The message is a fixed prefix plus the detail. The wording of the detail is left
            // open; it just may not be empty.
            QCOMPARE(error.errorDescription(), QStringLiteral("Invalid theme XML: ") + error.detail());
        }
        QCOMPARE(output, QByteArray());
    }

    void deepButAllowedNesting()
    {
        // Exactly at the limit: 256 levels are read, and tst_XmlDocument.cpp has 257 refused. None
        // of the names is known to the parser, so the document comes out empty.
        const QByteArray xml = QByteArray("<a>").repeated(256) + QByteArray("</a>").repeated(256);
        QCOMPARE(describe(parseQuietly(xml)), header());
    }

    void writeCanonical_data()
    {
        QTest::addColumn<ThemeDocument>("document");
        QTest::addColumn<QByteArray>("expected");

        // The metadata, presentation and style list elements are written even when empty, while an
        // absent presentation id leaves no attribute behind.
        QTest::newRow("nothing present") << ThemeDocument {}
                                         << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                       "<GARMIN_MAP_THEME>\n"
                                                       "  <METADATA/>\n"
                                                       "  <PRESENTATION>\n"
                                                       "    <STYLELIST/>\n"
                                                       "  </PRESENTATION>\n"
                                                       "</GARMIN_MAP_THEME>\n");
        ThemeDocument partial;
        // An optional holding a null string is present, so the title is written as an empty TITLE
        // element. The description is never set and leaves no element at all.
        partial.title = QString();
        partial.versionMinor = QStringLiteral("9"); // without a major number: not written
        // Covers escaping in attributes: the less-than sign, the double quote and the ampersand
        // are replaced. The apostrophe stays as it is, which is valid because the values stand in
        // double quotes.
        ThemeStyle oneSecondary = style(QStringLiteral("a<b"), QString(), QStringLiteral("\"&'"));
        oneSecondary.secondaryDay = QStringLiteral("#000000"); // without its night colour: not written
        // Present but empty, so scale="" is written; the unset border gives no attribute.
        oneSecondary.scale = QString();
        partial.styles = { oneSecondary };
        QTest::newRow("empty texts, lone secondary, escaping")
            << partial
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<GARMIN_MAP_THEME>\n"
                          "  <METADATA>\n"
                          "    <TITLE/>\n"
                          "  </METADATA>\n"
                          "  <PRESENTATION>\n"
                          "    <STYLELIST>\n"
                          "      <STYLE field=\"a&lt;b\" scale=\"\">\n"
                          "        <COLOR>\n"
                          "          <PRIMARY day=\"\" night=\"&quot;&amp;'\"/>\n"
                          "        </COLOR>\n"
                          "      </STYLE>\n"
                          "    </STYLELIST>\n"
                          "  </PRESENTATION>\n"
                          "</GARMIN_MAP_THEME>\n");
    }

    void writeCanonical()
    {
        QFETCH(ThemeDocument, document);
        QTEST(ThemeFileParser::write(document), "expected");
    }

    // write → parse gives the document back (style ids aside) whenever its texts are not
    // blank or padded, its secondary colours come in pairs and a minor number has a major.
    void writeThenRead_data()
    {
        QTest::addColumn<ThemeDocument>("document");
        ThemeDocument full;
        // Letters outside ASCII and markup characters have to survive both the UTF-8 encoding and
        // the escaping.
        full.title = QStringLiteral("Ünïcode & <markup>");
        full.description = QStringLiteral("two\nlines");
        full.locale = QStringLiteral("nb_NO");
        full.versionMajor = QStringLiteral("10");
        full.versionMinor = QStringLiteral("0");
        full.presentationId = QStringLiteral(" padded id stays ");
        ThemeStyle withAll = style(QStringLiteral("road"), QStringLiteral("#ABCDEF"), QStringLiteral("#012345"));
        withAll.scale = QStringLiteral("1");
        withAll.border = QStringLiteral("0");
        withAll.secondaryDay = QStringLiteral("#111111");
        withAll.secondaryNight = QStringLiteral("#222222");
        // Two styles share the field 'road' and must come back as two, in this order. The third
        // has empty primaries and must not be taken for a blank style and dropped, since its field
        // is not blank.
        full.styles = { withAll, style(QStringLiteral("road"), QStringLiteral("#1"), QStringLiteral("#2")),
            style(QStringLiteral("empty.primary"), QString(), QString()) };
        QTest::newRow("every field") << full;
        ThemeDocument stylesOnly;
        stylesOnly.styles = { style(QStringLiteral("x"), QStringLiteral("a\"b"), QStringLiteral("<&>")) };
        QTest::newRow("styles only") << stylesOnly;
        QTest::newRow("empty") << ThemeDocument {};
    }

    void writeThenRead()
    {
        QFETCH(ThemeDocument, document);
        const auto reread = parseQuietly(ThemeFileParser::write(document));
        // The text has one line per style, so equal texts mean equally many styles, and the loop
        // below can index both lists by the same number.
        QCOMPARE(describe(reread), describe(document));
        // The ids are not carried by the file: reading makes new ones, so each must differ from
        // the one it was written from.
        for (int i = 0; i < document.styles.size(); ++i)
            QVERIFY(reread->styles[i].id != document.styles[i].id);
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included at
// its end for the slots to be found.
WL_TEST_MAIN(TestThemeFileParser)
#include "tst_ThemeFileParser.moc"
