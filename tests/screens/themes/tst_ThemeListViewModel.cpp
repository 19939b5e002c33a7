// The navigator's themes: listed per storage on a simulated zumo XT2 over MTP and on a
// mounted volume folder, opened, saved back (the canonical rewrite of the edited document,
// the old file kept when the upload fails) and copied under new names, never over a theme
// already there.
#include "model/TripSource.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "screens/themes/ThemeListViewModel.h"
#include "platform/GuardedFileRead.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "themes/ThemeFileParser.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace wl;

namespace {

// Gives the raw bytes, so that saved files can be compared with a fixture byte for byte.
QByteArray fixture(const QString& name)
{
    return test::readFile(test::fixturePath(QStringLiteral("themes/") + name));
}

// Keeps the order of the list, so comparing the result checks the order of the themes as well as
// their names.
QStringList namesOf(const QList<ThemeFileItem>& items)
{
    QStringList names;
    for (const ThemeFileItem& item : items)
        names.append(item.name);
    return names;
}

// A theme list over the fixture's navigator and settings.
struct ListFixture {
    // Declared before the list and so destroyed after it: the list works with the service and the
    // settings that this fixture owns.
    test::DeviceServiceFixture device;
    ThemeListViewModel list;

    ListFixture()
    {
        // Two themes and one text file, which the listings have to leave out. Alpine and coast
        // have different contents, so a test can tell which of them was read or replaced.
        device.navigator.addFile(QStringLiteral("Themes/Map/Alpine.kmtf"), fixture(QStringLiteral("extras~hand.kmtf")));
        device.navigator.addFile(QStringLiteral("Themes/Map/coast.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        device.navigator.addFile(QStringLiteral("Themes/Map/readme.txt"), "not a theme");
        device.navigator.activate();
        ThemeListViewModel::Services services;
        // The deleter does nothing because the fixture keeps ownership of the service. An ordinary
        // shared pointer would delete it a second time.
        services.deviceService = std::shared_ptr<GarminDeviceService>(device.service.get(), [](GarminDeviceService*) { });
        services.settings = device.settings.get();
        services.downloadDirectory = device.downloadDirectory();
        list.setServices(services);
        list.updateSource(TripSource::mtp(QStringLiteral("zumo XT2")));
    }

    // Searches the current listing, so loadThemes() has to have finished first. An unknown name
    // aborts the whole run through qFatal, which is also why no return follows the loop.
    ThemeFileItem item(const QString& name)
    {
        for (const ThemeFileItem& item : list.items()) {
            if (item.name == name)
                return item;
        }
        qFatal("no theme %s", qPrintable(name));
    }
};

} // namespace

class TestThemeListViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void storageLocationIsKeptInTheSettings()
    {
        QTemporaryDir home;
        Settings settings(home.filePath(QStringLiteral("defaults.ini")));
        ThemeListViewModel list;
        // No device service is given, as this test reads and writes the setting without listing
        // anything.
        list.setServices({ nullptr, &settings, home.path() });
        // Nothing is stored yet, so this is the default.
        QCOMPARE(list.storageLocation(), ThemeStorageLocation::internalStorage);
        list.setStorageLocation(ThemeStorageLocation::sdCard);
        QCOMPARE(settings.string(SettingsKeys::themeStorageLocation), QStringLiteral("sdCard"));
        QCOMPARE(list.storageLocationText(), QStringLiteral("sdCard"));
        // Written past the list, straight into the settings. The stored text has to match in
        // letter case, so "SDCARD" is unknown and falls back to internal storage. It also shows
        // that the location is read from the settings again and not remembered.
        settings.setValue(SettingsKeys::themeStorageLocation, QStringLiteral("SDCARD"));
        QCOMPARE(list.storageLocation(), ThemeStorageLocation::internalStorage);
    }

