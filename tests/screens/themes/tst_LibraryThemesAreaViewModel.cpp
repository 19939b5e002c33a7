// The library's themes: listing, opening, saving, duplicating and importing, and sending
// the selected theme to a mounted volume or a simulated navigator.
#include "model/LibraryThemesStoreError.h"
#include "screens/themes/LibraryThemesAreaViewModel.h"
#include "model/ThemeFileItem.h"
#include "platform/GuardedFileRead.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "themes/ThemeFileParser.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/screens/library/LibraryFolderNameRows.h"

using namespace wl;

namespace {

// Tests compare these bytes directly with files in the library, on a volume or on the simulated
// device, so a change to a theme fixture affects the tests that read it by name.
QByteArray fixture(const QString& name)
{
    return test::readFile(test::fixturePath(QStringLiteral("themes/") + name));
}

// Ids come back in the model's order, so comparing the result also checks sorting. An id is a kind
// prefix plus the entry's name: "d/" for a folder, "f/" for a theme file, as in "d/Tours" and
// "f/Night.kmtf".
QStringList idsOf(const LibraryThemesAreaViewModel& vm)
{
    QStringList ids;
    for (const LibraryThemeItem& item : vm.itemModel()->items())
        ids.append(item.id());
    return ids;
}

} // namespace

