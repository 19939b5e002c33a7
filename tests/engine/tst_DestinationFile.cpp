// Where a download lands: a hidden file beside the destination, put in place only when complete,
// never over a file that appeared meanwhile, with the permissions any new file of the user gets.
#include "engine/DestinationFile.h"
#include "tests/support/WarningGuard.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <sys/stat.h>

using wl::engine::DestinationFile;

namespace {

// Keeps only the permission bits and drops the file type: a regular file's 0100644 becomes 0644. A
// file that cannot be examined gives 0, which matches none of the expected values, so the
// comparison fails.
mode_t permissions(const std::filesystem::path& path)
{
    struct stat facts { };
    if (::stat(path.c_str(), &facts) != 0)
        return 0;
    return facts.st_mode & 07777;
}

// Sets the process's umask for the life of the object.
class UmaskScope {
public:
    // umask sets the new mask and returns the old one in a single call, and the destructor puts
    // that back. The mask belongs to the whole process, so it affects every file created while the
    // object lives.
    explicit UmaskScope(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~UmaskScope() { ::umask(m_previous); }
    // A copy would restore the mask a second time, possibly after another scope had changed it.
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_previous;
};

} // namespace

// The tests follow the order a download uses: construct, ask valid(), write to partialPath(), then
// commit(). What stands at the destination during construction decides whether commit() may
// replace it.
class tst_DestinationFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void aFileThatAppearedMeanwhileIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/Home.trip";
        {
            // The block destroys the object before the folder is examined, so the listing below
            // also covers what its destructor leaves behind.
            DestinationFile destination(QFile::encodeName(path).toStdString());
            QVERIFY(destination.valid());
            wl::test::writeFile(QString::fromStdString(destination.partialPath().string()), "DOWNLOADED");
            wl::test::writeFile(path, "SAVED MEANWHILE");
            QVERIFY(!destination.commit());
        }
        QCOMPARE(wl::test::readFile(path), QByteArray("SAVED MEANWHILE"));
        // The hidden file went with the failed commit.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Home.trip" });
    }

    void aFileThatStoodThereAtTheStartIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/Home.trip";
        wl::test::writeFile(path, "OLD");
        // The old file is already there at this point, which is the only difference from the test
        // above and the reason the commit may replace it.
        DestinationFile destination(QFile::encodeName(path).toStdString());
        QVERIFY(destination.valid());
        wl::test::writeFile(QString::fromStdString(destination.partialPath().string()), "DOWNLOADED");
        QVERIFY(destination.commit());
        QCOMPARE(wl::test::readFile(path), QByteArray("DOWNLOADED"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Home.trip" });
    }

    void aCommitPutsTheFileInPlaceOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/Home.trip";
        DestinationFile destination(QFile::encodeName(path).toStdString());
        QVERIFY(destination.valid());
        wl::test::writeFile(QString::fromStdString(destination.partialPath().string()), "DOWNLOADED");
        QVERIFY(destination.commit());
        // A second commit reports failure but must not disturb the file that the first one put in
        // place.
        QVERIFY(!destination.commit());
        QCOMPARE(wl::test::readFile(path), QByteArray("DOWNLOADED"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Home.trip" });
    }

    void filesGetTheUsersUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("expected");
        // The expected value is 0666 with the mask's bits removed: 0666 without 0022 leaves 0644,
        // and without 0077 leaves 0600.
        QTest::newRow("022") << 0022 << 0644;
        QTest::newRow("077") << 0077 << 0600;
        QTest::newRow("002") << 0002 << 0664;
        QTest::newRow("000") << 0000 << 0666;
    }

    void filesGetTheUsersUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const std::string path = QFile::encodeName(dir.path() + "/Home.trip").toStdString();
        // Must come before the DestinationFile, because the mask takes effect when a file is
        // created, and the hidden file already exists once the constructor has run.
        const UmaskScope scope { mode_t(mask) };
        DestinationFile destination(path);
        QVERIFY(destination.valid());
        QCOMPARE(int(permissions(destination.partialPath())), expected);
        QVERIFY(destination.commit());
        QCOMPARE(int(permissions(path)), expected);
    }

    void theStagingNameFitsAndStaysWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << "Home.trip";
        // 251 letters and ".gpx" make 255 bytes. The staging name adds a dot in front and a
        // ".partial-" ending, so it fits into 255 only if the original name is shortened.
        QTest::newRow("255 ASCII bytes") << QString(251, 'a') + ".gpx";
        // Two-byte characters after one byte: a cut at an even length splits a character.
        QTest::newRow("255 bytes, two-byte characters") << "x" + QString(127, QChar(0xE9));
        // 63 characters of four bytes are 252 bytes; a cut at any length that is not a multiple of
        // four splits one.
        QTest::newRow("four-byte characters") << QString::fromUtf8("\xF0\x9F\x8F\x8D").repeated(63);
    }

    void theStagingNameFitsAndStaysWhole()
    {
        QFETCH(QString, name);
        QVERIFY(QFile::encodeName(name).size() <= 255);
        QTemporaryDir dir;
        const QString path = dir.path() + "/" + name;
        DestinationFile destination(QFile::encodeName(path).toStdString());
        QVERIFY(destination.valid());
        const std::string staged = destination.partialPath().filename().string();
        QVERIFY2(staged.size() <= 255, staged.c_str());
        // Stateless makes an incomplete character at the end count as an error instead of being
        // held back for a next call. Decoding happens on the conversion to QString, so hasError()
        // is meaningful only after that.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(QByteArray::fromStdString(staged));
        QVERIFY2(!decoder.hasError(), "the staging name is not whole UTF-8");
        QVERIFY(text.startsWith("."));
        // Takes the part between the leading dot and ".partial-". In a name starting
        // ".Home.trip.partial-" the marker is at 10, so 9 characters from position 1 give
        // "Home.trip". For long names the part may be shorter, but must still be a beginning of
        // the original.
        QVERIFY(name.startsWith(text.mid(1, text.indexOf(".partial-") - 1)));
        wl::test::writeFile(QString::fromStdString(destination.partialPath().string()), "DATA");
        QVERIFY(destination.commit());
        QCOMPARE(wl::test::readFile(path), QByteArray("DATA"));
    }

    void unusableDestinationsAreRefused_data()
    {
        QTest::addColumn<QString>("relative"); // below the temporary folder; "" for a relative path
        QTest::newRow("relative path") << QString();
        QTest::newRow("missing folder") << "missing/Home.trip";
        QTest::newRow("a folder") << "folder";
    }

    void unusableDestinationsAreRefused()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("folder");
        // The empty row stands for a bare "Home.trip" with no folder; the other rows become
        // absolute paths in the temporary directory, where "folder" exists and "missing" does not.
        const std::string path = relative.isEmpty() ? std::string("Home.trip")
                                                    : QFile::encodeName(dir.path() + "/" + relative).toStdString();
        DestinationFile destination(path);
        QVERIFY(!destination.valid());
        // commit() has to fail by itself here, even for a caller that did not ask valid() first.
        QVERIFY(!destination.commit());
    }
};

WL_TEST_MAIN(tst_DestinationFile)
#include "tst_DestinationFile.moc"
