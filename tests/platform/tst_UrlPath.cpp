/*
 * Checks the two directions between URLs and local paths: adding folder names to a URL, and
 * getting a path out of one. In both, blanks, percent signs and hashes in a name are plain
 * characters, encoded in the URL but unchanged in the path.
 */
#include "platform/UrlPath.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class UrlPathTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void appending_data()
    {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("two names") << QUrl::fromLocalFile("/Volumes/NAV") << QStringList { "Garmin", "POI" }
                                   << QUrl::fromLocalFile("/Volumes/NAV/Garmin/POI");
        // The slash already there is reused, so the result has no doubled separator.
        QTest::newRow("trailing slash") << QUrl::fromLocalFile("/Volumes/NAV/") << QStringList { "POI" }
                                        << QUrl::fromLocalFile("/Volumes/NAV/POI");
        QTest::newRow("root") << QUrl::fromLocalFile("/") << QStringList { "POI" } << QUrl::fromLocalFile("/POI");
        // The "%" belongs to the name and must not be read as the start of an escape.
        QTest::newRow("blank and percent kept as text")
            << QUrl::fromLocalFile("/media/my nav") << QStringList { "100% POI" }
            << QUrl::fromLocalFile("/media/my nav/100% POI");
        QTest::newRow("no names") << QUrl::fromLocalFile("/a") << QStringList {} << QUrl::fromLocalFile("/a");
    }
    void appending()
    {
        QFETCH(QUrl, base);
        QFETCH(QStringList, names);
        QFETCH(QUrl, expected);
        const QUrl result = appendingPathComponents(base, names);
        QCOMPARE(result, expected);
        // The paths are compared as well, since they show the names as the file system will see
        // them, with the encoding undone.
        QCOMPARE(result.toLocalFile(), expected.toLocalFile());
    }

    // A URL's text is never taken for a path: "file:///media/NAV" names no folder.
    void localPaths_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("path"); // null: none
        QTest::newRow("volume") << QUrl::fromLocalFile("/media/rider/NAV") << "/media/rider/NAV";
        QTest::newRow("blank, percent and hash kept") << QUrl::fromLocalFile("/media/my nav/100% #1")
                                                     << "/media/my nav/100% #1";
        // Built from URL text, so %20 is an escape here and decodes to a blank.
        QTest::newRow("file URL text") << QUrl("file:///media/my%20nav") << "/media/my nav";
        // A URL without a scheme is accepted as a path.
        QTest::newRow("bare path") << QUrl("/media/NAV") << "/media/NAV";
        // Schemes other than file give no path, even when the URL has a path part that looks like
        // one.
        QTest::newRow("web") << QUrl("https://example.org/ride.gpx") << QString();
        QTest::newRow("resource") << QUrl("qrc:/ride.gpx") << QString();
        QTest::newRow("empty") << QUrl() << QString();
    }
    void localPaths()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, path);
        // A null QString in the table stands for "no path", so isNull decides here; an empty but
        // non-null text would be expected as a real value.
        QCOMPARE(localPathOf(url), path.isNull() ? std::nullopt : std::optional<QString>(path));
    }
};

WL_TEST_MAIN(UrlPathTest)
#include "tst_UrlPath.moc"
