/*
 * Runs the analysis service on files written to a temporary folder and checks the tolerance it
 * takes from the settings, the route-to-track match it reports, and the exception type for bad
 * input. analyze returns a task, and test::awaitTask waits for it and lets its exception out in
 * the test. init and cleanup bracket every data row: each gets a new Settings object, but over the
 * same ini path, so a stored tolerance must be removed again.
 */
#include "formats/gpx/GPXAnalysisService.h"
#include "formats/gpx/GPXFileLimits.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXImportParserError.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTemporaryDir>

using namespace wl;

namespace {

// A route point and a track point about 20 m apart, named differently.
const QByteArray twentyMetres = "<gpx><rte><name>R</name><rtept lat=\"47.0\" lon=\"8.0\"/></rte>"
                                "<trk><name>T</name><trkseg><trkpt lat=\"47.00018\" lon=\"8.0\"/></trkseg></trk></gpx>";

} // namespace

class GPXAnalysisServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<Settings>(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    // The key goes while the object still exists; left in the ini file, a tolerance of 25 could
    // reach the next row and change what counts as a match there.
    void cleanup()
    {
        m_settings->remove(SettingsKeys::importCoordinateTolerance);
        m_settings.reset();
    }

    // Only a number above zero is used; a missing, zero, negative or non-numeric value gives 10.
    // Text holding a number counts, so "12.5" gives 12.5.
    void tolerance_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("expected");
        QTest::newRow("missing") << QVariant() << 10.0;
        QTest::newRow("zero") << QVariant(0.0) << 10.0;
        QTest::newRow("negative") << QVariant(-5.0) << 10.0;
        QTest::newRow("25") << QVariant(25.0) << 25.0;
        QTest::newRow("text 12.5") << QVariant(QStringLiteral("12.5")) << 12.5;
        QTest::newRow("not a number") << QVariant(QStringLiteral("far")) << 10.0;
    }
    void tolerance()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, expected);
        // An invalid QVariant means the key is never written, so that row tests a missing key and
        // not an empty value.
        if (stored.isValid())
            m_settings->setValue(SettingsKeys::importCoordinateTolerance, stored);
        QCOMPARE(GPXAnalysisService::coordinateTolerance(*m_settings), expected);
    }

    // The points differ by 0.00018 degrees of latitude, about 0.00018 x 111 km = 20 m: past the
    // default of 10 m, within 25 m.
    void analysesWithTheUsersTolerance()
    {
        const QString path = m_dir.filePath(QStringLiteral("Alps tour.gpx"));
        test::writeFile(path, twentyMetres);
        GPXAnalysisService service(*m_settings);

        const GPXAnalysisResult strict = test::awaitTask(service.analyze(QUrl::fromLocalFile(path)));
        QCOMPARE(strict.sourceFileName, QStringLiteral("Alps tour.gpx"));
        QCOMPARE(strict.routes.size(), 1);
        QVERIFY(!strict.routes[0].rpxCorrelation);

        // The service is not built again, so this passes only if the tolerance is read at each
        // analyze call.
        m_settings->setValue(SettingsKeys::importCoordinateTolerance, 25.0);
        const GPXAnalysisResult lenient = test::awaitTask(service.analyze(QUrl::fromLocalFile(path)));
        QVERIFY(lenient.routes[0].rpxCorrelation);
        QCOMPARE(lenient.routes[0].rpxCorrelation->matchedTrackName, std::optional<QString>(QStringLiteral("T")));
        QCOMPARE(lenient.tracks[0].rpxSourceForRouteName, std::optional<QString>(QStringLiteral("R")));
    }

    void unreadableFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.gpx";
        QTest::newRow("a folder") << "folder.gpx";
    }
    void unreadableFile()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.gpx")));
        GPXAnalysisService service(*m_settings);
        try {
            test::awaitTask(service.analyze(QUrl::fromLocalFile(m_dir.filePath(name))));
            QFAIL("analysed");
        } catch (const GPXFileReadError& e) {
            QCOMPARE(e.filePath(), m_dir.filePath(name));
            QVERIFY2(e.errorDescription().contains(name), qPrintable(e.errorDescription()));
            QVERIFY(!e.reason().isEmpty());
        }
    }

    // A file past the GPX files' limit is refused with that reason, never parsed.
    void filesPastTheLimitAreRefused_data() { test::addSizeRows(maxGPXFileSize); }
    void filesPastTheLimitAreRefused()
    {
        QFETCH(qint64, size);
        const QString path = m_dir.filePath(QStringLiteral("huge.gpx"));
        // The file starts as unfinished GPX, so had it been parsed, the failure would not carry
        // the size reason compared below.
        test::makeSparseFile(path, size, "<gpx><trk><trkseg>");
        GPXAnalysisService service(*m_settings);
        try {
            test::awaitTask(service.analyze(QUrl::fromLocalFile(path)));
            QFAIL("analysed");
        } catch (const GPXFileReadError& e) {
            QCOMPARE(e.reason(), fileTooLargeReason(maxGPXFileSize));
        }
    }

    // A file that can be read but is badly nested gives the parser's exception, not
    // GPXFileReadError.
    void malformedFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.gpx"));
        test::writeFile(path, "<gpx><wpt></gpx>");
        GPXAnalysisService service(*m_settings);
        QVERIFY_THROWS_EXCEPTION(GPXImportParserError, test::awaitTask(service.analyze(QUrl::fromLocalFile(path))));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
};

WL_TEST_MAIN(GPXAnalysisServiceTest)
#include "tst_GPXAnalysisService.moc"
