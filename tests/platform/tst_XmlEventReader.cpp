#include "platform/XmlEventReader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XmlFlood.h"

#include <QBuffer>

#include <algorithm>

using namespace wl;
using namespace Qt::StringLiterals;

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

// Writes the events as lines like MarkupRecorder, text that arrives in several calls
// joined into one line, and notes the longest chunk of text handed over (in UTF-8 bytes).
class ChunkRecorder : public XmlEventHandler {
public:
    ChunkRecorder(bool chunks, bool utf8, bool markup)
        : m_chunks(chunks)
        , m_utf8(utf8)
        , m_markup(markup)
    {
    }

    QStringList events;
    qsizetype longestChunk = 0;

    bool takesLongTextInChunks() const override { return m_chunks; }
    bool takesUtf8Text() const override { return m_utf8; }
    bool takesMarkup() const override { return m_markup; }
    void startTag(QStringView name, const XmlAttributes&) override { events << u'<' + name.toString(); }
    void characters(QStringView text) override { addText(text.toString()); }
    void utf8Characters(QByteArrayView text) override { addText(QString::fromUtf8(text)); }
    void endElement(QStringView name) override { events << u'/' + name.toString(); }
    void cdata(QStringView text) override
    {
        longestChunk = std::max(longestChunk, text.toUtf8().size());
        events << QStringLiteral("cdata ") + text.toString();
    }

private:
    void addText(const QString& text)
    {
        longestChunk = std::max(longestChunk, text.toUtf8().size());
        if (!events.isEmpty() && events.last().startsWith(u'"'))
            events.last() += text;
        else
            events << u'"' + text;
    }

    bool m_chunks;
    bool m_utf8;
    bool m_markup;
};

QStringList outcome(const QByteArray& xml, int maximumDepth = 64)
{
    MarkupRecorder recorder;
    try {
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
        QCOMPARE(outcome(xml),
            QStringList({ "comment before", "pi pi|data here ", "<a k=1", "\"x < y\"", "cdata ", "\"q\"", "cdata <b>",
                "\"r\"", "comment in", "\"s\nt\"", "/a", "comment after", "read" }));
    }

    // A handler that gathers text itself gets a long text in chunks as it is read, so the
    // reader never holds it whole: blanks between elements as well as long texts of
    // characters of every length, from memory or a device. What
    // arrives is the text as written, joined; a CDATA section a handler takes as markup
    // stays whole.
    void longTextArrivesInChunks_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("markup");
        const QByteArray blanks = QByteArray("  \n\t \r\n").repeated(600'000);
        const QString blankText = QString::fromUtf8(blanks).replace(u"\r\n"_s, u"\n"_s);
        QTest::newRow("blanks between elements")
            << "<a>" + blanks + "<b/>" + blanks + "</a>"
            << QStringList { u"<a"_s, u'"' + blankText, u"<b"_s, u"/b"_s, u'"' + blankText, u"/a"_s } << false;
        const QByteArray mixed = QByteArray("x\u00e9\u20ac\U0001F600").repeated(400'000);
        QTest::newRow("characters of one to four bytes")
            << "<a>" + mixed + "</a>" << QStringList { u"<a"_s, u'"' + QString::fromUtf8(mixed), u"/a"_s } << false;
        const QByteArray section = QByteArray("<c> ").repeated(300'000);
        QTest::newRow("a CDATA section")
            << "<a>" + blanks.left(200'000) + "<![CDATA[" + section + "]]></a>"
            << QStringList { u"<a"_s, u'"' + QString::fromUtf8(blanks.left(200'000)).replace(u"\r\n"_s, u"\n"_s),
                   u"cdata "_s + QString::fromUtf8(section), u"/a"_s }
            << true;
    }

    void longTextArrivesInChunks()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, events);
        QFETCH(bool, markup);
        for (const bool utf8 : { false, true }) {
            for (const bool fromDevice : { false, true }) {
                ChunkRecorder recorder(true, utf8, markup);
                QBuffer device;
                device.setData(xml);
                QVERIFY(device.open(QIODevice::ReadOnly));
                if (fromDevice)
                    XmlEventReader::read(device, recorder, 8);
                else
                    XmlEventReader::read(xml, recorder, 8);
                QCOMPARE(recorder.events, events);
                // A chunk, and what the parser reads in one go on top of it, at most.
                if (!markup)
                    QVERIFY2(recorder.longestChunk <= XmlEventReader::textChunk + 256 * 1024,
                        qPrintable(QString::number(recorder.longestChunk)));
            }
        }
        // Without asking for chunks a handler gets each text whole.
        ChunkRecorder whole(false, false, markup);
        XmlEventReader::read(xml, whole, 8);
        QCOMPARE(whole.events, events);
        qsizetype longest = 0;
        for (const QString& event : std::as_const(events)) {
            if (event.startsWith(u'"'))
                longest = std::max(longest, event.mid(1).toUtf8().size());
            else if (event.startsWith(u"cdata "))
                longest = std::max(longest, event.mid(6).toUtf8().size());
        }
        QCOMPARE(whole.longestChunk, longest);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("end");
        QTest::newRow("document type") << QByteArray("<!DOCTYPE a><a/>") << int(XmlReadError::Kind::documentType)
                                       << QStringLiteral(
                                              "Document type declarations are not supported (line 1, column 11)");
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
        const QStringList events = outcome(xml);
        QCOMPARE(events.last(), QStringLiteral("error %1: %2").arg(kind).arg(end));
    }
};

WL_TEST_MAIN(XmlEventReaderTest)
#include "tst_XmlEventReader.moc"
