#include "platform/XmlEventReader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/support/XmlFlood.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cstring>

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

// Writes every event as one line, each piece of text by itself; takes no markup.
class PlainRecorder : public XmlEventHandler {
public:
    QStringList events;
    void startTag(QStringView name, const XmlAttributes&) override { events << u'<' + name.toString(); }
    void characters(QStringView text) override { events << u'"' + text.toString() + u'"'; }
    void endElement(QStringView name) override { events << u'/' + name.toString(); }
};

// The events of a pass without markup and what the parser scanned, from memory and from a
// device (read piece by piece), which must agree.
struct PlainPass {
    QStringList events;
    qint64 scanned = 0;
};

PlainPass plainPass(const QByteArray& xml)
{
    PlainRecorder fromMemory;
    PlainPass pass;
    try {
        pass.scanned = XmlEventReader::read(xml, fromMemory, 64);
        fromMemory.events << QStringLiteral("read");
    } catch (const XmlReadError& e) {
        fromMemory.events << QStringLiteral("error %1: %2").arg(int(e.kind())).arg(e.description());
    }
    PlainRecorder fromDevice;
    QBuffer device;
    device.setData(xml);
    device.open(QIODevice::ReadOnly);
    try {
        XmlEventReader::read(device, fromDevice, 64);
        fromDevice.events << QStringLiteral("read");
    } catch (const XmlReadError& e) {
        fromDevice.events << QStringLiteral("error %1: %2").arg(int(e.kind())).arg(e.description());
    }
    if (fromDevice.events != fromMemory.events)
        fromMemory.events << QStringLiteral("from a device: ") + fromDevice.events.join(u'|');
    pass.events = fromMemory.events;
    return pass;
}

// Writes elements, attributes and text as lines, the text between two tags joined into one
// line whatever markup stood in it, so that a pass with markup and one without compare.
class ContentRecorder : public XmlEventHandler {
public:
    explicit ContentRecorder(bool markup)
        : m_markup(markup)
    {
    }

    QStringList events;
    bool takesMarkup() const override { return m_markup; }
    void startTag(QStringView name, const XmlAttributes& attributes) override
    {
        QString line = u'<' + name.toString();
        for (qsizetype i = 0; i < attributes.size(); ++i)
            line += u' ' + attributes.name(i) + u'=' + attributes.value(i);
        events << line;
    }
    void characters(QStringView text) override { addText(text); }
    void cdata(QStringView text) override { addText(text); }
    void endElement(QStringView name) override { events << u'/' + name.toString(); }

private:
    void addText(QStringView text)
    {
        if (!events.isEmpty() && events.last().startsWith(u'"'))
            events.last() += text;
        else
            events << u'"' + text.toString();
    }

    bool m_markup;
};

// A device that gives at most `most` bytes a read, as a pipe or a slow disk may.
class TrickleDevice : public QIODevice {
public:
    TrickleDevice(const QByteArray& data, qint64 most)
        : m_data(data)
        , m_most(most)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* into, qint64 room) override
    {
        const qint64 size = std::min({ room, m_most, qint64(m_data.size()) - m_at });
        std::memcpy(into, m_data.constData() + m_at, std::size_t(size));
        m_at += size;
        return size;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_most;
    qint64 m_at = 0;
};

// The content of a pass and how it ended; pieces of at most `piece` bytes when not 0.
QStringList contentOutcome(const QByteArray& xml, bool markup, qint64 piece)
{
    ContentRecorder recorder(markup);
    try {
        if (piece == 0) {
            XmlEventReader::read(xml, recorder, 64);
        } else {
            TrickleDevice device(xml, piece);
            XmlEventReader::read(device, recorder, 64);
        }
        recorder.events << QStringLiteral("read");
    } catch (const XmlReadError& e) {
        recorder.events << QStringLiteral("error %1: %2").arg(int(e.kind())).arg(e.description());
    }
    return recorder.events;
}

