#include "formats/gpx/SegmentPointCounts.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace wl;

namespace {

// Segments of the given numbers of points, each point written in one of several ways a
// tag name can end, among tags whose names only start alike.
QByteArray segments(const QList<int>& points)
{
    static const char* const written[] = { "<trkpt lat=\"47.1\" lon=\"8.2\"></trkpt>\n", "<trkpt/>",
        "<trkpt\tlat=\"1\" lon=\"2\"/>", "<trkpt\r\n lat=\"1\" lon=\"2\"><ele>4</ele></trkpt>" };
    QByteArray xml = "<gpx><trk><trkptx/><trksegment/>";
    int n = 0;
    for (const int count : points) {
        xml += n % 2 ? "<trkseg>" : "<trkseg\n>";
        for (int i = 0; i < count; ++i)
            xml += written[n++ % 4];
        xml += "<trkpoint/></trkseg>";
    }
    xml += "</trk></gpx>\n";
    return xml;
}

QList<qsizetype> countsOf(SegmentPointCounts& counts, qsizetype expected)
{
    QList<qsizetype> found;
    // Asked past the last segment too: that gives nothing rather than waiting.
    for (std::size_t i = 0; i <= std::size_t(expected); ++i) {
        const std::optional<qsizetype> points = counts.pointsOf(i);
        if (!points)
            break;
        found.append(*points);
    }
    return found;
}

QList<qsizetype> expectedCounts(const QList<int>& points)
{
    QList<qsizetype> expected;
    for (const int count : points)
        expected.append(count);
    return expected;
}

} // namespace

class SegmentPointCountsTest : public QObject {
    Q_OBJECT

private slots:
    // Small documents are counted before the parse, large ones (a megabyte and more, the
    // tags of one segment spread over many pieces, some cut at a piece's end) alongside it;
    // the counts are the same.
    void countsEachSegment_data()
    {
        QTest::addColumn<QList<int>>("points");
        QTest::newRow("no segment") << QList<int> {};
        QTest::newRow("small") << QList<int> { 3, 0, 5 };
        QTest::newRow("large") << QList<int> { 70'000, 1, 0, 45'001 };
        QTest::newRow("one large segment") << QList<int> { 160'003 };
    }
    void countsEachSegment()
    {
        QFETCH(QList<int>, points);
        const QByteArray xml = segments(points);
        const QList<qsizetype> expected = expectedCounts(points);

        SegmentPointCounts inMemory;
        inMemory.count(xml);
        QCOMPARE(countsOf(inMemory, expected.size()), expected);

        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("ride.gpx")));
        test::writeFile(file.fileName(), xml);
        QVERIFY(file.open(QIODevice::ReadOnly));
        SegmentPointCounts fromFile;
        fromFile.count(file);
        QCOMPARE(file.pos(), 0);
        QCOMPARE(countsOf(fromFile, expected.size()), expected);
    }

    // A device is counted from where it stands, and left there for the parse, also while
    // the parse reads on.
    void fileCountedFromItsPosition_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("small") << 40;
        QTest::newRow("large") << 100'000;
    }
    void fileCountedFromItsPosition()
    {
        QFETCH(int, points);
        const QByteArray before = "<trkseg><trkpt/><trkpt/>";
        const QByteArray xml = segments({ points, 2 });
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("ride.gpx")));
        test::writeFile(file.fileName(), before + xml);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(before.size()));
        SegmentPointCounts counts;
        counts.count(file);
        QCOMPARE(file.pos(), before.size());
        QCOMPARE(file.read(xml.size()), xml);
        QCOMPARE(countsOf(counts, 2), (QList<qsizetype> { points, 2 }));
    }

    // Only a file can go back: other devices are read once, by the parse.
    void otherDevicesAreNotCounted()
    {
        const QByteArray xml = segments({ 4, 2 });
        QBuffer buffer;
        buffer.setData(xml);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        SegmentPointCounts counts;
        counts.count(buffer);
        QCOMPARE(buffer.pos(), 0);
        QCOMPARE(counts.pointsOf(0), std::nullopt);
    }
};

WL_TEST_MAIN(SegmentPointCountsTest)
#include "tst_SegmentPointCounts.moc"
