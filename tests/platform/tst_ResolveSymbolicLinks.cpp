/*
 * Checks that a path through a link comes out as the real path, even when its last parts don't
 * exist yet.
 */
#include "platform/SafePath.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class ResolveSymbolicLinksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void linksAreResolvedAlsoBelowMissingItems()
    {
        QTemporaryDir root;
        // The temporary folder may itself lie behind a link, so the expected path is made
        // canonical first.
        const QString real = QDir(root.path()).canonicalPath() + "/real";
        QVERIFY(QDir().mkpath(real));
        const QString link = root.path() + "/link";
        QVERIFY(QFile::link(real, link));

        QCOMPARE(wl::resolveSymbolicLinks(link), real);
        QCOMPARE(wl::resolveSymbolicLinks(link + "/./a.trip"), real + "/a.trip");
        // "deeper" doesn't exist, yet ".." still cancels it, leaving new/b.gpx.
        QCOMPARE(wl::resolveSymbolicLinks(link + "/new/deeper/../b.gpx"), real + "/new/b.gpx");
    }
};

WL_TEST_MAIN(ResolveSymbolicLinksTest)
#include "tst_ResolveSymbolicLinks.moc"
