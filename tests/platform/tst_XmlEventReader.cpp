#include "platform/XmlEventReader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XmlFlood.h"

using namespace wl;

namespace {

// Writes every event as one line, markup included.
class MarkupRecorder : public XmlEventHandler {
public:
    QStringList events;
    bool takesMarkup() const override { return true; }
    void startTag(QStringView name, const XmlAttributes& attributes) override
    {
        QString line = u'<' + name.toString();
        for (qsizetype i = 0; i < attributes.size(); ++i)
            line += u' ' + attributes.name(i) + u'=' + attributes.value(i);
        events << line;
    }
    void characters(QStringView text) override { events << u'"' + text.toString() + u'"'; }
    void endElement(QStringView name) override { events << u'/' + name.toString(); }
    void comment(QStringView text) override { events << QStringLiteral("comment ") + text.toString(); }
    void processingInstruction(QStringView target, QStringView data) override
    {
        events << QStringLiteral("pi %1|%2").arg(target, data);
    }
    void cdata(QStringView text) override { events << QStringLiteral("cdata ") + text.toString(); }
};

QStringList outcome(const QByteArray& xml, bool alongside, int maximumDepth = 64)
{
    MarkupRecorder recorder;
    try {
        if (alongside)
            XmlEventReader::readAlongside(xml, recorder, maximumDepth);
        else
            XmlEventReader::read(xml, recorder, maximumDepth);
        recorder.events << QStringLiteral("read");
    } catch (const XmlReadError& e) {
        recorder.events << QStringLiteral("error %1: %2").arg(int(e.kind())).arg(e.description());
    }
    return recorder.events;
}

} // namespace

class XmlEventReaderTest : public QObject {
    Q_OBJECT

private slots:
    // A handler that takes markup gets comments and processing instructions around and
    // inside the root, and each CDATA section by itself; white space outside the root is
    // not reported.
    void markupArrivesApart()
    {
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<!--before-->\n<?pi  data here ?>\n"
                               "<a k='1'>x &lt; y<![CDATA[]]>q<![CDATA[<b>]]>r<!--in-->s\r\nt</a>\n<!--after-->\n";
        QCOMPARE(outcome(xml, false),
            QStringList({ "comment before", "pi pi|data here ", "<a k=1", "\"x < y\"", "cdata ", "\"q\"", "cdata <b>",
                "\"r\"", "comment in", "\"s\nt\"", "/a", "comment after", "read" }));
    }

    // Markup crosses to the handler's thread like every other event.
    void alongsideMatchesOneThread_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QByteArray body;
        for (int i = 0; body.size() < 1'100'000; ++i) {
            body += "<p n=\"" + QByteArray::number(i) + "\">text " + QByteArray::number(i) + "<!-- c" + QByteArray::number(i)
                + " --><?t d" + QByteArray::number(i) + "?><![CDATA[<" + QByteArray::number(i) + ">]]></p>\n";
        }
        QTest::newRow("whole") << "<r>" + body + "</r>";
        QTest::newRow("an attribute flood, cut short") << "<r" + test::attributeFlood(20'000) + ">" + body;
    }

    void alongsideMatchesOneThread()
    {
        QFETCH(QByteArray, xml);
        const QStringList here = outcome(xml, false);
        QVERIFY(here.size() > 1000);
        QCOMPARE(outcome(xml, true), here);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("end");
        QTest::newRow("document type") << QByteArray("<!DOCTYPE a><a/>") << int(XmlReadError::Kind::documentType)
                                       << QStringLiteral("Document type declarations are not supported (line 1, column 11)");
        QTest::newRow("deeper than the limit")
            << QByteArray("<a>").repeated(65) << int(XmlReadError::Kind::tooDeep)
            << QStringLiteral("Elements are nested more than 64 levels deep (line 1, column 192)");
        QTest::newRow("not well-formed") << QByteArray("<a></b>") << int(XmlReadError::Kind::notWellFormed)
                                         << QStringLiteral("mismatched tag (line 1, column 5)");
    }

    void refusals()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, kind);
        QFETCH(QString, end);
        const QStringList events = outcome(xml, false);
        QCOMPARE(events.last(), QStringLiteral("error %1: %2").arg(kind).arg(end));
    }
};

WL_TEST_MAIN(XmlEventReaderTest)
#include "tst_XmlEventReader.moc"
