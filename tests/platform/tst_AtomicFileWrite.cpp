/*
 * Runs writeFileAtomically against real files in temporary folders and judges each outcome by the
 * optional it returns: empty means success, a value means failure. Most tests then look at the
 * disk too, reading the bytes back and listing the folder, so that a stray helper file fails a
 * test just as wrong contents do. The tests share no state, since each one that touches files
 * makes its own QTemporaryDir, and Qt Test calls initTestCase before the rest.
 */
#include "platform/AtomicFileWrite.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>



using namespace wl;
using namespace wl::test;

namespace {

// Hidden and System entries are asked for so that a leftover with a leading dot, or a dangling
// link, shows up in the list. Sorting makes two listings comparable whatever order the file system
// returns.
QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class TestAtomicFileWrite : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void replacesContentsAndKeepsPermissions()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        // The old text is longer than "new", so overwriting in place without truncating would
        // leave a visible tail.
        writeFile(path, "old contents that are longer");
        // Mode 0640 differs both from the 0600 usual for temporary files and from 0644, so a
        // replacement that merely kept its own default mode would be noticed.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QCOMPARE(writeFileAtomically(path, "new"), std::nullopt);
        QCOMPARE(readFile(path), QByteArray("new"));
        // QFile::permissions also reports what the current user may do, in separate User flags;
        // the mask drops those and leaves the nine owner, group and other bits.
        const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(path) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("Ride.trip") });
    }

    void createsANewFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("new.bin"));
        // Zero bytes show that the length comes from the QByteArray: treated as a C string, this
        // data would be empty.
        QCOMPARE(writeFileAtomically(path, QByteArray(3, '\0')), std::nullopt);
        QCOMPARE(readFile(path), QByteArray(3, '\0'));
    }

    // The longest names a file system takes are written and replaced.
    void writesTheLongestNames_data()
    {
        QTest::addColumn<QString>("name");
        // 251 letters plus the four of ".gpx" make 255 bytes, so a temporary name formed by adding
        // to this one would be too long.
        QTest::newRow("255 bytes") << QString(251, u'r') + QStringLiteral(".gpx");
        // Each emoji takes four bytes in UTF-8 but two QChars: 62 * 4 + 4 = 252 bytes, and one
        // more would make 256. Counting QChars would give only 128.
        QTest::newRow("emoji") << QStringLiteral("\U0001F3CD").repeated(62) + QStringLiteral(".gpx");
    }

    void writesTheLongestNames()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QCOMPARE(writeFileAtomically(path, "first"), std::nullopt);
        QCOMPARE(writeFileAtomically(path, "second"), std::nullopt);
        QCOMPARE(readFile(path), QByteArray("second"));
        QCOMPARE(entriesOf(folder.path()), QStringList { name });
    }

    // A link at the path is replaced by the new file; what it points to is never written,
    // be it a file, a missing file or a folder.
    void replacesASymbolicLinkItself_data()
    {
        QTest::addColumn<QString>("pointsTo");
        QTest::newRow("a file") << QStringLiteral("file");
        QTest::newRow("nothing") << QStringLiteral("nothing");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }
    void replacesASymbolicLinkItself()
    {
        QFETCH(QString, pointsTo);
        QTemporaryDir outside;
        QTemporaryDir folder;
        // In the "nothing" row this path is never created, so the link dangles.
        QString target = outside.filePath(QStringLiteral("victim.trip"));
        if (pointsTo == QLatin1String("file")) {
            writeFile(target, "old");
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        } else if (pointsTo == QLatin1String("folder")) {
            target = outside.path();
        }
        const QString link = folder.filePath(QStringLiteral("link.trip"));
        QVERIFY(QFile::link(target, link));
        // Taken after the target is set up, so a file created through the dangling link or inside
        // the linked folder would change the listing.
        const QStringList outsideBefore = entriesOf(outside.path());

        QCOMPARE(writeFileAtomically(link, "new"), std::nullopt);
        // Reading alone can't tell the cases apart, because it would follow a surviving link to
        // newly written bytes.
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readFile(link), QByteArray("new"));
        QCOMPARE(entriesOf(outside.path()), outsideBefore);
        if (pointsTo == QLatin1String("file"))
            QCOMPARE(readFile(target), QByteArray("old"));
        QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("link.trip") });
    }

    void neverReplacesADirectory()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("dir"));
        // The subfolder makes the directory non-empty and later proves that its contents survived.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QVERIFY(writeFileAtomically(path, "x").has_value());
        QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    }

    void failsInAMissingFolder()
    {
        QTemporaryDir folder;
        QVERIFY(writeFileAtomically(folder.filePath(QStringLiteral("no/such.trip")), "x").has_value());
    }

    // A write cut short by a file size limit is a failure, and the old file stays whole.
    void shortWriteLeavesTheOldFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        const QByteArray original(64, 'o');
        writeFile(path, original);
        std::optional<QString> error;
        {
            // 100 bytes can't fit under a limit of 16, while the 64-byte original was written
            // before the limit existed. The block ends the limit's lifetime before the checks run,
            // and the error is declared outside to outlive it.
            const FileSizeLimit limit(16);
            error = writeFileAtomically(path, QByteArray(100, 'n'));
        }
        QVERIFY(error.has_value());
        QCOMPARE(readFile(path), original);
        QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("Ride.trip") });
    }
};

WL_TEST_MAIN(TestAtomicFileWrite)
#include "tst_AtomicFileWrite.moc"