// The tests share one temporary directory, but each run gets its own library path inside it, so
// files left by one test or data row don't show up in the next. A test builds a view model on that
// path, puts files there, calls refreshListing() so the model sees them, and then acts on ids or
// file names. Long operations return tasks, which test::awaitTask runs to their end; a failed task
// comes out as an exception.
class TestLibraryThemesAreaViewModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the current test's library, set anew by init(). It is a direct child of m_dir, so
    // "../Escape" seen from the library lands in m_dir, where a test can look for it.
    QString m_root;

    // Importing `source` fails with `reason`, and leaves the library as empty as it was.
    void refusesTheImport(LibraryThemesAreaViewModel& vm, const QString& source, const QString& reason)
    {
        // A normal return from the import is a failure. Only GuardedReadError is caught here, so
        // an error of another type cannot pass for the expected refusal.
        try {
            test::awaitTask(vm.importTheme(source));
            QFAIL("imported");
        } catch (const GuardedReadError& error) {
            // The message names the file by its last path component, not by its full path: a
            // source ending in "/x.kmtf" is reported as “x.kmtf”, followed by the reason.
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read: ").arg(QFileInfo(source).fileName())
                    + reason);
        }
        // Hidden and System widen the listing to dot files and to entries such as FIFOs and
        // dangling links, so a leftover temporary file or a copied special entry would be noticed
        // too.
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList());
        QCOMPARE(idsOf(vm), QStringList());
    }

    // Duplicating "Alpine.kmtf" as "Night" fails with `reason`, and makes no duplicate.
    void refusesTheDuplicate(LibraryThemesAreaViewModel& vm, const QString& reason)
    {
        try {
            test::awaitTask(vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night"), {}));
            QFAIL("duplicated");
        } catch (const GuardedReadError& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("The file \u201cAlpine.kmtf\u201d couldn\u2019t be read: ") + reason);
        }
        // Only the duplicate is looked for. The library itself isn't empty here, because callers
        // have put an entry called Alpine.kmtf in it, which may be a FIFO, a link or an oversized
        // file.
        QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/Night.kmtf")));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        // QtTest calls init() before each test function and again before each data row. Only the
        // path is chosen here; the directory isn't made yet.
        m_root = m_dir.filePath(QStringLiteral("LibraryThemes-") + QString::number(QRandomGenerator::global()->generate()));
    }

    void listsFoldersThenThemeFiles()
    {
        LibraryThemesAreaViewModel vm(m_root);
        // Constructing the view model has already created the library folder, which is why many
        // tests write into m_root straight after this step.
        QVERIFY(QFileInfo(m_root).isDir());
        vm.refreshListing();
        QVERIFY(vm.itemModel()->items().isEmpty());
        QCOMPARE(vm.errorMessage(), QString());
        // The names cover the listing's rules: the extension matches in either case (B.KMTF),
        // other extensions and dot files are left out, letter case doesn't affect the order (a
        // before B), and numbers sort by value (Theme 2 before Theme 10).
        for (const char* name : { "a.kmtf", "B.KMTF", "notes.txt", ".hidden.kmtf", "Theme 10.kmtf", "Theme 2.kmtf" })
            test::writeFile(m_root + QLatin1Char('/') + QLatin1String(name), "x");
        // A folder whose name ends in .kmtf must still be treated as a folder: it gets the "d/"
        // prefix and comes ahead of the files.
        QVERIFY(QDir(m_root).mkdir(QStringLiteral("x.kmtf")));
        vm.refreshListing();
        QCOMPARE(idsOf(vm), (QStringList { "d/x.kmtf", "f/a.kmtf", "f/B.KMTF", "f/Theme 2.kmtf", "f/Theme 10.kmtf" }));
        QCOMPARE(vm.breadcrumb(), QStringList { "Themes" });
        vm.selectItem(QStringLiteral("d/x.kmtf"));
        QCOMPARE(vm.selectedItemId(), QStringLiteral("d/x.kmtf"));
        // Selecting a folder only marks it, while activating it enters it. Entering changes the
        // current path and drops the selection, since the selected item belongs to the folder just
        // left.
        vm.activateItem(QStringLiteral("d/x.kmtf"));
        QCOMPARE(vm.currentPath(), QStringList { "x.kmtf" });
        QVERIFY(!vm.selectedItem());
        // Depth 0 is the library's root, where the path is empty although the breadcrumb still
        // shows "Themes".
        vm.navigateToDepth(0);
        QVERIFY(vm.currentPath().isEmpty());
    }

    // A theme file that is a link leading out of the library is not listed, and the area says
    // why; a link to a theme inside the library is listed like the theme.
    void themesLinkedFromOutsideAreNotListedAndTold()
    {
        LibraryThemesAreaViewModel vm(m_root);
        QTemporaryDir outside;
        test::writeFile(outside.filePath(QStringLiteral("Away.kmtf")), "x");
        test::writeFile(m_root + QStringLiteral("/Home.kmtf"), "x");
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("Away.kmtf")), m_root + QStringLiteral("/Away.kmtf")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_root + QStringLiteral("/Zero.kmtf")));
        // This link leads outside as well, but its name is not a theme's. It must be missing from
        // both the listing and the notice, and it stays in place until the end, when the notice
        // has to be empty.
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("Away.kmtf")), m_root + QStringLiteral("/notes.txt")));
        QVERIFY(QFile::link(m_root + QStringLiteral("/Home.kmtf"), m_root + QStringLiteral("/Again.kmtf")));
        vm.refreshListing();
        QCOMPARE(idsOf(vm), (QStringList { "f/Again.kmtf", "f/Home.kmtf" }));
        // Told in place, in the rider's words, and never as an alert that each listing raises again.
        QCOMPARE(vm.listingNotice(),
            QStringLiteral("The themes \u201cAway.kmtf\u201d, \u201cZero.kmtf\u201d are not shown: they are links to "
                           "places outside the library\u2019s Themes folder."));
        QCOMPARE(vm.errorMessage(), QString());
        // With one of the two outside links gone, the notice must switch from the plural to the
        // singular wording. The next listing also has to rebuild it rather than keep the old text.
        QVERIFY(QFile::remove(m_root + QStringLiteral("/Zero.kmtf")));
        vm.refreshListing();
        QCOMPARE(vm.listingNotice(),
            QStringLiteral("The theme \u201cAway.kmtf\u201d is not shown: it is a link to a place outside the "
                           "library\u2019s Themes folder."));
        QCOMPARE(vm.errorMessage(), QString());
        QVERIFY(QFile::remove(m_root + QStringLiteral("/Away.kmtf")));
        vm.refreshListing();
        QCOMPARE(vm.listingNotice(), QString());
    }

    void opensAndSavesATheme()
    {
        LibraryThemesAreaViewModel vm(m_root);
        test::writeFile(m_root + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("extras~hand.kmtf")));
        test::writeFile(m_root + QStringLiteral("/broken.kmtf"), "<nope");
        vm.refreshListing();
        vm.selectItem(QStringLiteral("f/broken.kmtf"));
        // Loading finishes later, through the event loop, so the test has to wait before it looks
        // at the result. Content that doesn't parse as a theme leaves no document and raises no
        // message.
        QTRY_VERIFY(!vm.isLoadingContent());
        QVERIFY(!vm.loadedDocument());
        QCOMPARE(vm.errorMessage(), QString());
        vm.selectItem(QStringLiteral("f/Alpine.kmtf"));
        // This holds directly after selectItem(), before the event loop has run again. It shows
        // that the previous failed load doesn't stop a new one from starting.
        QVERIFY(vm.isLoadingContent());
        QTRY_VERIFY(vm.loadedDocument());
        // The edit is made on a copy, so the view model's own document keeps its old colour until
        // saveDocument() is called. That makes the later check of loadedDocument() meaningful.
        ThemeDocument document = *vm.loadedDocument();
        document.styles[0].primaryDay = QStringLiteral("#ABCDEF");
        vm.saveDocument(document, QStringLiteral("Alpine.kmtf"));
        // The comparison is byte for byte against a recoloured fixture, so a save that reformats
        // the file or drops content it doesn't edit fails here, even if the new colour is right.
        QCOMPARE(test::readFile(m_root + QStringLiteral("/Alpine.kmtf")), fixture(QStringLiteral("extras-recoloured~hand.kmtf")));
        QCOMPARE(vm.loadedDocument()->styles[0].primaryDay, QStringLiteral("#ABCDEF"));
        // The target lies beside the library, in m_dir. A save to a full path must throw when that
        // path is outside the library, and must not create the file first.
        QVERIFY_THROWS_EXCEPTION(std::exception, vm.saveDocumentToFile(document, m_dir.filePath(QStringLiteral("outside.kmtf"))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("outside.kmtf"))));
    }

    // A duplicate goes under its new name into any library folder, never over an entry of
    // that name, and never outside the library.
    // A theme file swapped for something that is no file after it was listed is refused
    // unread: the area says why, and nothing is sent.
    void themeFilesThatAreNoFilesAreRefusedAndTold_data() { test::addHostileEntryRows(); }
    // QtTest runs this once for each row added by the _data function of the same name, with init()
    // in between, so each kind of entry meets a fresh library.
    void themeFilesThatAreNoFilesAreRefusedAndTold()
    {
        QFETCH(test::HostileEntry, entry);
        LibraryThemesAreaViewModel vm(m_root);
        const QString path = m_root + QStringLiteral("/Alpine.kmtf");
        test::writeFile(path, fixture(QStringLiteral("canonical~hand.kmtf")));
        vm.refreshListing();
        // The order matters: the regular file is listed first and then replaced, so the model
        // still offers "f/Alpine.kmtf" while the path holds something else. The check must
        // therefore happen when the file is read, not just when it is listed.
        QVERIFY(QFile::remove(path));
        WL_MAKE_HOSTILE_ENTRY(entry, path);
        // The watch is set up before the first access so that it can notice an opening. It may be
        // null, hence the "!watch ||" in the check at the end.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, path);
        // A link that leads out of the library is never followed at all, and opening it says so.
        const QString told = QStringLiteral("The file \u201cAlpine.kmtf\u201d couldn\u2019t be read: ")
            + (entry == test::HostileEntry::linkToDevZero ? linkLeadsOutReason(m_root)
                                                          : test::hostileEntryReason(entry));
        vm.selectItem(QStringLiteral("f/Alpine.kmtf"));
        QTRY_VERIFY(!vm.isLoadingContent());
        QVERIFY(!vm.loadedDocument());
        QCOMPARE(vm.errorMessage(), told);
        QTemporaryDir volume;
        // For the link, the upload ends without an exception, so this row can only check that
        // nothing reached the volume. The other rows must throw with the same words that opening
        // the file gave.
        if (entry == test::HostileEntry::linkToDevZero) {
            test::awaitTask(
                vm.uploadToDevice(ThemeStorageLocation::sdCard, QUrl::fromLocalFile(volume.path()), std::nullopt));
            QVERIFY(!QFileInfo::exists(volume.filePath(QStringLiteral("Garmin"))));
            return;
        }

        try {
            test::awaitTask(
                vm.uploadToDevice(ThemeStorageLocation::sdCard, QUrl::fromLocalFile(volume.path()), std::nullopt));
            QFAIL("sent");
        } catch (const GuardedReadError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), told);
        }
        // Not even the target folders may exist. This pins the order inside the upload: the theme
        // is read successfully before anything is made on the volume.
        QVERIFY(!QFileInfo::exists(volume.filePath(QStringLiteral("Garmin"))));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A theme file larger than any theme is refused by its size, unread: opening it says so
    // (where it used to show nothing at all), and sending it fails with the same words.
    void themeFilesPastTheLimitAreRefusedAndTold_data() { test::addSizeRows(maxThemeFileSize); }
    void themeFilesPastTheLimitAreRefusedAndTold()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        LibraryThemesAreaViewModel vm(m_root);
        QVERIFY(QDir().mkpath(m_root));
        // A sparse file has the wanted length without its full size being written, which keeps
        // rows around maxThemeFileSize cheap. After the XML declaration it holds no theme.
        test::makeSparseFile(m_root + QStringLiteral("/Huge.kmtf"), size, "<?xml version=\"1.0\"?>");
        vm.refreshListing();
        vm.selectItem(QStringLiteral("f/Huge.kmtf"));
        QTRY_VERIFY(!vm.isLoadingContent());
        QVERIFY(!vm.loadedDocument());
        QTemporaryDir volume;
        const QString sent = volume.filePath(QStringLiteral("Garmin/Themes/Map/Huge.kmtf"));
        if (fits) {
            // Read, and then no theme: nothing shown, nothing said, as for any file that is none.
            QCOMPARE(vm.errorMessage(), QString());
            test::awaitTask(
                vm.uploadToDevice(ThemeStorageLocation::sdCard, QUrl::fromLocalFile(volume.path()), std::nullopt));
            // Sending depends on the size limit and not on the content being a valid theme: a file
            // that couldn't be shown as a theme is still copied at its full length.
            QCOMPARE(QFileInfo(sent).size(), size);
            return;
        }
        // One expected text serves both paths, so opening and sending cannot drift apart in how
        // they report the limit.
        const QString told = QStringLiteral("The file \u201cHuge.kmtf\u201d couldn\u2019t be read: ")
            + fileTooLargeReason(maxThemeFileSize);
        QCOMPARE(vm.errorMessage(), told);
        try {
            test::awaitTask(
                vm.uploadToDevice(ThemeStorageLocation::sdCard, QUrl::fromLocalFile(volume.path()), std::nullopt));
            QFAIL("sent");
        } catch (const GuardedReadError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), told);
        }
        QVERIFY(!QFileInfo::exists(sent));
    }

    void duplicates()
    {
        LibraryThemesAreaViewModel vm(m_root);
        test::writeFile(m_root + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        QVERIFY(QDir(m_root).mkpath(QStringLiteral("Tours/Summer")));
        vm.refreshListing();
        test::awaitTask(vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night"), {}));
        QVERIFY(idsOf(vm).contains(QStringLiteral("f/Night.kmtf")));
        QCOMPARE(test::readFile(m_root + QStringLiteral("/Night.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));
        test::awaitTask(
            vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night"), { "Tours", "Summer" }));
        QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/Tours/Summer/Night.kmtf")));
        // The extension is added to whatever was typed, even if the name already ends in it:
        // "Night.kmtf" becomes "Night.kmtf.kmtf". It is therefore a new name and doesn't clash
        // with the earlier Night.kmtf.
        test::awaitTask(vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night.kmtf"), {}));
        QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/Night.kmtf.kmtf")));
        try {
            test::awaitTask(vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night"), {}));
            QFAIL("a taken name was not refused");
        } catch (const LibraryThemesStoreError& error) {
            QCOMPARE(error.kind(), LibraryThemesStoreError::Kind::duplicateName);
            QCOMPARE(error.errorDescription(), QStringLiteral("An item named \"Night\" already exists in this folder."));
        }
        // The listing taken here is compared after both escape attempts, to show that a refused
        // duplicate leaves no entry behind. One attempt puts \"..\" in the name, the other in the
        // destination folders, as these are separate arguments.
        const QStringList before = QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY_THROWS_EXCEPTION(std::exception,
            test::awaitTask(vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("../Escape"), {})));
        QVERIFY_THROWS_EXCEPTION(std::exception,
            test::awaitTask(vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("x"), { ".." })));
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("Escape.kmtf"))));
    }

    // A duplicate's name becomes its file's name as typed: a name the safe-name rule would
    // have to change (a tab, a right-to-left override, a leading dot, too long) is refused.
    void duplicateNamesMustBeSafeFileNames_data()
    {
        // The reason column holds a fragment of the expected message, and an empty one means that
        // the name must be accepted.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tab") << QStringLiteral("Night\tRide") << QStringLiteral("control characters");
        QTest::newRow("right-to-left override") << QStringLiteral("Night\u202Ekmtf") << QStringLiteral("invisible");
        QTest::newRow("zero-width space") << QStringLiteral("Ni\u200Bght") << QStringLiteral("invisible");
        QTest::newRow("leading dot") << QStringLiteral(".Night") << QStringLiteral("dot");
        // Common file systems limit a file name to 255 bytes or characters, so 300 letters are too
        // long even before the extension is added.
        QTest::newRow("300 characters") << QString(300, u'n') << QStringLiteral("too long");
        // This character lies outside the basic plane and takes two UTF-16 units in a QString. A
        // check that looked at single units and rejected surrogates would wrongly refuse it.
        QTest::newRow("emoji") << QStringLiteral("\U0001F319 Night") << QString();
    }
    void duplicateNamesMustBeSafeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        LibraryThemesAreaViewModel vm(m_root);
        test::writeFile(m_root + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        vm.refreshListing();
        QString refusal;
        try {
            test::awaitTask(vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), name, {}));
        } catch (const std::exception& error) {
            refusal = QString::fromUtf8(error.what());
        }
        // The accepted name must appear on disk exactly as typed plus ".kmtf". For a refused name
        // the library must still hold just the original, with hidden entries counted so that a
        // file made from ".Night" would be seen.
        if (reason.isEmpty()) {
            QCOMPARE(refusal, QString());
            QVERIFY(QFileInfo::exists(m_root + QLatin1Char('/') + name + QStringLiteral(".kmtf")));
            return;
        }
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("Alpine.kmtf") });
    }

    void importsWithoutReplacing()
    {
        LibraryThemesAreaViewModel vm(m_root);
        const QString source = m_dir.filePath(QStringLiteral("Alpine.kmtf"));
        test::writeFile(source, fixture(QStringLiteral("canonical~hand.kmtf")));
        vm.refreshListing();
        test::awaitTask(vm.importTheme(source));
        QCOMPARE(idsOf(vm), QStringList { "f/Alpine.kmtf" });
        // The source gets different content before the second import, so the final comparison can
        // tell an untouched library file from one that was overwritten.
        test::writeFile(source, "changed");
        try {
            test::awaitTask(vm.importTheme(source));
            QFAIL("an existing file was replaced");
        } catch (const LibraryThemesStoreError& error) {
            // The payload is the theme's name without its extension: importing "Alpine.kmtf" a
            // second time reports "Alpine".
            QCOMPARE(error.payload(), QStringLiteral("Alpine"));
        }
        QCOMPARE(test::readFile(m_root + QStringLiteral("/Alpine.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));
    }

    // "Import Theme..." of an entry that is no theme file (a FIFO, a device, a link leading
    // anywhere but to a regular file, a file that grows past the theme limit while it is
    // copied): refused unopened or as soon as it is too large, with the reason, and nothing is
    // left in the library, not even an empty theme.
    void importsOnlyRegularFiles_data() { test::addHostileEntryRows(test::HostileRows::anywhere, maxThemeFileSize); }
    void importsOnlyRegularFiles()
    {
        QFETCH(test::HostileEntry, entry);
        LibraryThemesAreaViewModel vm(m_root);
        // The source sits in a directory of its own, apart from m_root, so the helper can require
        // the library to be completely empty after the refusal.
        QTemporaryDir chosenFrom;
        const QString source = chosenFrom.filePath(QStringLiteral("x.kmtf"));
        WL_MAKE_HOSTILE_ENTRY(entry, source, "<?xml version=\"1.0\"?>", maxThemeFileSize);
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, source);
        vm.refreshListing();
        // The empty second argument stands in contrast to the duplicate test, which passes m_root:
        // an import's source isn't bound to the library folder, whereas a duplicate's is.
        refusesTheImport(vm, source, test::hostileEntryReason(entry, {}, maxThemeFileSize));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A theme file larger than any theme is refused by its size, uncopied; one at the limit
    // is imported.
    void importsNothingPastTheLimit_data() { test::addSizeRows(maxThemeFileSize); }
    void importsNothingPastTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        LibraryThemesAreaViewModel vm(m_root);
        QTemporaryDir chosenFrom;
        const QString source = chosenFrom.filePath(QStringLiteral("x.kmtf"));
        test::makeSparseFile(source, size, "<?xml version=\"1.0\"?>");
        vm.refreshListing();
        // The row that fits is imported although its content is no theme, so import, like upload,
        // goes by the kind and size of the file. The copy must also have the full length.
        if (fits) {
            test::awaitTask(vm.importTheme(source));
            QCOMPARE(idsOf(vm), QStringList { "f/x.kmtf" });
            QCOMPARE(QFileInfo(m_root + QStringLiteral("/x.kmtf")).size(), size);
            return;
        }
        refusesTheImport(vm, source, fileTooLargeReason(maxThemeFileSize));
    }

    // "Duplicate" of a library theme swapped, after it was listed, for an entry that is no
    // theme file, a link leading out of the library, or a file that grows past the theme
    // limit while it is copied: refused with the reason, and no duplicate is made.
    void duplicatesOnlyRegularFilesOfTheLibrary_data()
    {
        test::addHostileEntryRows(test::HostileRows::insideAFolder, maxThemeFileSize);
    }
    void duplicatesOnlyRegularFilesOfTheLibrary()
    {
        QFETCH(test::HostileEntry, entry);
        LibraryThemesAreaViewModel vm(m_root);
        const QString path = m_root + QStringLiteral("/Alpine.kmtf");
        test::writeFile(path, fixture(QStringLiteral("canonical~hand.kmtf")));
        vm.refreshListing();
        // As in the opening test, the swap happens after the listing, so the duplicate is asked
        // for by a name that was a regular theme when the model last looked.
        QVERIFY(QFile::remove(path));
        WL_MAKE_HOSTILE_ENTRY(entry, path, fixture(QStringLiteral("canonical~hand.kmtf")), maxThemeFileSize);
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, path);
        refusesTheDuplicate(vm, test::hostileEntryReason(entry, m_root, maxThemeFileSize));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A library theme larger than any theme is not duplicated; one at the limit is.
    void duplicatesNothingPastTheLimit_data() { test::addSizeRows(maxThemeFileSize); }
    void duplicatesNothingPastTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        LibraryThemesAreaViewModel vm(m_root);
        // Makes sure the folder exists before the sparse file is placed in it; mkpath also
        // succeeds when the folder is already there.
        QVERIFY(QDir().mkpath(m_root));
        test::makeSparseFile(m_root + QStringLiteral("/Alpine.kmtf"), size, "<?xml version=\"1.0\"?>");
        vm.refreshListing();
        if (fits) {
            test::awaitTask(vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night"), {}));
            QCOMPARE(QFileInfo(m_root + QStringLiteral("/Night.kmtf")).size(), size);
            return;
        }
        refusesTheDuplicate(vm, fileTooLargeReason(maxThemeFileSize));
    }

    void newFolderRefusesWhatTheSafeJoinRefuses_data() { test::addFolderNameRows(); }

    void newFolderRefusesWhatTheSafeJoinRefuses()
    {
        // A row gives the typed text, the folder it should create and a fragment of the expected
        // error. Either of the last two may be empty, so a name can create nothing without raising
        // an error, as blank text does.
        QFETCH(QString, typed);
        QFETCH(QString, created);
        QFETCH(QString, error);
        LibraryThemesAreaViewModel vm(m_root);
        vm.refreshListing();
        QString thrown;
        try {
            vm.createFolder(typed);
        } catch (const std::exception& failure) {
            thrown = QString::fromStdString(failure.what());
        }
        // The check works in both directions: a row without an error fails if anything was thrown,
        // and a row with one fails if nothing was thrown or the text differs.
        QVERIFY2(error.isEmpty() ? thrown.isEmpty() : thrown.contains(error), qPrintable(thrown));
        // A name that was joined wrongly could be resolved against the process's working directory
        // instead of the library, so that place is checked as well.
        QVERIFY(!test::madeInWorkingDirectory(typed));
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            created.isEmpty() ? QStringList() : QStringList { created });
    }

    // A folder made elsewhere under a name the library cannot join is not entered.
    void foldersWithUnusableNamesAreNotEntered()
    {
        LibraryThemesAreaViewModel vm(m_root);
        // In C++ the literal "a\\b" is the three characters a, backslash, b. On Unix a backslash
        // is an ordinary character in a name, so this makes one folder and not a folder inside
        // another.
        QVERIFY(QDir(m_root).mkdir(m_root + QStringLiteral("/a\\b")));
        test::writeFile(m_root + QStringLiteral("/root.kmtf"), "x");
        vm.refreshListing();
        vm.activateItem(QStringLiteral("d/a\\b"));
        QVERIFY(vm.currentPath().isEmpty());
        QVERIFY2(vm.errorMessage().startsWith(QStringLiteral("The folder \"a\\b\" cannot be opened")),
            qPrintable(vm.errorMessage()));
        // The refused folder stays listed and the root's items remain, so a failed activation
        // changes neither the path nor the listing.
        QCOMPARE(idsOf(vm), (QStringList { "d/a\\b", "f/root.kmtf" }));
    }

    void createsAndDeletesFolders()
    {
        LibraryThemesAreaViewModel vm(m_root);
        vm.refreshListing();
        // Blank text creates nothing and throws nothing. Spaces around a name are trimmed, so "
        // Tours " becomes "Tours", and typing "Tours" again then collides with it.
        vm.createFolder(QStringLiteral("   "));
        vm.createFolder(QStringLiteral("  Tours "));
        QCOMPARE(idsOf(vm), QStringList { "d/Tours" });
        QVERIFY_THROWS_EXCEPTION(LibraryThemesStoreError, vm.createFolder(QStringLiteral("Tours")));
        QVERIFY_THROWS_EXCEPTION(std::exception, vm.createFolder(QStringLiteral("../up")));
        vm.selectItem(QStringLiteral("d/Tours"));
        // Deleting the selected folder must also clear the selection, or selectedItem() would
        // refer to an entry that is gone.
        vm.deleteItem(LibraryThemeItem::folder(QStringLiteral("Tours")));
        QVERIFY(!vm.selectedItem());
        QVERIFY(idsOf(vm).isEmpty());
    }

    // To a mounted volume's SD card without its folders: they are made.
    void uploadsToAVolume()
    {
        LibraryThemesAreaViewModel vm(m_root);
        test::writeFile(m_root + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        vm.refreshListing();
        QTemporaryDir volume;
        test::awaitTask(vm.uploadToDevice(ThemeStorageLocation::sdCard, QUrl::fromLocalFile(volume.path()), std::nullopt));
        QVERIFY(!QFileInfo::exists(volume.filePath(QStringLiteral("Garmin")))); // nothing selected, nothing written
        vm.selectItem(QStringLiteral("f/Alpine.kmtf"));
        // The same call now has a selected theme to send. On a card the target is
        // Garmin/Themes/Map below the volume's root, while internal storage uses Themes/Map.
        test::awaitTask(vm.uploadToDevice(ThemeStorageLocation::sdCard, QUrl::fromLocalFile(volume.path()), std::nullopt));
        QCOMPARE(test::readFile(volume.filePath(QStringLiteral("Garmin/Themes/Map/Alpine.kmtf"))),
            fixture(QStringLiteral("canonical~hand.kmtf")));
    }

    void uploadsOverMTP()
    {
        test::DeviceServiceFixture device;
        device.navigator.addFolder(QStringLiteral("Themes/Map"));
        device.navigator.activate();
        LibraryThemesAreaViewModel vm(m_root);
        // The deleter does nothing because the fixture owns the service; a normal shared_ptr would
        // delete it a second time. The view model is declared after the fixture and so is
        // destroyed first, while the service and settings it was given still exist.
        vm.setServices({ std::shared_ptr<GarminDeviceService>(device.service.get(), [](GarminDeviceService*) { }),
            device.settings.get(), device.downloadDirectory() });
        test::writeFile(m_root + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        vm.refreshListing();
        vm.selectItem(QStringLiteral("f/Alpine.kmtf"));
        test::awaitTask(vm.uploadToDevice(ThemeStorageLocation::internalStorage, std::nullopt, std::nullopt));
        QCOMPARE(device.deviceFile(QStringLiteral("Themes/Map/Alpine.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));

        // A navigator that takes no uploads keeps its theme of that name as it was.
        test::writeFile(m_root + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("canonical-recoloured~hand.kmtf")));
        device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*" } } });
        device.navigator.write();
        QVERIFY_THROWS_EXCEPTION(std::exception,
            test::awaitTask(vm.uploadToDevice(ThemeStorageLocation::internalStorage, std::nullopt, std::nullopt)));
        QCOMPARE(device.deviceFile(QStringLiteral("Themes/Map/Alpine.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));
        // The folder must hold exactly one entry, so a failed upload may not leave a partial or
        // temporary file beside the old theme.
        QCOMPARE(device.deviceFolder(QStringLiteral("Themes/Map")), QStringList { "Alpine.kmtf" });
        // The upload fault is cleared before the next case, so that the failure there comes from
        // the changed vendor id alone. Changes to the simulated navigator are followed by write()
        // before the next upload.
        device.navigator.setFaults(QJsonObject {});
        device.navigator.write();

        // Without a navigator: the device file service's error, and no copy left behind.
        device.navigator.description()[QStringLiteral("vendorId")] = 1234;
        device.navigator.write();
        QVERIFY_THROWS_EXCEPTION(std::exception,
            test::awaitTask(vm.uploadToDevice(ThemeStorageLocation::internalStorage, std::nullopt, std::nullopt)));
        // The download directory is searched with its subfolders, and by name ending, so a
        // leftover copy is found even under a prefixed name.
        for (const QString& file : test::DeviceServiceFixture::filesBelow(device.downloadDirectory()))
            QVERIFY2(!file.endsWith(QStringLiteral("Alpine.kmtf")), qPrintable(file));
    }
};

// A Q_OBJECT class declared in a .cpp file needs its .moc included after the declaration. Without
// it the class has no meta-object, and QtTest finds its test functions through that.
WL_TEST_MAIN(TestLibraryThemesAreaViewModel)
#include "tst_LibraryThemesAreaViewModel.moc"