// Every way of reading a document gives what reading it whole with its markup gives:
// without markup, and in pieces of 1 to 7 bytes, with and without.
void checkReadsOneWay(const QByteArray& xml)
{
    const QStringList whole = contentOutcome(xml, true, 0);
    QCOMPARE(contentOutcome(xml, false, 0), whole);
    for (qint64 piece = 1; piece <= 7; ++piece) {
        QCOMPARE(contentOutcome(xml, true, piece), whole);
        QCOMPARE(contentOutcome(xml, false, piece), whole);
    }
}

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
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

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

    // A handler that takes no markup gets no trace of comments and processing instructions:
    // the text around one arrives as one text, and markup that only looks like one (in a
    // CDATA section, the XML declaration) is read as before.
    void commentsAndInstructionsAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("events");
        const QStringList ab { "<a", "\"AB\"", "/a", "read" };
        QTest::newRow("comment in a text") << QByteArray("<a>A<!-- x -->B</a>") << ab;
        QTest::newRow("instruction in a text") << QByteArray("<a>A<?pi some data?>B</a>") << ab;
        QTest::newRow("marks inside") << QByteArray("<a>A<!-- a->b - c - d -->B</a>") << ab;
        QTest::newRow("instruction with marks inside") << QByteArray("<a>A<?pi a?b>c ? >?>B</a>") << ab;
        QTest::newRow("empty comment and instruction") << QByteArray("<a>A<!----><?p?>B</a>") << ab;
        QTest::newRow("around the root")
            << QByteArray("<?xml version=\"1.0\"?>\n<!-- before -->\n<?style x?>\n<a>AB</a>\n<!-- after -->\n") << ab;
        QTest::newRow("declared encoding kept")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!--\xE9--><a>\xE9<!--\xE9-->\xE9</a>")
            << QStringList { "<a", "\"\u00E9\u00E9\"", "/a", "read" };
        QTest::newRow("comment start inside a CDATA section")
            << QByteArray("<a><![CDATA[<!-- no comment <?no pi?>]]></a>")
            << QStringList { "<a", "\"<!-- no comment <?no pi?>\"", "/a", "read" };
        QTest::newRow("comment in UTF-16")
            << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(u"<a>A<!-- x -->B</a>"), 38) << ab;
    }

    void commentsAndInstructionsAreLeftOut()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, events);
        QCOMPARE(plainPass(xml).events, events);
    }

    // Wherever a piece of the input ends inside the start or the end of a comment, an
    // instruction, a CDATA section or the declaration, the events are the same.
    void markupCutByTheEndOfAPiece()
    {
        constexpr qsizetype piece = 256 * 1024;
        const QByteArray markups[] = { "<!--c-->", "<?p d?>", "<!---->", "<![CDATA[]]>" };
        for (const QByteArray& markup : markups) {
            for (qsizetype before = piece - 12; before <= piece + 2; ++before) {
                const QByteArray xml = "<a>" + QByteArray(before - 3, 'A') + markup + "B</a>";
                const QStringList events = plainPass(xml).events;
                QCOMPARE(events, QStringList({ "<a", u'"' + QString(before - 3, u'A') + QStringLiteral("B\""), "/a", "read" }));
            }
        }
        const QByteArray declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        QCOMPARE(plainPass(declared + "<a>\xE9</a>").events, QStringList({ "<a", "\"\u00E9\"", "/a", "read" }));
    }

    // A comment or an instruction longer than the longest token is passed over as it
    // arrives: the parser never scans it.
    void aLongCommentIsPassedOverAsItArrives_data()
    {
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<QByteArray>("close");
        QTest::newRow("comment") << QByteArray("<!--") << QByteArray("-->");
        QTest::newRow("instruction") << QByteArray("<?long ") << QByteArray("?>");
    }

    void aLongCommentIsPassedOverAsItArrives()
    {
        QFETCH(QByteArray, open);
        QFETCH(QByteArray, close);
        const QByteArray filler = QByteArray("- ?\n").repeated(int(XmlEventReader::maximumToken / 4) + 1024);
        const QByteArray xml = "<a>A" + open + filler + close + "B</a>";
        const PlainPass pass = plainPass(xml);
        QCOMPARE(pass.events, QStringList({ "<a", "\"AB\"", "/a", "read" }));
        QVERIFY2(pass.scanned < 1024, qPrintable(QString::number(pass.scanned)));
    }

    // A document reads one way, whether the reader leaves its markup out or not, and
    // however few bytes each read of it gives.
    void oneDocumentReadsOneWay_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("end");
        const QString read = QStringLiteral("read");
        const auto invalid = [](int line, int column) {
            return QStringLiteral("error %1: not well-formed (invalid token) (line %2, column %3)")
                .arg(int(XmlReadError::Kind::notWellFormed))
                .arg(line)
                .arg(column);
        };
        QTest::newRow("a comment's start in an attribute value")
            << QByteArray("<r a=\"<!-- c -->\"/>") << invalid(1, 6);
        QTest::newRow("an instruction's start in an attribute value")
            << QByteArray("<r a='x' b=\"<?p d?>\"/>") << invalid(1, 12);
        QTest::newRow("a tag's end in a value before a comment")
            << QByteArray("<r a=\">\" b='\"'><!-- c --></r>") << read;
        QTest::newRow("a byte no character in a comment") << QByteArray("<r><!--\xFF--></r>") << invalid(1, 7);
        QTest::newRow("a control character in an instruction") << QByteArray("<r><?p \x01?></r>") << invalid(1, 7);
        QTest::newRow("a character written too long in a comment")
            << QByteArray("<r>\n<!--ab\xE0\x80\x80--></r>") << invalid(2, 6);
        QTest::newRow("a character that is none in XML, in a comment")
            << QByteArray("<r><!--\xEF\xBF\xBE--></r>") << invalid(1, 7);
        QTest::newRow("characters of every length in a comment")
            << QByteArray("<r>a<!--\xC3\xA9 \xE2\x98\xBA \xF0\x9D\x84\x9E-->b</r>") << read;
        QTest::newRow("an instruction whose target is no name") << QByteArray("<r><? x?></r>") << invalid(1, 5);
        QTest::newRow("an instruction whose target runs into a slash")
            << QByteArray("<r><?pi/x?></r>") << invalid(1, 7);
        QTest::newRow("an instruction whose target ends in a lone question mark")
            << QByteArray("<r><?pi?x ?></r>") << invalid(1, 8);
        QTest::newRow("an instruction with a tab after its target") << QByteArray("<r><?pi\tx?></r>") << read;
        QTest::newRow("the declaration after a comment")
            << QByteArray("<!-- x --><?xml version=\"1.0\"?><r/>")
            << QStringLiteral("error %1: XML or text declaration not at start of entity (line 1, column 10)")
                   .arg(int(XmlReadError::Kind::notWellFormed));
        QTest::newRow("a declared Windows encoding with a control character")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><!--\x02--></r>") << invalid(1, 52);
        QTest::newRow("a declared single-byte encoding with a control character")
            << QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r><!--\x02--></r>") << invalid(1, 50);
        QTest::newRow("ASCII declared, a byte beyond it in a comment")
            << QByteArray("<?xml version=\"1.0\" encoding=\"us-ascii\"?><r><!--\xC3\xA9--></r>") << invalid(1, 48);
        QTest::newRow("a declared single-byte encoding, its characters in a comment")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>a<!--\x80\xE9-->b</r>") << read;
        QTest::newRow("a byte order mark and a long declaration") << "\xEF\xBB\xBF<?xml version=\"1.0\""
                + QByteArray(40, ' ') + "encoding=\"ISO-8859-1\"?><r>\xE9<!--\xE9--></r>"
                                                                  << read;
    }

    void oneDocumentReadsOneWay()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, end);
        QCOMPARE(contentOutcome(xml, true, 0).last(), end);
        checkReadsOneWay(xml);
    }

    // Every document the tests read, read whole and in pieces, with and without markup,
    // gives the same events.
    void everyFixtureReadsOneWay()
    {
        const QDir root(wl::test::fixturePath(QString()));
        QDirIterator files(root.path(), { u"*.gpx"_s, u"*.xml"_s }, QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QByteArray xml = file.readAll();
            checkReadsOneWay(xml);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(u"in "_s + root.relativeFilePath(path)));
            ++count;
        }
        QVERIFY(count > 10);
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
        // Where a reader passes comments over, a refusal still names the place in the file.
        QTest::newRow("after comments of several lines")
            << QByteArray("<a><!--\n\xC3\xA9\n--><!--\xC3\xA9--><?p\n?>x</b>") << int(XmlReadError::Kind::notWellFormed)
            << QStringLiteral("mismatched tag (line 4, column 5)");
        QTest::newRow("two dashes in a comment") << QByteArray("<a><!-- a -- b --></a>")
                                                 << int(XmlReadError::Kind::notWellFormed)
                                                 << QStringLiteral("not well-formed (invalid token) (line 1, column 12)");
        QTest::newRow("comment not closed") << QByteArray("<a>x<!-- open") << int(XmlReadError::Kind::notWellFormed)
                                            << QStringLiteral("unclosed token (line 1, column 4)");
        const QByteArray longValue(XmlEventReader::maximumToken + 1, 'v');
        QTest::newRow("an attribute value longer than a token may be")
            << "<a>\n <b k=\"" + longValue + "\"/></a>" << int(XmlReadError::Kind::tooLong)
            << QStringLiteral("A tag, an attribute value or a comment is longer than 16 MB (line 2, column 1)");
        QTest::newRow("blanks in a tag")
            << "<a>\n <b" + QByteArray(XmlEventReader::maximumToken + 1, ' ') + "/></a>"
            << int(XmlReadError::Kind::tooLong)
            << QStringLiteral("A tag, an attribute value or a comment is longer than 16 MB (line 2, column 1)");
    }

    void refusals()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, kind);
        QFETCH(QString, end);
        // A handler that takes markup and one that does not are refused alike.
        const QString error = QStringLiteral("error %1: %2").arg(kind).arg(end);
        QCOMPARE(outcome(xml).last(), error);
        QCOMPARE(plainPass(xml).events.last(), error);
    }
};

WL_TEST_MAIN(XmlEventReaderTest)
#include "tst_XmlEventReader.moc"