    void listsTheNavigatorsThemesOverMTP()
    {
        ListFixture f;
        test::awaitTask(f.list.loadThemes());
        QCOMPARE(f.list.errorMessage(), QString());
        // The readme.txt in the same folder is left out, and the names come without their
        // extension.
        QCOMPARE(namesOf(f.list.items()), (QStringList { "Alpine", "coast" }));
        // Themes found over MTP carry the metadata of their object on the navigator.
        QVERIFY(f.list.items().front().mtpMetadata);
        QVERIFY(!f.list.isLoading());

        // The SD card of a navigator with one storage has no themes folder: an empty list.
        f.list.setStorageLocation(ThemeStorageLocation::sdCard);
        test::awaitTask(f.list.loadThemes());
        QCOMPARE(f.list.errorMessage(), QString());
        QVERIFY(f.list.items().isEmpty());
    }

    void noNavigatorSaysSo()
    {
        ListFixture f;
        // With another vendor id the simulated device no longer counts as a navigator. The
        // description is changed in place and then written out.
        f.device.navigator.description()[QStringLiteral("vendorId")] = 1234;
        f.device.navigator.write();
        test::awaitTask(f.list.loadThemes());
        QCOMPARE(f.list.errorMessage(), QStringLiteral("No device found"));
        QVERIFY(f.list.items().isEmpty());
    }

    void foldersAndSingleFilesHoldNoThemes()
    {
        ListFixture f;
        test::awaitTask(f.list.loadThemes());
        // The list has to be filled first; otherwise the checks for an empty list below would
        // prove nothing.
        QCOMPARE(f.list.items().size(), 2);
        f.list.updateSource(TripSource::directory(QUrl::fromLocalFile(f.device.home())));
        QCOMPARE(f.list.items().size(), 2); // kept until the next listing
        test::awaitTask(f.list.loadThemes());
        QVERIFY(f.list.items().isEmpty());
        // A source that holds no themes is not a failure: the list is emptied without a message.
        QCOMPARE(f.list.errorMessage(), QString());
        // Taking the source away empties the list at once, while a change to another source keeps
        // the items until the next listing.
        f.list.updateSource(std::nullopt);
        QVERIFY(f.list.items().isEmpty());
    }

