#include "screens/library/LibraryGPXAreaController.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/support/TestSupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace wl;

Q_DECLARE_METATYPE(std::optional<wl::GarminDeviceType>)

class TestLibraryGPXAreaController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The custom folder is offered by the navigator's model as its identity tells it, a
    // mounted volume's too, and the identity goes with the transfer.
    void customFolderFollowsTheNavigatorsIdentity_data()
    {
        QTest::addColumn<std::optional<GarminDeviceType>>("type");
        QTest::addColumn<bool>("offered");
        QTest::newRow("no navigator known") << std::optional<GarminDeviceType>() << false;
        QTest::newRow("zumo XT") << std::optional(GarminDeviceType::zumoXT) << false;
        QTest::newRow("zumo XT2") << std::optional(GarminDeviceType::zumoXT2) << true;
        QTest::newRow("zumo XT3") << std::optional(GarminDeviceType::zumoXT3) << true;
    }

    void customFolderFollowsTheNavigatorsIdentity()
    {
        QFETCH(std::optional<GarminDeviceType>, type);
        QFETCH(bool, offered);
        QTemporaryDir library;
        LibraryGPXFilesViewModel files(library.path());
        LibraryGPXAreaController controller(&files, nullptr);
        TripListViewModel trips;
        controller.setTripList(&trips);
        if (type) {
            GarminDeviceIdentity identity;
            identity.deviceId = QStringLiteral("3456789012");
            identity.detectedType = *type;
            trips.setDetectedDeviceIdentity(identity);
            QCOMPARE(controller.deviceIdentity()->deviceId, identity.deviceId);
        }
        QCOMPARE(controller.canUseCustomFolder(), offered);
    }
};

QTEST_MAIN(TestLibraryGPXAreaController)
#include "tst_LibraryGPXAreaController.moc"
