// The library's themes: listing, opening, saving, duplicating and importing, and sending
// the selected theme to a mounted volume or a simulated navigator.
#include "model/LibraryThemesStoreError.h"
#include "screens/themes/LibraryThemesAreaViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/TestSupport.h"
#include "themes/ThemeFileParser.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/screens/library/LibraryFolderNameRows.h"

using namespace wl;

namespace {

QByteArray fixture(const QString& name)
{
    return test::readFile(test::fixturePath(QStringLiteral("themes/") + name));
}

QStringList idsOf(const LibraryThemesAreaViewModel& vm)
{
    QStringList ids;
    for (const LibraryThemeItem& item : vm.itemModel()->items())
        ids.append(item.id());
    return ids;
}

} // namespace

class TestLibraryThemesAreaViewModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_root;

private slots:
    void init()
    {
        m_root = m_dir.filePath(QStringLiteral("LibraryThemes-") + QString::number(QRandomGenerator::global()->generate()));
    }

    void listsFoldersThenThemeFiles()
    {
        LibraryThemesAreaViewModel vm(m_root);
        QVERIFY(QFileInfo(m_root).isDir());
        vm.refreshListing();
        QVERIFY(vm.itemModel()->items().isEmpty());
        QCOMPARE(vm.errorMessage(), QString());
        for (const char* name : { "a.kmtf", "B.KMTF", "notes.txt", ".hidden.kmtf", "Theme 10.kmtf", "Theme 2.kmtf" })
            test::writeFile(m_root + QLatin1Char('/') + QLatin1String(name), "x");
        QVERIFY(QDir(m_root).mkdir(QStringLiteral("x.kmtf")));
        vm.refreshListing();
        QCOMPARE(idsOf(vm), (QStringList { "d/x.kmtf", "f/a.kmtf", "f/B.KMTF", "f/Theme 2.kmtf", "f/Theme 10.kmtf" }));
        QCOMPARE(vm.breadcrumb(), QStringList { "Themes" });
        vm.selectItem(QStringLiteral("d/x.kmtf"));
        QCOMPARE(vm.selectedItemId(), QStringLiteral("d/x.kmtf"));
        vm.activateItem(QStringLiteral("d/x.kmtf"));
        QCOMPARE(vm.currentPath(), QStringList { "x.kmtf" });
        QVERIFY(!vm.selectedItem());
        vm.navigateToDepth(0);
        QVERIFY(vm.currentPath().isEmpty());
    }

    void opensAndSavesATheme()
    {
        LibraryThemesAreaViewModel vm(m_root);
        test::writeFile(m_root + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("extras~hand.kmtf")));
        test::writeFile(m_root + QStringLiteral("/broken.kmtf"), "<nope");
        vm.refreshListing();
        vm.selectItem(QStringLiteral("f/broken.kmtf"));
        QTRY_VERIFY(!vm.isLoadingContent());
        QVERIFY(!vm.loadedDocument());
        QCOMPARE(vm.errorMessage(), QString());
        vm.selectItem(QStringLiteral("f/Alpine.kmtf"));
        QVERIFY(vm.isLoadingContent());
        QTRY_VERIFY(vm.loadedDocument());
        ThemeDocument document = *vm.loadedDocument();
        document.styles[0].primaryDay = QStringLiteral("#ABCDEF");
        vm.saveDocument(document, QStringLiteral("Alpine.kmtf"));
        QCOMPARE(test::readFile(m_root + QStringLiteral("/Alpine.kmtf")), fixture(QStringLiteral("extras-recoloured~hand.kmtf")));
        QCOMPARE(vm.loadedDocument()->styles[0].primaryDay, QStringLiteral("#ABCDEF"));
        QVERIFY_THROWS_EXCEPTION(std::exception, vm.saveDocumentToFile(document, m_dir.filePath(QStringLiteral("outside.kmtf"))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("outside.kmtf"))));
    }

    // A duplicate goes under its new name into any library folder, never over an entry of
    // that name, and never outside the library.
    void duplicates()
    {
        LibraryThemesAreaViewModel vm(m_root);
        test::writeFile(m_root + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        QVERIFY(QDir(m_root).mkpath(QStringLiteral("Tours/Summer")));
        vm.refreshListing();
        vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night"), {});
        QVERIFY(idsOf(vm).contains(QStringLiteral("f/Night.kmtf")));
        QCOMPARE(test::readFile(m_root + QStringLiteral("/Night.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));
        vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night"), { "Tours", "Summer" });
        QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/Tours/Summer/Night.kmtf")));
        vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night.kmtf"), {});
        QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/Night.kmtf.kmtf")));
        try {
            vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("Night"), {});
            QFAIL("a taken name was not refused");
        } catch (const LibraryThemesStoreError& error) {
            QCOMPARE(error.kind(), LibraryThemesStoreError::Kind::duplicateName);
            QCOMPARE(error.errorDescription(), QStringLiteral("An item named \"Night\" already exists in this folder."));
        }
        const QStringList before = QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY_THROWS_EXCEPTION(std::exception, vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("../Escape"), {}));
        QVERIFY_THROWS_EXCEPTION(std::exception, vm.duplicateTheme(QStringLiteral("Alpine.kmtf"), QStringLiteral("x"), { ".." }));
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("Escape.kmtf"))));
    }

    void importsWithoutReplacing()
    {
        LibraryThemesAreaViewModel vm(m_root);
        const QString source = m_dir.filePath(QStringLiteral("Alpine.kmtf"));
        test::writeFile(source, fixture(QStringLiteral("canonical~hand.kmtf")));
        vm.refreshListing();
        vm.importTheme(source);
        QCOMPARE(idsOf(vm), QStringList { "f/Alpine.kmtf" });
        test::writeFile(source, "changed");
        try {
            vm.importTheme(source);
            QFAIL("an existing file was replaced");
        } catch (const LibraryThemesStoreError& error) {
            QCOMPARE(error.payload(), QStringLiteral("Alpine"));
        }
        QCOMPARE(test::readFile(m_root + QStringLiteral("/Alpine.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));
    }

    void newFolderRefusesWhatTheSafeJoinRefuses_data() { test::addFolderNameRows(); }

    void newFolderRefusesWhatTheSafeJoinRefuses()
    {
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
        QVERIFY2(error.isEmpty() ? thrown.isEmpty() : thrown.contains(error), qPrintable(thrown));
        QVERIFY(!test::madeInWorkingDirectory(typed));
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            created.isEmpty() ? QStringList() : QStringList { created });
    }

    // A folder made elsewhere under a name the library cannot join is not entered.
    void foldersWithUnusableNamesAreNotEntered()
    {
        LibraryThemesAreaViewModel vm(m_root);
        QVERIFY(QDir(m_root).mkdir(m_root + QStringLiteral("/a\\b")));
        test::writeFile(m_root + QStringLiteral("/root.kmtf"), "x");
        vm.refreshListing();
        vm.activateItem(QStringLiteral("d/a\\b"));
        QVERIFY(vm.currentPath().isEmpty());
        QVERIFY2(vm.errorMessage().startsWith(QStringLiteral("The folder \"a\\b\" cannot be opened")),
            qPrintable(vm.errorMessage()));
        QCOMPARE(idsOf(vm), (QStringList { "d/a\\b", "f/root.kmtf" }));
    }

    void createsAndDeletesFolders()
    {
        LibraryThemesAreaViewModel vm(m_root);
        vm.refreshListing();
        vm.createFolder(QStringLiteral("   "));
        vm.createFolder(QStringLiteral("  Tours "));
        QCOMPARE(idsOf(vm), QStringList { "d/Tours" });
        QVERIFY_THROWS_EXCEPTION(LibraryThemesStoreError, vm.createFolder(QStringLiteral("Tours")));
        QVERIFY_THROWS_EXCEPTION(std::exception, vm.createFolder(QStringLiteral("../up")));
        vm.selectItem(QStringLiteral("d/Tours"));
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
        QCOMPARE(device.deviceFolder(QStringLiteral("Themes/Map")), QStringList { "Alpine.kmtf" });
        device.navigator.setFaults(QJsonObject {});
        device.navigator.write();

        // Without a navigator: the device file service's error, and no copy left behind.
        device.navigator.description()[QStringLiteral("vendorId")] = 1234;
        device.navigator.write();
        QVERIFY_THROWS_EXCEPTION(std::exception,
            test::awaitTask(vm.uploadToDevice(ThemeStorageLocation::internalStorage, std::nullopt, std::nullopt)));
        for (const QString& file : test::DeviceServiceFixture::filesBelow(device.downloadDirectory()))
            QVERIFY2(!file.endsWith(QStringLiteral("Alpine.kmtf")), qPrintable(file));
    }
};

WL_TEST_MAIN(TestLibraryThemesAreaViewModel)
#include "tst_LibraryThemesAreaViewModel.moc"
