/*
 * Runs a map tile loader against a local test server and checks what it shows, what it asks for
 * and what it remembers. A test gives the loader a URL template and calls tile(), which answers at
 * once with the image held so far or a null one, then waits for tileLoaded or tileFailed. The
 * server's request list and the QNetworkReply children of the loader show whether the network was
 * used. Each temporary cache folder is declared before the loaders that use it, so it is removed
 * after they are gone.
 */
#include "screens/map/MapTileLoader.h"
#include "tests/screens/map/LoopbackTileServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

using wl::MapTileLoader;
using wl::TileKey;

// Qt Test runs each private slot as a test, apart from initTestCase, which it runs once
// beforehand, and the slots ending in _data, which fill the rows for the test of the same name.
class TestMapTileLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void loadsATileWithItsUserAgent();
    void servesCachedTilesWithoutTheServer();
    void failedTileIsReportedAndNotAskedAgain_data();
    void failedTileIsReportedAndNotAskedAgain();
    void rejectsUnusableTemplates_data();
    void rejectsUnusableTemplates();
    void keyOutsideTheWorldIsNeverRequested();
    void liveTilesAreRefreshedWithoutBlanksAndNeverKeptOnDisk();
};

void TestMapTileLoader::loadsATileWithItsUserAgent()
{
    wl::test::LoopbackTileServer server(QColor(10, 200, 30));
    QTemporaryDir cache;
    MapTileLoader loader(cache.path());
    QVERIFY(loader.setUrlTemplate(server.urlTemplate()));
    QSignalSpy loaded(&loader, &MapTileLoader::tileLoaded);
    // The null image is the normal first answer: the call starts the load, and the result comes
    // with the signal. The spy is already connected by then, so the signal cannot be missed.
    QVERIFY(loader.tile({ 3, 5, 2 }).isNull());
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().first().value<TileKey>(), (TileKey { 3, 5, 2 }));
    const QImage image = loader.tile({ 3, 5, 2 });
    QCOMPARE(image.size(), QSize(256, 256));
    QCOMPARE(QColor(image.pixel(100, 100)), QColor(10, 200, 30));
    // Still one request after two calls of tile(): the second was answered from what the loader
    // holds.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path, QByteArray("/3/5/2.png"));
    QCOMPARE(server.requests().first().userAgent, MapTileLoader::userAgent());
}

