/*
 * Checks that names and relative paths given from outside cannot lead out of a folder, that
 * lookups find entries whatever their case, and where the application keeps its own folders. The
 * table tests come in pairs: Qt Test lets the slot ending in _data fill the rows, then runs the
 * slot of the same name once per row. Tests that need entries on disk build them in their own
 * QTemporaryDir, so no test relies on what another one left behind.
 */
#include "platform/AppFolders.h"
#include "platform/SafePath.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace wl;

class SafePathTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test calls initTestCase once before the other slots, so this setup covers them all.
        wl::test::failOnWarnings();
    }

    void safeComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("plain") << "Trip 1.trip" << "Trip 1.trip";
        // Only the separators are replaced. The dots may stay, since ".." is harmless once it is
        // part of a longer name.
        QTest::newRow("slash") << "../etc/passwd" << ".._etc_passwd";
        QTest::newRow("backslash") << "a\\b" << "a_b";
        // The length 3 is passed because the literal holds a NUL; without it the string would end
        // after "a".
        QTest::newRow("nul") << QString::fromLatin1("a\0b", 3) << "a_b";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("hidden file") << ".System" << ".System";
        // Not refused like the empty name: the slash becomes "_", which is a usable name.
        QTest::newRow("separator only") << "/" << "_";
    }
    void safeComponent()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The wl:: prefix is needed, as the plain name would find this slot instead of the free
        // function.
        const auto result = wl::safeComponent(name);
        if (expected.isEmpty())
            QVERIFY(!result);
        else
            QCOMPARE(result.value(), expected);
    }

    void joinInsideStaysInTheFolder()
    {
        QTemporaryDir dir;
        QCOMPARE(joinInside(dir.path(), u"a.gpx"), dir.filePath(QStringLiteral("a.gpx")));
        // A separator in the name is replaced rather than refused, so the result is a single entry
        // of the folder. ".." has nothing to replace and gives no path at all.
        QCOMPARE(joinInside(dir.path(), u"../a.gpx"), dir.filePath(QStringLiteral(".._a.gpx")));
        QVERIFY(!joinInside(dir.path(), u".."));

        // A link inside the folder that points out of it is not a way out.
        QTemporaryDir outside;
        // The link has to exist on disk: judged by its text alone, "escape/file" would look as if
        // it were inside the folder.
        QVERIFY(QFile::link(outside.path(), dir.filePath(QStringLiteral("escape"))));
        QVERIFY(!isInside(dir.path(), dir.filePath(QStringLiteral("escape/file"))));
        // Neither part of this path exists, and it still counts as inside, so a target can be
        // checked before it is created.
        QVERIFY(isInside(dir.path(), dir.filePath(QStringLiteral("not-yet/there"))));
    }

    void resolveInside_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nested") << "images/photo.jpg" << true;
        QTest::newRow("parent") << "../photo.jpg" << false;
        // One step down and two up ends one level above the folder, although the path starts with
        // a harmless name.
        QTest::newRow("inner parent") << "images/../../photo.jpg" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        // Refused here, while safeComponent turns a backslash into "_".
        QTest::newRow("backslash") << "images\\photo.jpg" << false;
        QTest::newRow("empty") << "" << false;
        // "." names the folder itself, not something in it, and is refused like the empty path.
        QTest::newRow("dot") << "." << false;
    }
    void resolveInside()
    {
        QFETCH(QString, relative);
        QFETCH(bool, allowed);
        // The folder stays empty, so the "nested" row also shows that the file need not exist.
        QTemporaryDir dir;
        QCOMPARE(wl::resolveInside(dir.path(), relative).has_value(), allowed);
    }

    void childLookupIgnoresCase()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral(".System/TRIPS")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Garmin/poi")));
        // The path comes back with the spelling found on disk, not the one asked for.
        QCOMPARE(findChildCaseInsensitive(dir.path(), u".system"), dir.filePath(QStringLiteral(".System")));
        QCOMPARE(findPathCaseInsensitive(dir.path(), u".System/Trips"), dir.filePath(QStringLiteral(".System/TRIPS")));
        QCOMPARE(findPathCaseInsensitive(dir.path(), u"garmin/POI"), dir.filePath(QStringLiteral("Garmin/poi")));
        QVERIFY(!findChildCaseInsensitive(dir.path(), u"Vehicle"));
        QVERIFY(!findChildCaseInsensitive(dir.path(), u".."));
        // A ".." step is refused even though this path would end inside the folder again.
        QVERIFY(!findPathCaseInsensitive(dir.path(), u"Garmin/../.System"));

        // An exact match wins over a case-insensitive one.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Garmin/POI")));
        // Where the file system tells case apart, "poi" and "POI" now lie side by side, and the
        // lookup has to choose.
        QCOMPARE(findChildCaseInsensitive(dir.filePath(QStringLiteral("Garmin")), u"POI"),
                 dir.filePath(QStringLiteral("Garmin/POI")));
    }

    void applicationFolders()
    {
        QVERIFY(AppFolders::applicationSupport().endsWith(QStringLiteral("/Wanderloom")));
        QVERIFY(AppFolders::applicationSupport().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QVERIFY(AppFolders::downloadFolder().endsWith(QStringLiteral("/WanderloomMTPTrips")));
        // The same name is used twice, and with a slash in it, to show that each call still gets a
        // folder of its own.
        auto first = AppFolders::makeTemporaryFolder(QStringLiteral("a/b"));
        auto second = AppFolders::makeTemporaryFolder(QStringLiteral("a/b"));
        QVERIFY(first->path() != second->path());
        QVERIFY(QDir(first->path()).exists());
        // Kept before the reset, because the owner can no longer be asked for its path afterwards.
        const QString path = first->path();
        first.reset();
        QVERIFY(!QDir(path).exists());
    }
};

WL_TEST_MAIN(SafePathTest)
#include "tst_SafePath.moc"
