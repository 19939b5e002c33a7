#include "formats/gpx/GPXEventReader.h"
#include "formats/gpx/GPXImportParserError.h"
#include "tests/support/TestSupport.h"

using namespace wl;

namespace {

// Writes every event as one line, so a test can compare the whole pass.
class Recorder : public GPXEventHandler {
public:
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
        if (!text.trimmed().isEmpty())
            events << u'"' + text.toString() + u'"';
    }
    void endElement(QStringView name) override { events << u'/' + name.toString(); }
};

} // namespace

class GPXEventReaderTest : public QObject {
    Q_OBJECT

private slots:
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

    void cdataIsCharacterData()
    {
        Recorder r;
        GPXEventReader::read("<gpx><name><![CDATA[Fish & <Chips>]]></name><!-- note --><?pi x?></gpx>", r);
        QCOMPARE(r.events, QStringList({ "<gpx", "<name", "\"Fish & <Chips>\"", "/name", "/gpx" }));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("mismatched tag") << QByteArray("<gpx><wpt></gpx>") << QString();
        QTest::newRow("truncated") << QByteArray("<gpx><wpt lat=\"1\"") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("undefined entity") << QByteArray("<gpx><name>&nbsp;</name></gpx>") << QString();
        QTest::newRow("dtd") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaa\">]><gpx>&a;</gpx>")
                             << QStringLiteral("Document type declarations are not supported");
        QByteArray deep;
        for (int i = 0; i < GPXEventReader::maximumDepth + 1; ++i)
            deep += "<e>";
        QTest::newRow("too deep") << deep << QStringLiteral("Elements are nested more than 512 levels deep");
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
            QCOMPARE(e.kind(), GPXImportParserError::Kind::parsingFailed);
            QVERIFY(!e.reason().isEmpty());
            QVERIFY2(e.reason().startsWith(reasonStart), qPrintable(e.reason()));
            QVERIFY(e.errorDescription().startsWith(QStringLiteral("Failed to parse GPX file: ")));
            QVERIFY(e.reason().contains(QStringLiteral("(line ")));
        }
    }

    void invalidStructureText()
    {
        QCOMPARE(GPXImportParserError::invalidStructure(QStringLiteral("no root")).errorDescription(),
            QStringLiteral("Invalid GPX structure: no root"));
    }
};

WL_TEST_MAIN(GPXEventReaderTest)
#include "tst_GPXEventReader.moc"