    void mountedVolumePerStorage()
    {
        ListFixture f;
        QTemporaryDir volume;
        // The folder is spelled in another letter case than "Themes/Map", and the listing has to
        // find it all the same.
        QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("themes/MAP")));
        QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("Garmin/Themes/Map")));
        test::writeFile(volume.filePath(QStringLiteral("themes/MAP/b.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));
        // The SD card's themes lie under Garmin on a mounted volume. The upper case extension
        // counts too and is cut from the name.
        test::writeFile(volume.filePath(QStringLiteral("Garmin/Themes/Map/sd.KMTF")), fixture(QStringLiteral("canonical~hand.kmtf")));
        f.list.updateSource(TripSource::volume(QUrl::fromLocalFile(volume.path())));
        test::awaitTask(f.list.loadThemes());
        QCOMPARE(namesOf(f.list.items()), QStringList { "b" });
        f.list.setStorageLocation(ThemeStorageLocation::sdCard);
        test::awaitTask(f.list.loadThemes());
        QCOMPARE(namesOf(f.list.items()), QStringList { "sd" });

        // On a mounted volume a missing themes folder is an error, while the missing SD card over
        // MTP gives an empty list with no message. The items of the earlier listing must go as
        // well.
        QVERIFY(QDir(volume.filePath(QStringLiteral("Garmin"))).removeRecursively());
        test::awaitTask(f.list.loadThemes());
        QVERIFY(f.list.errorMessage().startsWith(QStringLiteral("Theme directory not found: ")));
        QVERIFY(f.list.items().isEmpty());
    }

    // A theme of a mounted volume that is no regular file by the time it is opened is
    // refused unread, and the refusal is told (not only logged). A link leading off the
    // volume is not followed, not even to a theme.
    void volumeThemesThatAreNoFilesAreRefusedAndTold_data()
    {
        test::addHostileEntryRows(test::HostileRows::insideAFolder);
    }
    void volumeThemesThatAreNoFilesAreRefusedAndTold()
    {
        QFETCH(test::HostileEntry, entry);
        ListFixture f;
        QTemporaryDir volume;
        const QString path = volume.filePath(QStringLiteral("Themes/Map/b.kmtf"));
        QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("Themes/Map")));
        // A regular theme while the folder is listed, so that it gets into the list. It is
        // replaced after that, and the refusal has to come from opening it.
        test::writeFile(path, fixture(QStringLiteral("canonical~hand.kmtf")));
        const QUrl volumeURL = QUrl::fromLocalFile(volume.path());
        f.list.updateSource(TripSource::volume(volumeURL));
        test::awaitTask(f.list.loadThemes());
        QVERIFY(QFile::remove(path));
        WL_MAKE_HOSTILE_ENTRY(entry, path, fixture(QStringLiteral("canonical~hand.kmtf")));
        // There is a watch just for some kinds of entry; for the others the pointer is null, which
        // the last check allows for.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, path);
        // Made after the listing, so the count covers the opening alone.
        QSignalSpy refused(&f.list, &ThemeListViewModel::themeFileRefused);
        QVERIFY(!test::awaitTask(f.list.loadThemeContent(f.item(QStringLiteral("b")), volumeURL)));
        QCOMPARE(refused.count(), 1);
        // The signal names the theme by its id, so a receiver can match the message to the item it
        // asked for.
        QCOMPARE(refused.at(0).at(0).value<QUuid>(), f.item(QStringLiteral("b")).id);
        QCOMPARE(refused.at(0).at(1).toString(),
            QStringLiteral("The file \u201cb.kmtf\u201d couldn\u2019t be read: ")
                + test::hostileEntryReason(entry, volume.path()));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A theme file larger than any theme is refused by its size, never read, and told.
    void volumeThemesPastTheLimitAreRefusedAndTold_data() { test::addSizeRows(maxThemeFileSize); }
    void volumeThemesPastTheLimitAreRefusedAndTold()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        ListFixture f;
        QTemporaryDir volume;
        QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("Themes/Map")));
        // A sparse file has the wanted length without its bytes being written out, which keeps the
        // test quick. It begins like XML, but holds no theme.
        test::makeSparseFile(volume.filePath(QStringLiteral("Themes/Map/b.kmtf")), size, "<?xml version=\"1.0\"?>");
        const QUrl volumeURL = QUrl::fromLocalFile(volume.path());
        f.list.updateSource(TripSource::volume(volumeURL));
        // The listing does not sort out files by size: the item is found below even when the file
        // is too large.
        test::awaitTask(f.list.loadThemes());
        QSignalSpy refused(&f.list, &ThemeListViewModel::themeFileRefused);
        // A file of the largest size is read, and then is no theme: nothing, and nothing told.
        QVERIFY(!test::awaitTask(f.list.loadThemeContent(f.item(QStringLiteral("b")), volumeURL)));
        // At a size that is allowed, the empty result comes from the parser and not from the size
        // check, so no refusal is signalled.
        if (fits) {
            QCOMPARE(refused.count(), 0);
            return;
        }
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(1).toString(),
            QStringLiteral("The file \u201cb.kmtf\u201d couldn\u2019t be read: ") + fileTooLargeReason(maxThemeFileSize));
    }

    void opensThemesAndReportsNothingForBrokenOnes()
    {
        ListFixture f;
        // Has the right extension, so it is listed like any theme; the fault shows when it is
        // opened.
        f.device.navigator.addFile(QStringLiteral("Themes/Map/broken.kmtf"), "<not xml");
        test::awaitTask(f.list.loadThemes());
        const std::optional<ThemeDocument> coast = test::awaitTask(f.list.loadThemeContent(f.item("coast"), std::nullopt));
        QVERIFY(coast);
        // The title comes from inside the file and has nothing to do with the file's name,
        // "coast".
        QCOMPARE(coast->title, QStringLiteral("Alpine Night"));
        QCOMPARE(coast->styles.size(), 2);
        // A theme that cannot be parsed gives an empty result, and the reason goes to the log. The
        // output is captured to check that. A failing QVERIFY in here leaves the lambda, not the
        // test function.
        QByteArray output = test::captureStandardOutput([&] {
            QVERIFY(!test::awaitTask(f.list.loadThemeContent(f.item("broken"), std::nullopt)));
        });
        QVERIFY2(output.contains("[Theme] loadThemeContent: parse threw"), output.constData());
        // With no item selected there is nothing to load, and the result is empty as well.
        QVERIFY(!test::awaitTask(f.list.loadThemeContent(std::nullopt, std::nullopt)));
    }

    // The edited document replaces the theme's file on the navigator in its canonical form.
    void savesAnEditedThemeOverMTP()
    {
        ListFixture f;
        test::awaitTask(f.list.loadThemes());
        // A copy of the item, which stays valid whatever happens to the list during the save.
        const ThemeFileItem alpine = f.item("Alpine");
        std::optional<ThemeDocument> document = test::awaitTask(f.list.loadThemeContent(alpine, std::nullopt));
        QVERIFY(document);
        document->styles[0].primaryDay = QStringLiteral("#ABCDEF");
        test::awaitTask(f.list.saveTheme(*document, alpine, std::nullopt));
        // Compared with a whole expected file, so parts that were not edited have to come through
        // the rewrite as well as the new colour.
        QCOMPARE(f.device.deviceFile(QStringLiteral("Themes/Map/Alpine.kmtf")), fixture(QStringLiteral("extras-recoloured~hand.kmtf")));
        // The folder holds the same three names as before: the save leaves no second or temporary
        // file behind.
        QCOMPARE(f.device.deviceFolder(QStringLiteral("Themes/Map")), (QStringList { "Alpine.kmtf", "coast.kmtf", "readme.txt" }));
        QCOMPARE(ThemeFileParser::parse(f.device.deviceFile(QStringLiteral("Themes/Map/Alpine.kmtf")))->styles[0].primaryDay,
            QStringLiteral("#ABCDEF"));
    }

    // An upload that fails leaves the navigator's theme as it was and says why.
    void aFailedSaveKeepsTheOldTheme()
    {
        ListFixture f;
        test::awaitTask(f.list.loadThemes());
        const ThemeFileItem alpine = f.item("Alpine");
        std::optional<ThemeDocument> document = test::awaitTask(f.list.loadThemeContent(alpine, std::nullopt));
        QVERIFY(document);
        document->styles[0].primaryDay = QStringLiteral("#ABCDEF");
        // Set after the theme has been loaded, so that the save is what meets the fault.
        f.device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*" } } });
        f.device.navigator.write();
        try {
            test::awaitTask(f.list.saveTheme(*document, alpine, std::nullopt));
            // Reached only when saveTheme() returns without throwing.
            QFAIL("a failed upload was reported as saved");
        } catch (const std::exception& error) {
            QVERIFY2(QString::fromUtf8(error.what()).startsWith(QStringLiteral("The navigator did not take the theme")),
                error.what());
        }
        // The old file is unchanged byte for byte, and the listing below shows that no part of the
        // failed upload is left beside it.
        QCOMPARE(f.device.deviceFile(QStringLiteral("Themes/Map/Alpine.kmtf")), fixture(QStringLiteral("extras~hand.kmtf")));
        QCOMPARE(f.device.deviceFolder(QStringLiteral("Themes/Map")), (QStringList { "Alpine.kmtf", "coast.kmtf", "readme.txt" }));
    }

    void savesOnAMountedVolume()
    {
        ListFixture f;
        QTemporaryDir volume;
        QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("Themes/Map")));
        test::writeFile(volume.filePath(QStringLiteral("Themes/Map/Alpine.kmtf")), fixture(QStringLiteral("extras~hand.kmtf")));
        f.list.updateSource(TripSource::volume(QUrl::fromLocalFile(volume.path())));
        test::awaitTask(f.list.loadThemes());
        const ThemeFileItem alpine = f.item("Alpine");
        // The theme is read and written relative to the volume of the current source, which the
        // list itself reports.
        std::optional<ThemeDocument> document = test::awaitTask(f.list.loadThemeContent(alpine, f.list.volumeURL()));
        QVERIFY(document);
        document->styles[0].primaryDay = QStringLiteral("#ABCDEF");
        test::awaitTask(f.list.saveTheme(*document, alpine, f.list.volumeURL()));
        // The same expected bytes as over MTP: both ways of saving write the same form.
        QCOMPARE(test::readFile(volume.filePath(QStringLiteral("Themes/Map/Alpine.kmtf"))),
            fixture(QStringLiteral("extras-recoloured~hand.kmtf")));
    }

    void copies_data()
    {
        QTest::addColumn<bool>("onVolume");
        QTest::newRow("MTP") << false;
        QTest::newRow("volume") << true;
    }

    // A copy is titled with its new name; a taken name (any letter case) or a name that is
    // not one safe component is refused and changes nothing.
    void copies()
    {
        QFETCH(bool, onVolume);
        ListFixture f;
        QTemporaryDir volume;
        // Reads the folder anew at each call, so the same check can run before and after the
        // refused copies, on either kind of source.
        const auto mapFolder = [&] {
            return onVolume ? QDir(volume.filePath(QStringLiteral("Themes/Map"))).entryList(QDir::Files, QDir::Name)
                            : f.device.deviceFolder(QStringLiteral("Themes/Map"));
        };
        const auto mapFile = [&](const QString& name) {
            return onVolume ? test::readFile(volume.filePath(QStringLiteral("Themes/Map/") + name))
                            : f.device.deviceFile(QStringLiteral("Themes/Map/") + name);
        };
        // The MTP row needs no preparation, as the fixture already has both themes on its
        // navigator. Here the volume gets the same two files, so that the checks below fit both
        // rows.
        if (onVolume) {
            QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("Themes/Map")));
            test::writeFile(volume.filePath(QStringLiteral("Themes/Map/Alpine.kmtf")), fixture(QStringLiteral("extras~hand.kmtf")));
            test::writeFile(volume.filePath(QStringLiteral("Themes/Map/coast.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));
            f.list.updateSource(TripSource::volume(QUrl::fromLocalFile(volume.path())));
        }
        test::awaitTask(f.list.loadThemes());
        const std::optional<ThemeDocument> document = test::awaitTask(f.list.loadThemeContent(f.item("coast"), f.list.volumeURL()));
        QVERIFY(document);

        test::awaitTask(f.list.copyTheme(*document, QStringLiteral("Evening"), ThemeStorageLocation::internalStorage, f.list.volumeURL()));
        // The copy is in the list without another loadThemes() from the test.
        QVERIFY(namesOf(f.list.items()).contains(QStringLiteral("Evening")));
        // The document was titled "Alpine Night", so the title must have been replaced on the way
        // into the new file.
        QCOMPARE(ThemeFileParser::parse(mapFile(QStringLiteral("Evening.kmtf")))->title, QStringLiteral("Evening"));
        // Taken after the copy that succeeded, so Evening.kmtf belongs to the expected state.
        const QStringList before = mapFolder();
        // "ALPINE" collides with Alpine.kmtf when letter case is ignored. The second name contains
        // a path separator, the third is the parent folder, and the last begins with a dot.
        for (const QString& name : { QStringLiteral("ALPINE"), QStringLiteral("../Escape"), QStringLiteral(".."),
                 QStringLiteral(".hidden") }) {
            QVERIFY_THROWS_EXCEPTION(std::exception,
                test::awaitTask(f.list.copyTheme(*document, name, ThemeStorageLocation::internalStorage, f.list.volumeURL())));
        }
        QCOMPARE(mapFolder(), before);
        // An equal list of names would not reveal a theme that was overwritten, so the contents of
        // the one that "ALPINE" collides with are compared too.
        QCOMPARE(mapFile(QStringLiteral("Alpine.kmtf")), fixture(QStringLiteral("extras~hand.kmtf")));
    }
};

// The test class is declared with Q_OBJECT in this source file, so its moc file has to be included
// at the end.
WL_TEST_MAIN(TestThemeListViewModel)
#include "tst_ThemeListViewModel.moc"
