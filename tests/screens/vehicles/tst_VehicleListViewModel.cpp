// The navigator's vehicle list: the icon files of a mounted volume and of a simulated
// navigator over MTP, the active one marked from the settings database, a thumbnail per
// file kept by the file's identity (a replaced file gets a new one), and a listing
// overtaken by a change of source dropping its results.
#include "model/TripSource.h"
#include "screens/vehicles/VehicleListViewModel.h"
#include "screens/vehicles/VehicleThumbnails.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/screens/vehicles/VehicleTestFiles.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "vehicles/SRFParser.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>


using wl::TripSource;
using wl::VehicleListViewModel;

namespace {

QStringList names(const VehicleListViewModel& vm)
{
    QStringList result;
    for (const wl::VehicleFileItem& item : vm.vehicleFiles())
        result << item.name + (item.isActive ? QStringLiteral("*") : QString());
    return result;
}

} // namespace

class VehicleListViewModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
    }

    void aMountedNavigatorListsItsIconsWithTheActiveOneMarked()
    {
        QTemporaryDir volume;
        wl::test::writeNewFile(volume.filePath(QStringLiteral("Vehicle/Touring.srf")), wl::test::iconBytes());
        wl::test::writeNewFile(volume.filePath(QStringLiteral("Vehicle/Scooter.srf")), wl::test::iconBytes());
        wl::test::writeNewFile(volume.filePath(QStringLiteral("Vehicle/Broken.srf")), "not an icon");
        wl::test::writeVehicleSettings(volume.filePath(QStringLiteral(".System/SQLite/Settings.db")), QStringLiteral("/Vehicle/TOURING.SRF"));
        VehicleListViewModel vm;
        vm.updateSource(TripSource::volume(QUrl::fromLocalFile(volume.path())));
        const QByteArray output = wl::test::captureStandardOutput([&] { wl::test::awaitTask(vm.loadVehicles()); });
        QCOMPARE(names(vm), (QStringList { QStringLiteral("Broken"), QStringLiteral("Scooter"), QStringLiteral("Touring*") }));
        QCOMPARE(vm.errorMessage(), QString());
        QVERIFY(!vm.isLoading());
        QCOMPARE(vm.thumbnails().size(), 2);
        QVERIFY(output.contains("[VehicleListViewModel] Thumbnail load failed for Broken: "));
        const wl::VehicleFileItem& touring = vm.vehicleFiles().last();
        const QImage thumbnail = vm.thumbnail(wl::VehicleThumbnails::keyFor(touring));
        QCOMPARE(thumbnail, *wl::SRFParser::frameImage(wl::SRFParser::parse(wl::test::iconBytes()).section3D, 0));

        // The same name with other bytes is another file: its thumbnail is made anew.
        QByteArray other = wl::test::iconBytes();
        other.append(QByteArray(7, '\0'));
        wl::test::writeNewFile(volume.filePath(QStringLiteral("Vehicle/Touring.srf")), other);
        wl::test::awaitTask(vm.loadVehicles());
        QVERIFY(vm.thumbnails().contains(wl::VehicleThumbnails::keyFor(vm.vehicleFiles().last())));
        QCOMPARE(vm.thumbnails().size(), 3);
    }

    // An icon file of the volume that is no regular file of it is listed but never opened,
    // and the log says why it has no thumbnail: a link leading off the volume is not
    // followed, not even to an icon.
    void iconFilesThatAreNoFileOfTheVolumeAreNotRead_data()
    {
        wl::test::addHostileEntryRows(wl::test::HostileRows::insideAFolder);
    }
    void iconFilesThatAreNoFileOfTheVolumeAreNotRead()
    {
        QFETCH(wl::test::HostileEntry, entry);
        QTemporaryDir volume;
        QVERIFY(QDir(volume.path()).mkdir(QStringLiteral("Vehicle")));
        const QString file = volume.filePath(QStringLiteral("Vehicle/Touring.srf"));
        WL_MAKE_HOSTILE_ENTRY(entry, file, wl::test::iconBytes());
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, file);
        VehicleListViewModel vm;
        vm.updateSource(TripSource::volume(QUrl::fromLocalFile(volume.path())));
        const QByteArray output = wl::test::captureStandardOutput([&] { wl::test::awaitTask(vm.loadVehicles()); });
        QCOMPARE(names(vm), QStringList { QStringLiteral("Touring") });
        QCOMPARE(vm.thumbnails().size(), 0);
        const QString told = QStringLiteral("[VehicleListViewModel] Thumbnail load failed for Touring: The file "
                                            "\"Touring.srf\" could not be read: ")
            + wl::test::hostileEntryReason(entry, volume.path());
        QVERIFY2(QString::fromUtf8(output).contains(told), output.constData());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void overMTPFromASimulatedNavigator()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Vehicle/Adventure.srf"), wl::test::iconBytes());
        navigator.addFile(QStringLiteral("Vehicle/Cruiser.srf"), wl::test::iconBytes());
        navigator.activate();
        wl::test::writeVehicleSettings(navigator.storagePath() + QStringLiteral("/.System/SQLite/Settings.db"),
            QStringLiteral("Vehicle/Cruiser.srf"));
        VehicleListViewModel vm;
        vm.updateSource(TripSource::mtp(QStringLiteral("zumo XT2")));
        wl::test::awaitTask(vm.loadVehicles());
        QCOMPARE(vm.errorMessage(), QString());
        QCOMPARE(names(vm), (QStringList { QStringLiteral("Adventure"), QStringLiteral("Cruiser*") }));
        QCOMPARE(vm.thumbnails().size(), 2);
        QVERIFY(vm.vehicleFiles().first().mtpMetadata.has_value());
    }

    void overMTPWithoutANavigator()
    {
        wl::test::SimulatedNavigator navigator;
        // Only a device of another maker is attached: no navigator is found.
        navigator.description()[QStringLiteral("vendorId")] = 0x1234;
        navigator.activate();
        VehicleListViewModel vm;
        vm.updateSource(TripSource::mtp(QStringLiteral("zumo XT2")));
        wl::test::awaitTask(vm.loadVehicles());
        QCOMPARE(vm.errorMessage(), QStringLiteral("No device found"));
        QVERIFY(vm.vehicleFiles().isEmpty());
    }

    // A change of source while a listing runs: the old listing's files never land.
    void aListingOvertakenByAChangeOfSourceLandsNothing()
    {
        QTemporaryDir volume;
        wl::test::writeNewFile(volume.filePath(QStringLiteral("Vehicle/Touring.srf")), wl::test::iconBytes());
        VehicleListViewModel vm;
        vm.updateSource(TripSource::volume(QUrl::fromLocalFile(volume.path())));
        QCoro::Task<> listing = vm.loadVehicles();
        vm.updateSource(TripSource::directory(QUrl::fromLocalFile(volume.path())));
        wl::test::awaitTask(std::move(listing));
        QVERIFY(vm.vehicleFiles().isEmpty());
        QVERIFY(!vm.isLoading());
    }
};

WL_TEST_GUI_MAIN(VehicleListViewModelTest)
#include "tst_VehicleListViewModel.moc"
