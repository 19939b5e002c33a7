/*
 * Checks which namespace URI each prefix resolves to while elements open and close, and how many
 * bindings the lookups cost. Attribute lists are built in memory and handed straight to the scope,
 * so no XML is parsed here. Each startElement is matched by one endElement, innermost first, and
 * the lookups between them show which bindings hold at that depth.
 */
#include "platform/XmlNamespaceScope.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <string>
#include <vector>

using namespace wl;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The attributes of one start tag, from name and value pairs.
class Tag {
public:
    explicit Tag(Pairs attributes)
        : m_attributes(std::move(attributes))
    {
        // Bound by reference because the stored pointers must lead into the strings of
        // m_attributes; a copy made for each turn of the loop would leave them dangling. For the
        // same reason m_attributes must not change afterwards, and a copied Tag would still point
        // into the strings of the one it came from.
        for (const auto& [name, value] : m_attributes) {
            m_pairs.push_back(name.c_str());
            m_pairs.push_back(value.c_str());
        }
        m_pairs.push_back(nullptr);
    }
    // The size passed counts pairs, not pointers: two attributes give a size of 2 over four
    // pointers and the closing null.
    XmlAttributes attributes() const { return XmlAttributes(m_pairs.data(), qsizetype(m_attributes.size())); }

private:
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<const char*> m_pairs;
};

// A null result becomes a marker text, so that a comparison tells a prefix without a binding from
// one bound to an empty URI.
QString uriOf(const XmlNamespaceScope& scope, QByteArrayView prefix)
{
    const QByteArray* uri = scope.uri(prefix);
    return uri ? QString::fromUtf8(*uri) : QStringLiteral("(none)");
}

} // namespace

class XmlNamespaceScopeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { wl::test::failOnWarnings(); }

    // A binding holds from its element to that element's end; an inner one hides an outer
    // one of the same prefix until it ends.
    void bindingsFollowTheElements()
    {
        XmlNamespaceScope scope;
        QCOMPARE(uriOf(scope, ""), QStringLiteral("(none)"));
        const Tag root(
            Pairs { { "xmlns", "urn:d" }, { "xmlns:a", "urn:a" }, { "version", "1.1" }, { "xmlnsx", "no" } });
        // Of the four attributes only xmlns and xmlns:a count as declarations; xmlnsx merely
        // begins with the same letters.
        QCOMPARE(scope.startElement(root.attributes()), 2);
        QCOMPARE(uriOf(scope, ""), QStringLiteral("urn:d"));
        QCOMPARE(uriOf(scope, "a"), QStringLiteral("urn:a"));
        QCOMPARE(uriOf(scope, "xmlnsx"), QStringLiteral("(none)"));
        const Tag inner(Pairs { { "xmlns:a", "urn:inner" }, { "xmlns", "" } });
        const std::uint64_t before = scope.generation();
        QCOMPARE(scope.startElement(inner.attributes()), 2);
        QVERIFY(scope.generation() != before);
        QCOMPARE(uriOf(scope, "a"), QStringLiteral("urn:inner"));
        QCOMPARE(uriOf(scope, ""), QString());
        const Tag plain(Pairs { { "k", "v" } });
        const std::uint64_t unchanged = scope.generation();
        QCOMPARE(scope.startElement(plain.attributes()), 0);
        QCOMPARE(scope.generation(), unchanged);
        // Even an element that declared nothing needs its own end: this one closes the plain
        // element, so the inner binding must still hold.
        scope.endElement();
        QCOMPARE(uriOf(scope, "a"), QStringLiteral("urn:inner"));
        scope.endElement();
        QCOMPARE(uriOf(scope, "a"), QStringLiteral("urn:a"));
        QCOMPARE(uriOf(scope, ""), QStringLiteral("urn:d"));
        scope.endElement();
        QCOMPARE(uriOf(scope, "a"), QStringLiteral("(none)"));
    }

    // However many bindings are in scope, and however many each element makes, a lookup
    // looks at one: the work per element stays the same as the declarations grow.
    void aLookupLooksAtOneBinding_data()
    {
        QTest::addColumn<int>("onTheRoot");
        QTest::addColumn<int>("onEachElement");
        QTest::newRow("few") << 2 << 1;
        QTest::newRow("many on the root") << 4096 << 1;
        QTest::newRow("many on every element") << 16 << 256;
    }

    void aLookupLooksAtOneBinding()
    {
        QFETCH(int, onTheRoot);
        QFETCH(int, onEachElement);
        // A count of 2 with stem "r" gives xmlns:r0 as urn:r0 and xmlns:r1 as urn:r1. The lookups
        // below need number 0, so each count must be at least 1.
        const auto declarations = [](int count, const std::string& stem) {
            Pairs attributes;
            for (int i = 0; i < count; ++i)
                attributes.emplace_back("xmlns:" + stem + std::to_string(i), "urn:" + stem + std::to_string(i));
            return Tag(std::move(attributes));
        };
        XmlNamespaceScope scope;
        // This Tag is gone after the statement, yet r0 is looked up later, so the scope cannot
        // rely on the tag's strings.
        scope.startElement(declarations(onTheRoot, "r").attributes());
        const Tag element = declarations(onEachElement, "e");
        constexpr int elements = 200;
        qint64 lookups = 0;
        for (int i = 0; i < elements; ++i) {
            scope.startElement(element.attributes());
            QCOMPARE(uriOf(scope, "r0"), QStringLiteral("urn:r0"));
            QCOMPARE(uriOf(scope, "e0"), QStringLiteral("urn:e0"));
            QCOMPARE(uriOf(scope, "undeclared"), QStringLiteral("(none)"));
            lookups += 3;
            scope.endElement();
        }
        // 200 elements with three lookups each allow 600 bindings in total. Walking through the
        // 4097 in scope in the second row would exceed that at the first undeclared prefix.
        QVERIFY2(qint64(scope.bindingsLookedAt()) <= lookups,
            qPrintable(
                QStringLiteral("%1 bindings looked at for %2 lookups").arg(scope.bindingsLookedAt()).arg(lookups)));
    }
};

WL_TEST_MAIN(XmlNamespaceScopeTest)
#include "tst_XmlNamespaceScope.moc"
