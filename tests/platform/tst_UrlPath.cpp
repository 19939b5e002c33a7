#include "platform/UrlPath.h"
#include "tests/support/TestSupport.h"

using namespace wl;

class UrlPathTest : public QObject {
    Q_OBJECT

private slots:
    void appending_data()
    {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("two names") << QUrl::fromLocalFile("/Volumes/NAV") << QStringList { "Garmin", "POI" }
                                   << QUrl::fromLocalFile("/Volumes/NAV/Garmin/POI");
        QTest::newRow("trailing slash") << QUrl::fromLocalFile("/Volumes/NAV/") << QStringList { "POI" }
                                        << QUrl::fromLocalFile("/Volumes/NAV/POI");
        QTest::newRow("root") << QUrl::fromLocalFile("/") << QStringList { "POI" } << QUrl::fromLocalFile("/POI");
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
        QCOMPARE(result.toLocalFile(), expected.toLocalFile());
    }
};

WL_TEST_MAIN(UrlPathTest)
#include "tst_UrlPath.moc"