void TestMapTileLoader::servesCachedTilesWithoutTheServer()
{
    QTemporaryDir cache;
    // Kept outside the inner block because the offline loader must be given the same template
    // after the server that made it is destroyed.
    QString urlTemplate;
    {
        wl::test::LoopbackTileServer server(QColor(200, 20, 20));
        urlTemplate = server.urlTemplate();
        MapTileLoader loader(cache.path());
        QVERIFY(loader.setUrlTemplate(urlTemplate));
        QSignalSpy loaded(&loader, &MapTileLoader::tileLoaded);
        // The image returned is of no interest here; the call is made to start the load that fills
        // the cache folder.
        loader.tile({ 1, 0, 1 });
        QTRY_COMPARE(loaded.count(), 1);
    }
    // The server is gone: a new loader (a new session of the app) still has the tile.
    MapTileLoader offline(cache.path());
    QVERIFY(offline.setUrlTemplate(urlTemplate));
    QSignalSpy loaded(&offline, &MapTileLoader::tileLoaded);
    QSignalSpy failed(&offline, &MapTileLoader::tileFailed);
    offline.tile({ 1, 0, 1 });
    // Waiting for the sum ends the wait on either outcome, so a failure shows up at once in the
    // next check instead of as a timeout here.
    QTRY_COMPARE(loaded.count() + failed.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(QColor(offline.tile({ 1, 0, 1 }).pixel(3, 3)), QColor(200, 20, 20));
}

void TestMapTileLoader::failedTileIsReportedAndNotAskedAgain_data()
{
    // The prefix goes into the template and picks how the server misbehaves. The two rows cover an
    // error status and a reply that arrives but cannot be decoded; the loader must treat both as a
    // failed tile.
    QTest::addColumn<QString>("prefix");
    QTest::newRow("server says 404") << QStringLiteral("/missing");
    QTest::newRow("body is not an image") << QStringLiteral("/garbage");
}

void TestMapTileLoader::failedTileIsReportedAndNotAskedAgain()
{
    QFETCH(QString, prefix);
    wl::test::LoopbackTileServer server(Qt::blue);
    QTemporaryDir cache;
    MapTileLoader loader(cache.path());
    QVERIFY(loader.setUrlTemplate(server.urlTemplate(prefix)));
    QSignalSpy failed(&loader, &MapTileLoader::tileFailed);
    loader.tile({ 2, 1, 1 });
    QTRY_COMPARE(failed.count(), 1);
    // The second argument of tileFailed is the reason as text, and it must not be empty.
    QVERIFY(!failed.first().at(1).toString().isEmpty());
    QVERIFY(loader.hasFailed({ 2, 1, 1 }));
    // The loader asks for a tile with a reply of its network made there and then: none is.
    const qsizetype replies = loader.findChildren<QNetworkReply*>().size();
    QVERIFY(loader.tile({ 2, 1, 1 }).isNull());
    // Compared with the count taken before the call, not with zero, as a finished reply may still
    // be a child of the loader. The request count below would not be enough alone: a request just
    // started has not reached the server yet.
    QCOMPARE(loader.findChildren<QNetworkReply*>().size(), replies);
    QCOMPARE(server.requests().size(), 1);
    // A new template is a new chance.
    QVERIFY(loader.setUrlTemplate(server.urlTemplate()));
    QVERIFY(!loader.hasFailed({ 2, 1, 1 }));
}

void TestMapTileLoader::rejectsUnusableTemplates_data()
{
    QTest::addColumn<QString>("urlTemplate");
    // Every row spoils one thing in a template: a placeholder, the scheme, the host, or the whole
    // text.
    QTest::newRow("no y") << QStringLiteral("https://tiles.example/{z}/{x}.png");
    QTest::newRow("local file") << QStringLiteral("file:///tmp/{z}/{x}/{y}.png");
    QTest::newRow("other scheme") << QStringLiteral("ftp://tiles.example/{z}/{x}/{y}.png");
    QTest::newRow("no host") << QStringLiteral("http:///{z}/{x}/{y}.png");
    QTest::newRow("empty") << QString();
}

void TestMapTileLoader::rejectsUnusableTemplates()
{
    QFETCH(QString, urlTemplate);
    QTemporaryDir cache;
    MapTileLoader loader(cache.path());
    QVERIFY(!loader.setUrlTemplate(urlTemplate));
    // A refused template leaves the loader with the one it had, here the default it was built
    // with.
    QCOMPARE(loader.urlTemplate(), MapTileLoader::defaultUrlTemplate());
}

void TestMapTileLoader::keyOutsideTheWorldIsNeverRequested()
{
    wl::test::LoopbackTileServer server(Qt::blue);
    QTemporaryDir cache;
    MapTileLoader loader(cache.path());
    QVERIFY(loader.setUrlTemplate(server.urlTemplate()));
    // Keys are zoom, column, row. Zoom 2 has 2^2 = 4 columns, 0 to 3, so column 4 is the first one
    // outside. The next two keys try a negative row and a negative zoom.
    QVERIFY(loader.tile({ 2, 4, 0 }).isNull());
    QVERIFY(loader.tile({ 2, 0, -1 }).isNull());
    QVERIFY(loader.tile({ -1, 0, 0 }).isNull());
    QVERIFY(loader.findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(server.requests().size(), 0);
}

void TestMapTileLoader::liveTilesAreRefreshedWithoutBlanksAndNeverKeptOnDisk()
{
    wl::test::LoopbackTileServer server(QColor(200, 30, 30));
    // Built without the temporary folder that the other tests hand over.
    MapTileLoader loader(QString {});
    QVERIFY(loader.setUrlTemplate(server.urlTemplate()));
    QSignalSpy loaded(&loader, &MapTileLoader::tileLoaded);
    const wl::TileKey key { 4, 3, 5 };
    QVERIFY(loader.tile(key).isNull());
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(loader.tile(key).pixelColor(10, 10), QColor(200, 30, 30));
    QCOMPARE(server.requests().size(), 1);

    // Until a refresh the tile is served from memory; after it the server is asked again
    // while the tile held so far stays in use, whatever the server says meanwhile.
    server.setColour(QColor(30, 30, 200));
    QCOMPARE(loader.tile(key).pixelColor(10, 10), QColor(200, 30, 30));
    QCOMPARE(server.requests().size(), 1);
    loader.refresh();
    // The server already paints blue, yet the red image is returned: the new one replaces it when
    // its load is done, so the map has no gap meanwhile.
    QCOMPARE(loader.tile(key).pixelColor(10, 10), QColor(200, 30, 30));
    // The spy was not cleared, so 2 means the first load plus the one after the refresh.
    QTRY_COMPARE(loaded.count(), 2);
    QCOMPARE(loader.tile(key).pixelColor(10, 10), QColor(30, 30, 200));
    QCOMPARE(server.requests().size(), 2);

    // A refresh that fails keeps the tile.
    server.setFailing(true);
    QSignalSpy failed(&loader, &MapTileLoader::tileFailed);
    loader.refresh();
    QCOMPARE(loader.tile(key).pixelColor(10, 10), QColor(30, 30, 200));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(loader.tile(key).pixelColor(10, 10), QColor(30, 30, 200));

    // Nothing was kept on disk: a new loader while the server is down has nothing to show.
    MapTileLoader again(QString {});
    QVERIFY(again.setUrlTemplate(server.urlTemplate()));
    QSignalSpy againFailed(&again, &MapTileLoader::tileFailed);
    // The server is still failing, so an image here could come from nowhere but something the
    // first loader had left behind.
    QVERIFY(again.tile(key).isNull());
    QTRY_COMPARE(againFailed.count(), 1);
    QVERIFY(again.tile(key).isNull());
}

// The class has Q_OBJECT in a .cpp file, so the moc output must be included below, after the class
// is defined.
WL_TEST_MAIN(TestMapTileLoader)
#include "tst_MapTileLoader.moc"
