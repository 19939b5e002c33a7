// Descriptions from GPI files and packages shown as rich text: what survives the sanitising,
// and the description toolbar's markup.
#include "screens/poidetail/POIDescriptionMarkup.h"
#include "tests/support/WarningGuard.h"

#include <QTest>

using namespace wl;

// Feeds tables of descriptions, links and toolbar actions to the functions of POIDescriptionMarkup
// and compares the results exactly. For a description there are two outcomes: cleaned markup to be
// shown as rich text, or no value, which means the text is shown as it stands. The functions are
// called without an object, and the test keeps no state between rows, so their order doesn't
// matter.
class POIDescriptionMarkupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Three fates for a tag run through the rows: formatting the overlay supports is kept in lower
    // case without its attributes, other HTML elements are dropped while their text stays, and a
    // name that is no HTML element is escaped so that it shows as typed.
    void richText_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");

        QTest::newRow("formatting kept") << "<h1>Pass</h1><p>Open <b>daily</b><br>from 8</p>"
                                         << "<h1>Pass</h1><p>Open <b>daily</b><br/>from 8</p>";
        QTest::newRow("tag names and case") << "<P>One</P><Strong>two</STRONG>" << "<p>One</p><strong>two</strong>";
        QTest::newRow("attributes dropped") << "<p style=\"background:url(http://x/t.png)\" onclick=\"steal()\">Hi</p>"
                                            << "<p>Hi</p>";
        QTest::newRow("image dropped") << "Look<img src=\"http://tracker.example/p.gif\">here"
                                       << "Lookhere";
        // Unlike other dropped elements, a script loses its content too. The second one shows that
        // upper case and a space in the closing tag still end it.
        QTest::newRow("script with content") << "a<script>alert(1)</script>b<SCRIPT src=x>evil()</script >c"
                                             << "abc";
        QTest::newRow("style with content") << "<style>p{background:url(http://x)}</style><p>x</p>" << "<p>x</p>";
        QTest::newRow("unknown element keeps its text") << "<font color=red>Red</font> <blink>on</blink>"
                                                        << "Red on";
        QTest::newRow("typed tag that is no element") << "<b>Open <daily></b>" << "<b>Open &lt;daily&gt;</b>";
        // A tag escaped as text keeps its case, attribute and quotes, since it is now something
        // the rider wrote.
        QTest::newRow("typed closing tag and attributes") << "<p>Hours</daily> <Dawn till=\"dusk\"></p>"
                                                          << "<p>Hours&lt;/daily&gt; &lt;Dawn till=\"dusk\"&gt;</p>";
        QTest::newRow("typed tag among the toolbar's") << "<h1><x-ray></h1><br/>" << "<h1>&lt;x-ray&gt;</h1><br/>";
        QTest::newRow("comment and doctype") << "<!DOCTYPE html><!-- <img src=x> -->text" << "text";
        // The address keeps its &amp; in the output, while the target attribute goes like any
        // other.
        QTest::newRow("https link") << "<a href=\"https://example.org/a?b=1&amp;c=2\" target=_blank>site</a>"
                                    << "<a href=\"https://example.org/a?b=1&amp;c=2\">site</a>";
        QTest::newRow("mailto link") << "<a href='mailto:inn@example.org'>mail</a>"
                                     << "<a href=\"mailto:inn@example.org\">mail</a>";
        QTest::newRow("javascript link") << "<a href=\"javascript:alert(1)\">x</a>" << "x";
        // &#106; is the letter j, so the address has to be decoded before its scheme is judged.
        QTest::newRow("entity-hidden javascript") << "<a href=\"&#106;avascript:alert(1)\">x</a>" << "x";
        QTest::newRow("file link") << "<a href=\"file:///etc/passwd\">x</a>" << "x";
        // The scheme alone is not enough: "http:relative" is http but names no host.
        QTest::newRow("link without host") << "<a href=\"http:relative\">x</a>" << "x";
        // The closing tag is added at the end, so the link can't run on into what follows.
        QTest::newRow("unclosed link is closed") << "<a href=\"http://example.org\">open" 
                                                 << "<a href=\"http://example.org\">open</a>";
        // A closing tag without an open link is dropped. The refused links above depend on this
        // too, or their "</a>" would be left over.
        QTest::newRow("stray closing link") << "x</a>y" << "xy";
        QTest::newRow("entities kept, bare ampersand escaped") << "<p>Fish &amp; Chips & more &lt;3</p>"
                                                                << "<p>Fish &amp; Chips &amp; more &lt;3</p>";
        QTest::newRow("lone angle brackets") << "<p>1 < 2 > 0</p>" << "<p>1 &lt; 2 &gt; 0</p>";
        QTest::newRow("tag never closed") << "<p>text <b" << "<p>text &lt;b";
        // The > inside the quotes does not end the tag; if it did, the rest of the attribute would
        // show up as text.
        QTest::newRow("quoted greater-than in attribute") << "<p title=\"a>b\">x</p>" << "<p>x</p>";
    }

    void richText()
    {
        QFETCH(QString, description);
        QFETCH(QString, expected);
        // Compared as an optional, so a description wrongly taken for plain text fails instead of
        // looking like an empty string.
        QCOMPARE(POIDescriptionMarkup::richText(description), std::optional<QString>(expected));
    }

    void textWithoutMarkupStaysPlain()
    {
        // Shown as it stands, entities included.
        QCOMPARE(POIDescriptionMarkup::richText(QStringLiteral("Fish &amp; Chips")), std::nullopt);
        // An empty description has no markup either, so it gives no value and not an empty rich
        // text.
        QCOMPARE(POIDescriptionMarkup::richText(QString()), std::nullopt);
    }

    void openableLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("https upper case") << "HTTPS://example.org/x" << true;
        QTest::newRow("mailto") << "mailto:a@example.org" << true;
        // The scheme is allowed, but there is no address to write to, so the link is of no use.
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("file") << "file:///etc/hosts" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "www.example.org" << false;
        QTest::newRow("no host") << "https://" << false;
    }

    void openableLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, openable);
        // Strict parsing keeps QUrl from correcting a malformed link, so the function judges what
        // the row says.
        QCOMPARE(POIDescriptionMarkup::isOpenableLink(QUrl(link, QUrl::StrictMode)), openable);
    }

    void toolbarMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty paragraph") << "" << "p" << "<p></p>";
        QTest::newRow("one word bold") << "Pass" << "b" << "<b>Pass</b>";
        QTest::newRow("spaces count as content") << "   " << "h1" << "<h1>   </h1>";
        // Wrapping does not look at what is already there, so pressing a button twice nests the
        // tag.
        QTest::newRow("wrapped again") << "<h1>x</h1>" << "h1" << "<h1><h1>x</h1></h1>";
        QTest::newRow("line breaks stay") << "a\nb" << "h3" << "<h3>a\nb</h3>";
        QTest::newRow("line break") << "one" << "br" << "one<br/>";
        QTest::newRow("two line breaks") << "one<br/>" << "br" << "one<br/><br/>";
        QTest::newRow("line break on empty") << "" << "br" << "<br/>";
    }

    void toolbarMarkup()
    {
        QFETCH(QString, text);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        // A line break has no content to enclose: "br" is appended at the end, while the other
        // tags go around the whole text.
        const QString result = tag == QStringLiteral("br") ? POIDescriptionMarkup::withLineBreak(text)
                                                           : POIDescriptionMarkup::wrapped(text, tag);
        QCOMPARE(result, expected);
    }
};

// No window or GUI application is needed, as the functions work on strings and URLs.
QTEST_GUILESS_MAIN(POIDescriptionMarkupTest)
#include "tst_POIDescriptionMarkup.moc"
