// Every write onto a mounted navigator volume after the volume went from under its path, the
// identity of the volume recorded as the window opened it: the path left as an empty folder
// (the mount point of an unmounted volume, the same folder emptied) or a new folder in its
// place. The write says that the volume is no longer there, claims nothing, and makes
// nothing under the path: neither the volume's root nor any of its folders.
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "device/VolumeIdentity.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileNamer.h"
#include "platform/Settings.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/library/LibraryGPXToDeviceViewModel.h"
#include "screens/themes/LibraryThemesAreaViewModel.h"
#include "screens/themes/ThemeListViewModel.h"
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "themes/ThemeFileParser.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::awaitTask;

namespace {

constexpr int timeout = 30000;

QByteArray fixture(const QString& name)
{
    return wl::test::readFile(wl::test::fixturePath(name));
}

QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

// What a caught error says, as the screens word it.
template <typename Job> QString failureOf(Job job)
{
    try {
        job();
    } catch (...) {
        return errorDescription(std::current_exception());
    }
    return QStringLiteral("done");
}

} // namespace

class VolumeGoneWritesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;

    QString root() const { return m_work.filePath(QStringLiteral("volume")); }
    QString library() const { return m_work.filePath(QStringLiteral("library")); }

    // A navigator volume, opened by the window: its identity is recorded.
    void makeVolume() const
    {
        QDir().mkpath(root() + QStringLiteral("/Garmin"));
        wl::test::writeFile(
            root() + QStringLiteral("/Garmin/GarminDevice.xml"), fixture(QStringLiteral("device/zumo-xt2~hand.xml")));
        QDir().mkpath(root() + QStringLiteral("/.System/Trips"));
        QDir().mkpath(root() + QStringLiteral("/.System/SQlite"));
        QDir().mkpath(root() + QStringLiteral("/GPX"));
        QDir().mkpath(root() + QStringLiteral("/POI"));
        QDir().mkpath(root() + QStringLiteral("/Vehicle"));
        QDir().mkpath(root() + QStringLiteral("/Themes/Map"));
        QVERIFY(VolumeIdentity::recordOpened(root()));
    }

    // The volume goes: "emptied" leaves its folder without its entries, "replaced" puts a new
    // empty folder where it was (the old one moved aside, untouched).
    void takeAway(const QString& how) const
    {
        if (how == QStringLiteral("emptied")) {
            for (const QString& entry :
                QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                const QString path = QDir(root()).filePath(entry);
                QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
            }
        } else {
            QVERIFY(QDir().rename(root(), root() + QStringLiteral(".old")));
            QVERIFY(QDir().mkdir(root()));
        }
        QCOMPARE(entriesBelow(root()), QStringList());
    }

    QString importWizard()
    {
        wl::test::ImportFixture f;
        QTemporaryDir folder;
        Settings settings(folder.filePath(QStringLiteral("settings.ini")));
        GPXImportWizardViewModel model(settings);
        model.setImportRunner(f.importRunner());
        WizardDeviceContext context;
        context.identity = GarminDeviceIdentity { wl::test::ImportFixture::kDeviceId, QStringLiteral("zumo"), {},
            GarminDeviceType::zumoXT2, {} };
        context.volumeURL = QUrl::fromLocalFile(root());
        model.begin(context);
        wl::test::ImportFixture::fill(*model.session(), ImportDestination::device, false);
        QSignalSpy finished(&model, &GPXImportWizardViewModel::importFinished);
        model.startImport();
        if (finished.isEmpty() && !finished.wait(timeout))
            return QStringLiteral("never ended");
        // The file that failed comes first; the ones after it were never tried.
        const QVariantList failed = model.failedFiles();
        const QString error
            = failed.isEmpty() ? QString() : failed.first().toMap().value(QStringLiteral("error")).toString();
        return model.importResultKind() + QStringLiteral(": ") + error;
    }

    QString librarySaveOnDevice()
    {
        QTemporaryDir support;
        ReferenceTripManager referenceTrips(support.path());
        TripFileNamer namer([] { return quint32(1000); });
        Settings settings(support.filePath(QStringLiteral("settings.ini")));
        LibraryGPXToDeviceViewModel model;
        model.setServices(
            { nullptr, &referenceTrips, &namer, &settings, support.filePath(QStringLiteral("downloads")) });
        const QString gpx = library() + QStringLiteral("/alps.gpx");
        wl::test::writeFile(gpx, fixture(QStringLiteral("gpx/alps-ride~hand.gpx")));
        LibraryGPXTransferOptions options;
        options.generateTripFile = true;
        const GarminDeviceIdentity identity { QStringLiteral("3400000001"), QStringLiteral("zumo XT2"),
            QStringLiteral("zumo XT2"), GarminDeviceType::zumoXT2, {} };
        awaitTask(model.transfer(gpx, options, root(), identity, true, std::nullopt));
        return model.transferResult();
    }

    QString libraryTheme()
    {
        LibraryThemesAreaViewModel model(library());
        wl::test::writeFile(
            library() + QStringLiteral("/Alpine.kmtf"), fixture(QStringLiteral("themes/canonical~hand.kmtf")));
        model.refreshListing();
        model.selectItem(QStringLiteral("f/Alpine.kmtf"));
        return failureOf([&] {
            awaitTask(
                model.uploadToDevice(ThemeStorageLocation::internalStorage, QUrl::fromLocalFile(root()), std::nullopt));
        });
    }

    QString themeCopy()
    {
        ThemeListViewModel list;
        const std::optional<ThemeDocument> document
            = ThemeFileParser::parse(fixture(QStringLiteral("themes/canonical~hand.kmtf")));
        if (!document)
            return QStringLiteral("no theme");
        return failureOf([&] {
            awaitTask(list.copyTheme(*document, QStringLiteral("Alpine Dusk"), ThemeStorageLocation::internalStorage,
                QUrl::fromLocalFile(root())));
        });
    }

    QString vehicleSave()
    {
        wl::test::writeFile(
            library() + QStringLiteral("/Bike.srf"), fixture(QStringLiteral("vehicles/two-strips-small~hand.srf")));
        LibraryVehiclesAreaViewModel model(library());
        awaitTask(model.refreshListing());
        model.openFile(QStringLiteral("Bike.srf"));
        awaitTask(model.uploadToDevice(QUrl::fromLocalFile(root())));
        return model.uploadMessage();
    }

    QString poiFile()
    {
        GarminVolumeFileService service;
        const QString local = library() + QStringLiteral("/Cafes.gpi");
        wl::test::writeFile(local, fixture(QStringLiteral("gpi/one-waypoint~hand.gpi")));
        return failureOf([&] { awaitTask(service.uploadPOIFile(local, root(), POIStorageLocation::internalStorage)); });
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        QDir(root()).removeRecursively();
        QDir(root() + QStringLiteral(".old")).removeRecursively();
        QDir(library()).removeRecursively();
        QDir().mkpath(library());
    }

    void aWriteOntoAVolumeThatWentSaysSoAndMakesNothing_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("said");
        const QString gone = GarminVolumeFileService::goneReason();
        const QList<std::pair<QString, QString>> writes {
            { QStringLiteral("import wizard"), QStringLiteral("partialSuccess: ") + gone },
            { QStringLiteral("library Save on Device"), QStringLiteral("Transfer failed: ") + gone },
            { QStringLiteral("library theme Save on Device"), gone },
            { QStringLiteral("theme copy"), gone },
            { QStringLiteral("vehicle save"), QStringLiteral("Save failed: ") + gone },
            { QStringLiteral("POI file"), QStringLiteral("Failed to upload POI file to device: ") + gone },
        };
        for (const auto& [write, said] : writes) {
            for (const QString& how : { QStringLiteral("emptied"), QStringLiteral("replaced") })
                QTest::newRow(qPrintable(write + QStringLiteral(", ") + how)) << write << how << said;
        }
    }

    void aWriteOntoAVolumeThatWentSaysSoAndMakesNothing()
    {
        QFETCH(QString, write);
        QFETCH(QString, how);
        QFETCH(QString, said);
        makeVolume();
        const QStringList volumeHeld = entriesBelow(root());
        takeAway(how);
        const QString outcome = write == QStringLiteral("import wizard") ? importWizard()
            : write == QStringLiteral("library Save on Device")          ? librarySaveOnDevice()
            : write == QStringLiteral("library theme Save on Device")    ? libraryTheme()
            : write == QStringLiteral("theme copy")                      ? themeCopy()
            : write == QStringLiteral("vehicle save")                    ? vehicleSave()
                                                                         : poiFile();
        QCOMPARE(outcome, said);
        QCOMPARE(entriesBelow(root()), QStringList());
        if (how == QStringLiteral("replaced"))
            QCOMPARE(entriesBelow(root() + QStringLiteral(".old")), volumeHeld);
    }

    // The volume as it was opened takes the same writes.
    void aVolumeStillThereTakesTheWrite()
    {
        makeVolume();
        QCOMPARE(vehicleSave(), QStringLiteral("Vehicle file saved to device."));
        QCOMPARE(poiFile(), QStringLiteral("done"));
        QVERIFY(QFileInfo::exists(root() + QStringLiteral("/Vehicle/Bike.srf")));
        QVERIFY(QFileInfo::exists(root() + QStringLiteral("/POI/Cafes.gpi")));
    }
};

WL_TEST_GUI_MAIN(VolumeGoneWritesTest)
#include "tst_VolumeGoneWrites.moc"
