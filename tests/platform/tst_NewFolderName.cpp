/*
 * Checks that the refusal check and the path builder agree with the file system. A name is first
 * put to newFolderRefusal; if that accepts it, newFolderPath must give a path, mkdir must succeed
 * there, and the parent must then list exactly that name.
 */
#include "platform/NewFolderName.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QTemporaryDir>

using namespace wl;

class NewFolderNameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // A name is refused, or the folder is made under exactly that name: never a name that
    // passes and then cannot be made.
    void aNameThatPassesIsMade_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: made
        // A no-break space takes two bytes in UTF-8, so these ten add 20 bytes though they count
        // as 10 characters.
        const QString noBreakSpaces(10, QChar(0xA0));
        QTest::newRow("plain") << "Rides"
                               << "";
        QTest::newRow("240 bytes") << QString(240, u'x') << "";
        // The blanks at the end must reach the disk: the listing is compared with the untrimmed
        // name.
        QTest::newRow("240 bytes and blanks kept") << QString(230, u'x') + QString(5, u' ') << "";
        // 240 + 20 = 260 bytes, more than the 255 that common file systems allow, so the blanks
        // must count towards the length.
        QTest::newRow("240 bytes and no-break spaces") << QString(240, u'x') + noBreakSpaces << "too long";
        QTest::newRow("no-break spaces before 240 bytes") << noBreakSpaces + QString(240, u'x') << "too long";
        QTest::newRow("241 bytes") << QString(241, u'x') << "too long";
        QTest::newRow("leading dot") << ".Rides"
                                     << "begin with a dot";
        QTest::newRow("dot dot") << ".."
                                 << "cannot be used";
        QTest::newRow("tab") << "Ri\tdes"
                             << "control characters";
        QTest::newRow("zero-width space") << QStringLiteral("Ri\u200Bdes") << "invisible formatting";
        // Half of a surrogate pair has no valid UTF-8 form, so no folder could carry exactly this
        // name.
        QTest::newRow("lone surrogate") << QStringLiteral("Ri") + QChar(0xD83C) + QStringLiteral("des")
                                        << "broken characters";
    }

    void aNameThatPassesIsMade()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir parent;
        const std::optional<QString> refusal = newFolderRefusal(parent.path(), name);
        if (!reason.isEmpty()) {
            QVERIFY(refusal);
            QVERIFY2(refusal->contains(reason), qPrintable(*refusal));
            return;
        }
        QCOMPARE(refusal, std::nullopt);
        const std::optional<QString> path = newFolderPath(parent.path(), name);
        QVERIFY(path);
        QVERIFY2(QDir().mkdir(*path), qPrintable(*path));
        // Hidden entries are listed too, so a folder made under a dotted name would also show up.
        QCOMPARE(QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { name });
    }
};

WL_TEST_MAIN(NewFolderNameTest)
#include "tst_NewFolderName.moc"
