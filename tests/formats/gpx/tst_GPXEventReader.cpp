/*
 * Runs GPX documents through the event reader and compares the complete list of events, or the way
 * the pass ended, with what is expected. Small handlers do the recording: Recorder turns each
 * event into a line of text, and its subclasses take UTF-8 text or throw at a chosen tag. read
 * hands names on as written, while readDocument names elements by namespace and counts those left
 * out. Many documents go through twice, from memory and from a device, because both ways must give
 * the same events. Each test builds its own handler, so nothing carries over between them.
 */
#include "formats/gpx/GPXEventReader.h"
#include "formats/gpx/GPXImportParserError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace wl;

namespace {

// Writes every event as one line, so a test can compare the whole pass.
class Recorder : public GPXEventHandler {
public:
    // A start tag becomes an angle bracket, the name and its attributes as name=value in the order
    // received; text is put in quotes and an end tag gets a slash. Every call adds its own line,
    // so text delivered in two pieces would show up as two lines.
    QStringList events;
    void startElement(QStringView name, const QXmlStreamAttributes& attributes) override
    {
        QString line = u'<' + name.toString();
        for (const auto& a : attributes)
            line += u' ' + a.qualifiedName().toString() + u'=' + a.value().toString();
        events << line;
    }
    void characters(QStringView text) override
    {
        // Text of white space alone is skipped, so the line breaks in the test documents need not
        // be listed. Other text is recorded untrimmed, as in the expected "a " of the metadata
        // row.
        if (!text.trimmed().isEmpty())
            events << u'"' + text.toString() + u'"';
    }
    void endElement(QStringView name) override { events << u'/' + name.toString(); }
};

// A Recorder that takes its text as the parser's UTF-8.
class Utf8Recorder : public Recorder {
public:
    bool takesUtf8Text() const override { return true; }
    // The base class is named explicitly: a plain call to characters would reach the override
    // below and record its marker instead of the text.
    void utf8Characters(QByteArrayView text) override { Recorder::characters(QString::fromUtf8(text)); }
    // Must not be called once takesUtf8Text is true. If it is, this line appears in the events and
    // the comparison with a plain Recorder fails.
    void characters(QStringView) override { events << QStringLiteral("UTF-16 text"); }
};

// A Recorder that throws at its `stopAt`-th start tag (never when 0).
class StoppingRecorder : public Recorder {
public:
    explicit StoppingRecorder(int stopAt)
        : m_stopAt(stopAt)
    {
    }
    void startElement(QStringView name, const QXmlStreamAttributes& attributes) override
    {
        // Counted before the comparison, so the first tag is number 1 and a stopAt of 0 never
        // matches. The tag that throws is not recorded, as the base class is called after the
        // check.
        if (++m_starts == m_stopAt)
            throw GPXImportParserError::invalidStructure(QStringLiteral("stopped at %1").arg(m_starts));
        Recorder::startElement(name, attributes);
    }

private:
    int m_stopAt;
    int m_starts = 0;
};

// A document of about `points` track points with something of every kind of event: entities
// and character references, CDATA, comments and processing instructions inside text,
// non-ASCII names and text, a text longer than a block and a start tag with thousands of
// attributes.
QByteArray variedDocument(int points)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns:ü=\"x\">\n";
    xml += "<metadata><name>Pässe &amp; Täler &#x263A;</name><desc><![CDATA[<b>bold</b>]]> and "
           "<!-- a comment -->more<?pi here?> text</desc></metadata>\n";
    xml += "<wpt lat=\"1\" lon=\"2\"><desc>" + QByteArray(100'000, 'x') + "</desc></wpt>\n<ü:wide";
    // Each value holds an entity, so the parser has to decode all 5000 of them and cannot hand on
    // the source bytes as they stand.
    for (int i = 0; i < 5000; ++i)
        xml += " a" + QByteArray::number(i) + "=\"v&lt;" + QByteArray::number(i) + "\"";
    xml += "/>\n<trk><name>Ride</name><trkseg>\n";
    for (int i = 0; i < points; ++i) {
        xml += "<trkpt lat=\"46." + QByteArray::number(i) + "\" lon=\"7.5\" note=\"" + QByteArray(200, 'n') + "\"><ele>"
            + QByteArray::number(i % 900) + "</ele><time>2024-05-01T06:00:00Z</time></trkpt>\n";
    }
    return xml + "</trkseg></trk>\n</gpx>\n";
}

// What a pass did: its events, then how it ended.
QStringList passOutcome(bool fromDevice, const QByteArray& xml, int stopAt)
{
    // The recorder lives outside the try block, so the events delivered before a failure are kept
    // and can be compared as well.
    StoppingRecorder recorder(stopAt);
    QString end;
    try {
        qint64 scanned = 0;
        if (fromDevice) {
            QBuffer buffer;
            buffer.setData(xml);
            buffer.open(QIODevice::ReadOnly);
            scanned = GPXEventReader::read(buffer, recorder);
        } else {
            scanned = GPXEventReader::read(xml, recorder);
        }
        // The number of scanned bytes becomes part of the outcome, so a comparison of two outcomes
        // also requires both inputs to have been scanned to the same extent.
        end = QStringLiteral("read, %1 bytes scanned").arg(scanned);
    } catch (const GPXImportParserError& e) {
        end = QStringLiteral("error %1: %2").arg(int(e.kind())).arg(e.reason());
    }
    return recorder.events << end;
}

} // namespace

class GPXEventReaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // read applies no namespace rules: prefixes stay, declarations arrive as ordinary attributes,
    // and even a prefix that was never declared passes. The entity and the character reference are
    // decoded and joined to the text around them in a single event.
    void namesAsWritten()
    {
        Recorder r;
        GPXEventReader::read("<?xml version=\"1.0\"?>\n"
                             "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                             "xmlns:g=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\n"
                             "<rtept lat=\"1\" lon=\"2\"><g:rpt lat=\"3\" lon=\"4\"/>"
                             "<undeclared:x>a &amp; b&#33;</undeclared:x></rtept></gpx>",
            r);
        QCOMPARE(r.events,
            QStringList({ "<gpx xmlns=http://www.topografix.com/GPX/1/1 "
                          "xmlns:g=http://www.garmin.com/xmlschemas/GpxExtensions/v3",
                "<rtept lat=1 lon=2", "<g:rpt lat=3 lon=4", "/g:rpt", "<undeclared:x", "\"a & b!\"", "/undeclared:x",
                "/rtept", "/gpx" }));
    }

    // Read as GPX, elements are named by namespace whatever their prefix, and an element
    // where GPX does not allow it never arrives, nor anything inside it.
    void namesByNamespace_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("outOfPlace");
        // GPX elements lose whatever prefix the file gave them, and the known extension namespaces
        // get fixed ones: e becomes gpxx and t becomes trp. A handler can therefore compare names
        // as plain text. The declarations on the root stay as written.
        QTest::newRow("prefixed GPX and extensions")
            << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" "
                          "xmlns:e=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                          "xmlns:t=\"http://www.garmin.com/xmlschemas/TripExtensions/v2\"><g:rte><g:rtept lat=\"1\" "
                          "lon=\"2\"><g:extensions><e:RoutePointExtension><e:rpt lat=\"3\" lon=\"4\"/>"
                          "</e:RoutePointExtension><t:ViaPoint/></g:extensions></g:rtept></g:rte></g:gpx>")
            << QStringList { "<gpx xmlns:g=http://www.topografix.com/GPX/1/1 "
                             "xmlns:e=http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
                             "xmlns:t=http://www.garmin.com/xmlschemas/TripExtensions/v2",
                   "<rte", "<rtept lat=1 lon=2", "<extensions", "<gpxx:RoutePointExtension", "<gpxx:rpt lat=3 lon=4",
                   "/gpxx:rpt", "/gpxx:RoutePointExtension", "<trp:ViaPoint", "/trp:ViaPoint", "/extensions", "/rtept",
                   "/rte", "/gpx" }
            << 0;
        // gpxwl is accepted without a declaration. X and y are in another namespace without a
        // prefix; their names are not GPX names, so they can be handed on as they are.
        QTest::newRow("the own prefixes undeclared, a default namespace declared inside")
            << QByteArray("<gpx><wpt lat=\"1\" lon=\"2\"><extensions><gpxwl:PoiSymbol>s</gpxwl:PoiSymbol>"
                          "<X xmlns=\"urn:x\"><y>z</y></X></extensions></wpt></gpx>")
            << QStringList { "<gpx", "<wpt lat=1 lon=2", "<extensions", "<gpxwl:PoiSymbol", "\"s\"",
                   "/gpxwl:PoiSymbol", "<X xmlns=urn:x", "<y", "\"z\"", "/y", "/X", "/extensions", "/wpt", "/gpx" }
            << 0;
        // Three elements are counted: the waypoint inside a waypoint, bogus, and the segment
        // inside a segment. What lies inside a left-out element is dropped with it and not counted
        // again, such as the name and the third waypoint. The gpxx element belongs to another
        // namespace, so it is renamed and kept.
        QTest::newRow("left out with all inside")
            << QByteArray("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"1\" lon=\"2\"><wpt><name>n"
                          "</name><wpt/></wpt><gpxx:rpt xmlns:gpxx=\"urn:not-garmin\"/><bogus/><name>w</name></wpt>"
                          "<trk><trkseg><trkseg/></trkseg></trk></gpx>")
            << QStringList { "<gpx xmlns=http://www.topografix.com/GPX/1/1", "<wpt lat=1 lon=2",
                   "<gpxx_:rpt xmlns:gpxx=urn:not-garmin xmlns:gpxx_=urn:not-garmin", "/gpxx_:rpt", "<name", "\"w\"",
                   "/name", "/wpt", "<trk", "<trkseg", "/trkseg", "/trk", "/gpx" }
            << 3;
        // Inside metadata names keep their prefixes, even for GPX elements, and trp stays although
        // it is bound elsewhere. g:wpt is left out and counted; g:name within the extensions is
        // left out without being counted, as in the row about a ride's own values.
        QTest::newRow("metadata as written, items and GPX in its extensions left out")
            << QByteArray("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:trp=\"urn:t\"><metadata "
                          "xmlns=\"urn:n\" xmlns:g=\"http://www.topografix.com/GPX/1/1\"><name>n</name><g:desc>a "
                          "<g:b>b</g:b></g:desc><g:wpt/><g:extensions><trp:plan/><g:name/></g:extensions>"
                          "</metadata><wpt lat=\"1\" lon=\"2\"/></gpx>")
            << QStringList { "<gpx xmlns=http://www.topografix.com/GPX/1/1 xmlns:trp=urn:t",
                   "<metadata xmlns=urn:n xmlns:g=http://www.topografix.com/GPX/1/1", "<name", "\"n\"", "/name",
                   "<g:desc", "\"a \"", "<g:b", "\"b\"", "/g:b", "/g:desc", "<g:extensions", "<trp:plan", "/trp:plan",
                   "/g:extensions", "/metadata", "<wpt lat=1 lon=2", "/wpt", "/gpx" }
            << 1;
        // The root itself is out of place, so nothing arrives, and the whole document counts as
        // one element.
        QTest::newRow("a root other than gpx") << QByteArray("<wpt lat=\"1\" lon=\"2\"><name>n</name></wpt>")
                                               << QStringList {} << 1;
        QTest::newRow("a root of another namespace")
            << QByteArray("<doc xmlns=\"urn:x\"><wpt lat=\"1\" lon=\"2\"><name>n</name></wpt></doc>") << QStringList {}
            << 1;
        // The first wpt belongs to urn:x but looks like a waypoint. It is handed on as ns:wpt with
        // a matching declaration added, so a handler cannot take it for one, while k resembles
        // nothing in GPX and keeps its name. The second wpt really is GPX, but inside a foreign
        // element, so it is left out and counted.
        QTest::newRow("GPX's names inside an element of another namespace")
            << QByteArray("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><x xmlns=\"urn:x\"><wpt lat=\"1\" "
                          "lon=\"2\"><name>n</name></wpt><k>v</k></x><f:y xmlns:f=\"urn:f\"><wpt "
                          "xmlns=\"http://www.topografix.com/GPX/1/1\" lat=\"3\" lon=\"4\"/></f:y></gpx>")
            << QStringList { "<gpx xmlns=http://www.topografix.com/GPX/1/1", "<x xmlns=urn:x",
                   "<ns:wpt lat=1 lon=2 xmlns:ns=urn:x", "<ns:name xmlns:ns=urn:x", "\"n\"", "/ns:name", "/ns:wpt",
                   "<k", "\"v\"", "/k", "/x", "<f:y xmlns:f=urn:f", "/f:y", "/gpx" }
            << 1;
        // A handler recognises extensions by prefix, so one bound to another namespace must not
        // reach it under the known name. It gets an underscore, trp to trp_, and the new prefix is
        // declared on that element, after the attributes it already had.
        QTest::newRow("the own prefixes bound to other namespaces")
            << QByteArray("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:trp=\"urn:other\"><rte><rtept "
                          "lat=\"1\" lon=\"2\"><gpxx:rpt xmlns:gpxx=\"urn:other\" lat=\"3\" lon=\"4\"/><extensions>"
                          "<trp:ShapingPoint/><gpxwl:x xmlns:gpxwl=\"urn:w\"/></extensions></rtept></rte></gpx>")
            << QStringList { "<gpx xmlns=http://www.topografix.com/GPX/1/1 xmlns:trp=urn:other", "<rte",
                   "<rtept lat=1 lon=2", "<gpxx_:rpt xmlns:gpxx=urn:other lat=3 lon=4 xmlns:gpxx_=urn:other",
                   "/gpxx_:rpt", "<extensions", "<trp_:ShapingPoint xmlns:trp_=urn:other", "/trp_:ShapingPoint",
                   "<gpxwl_:x xmlns:gpxwl=urn:w xmlns:gpxwl_=urn:w", "/gpxwl_:x", "/extensions", "/rtept", "/rte",
                   "/gpx" }
            << 0;
        // trp_ already means urn:b here. Reusing it would put the element into the wrong
        // namespace, so the renamed prefix gets a number, trp_2.
        QTest::newRow("an own prefix bound elsewhere, the prefix it is handed on under taken")
            << QByteArray("<gpx xmlns:trp=\"urn:a\" xmlns:trp_=\"urn:b\"><wpt lat=\"1\" lon=\"2\"><trp:a><trp_:b/>"
                          "</trp:a></wpt></gpx>")
            << QStringList { "<gpx xmlns:trp=urn:a xmlns:trp_=urn:b", "<wpt lat=1 lon=2", "<trp_2:a xmlns:trp_2=urn:a",
                   "<trp_:b", "/trp_:b", "/trp_2:a", "/wpt", "/gpx" }
            << 0;
        // power, cadence and name carry no prefix and so fall into the default GPX namespace,
        // where they do not belong in extensions. They are dropped without adding to the count, as
        // is the wpt inside the kept surface element: the expected count is 0.
        QTest::newRow("a ride's own values in extensions")
            << QByteArray("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg><trkpt lat=\"1\" lon=\"2\">"
                          "<extensions><power>200</power><cadence>80</cadence><name>x</name><s:surface "
                          "xmlns:s=\"urn:s\"><wpt/></s:surface></extensions></trkpt></trkseg></trk></gpx>")
            << QStringList { "<gpx xmlns=http://www.topografix.com/GPX/1/1", "<trk", "<trkseg", "<trkpt lat=1 lon=2",
                   "<extensions", "<s:surface xmlns:s=urn:s", "/s:surface", "/extensions", "/trkpt", "/trkseg", "/trk",
                   "/gpx" }
            << 0;
        // The https spelling of the namespace is treated as the same one, so the elements lose
        // their prefix as usual, while the declaration on the root is handed on unchanged.
        QTest::newRow("GPX 1.1's namespace written with https")
            << QByteArray("<g:gpx xmlns:g=\"https://www.topografix.com/GPX/1/1\"><g:wpt lat=\"1\" lon=\"2\"><g:name>n"
                          "</g:name></g:wpt></g:gpx>")
            << QStringList { "<gpx xmlns:g=https://www.topografix.com/GPX/1/1", "<wpt lat=1 lon=2", "<name", "\"n\"",
                   "/name", "/wpt", "/gpx" }
            << 0;
    }

    void namesByNamespace()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, expected);
        QFETCH(int, outOfPlace);
        Recorder fromMemory;
        // The counter and the events are checked for both sources, so a difference between reading
        // in one piece and reading from a device fails here.
        QCOMPARE(GPXEventReader::readDocument(xml, fromMemory).elementsOutOfPlace, outOfPlace);
        QCOMPARE(fromMemory.events, expected);
        Recorder fromDevice;
        QBuffer device;
        device.setData(xml);
        device.open(QIODevice::ReadOnly);
        QCOMPARE(GPXEventReader::readDocument(device, fromDevice).elementsOutOfPlace, outOfPlace);
        QCOMPARE(fromDevice.events, expected);
    }

    // Thousands of distinct names, more than the reader keeps converted, nested in elements
    // of names it keeps: every end tag still names its own element.
    void endTagsNameTheirElements()
    {
        // The comment takes the document past 1 MB without adding an event, so the expected list
        // needs no entry for it.
        QByteArray xml = "<gpx><!--" + QByteArray(1024 * 1024, 'x') + "-->";
        QStringList expected { "<gpx" };
        for (int i = 0; i < 2'000; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Each round brings two names not seen before, 4000 in all, while c comes back every
            // time. The end tag of a follows two other elements, so the name may not be taken from
            // the element closed last.
            xml += "<a" + n + " k=\"v\"><b" + n + ">t" + n + "</b" + n + "><c/></a" + n + ">\n";
            const QString s = QString::number(i);
            expected << "<a" + s + " k=v"
                     << "<b" + s << "\"t" + s + "\""
                     << "/b" + s << "<c"
                     << "/c"
                     << "/a" + s;
        }
        xml += "</gpx>";
        expected << "/gpx";
        Recorder r;
        GPXEventReader::read(xml, r);
        QCOMPARE(r.events, expected);
    }

    // A handler that keeps only the text an end tag closes is not handed the text in front
    // of a start tag; the text an end tag closes still arrives.
    void textBeforeStartTags_data()
    {
        QTest::addColumn<bool>("uses");
        QTest::addColumn<QStringList>("expected");
        // x is followed by the start of b, y is closed by b's end tag and z by a's. The two lists
        // differ in x alone, so z shows that text after a child element still counts as closed by
        // an end tag.
        const QStringList all { "<gpx", "<a", "\"x\"", "<b", "\"y\"", "/b", "\"z\"", "/a", "/gpx" };
        const QStringList closed { "<gpx", "<a", "<b", "\"y\"", "/b", "\"z\"", "/a", "/gpx" };
        QTest::newRow("used") << true << all;
        QTest::newRow("not used") << false << closed;
    }
    void textBeforeStartTags()
    {
        QFETCH(bool, uses);
        QFETCH(QStringList, expected);
        class ClosedTextRecorder : public Recorder {
        public:
            bool uses = true;
            // Recorder does not override this and receives such text, so a handler has to decline
            // it explicitly.
            bool usesTextBeforeStartTags() const override { return uses; }
        };
        ClosedTextRecorder r;
        r.uses = uses;
        const QByteArray xml = "<!--" + QByteArray(1024 * 1024, 'x') + "-->\n<gpx>\n<a>x<b>y</b>z</a>\n</gpx>";
        GPXEventReader::read(xml, r);
        QCOMPARE(r.events, expected);
    }

    // In CDATA the ampersand and the angle brackets are plain text and arrive undecoded, without a
    // trace of the CDATA markers. The comment and the processing instruction produce no event.
    void cdataIsCharacterData()
    {
        Recorder r;
        GPXEventReader::read("<gpx><name><![CDATA[Fish & <Chips>]]></name><!-- note --><?pi x?></gpx>", r);
        QCOMPARE(r.events, QStringList({ "<gpx", "<name", "\"Fish & <Chips>\"", "/name", "/gpx" }));
    }

    // Rows with a reason text pin the wording of the reader's own limits. The others require only
    // that the pass fails with some reason and a position, which the shared checks in failures
    // test.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("mismatched tag") << QByteArray("<gpx><wpt></gpx>") << QString();
        QTest::newRow("truncated") << QByteArray("<gpx><wpt lat=\"1\"") << QString();
        // No bytes at all is a failure, not a document without events, so a caller cannot mistake
        // an empty file for an empty tour.
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("undefined entity") << QByteArray("<gpx><name>&nbsp;</name></gpx>") << QString();
        QTest::newRow("dtd") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaa\">]><gpx>&a;</gpx>")
                             << QStringLiteral("Document type declarations are not supported");
        QByteArray deep;
        // One start tag more than the limit, 513 for a limit of 512. None of them is closed, so
        // the expected reason also shows that the depth is reported at the tag that breaks it, not
        // a missing end at the close of the input.
        for (int i = 0; i < GPXEventReader::maximumDepth + 1; ++i)
            deep += "<e>";
        QTest::newRow("too deep") << deep << QStringLiteral("Elements are nested more than 512 levels deep");
        // Expanded, the entities would grow tenfold at each step: 10 letters in a, 100 in b, 1000
        // in c, 10,000 in d, and 40,000 in the name. The expected reason is the declaration
        // itself, so the limit does not depend on how far the text would grow.
        QTest::newRow("entity bomb") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><gpx><name>&d;&d;&d;&d;</name></gpx>")
                                     << QStringLiteral("Document type declarations are not supported");
        QTest::newRow("external entity") << QByteArray(
            "<!DOCTYPE gpx [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><gpx><name>&x;</name></gpx>")
                                         << QStringLiteral("Document type declarations are not supported");
        // There are no entities in this one, only a reference to an outside definition. It is
        // refused for the same reason, so having a document type at all is what counts.
        QTest::newRow("external subset") << QByteArray("<!DOCTYPE gpx SYSTEM \"http://example.com/gpx.dtd\"><gpx/>")
                                         << QStringLiteral("Document type declarations are not supported");
        QTest::newRow("cut inside a tag") << QByteArray("<gpx><wpt lat=\"1\" lo") << QString();
        QTest::newRow("cut inside a name") << QByteArray("<gpx><wpt lat=\"1\" lon=\"2\"><na") << QString();
        // XML itself forbids two attributes of the same name in a tag, so the pass fails instead
        // of choosing one of the values.
        QTest::newRow("duplicate attribute") << QByteArray("<gpx><wpt lat=\"1\" lat=\"2\"/></gpx>") << QString();
        QTest::newRow("unknown encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><gpx/>") << QString();
    }

    // The position of the failure is the parser's, counted from line 1.
    void failurePosition()
    {
        Recorder r;
        try {
            GPXEventReader::read("<gpx>\n<wpt>\n  </gpx>", r);
            QFAIL("no error");
        } catch (const GPXImportParserError& e) {
            // The column counts from 0 and points at the name in the end tag: two spaces, the
            // angle bracket and the slash take columns 0 to 3, so the name gpx starts at 4.
            QVERIFY2(e.reason().endsWith(QStringLiteral("(line 3, column 4)")), qPrintable(e.reason()));
        }
    }

    // A handler's own failure ends the pass and reaches the caller as it was thrown.
    void handlerExceptionPassesThrough()
    {
        class Throwing : public GPXEventHandler {
        public:
            int starts = 0;
            void startElement(QStringView name, const QXmlStreamAttributes&) override
            {
                ++starts;
                if (name == u"wpt")
                    throw GPXImportParserError::invalidStructure(QStringLiteral("stop here"));
            }
            void characters(QStringView) override { }
            void endElement(QStringView) override { }
        } handler;
        try {
            GPXEventReader::read("<gpx><wpt/><wpt/><wpt/></gpx>", handler);
            QFAIL("no error");
        } catch (const GPXImportParserError& e) {
            QCOMPARE(e.kind(), GPXImportParserError::Kind::invalidStructure);
            QCOMPARE(e.reason(), QStringLiteral("stop here"));
        }
        // gpx and the first wpt. The two that follow must not be delivered after the handler has
        // thrown, even if they were already at hand.
        QCOMPARE(handler.starts, 2);
    }

    // The same document in every encoding the reader accepts gives the same events.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("xml");
        const QString text = QStringLiteral("<gpx><name>Caf\u00e9 \u20ac</name></gpx>");
        // Both the byte order mark and the text after it are encoded, so the declaration is UTF-16
        // too. One caller names no encoding, which leaves the mark as the only hint; the other
        // names UTF-16 without the byte order.
        auto utf16 = [&](QStringConverter::Encoding encoding, const char* declaration) {
            QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
            return QByteArray(encoder.encode(QString::fromLatin1(declaration) + text));
        };
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
        QTest::newRow("UTF-16LE with BOM") << utf16(QStringConverter::Utf16LE, "<?xml version=\"1.0\"?>");
        QTest::newRow("UTF-16BE with BOM")
            << utf16(QStringConverter::Utf16BE, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
        // In windows-1252 the byte 0x80 is the euro sign, but in ISO 8859-1 it is a control
        // character. Treating the two encodings as one would give the right é and the wrong second
        // character.
        QTest::newRow("windows-1252") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                                                    "<gpx><name>Caf\xE9 \x80</name></gpx>");
    }
    void encodings()
    {
        QFETCH(QByteArray, xml);
        Recorder r;
        GPXEventReader::read(xml, r);
        QCOMPARE(r.events, QStringList({ "<gpx", "<name", QStringLiteral("\"Caf\u00e9 \u20ac\""), "/name", "/gpx" }));
    }

    // Text cut by entities, CDATA and the pieces a device is read in still arrives whole.
    void textArrivesWhole()
    {
        // Two fillers of 300 KB stand on either side of the entity and the CDATA section. The
        // expected list holds a single text event, so the reader has to join the pieces before it
        // calls the handler, however many reads the device needs.
        const QByteArray filler(300 * 1024, 'x');
        QBuffer device;
        device.setData("<gpx><name>" + filler + "&lt;<![CDATA[&]]>" + filler + "</name></gpx>");
        device.open(QIODevice::ReadOnly);
        Recorder r;
        GPXEventReader::read(device, r);
        QCOMPARE(r.events,
            QStringList(
                { "<gpx", "<name", u'"' + QString::fromLatin1(filler + "<&" + filler) + u'"', "/name", "/gpx" }));
    }

    // An element with a great many attributes is read in full (and, timed in the
    // benchmarks, in time linear in their number).
    void attributeFlood()
    {
        constexpr int count = 50'000;
        QByteArray xml = "<gpx><wpt";
        for (int i = 0; i < count; ++i)
            xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
        xml += " lat=\"1.5\" lon=\"2.5\"/></gpx>";
        class Counter : public GPXEventHandler {
        public:
            // Starts at -1 so that a wpt which never arrives differs from one that has no
            // attributes.
            qsizetype attributes = -1;
            QString last;
            void startElement(QStringView name, const QXmlStreamAttributes& a) override
            {
                if (name != u"wpt")
                    return;
                attributes = a.size();
                last = a.value(QStringLiteral("a49999")).toString();
            }
            void characters(QStringView) override { }
            void endElement(QStringView) override { }
        } counter;
        GPXEventReader::read(xml, counter);
        // The 50,000 numbered attributes plus lat and lon. The highest number is 49999 because
        // counting starts at 0, and its value shows that the list was not cut short.
        QCOMPARE(counter.attributes, count + 2);
        QCOMPARE(counter.last, QStringLiteral("49999"));
    }
    // A flood of attributes, read in pieces from a device or from memory: the parser scans
    // the start tag again each time a piece arrives while it is unfinished, and those
    // rescans must add up to a small multiple of the file at any size, or the time grows
    // with its square.
    void attributeFloodIsScannedLinearly_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("1 MB") << (1 << 20);
        QTest::newRow("4 MB") << (4 << 20);
    }
    void attributeFloodIsScannedLinearly()
    {
        QFETCH(int, bytes);
        QByteArray xml = "<gpx><wpt lat=\"1.5\"";
        // Starts at 1 for lat. The loop raises it with each attribute it adds, so afterwards it is
        // the number written so far, and lon makes it count + 1, the value compared below.
        int count = 1;
        while (xml.size() < bytes)
            xml += " a" + QByteArray::number(count++) + "=\"x\"";
        xml += " lon=\"2.5\"/></gpx>";
        class Counter : public GPXEventHandler {
        public:
            qsizetype attributes = -1;
            QByteArray lon;
            // Overrides startTag instead of startElement and so receives GPXAttributes, which can
            // be searched in UTF-8 without a QXmlStreamAttributes list.
            void startTag(QStringView name, const GPXAttributes& a) override
            {
                if (name != u"wpt")
                    return;
                attributes = a.size();
                // Copied into a QByteArray because a view owns no bytes and the value is compared
                // only after the pass has ended.
                lon = a.utf8Value("lon").value_or(QByteArrayView()).toByteArray();
            }
            void characters(QStringView) override { }
            void endElement(QStringView) override { }
        } counter;
        QBuffer device;
        device.setData(xml);
        device.open(QIODevice::ReadOnly);
        for (const bool fromDevice : { true, false }) {
            // Cleared between the passes; otherwise results left from the device could hide a
            // memory pass that delivers nothing.
            counter = Counter();
            const qint64 scanned
                = fromDevice ? GPXEventReader::read(device, counter) : GPXEventReader::read(xml, counter);
            QCOMPARE(counter.attributes, count + 1);
            QCOMPARE(counter.lon, QByteArray("2.5"));
            // Every byte has to be scanned at least once, which gives the lower bound. As an
            // example for the upper one, reading 4 MB in 64 KB pieces and starting over at each
            // would scan 1 + 2 + ... + 64 = 2080 pieces, about 32 times the file, while the test
            // allows 3 times. The limit is relative, so it holds for both sizes.
            QVERIFY2(scanned >= xml.size() && scanned <= 3 * xml.size(),
                qPrintable(QStringLiteral("%1 bytes scanned for %2").arg(scanned).arg(xml.size())));
        }
    }

    // Attributes are found by their whole name as written, the first of that name.
    void attributeLookup()
    {
        // The wanted name comes after two that would satisfy a looser search: "latitude" begins
        // with "lat" and "gpx:lat" ends with it. "la" and "l" test the other direction, a name
        // that is only the beginning of an attribute's. The 4 below counts pairs without the
        // closing null pointer.
        const char* pairs[] = { "latitude", "1", "gpx:lat", "2", "lat", "3", "la", "4", nullptr };
        const GPXAttributes attributes(pairs, 4);
        QCOMPARE(attributes.utf8Value("lat"), std::optional<QByteArrayView>("3"));
        QCOMPARE(attributes.utf8Value("la"), std::optional<QByteArrayView>("4"));
        QVERIFY(!attributes.utf8Value("l"));
        QVERIFY(!attributes.utf8Value("lon"));
        QCOMPARE(attributes.name(1), QStringLiteral("gpx:lat"));
        QCOMPARE(attributes.list().value(QStringLiteral("gpx:lat")), QStringLiteral("2"));
        QCOMPARE(attributes.list().size(), 4);
    }

    void failures()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reasonStart);
        Recorder r;
        try {
            GPXEventReader::read(xml, r);
            QFAIL("no error");
        } catch (const GPXImportParserError& e) {
            // Every row must end in the parser's kind of error, including those refused by the
            // reader's own rules, and with a position in the reason. That makes the errors look
            // alike to a caller whichever side found the problem.
            QCOMPARE(e.kind(), GPXImportParserError::Kind::parsingFailed);
            QVERIFY(!e.reason().isEmpty());
            QVERIFY2(e.reason().startsWith(reasonStart), qPrintable(e.reason()));
            QVERIFY(e.errorDescription().startsWith(QStringLiteral("Failed to parse GPX file: ")));
            QVERIFY(e.reason().contains(QStringLiteral("(line ")));
        }
    }

    // A large pass ends where the document or the handler stops it, after the same events
    // from memory and from a device.
    void largePassEndsWhereItStops_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QString>("end");
        const QByteArray document = variedDocument(4'000);
        // Guards the size these rows rely on: if variedDocument got shorter, they would quietly
        // stop testing a large pass.
        QVERIFY(document.size() > 1024 * 1024);
        QTest::newRow("whole document") << document << 0 << QStringLiteral("read");
        QByteArray mismatched = document;
        // The last closing trkseg, nine characters long, becomes a closing trkpt while trkseg is
        // still the open element. Everything before it stays well formed, so all points are
        // delivered before the error.
        mismatched.replace(mismatched.lastIndexOf("</trkseg>"), 9, "</trkpt>");
        QTest::newRow("mismatched tag near the end")
            << mismatched << 0 << QStringLiteral("error 0: mismatched tag (line 4007, column 2)");
        // Where half the size plus 7 falls depends on the document's length, so only the kind of
        // error is fixed here. Equality of the two outcomes still checks the exact reason.
        QTest::newRow("cut in the middle of a tag")
            << document.left(document.size() / 2 + 7) << 0 << QStringLiteral("error 0: ");
        QByteArray deep = document;
        QByteArray nest;
        for (int i = 0; i < GPXEventReader::maximumDepth; ++i)
            nest += "<n>";
        deep.insert(deep.lastIndexOf("</trkseg>"), nest);
        // gpx, trk and trkseg are already open, so the 510th n is the 513th level and the first
        // one too deep. 509 tags of three characters stand before it on the line, which puts it at
        // column 509 x 3 = 1527.
        QTest::newRow("nested too deep far in")
            << deep << 0
            << QStringLiteral("error 0: Elements are nested more than 512 levels deep (line 4007, column 1527)");
        // Ten start tags come before the points and each point has three, so tag 7000 is the time
        // of point 2330, as (7000 - 10) / 3 = 2330. The stop falls well inside the long run of
        // points.
        QTest::newRow("handler stops far in") << document << 7'000 << QStringLiteral("error 1: stopped at 7000");
        QTest::newRow("handler stops at the first tag") << document << 1 << QStringLiteral("error 1: stopped at 1");
        // The mismatch stands near the end, long after tag 7000, so the handler's error must win
        // even if the reader has already looked further ahead.
        QTest::newRow("handler stops in a bad document")
            << mismatched << 7'000 << QStringLiteral("error 1: stopped at 7000");
    }
    void largePassEndsWhereItStops()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, stopAt);
        QFETCH(QString, end);
        const QStringList fromMemory = passOutcome(false, xml, stopAt);
        const QStringList fromDevice = passOutcome(true, xml, stopAt);
        // The table gives only the beginning of the last line, since the byte count or the exact
        // reason may follow it. Those parts are covered by comparing the two outcomes below.
        QVERIFY2(fromMemory.back().startsWith(end), qPrintable(fromMemory.back()));
        QCOMPARE(fromDevice.size(), fromMemory.size());
        QCOMPARE(fromDevice, fromMemory);
    }

    // A handler may take the text as the parser's UTF-8: it gets the same pieces, the
    // same text once converted, whatever the file's encoding.
    void utf8Text_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("varied") << variedDocument(4'000);
        QTest::newRow("windows-1252") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                                                    "<gpx><name>Caf\xE9 \x80</name></gpx>");
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        // A comment splits the text between two non-ASCII characters. Whether that gives one event
        // or two, both handlers must see the same cut.
        QTest::newRow("UTF-16LE") << QByteArray(utf16.encode(u"<gpx><name>Caf\u00e9<!-- c -->\u20ac</name></gpx>"));
    }
    void utf8Text()
    {
        QFETCH(QByteArray, xml);
        Recorder converted;
        Utf8Recorder bytes;
        GPXEventReader::read(xml, converted);
        GPXEventReader::read(xml, bytes);
        // gpx, name, the text and two end tags make at least five events. Without this check, two
        // empty lists would count as equal.
        QVERIFY(converted.events.size() > 4);
        QCOMPARE(bytes.events, converted.events);
    }

    // Structural errors have their own introduction, different from the "Failed to parse GPX file:
    // " that failures expects of parser errors.
    void invalidStructureText()
    {
        QCOMPARE(GPXImportParserError::invalidStructure(QStringLiteral("no root")).errorDescription(),
            QStringLiteral("Invalid GPX structure: no root"));
    }
};

WL_TEST_MAIN(GPXEventReaderTest)
#include "tst_GPXEventReader.moc"
