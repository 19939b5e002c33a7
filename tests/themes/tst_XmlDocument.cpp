/*
 * Checks an XML tree reader and serializer directly, without any theme rules on top. Documents are
 * parsed and then either serialized again and compared byte for byte, or examined node by node for
 * kinds, order and attributes. A last pair covers input that must be refused with an
 * XmlParseError.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/support/XmlFlood.h"
#include "themes/XmlDocument.h"

using namespace wl;

class TestXmlDocument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Comments, processing instructions, unknown elements, prefixed names, CDATA and the
    // white space between elements all survive parse → serialize, byte for byte.
    void roundTripKeepsEverything_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("hand-written theme") << test::readFile(test::fixturePath("themes/extras~hand.kmtf"));
        QTest::newRow("canonical theme") << test::readFile(test::fixturePath("themes/canonical~hand.kmtf"));
        // Bytes can only match if the input is already in the form the serializer writes: the
        // declaration first, these escapes, and a line break at the end.
        QTest::newRow("escapes") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<a b=\"&lt;&amp;&quot;\">x &lt; y &amp;&amp; z</a>\n");
    }

    void roundTripKeepsEverything()
    {
        QFETCH(QByteArray, bytes);
        const XmlDocument document = XmlDocument::parse(bytes);
        // Called without a layout, serialize adds no indentation; the white space comes from the
        // text nodes of the tree.
        QCOMPARE(document.serialize(), bytes);
        // Compares the trees as well, so both parses must agree on node boundaries and not only on
        // the text they produce.
        QCOMPARE(XmlDocument::parse(document.serialize()).nodes, document.nodes);
    }

    void whitespaceNodesKept()
    {
        const XmlDocument document = XmlDocument::parse("<a>\n\t<b> </b>\n</a>");
        const XmlNode* root = document.rootElement();
        QVERIFY(root);
        // The three children are the text before b, b itself and the text after it. childElements,
        // further down, leaves out the two texts and gives 1.
        QCOMPARE(root->children.size(), std::size_t(3));
        QCOMPARE(root->children[0].kind, XmlNode::Kind::text);
        QCOMPARE(root->children[0].value, QStringLiteral("\n\t"));
        // The space is not a value of b but of a text node inside it, so it is read through
        // textContent.
        QCOMPARE(root->children[1].textContent(), QStringLiteral(" "));
        QCOMPARE(root->children[2].value, QStringLiteral("\n"));
        QCOMPARE(root->childElements().size(), std::size_t(1));
    }

    void indentedLayoutDropsOnlyBlankText()
    {
        // The text " x " has a letter in it and keeps both its spaces, while c holds only a line
        // break and shrinks to an empty tag. The comment counts as content and gets a line of its
        // own.
        const XmlDocument document = XmlDocument::parse("<a>\n\t<b> x </b><c>\n</c><!--n--></a>");
        QCOMPARE(document.serialize(XmlDocument::Layout::indented),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<a>\n"
                       "  <b> x </b>\n"
                       "  <c/>\n"
                       "  <!--n-->\n"
                       "</a>\n"));
    }

    // One element with tens of thousands of attributes: all of them, in the order written
    // (the reader checks for duplicates through a hash, not pair by pair).
    void attributeFlood()
    {
        const XmlDocument document
            = XmlDocument::parse("<theme" + test::attributeFlood(40'000) + "><b c=\"d\"/>text</theme>");
        const XmlNode* root = document.rootElement();
        QVERIFY(root);
        QCOMPARE(root->attributes.size(), qsizetype(40'000));
        // The outer parentheses are needed: QCOMPARE is a macro, and the comma inside the braces
        // would otherwise split its arguments.
        QCOMPARE(root->attributes.front(), (XmlAttribute { QStringLiteral("a0"), QStringLiteral("0") }));
        QCOMPARE(root->attributes[20'000], (XmlAttribute { QStringLiteral("a20000"), QStringLiteral("20000") }));
        QCOMPARE(root->attributes.back(), (XmlAttribute { QStringLiteral("a39999"), QStringLiteral("39999") }));
        // Looks up the last attribute by name, so the search has to reach the end of the list.
        QCOMPARE(root->attribute(u"a39999"), std::optional<QString>(QStringLiteral("39999")));
        // The content after the huge start tag must still be read: the element b and then the
        // text.
        QCOMPARE(root->children.size(), std::size_t(2));
        QCOMPARE(root->children[0].attribute(u"c"), std::optional<QString>(QStringLiteral("d")));
        QCOMPARE(root->children[1].value, QStringLiteral("text"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Only the beginning is compared, up to the line number, so whatever follows it in the
        // message may change freely.
        QTest::addColumn<QString>("startOfDetail");
        QTest::newRow("document type") << QByteArray("<!DOCTYPE a><a/>")
                                       << QStringLiteral("Document type declarations are not allowed (line 1");
        // One level above the limit. The tags are never closed, so the depth must be reported at
        // the 257th opening, before the missing ends are noticed.
        QTest::newRow("too deep") << QByteArray("<a>").repeated(257)
                                  << QStringLiteral("Elements are nested deeper than 256 levels (line 1");
        // The repeated name is the 18th of 40,000, far from its duplicate, so comparing neighbours
        // would not find it.
        QTest::newRow("a duplicate far into an attribute flood")
            << QByteArray("<a") + test::attributeFlood(40'000) + " a17=\"again\"/>"
            << QStringLiteral("duplicate attribute (line 1");
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, startOfDetail);
        try {
            XmlDocument::parse(bytes);
            QFAIL("parsed a refused document");
        } catch (const XmlParseError& error) {
            // QVERIFY2 prints the real description when the beginning does not match.
            QVERIFY2(error.description().startsWith(startOfDetail), qPrintable(error.description()));
        }
    }
};

WL_TEST_MAIN(TestXmlDocument)
#include "tst_XmlDocument.moc"
