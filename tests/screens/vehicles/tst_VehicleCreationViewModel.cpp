// The "Create Vehicle" model: a model read with its up axis and auto-fit, all frames
// rendered off the GUI thread and saved as an icon file into a library folder, onto a
// mounted navigator and onto a simulated navigator over MTP; cancelled and overtaken
// renders land nothing; previews keep at most one in flight and the latest wins.
#include "model/SRFFile.h"
#include "platform/WorkPool.h"
#include "screens/vehicles/VehicleCreationContext.h"
#include "screens/vehicles/VehicleCreationViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HeldPool.h"
#include "tests/screens/vehicles/VehicleTestFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/vehicles/SharedFixtures.h"
#include "vehicles/SRFParser.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

using wl::SRFVariant;
using wl::VehicleCreationContext;
using wl::VehicleCreationViewModel;

namespace {

QUrl handFixture(const QString& name)
{
    return QUrl::fromLocalFile(wl::test::fixturePath(QStringLiteral("vehicles/") + name));
}

// The file read back: its variant and the size of its sprite sheet.
std::pair<SRFVariant, std::pair<qint64, qint64>> readBack(const QString& path)
{
    const wl::SRFFile file = wl::SRFParser::parse(wl::test::readFile(path));
    return { file.variant, wl::SRFParser::spriteSheetSize(file) };
}

constexpr int renderTimeout = 120000;

} // namespace

class VehicleCreationViewModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    void loadSmall(VehicleCreationViewModel& model, const QUrl& url)
    {
        model.setVariant(SRFVariant::small);
        wl::test::awaitTask(model.loadModel(url));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isRendering(), renderTimeout);
        QVERIFY(model.hasRenderResult());
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
    }

    // A model's bounds decide its up axis and its fit; every load is followed by a full
    // render whose frames and sheet have the variant's sizes.
    void loadDetectsUpAxisAndRendersAllFrames_data()
    {
        QTest::addColumn<QUrl>("model");
        QTest::addColumn<bool>("zUp");
        QTest::newRow("box, Y up") << handFixture(QStringLiteral("box~hand.usda")) << false;
        QTest::newRow("shared usdz") << QUrl::fromLocalFile(wl::test::sharedFixture(QStringLiteral("BoxAnimated.usdz")))
                                     << false;
    }
    void loadDetectsUpAxisAndRendersAllFrames()
    {
        QFETCH(QUrl, model);
        QFETCH(bool, zUp);
        VehicleCreationViewModel vm;
        vm.setZUpCorrection(!zUp); // loading overwrites the user's choice
        loadSmall(vm, model);
        QCOMPARE(vm.zUpCorrection(), zUp);
        QVERIFY(vm.isModelLoaded());
        QCOMPARE(vm.modelFileName(), model.fileName());
        QVERIFY(vm.autoFitScale() > 0);
        QCOMPARE(vm.renderResult()->frames3D.size(), 36);
        QCOMPARE(vm.renderResult()->frames2D.size(), 36);
        QCOMPARE(vm.renderResult()->spriteSheet.size(), QSize(2880, 150));
        QCOMPARE(vm.renderProgress(), 72);
        QCOMPARE(vm.renderTotal(), 72);
        QCOMPARE(vm.preview3DImage().size(), QSize(80, 80));
        QCOMPARE(vm.preview2DImage().size(), QSize(70, 70));
        QVERIFY(!vm.isPreviewStale());
    }

    void aModelThatCannotBeReadSaysSo()
    {
        QTemporaryDir dir;
        wl::test::writeNewFile(dir.filePath(QStringLiteral("broken.usda")), "#usda 1.0\n(\n");
        VehicleCreationViewModel vm;
        wl::test::awaitTask(vm.loadModel(QUrl::fromLocalFile(dir.filePath(QStringLiteral("broken.usda")))));
        QVERIFY(!vm.isModelLoaded());
        QVERIFY2(vm.modelLoadError().startsWith(QStringLiteral("Failed to load model: ")), qPrintable(vm.modelLoadError()));
        QCOMPARE(vm.modelFileName(), QStringLiteral("broken.usda"));
        QVERIFY(!vm.hasRenderResult());
    }

    // Saves into the library: the folders of the target path are made, the file is the
    // name typed (trimmed) with ".srf", the reader reads it back as the variant rendered
    // and the context's callback hears of it.
    void saveIntoALibraryFolder_data()
    {
        QTest::addColumn<bool>("large");
        QTest::newRow("small") << false;
        QTest::newRow("large") << true;
    }
    void saveIntoALibraryFolder()
    {
        QFETCH(bool, large);
        QTemporaryDir library;
        VehicleCreationContext context;
        context.setLibraryRoot(library.path());
        QList<QUrl> saved;
        context.prepareForLibrary({ QStringLiteral("Bikes"), QStringLiteral("Old") }, [&](QUrl url) { saved.append(url); });
        VehicleCreationViewModel vm;
        vm.setContext(&context);
        vm.setVariant(large ? SRFVariant::large : SRFVariant::small);
        wl::test::awaitTask(vm.loadModel(handFixture(QStringLiteral("box~hand.usda"))));
        QTRY_VERIFY_WITH_TIMEOUT(vm.hasRenderResult() && !vm.isRendering(), renderTimeout);
        vm.setVehicleName(QStringLiteral(" \tBike  "));
        QVERIFY(vm.canSave());
        wl::test::awaitTask(vm.saveVehicle(&context));
        QCOMPARE(vm.writeError(), QString());
        QVERIFY(vm.writeSuccess());
        const QString path = library.filePath(QStringLiteral("Bikes/Old/Bike.srf"));
        QCOMPARE(saved, QList<QUrl> { QUrl::fromLocalFile(path) });
        const auto [variant, size] = readBack(path);
        QCOMPARE(variant, large ? SRFVariant::large : SRFVariant::small);
        const std::pair<qint64, qint64> expected = large ? std::pair<qint64, qint64>(7920, 440) : std::pair<qint64, qint64>(2880, 150);
        QCOMPARE(size, expected);
    }

    // Onto a mounted navigator: into its Vehicle folder (made when missing), replacing the
    // old icon of that name only once the new one is whole; no library callback.
    void saveOntoAMountedNavigator()
    {
        QTemporaryDir volume;
        wl::test::writeNewFile(volume.filePath(QStringLiteral("Vehicle/Bike.srf")), "old icon");
        VehicleCreationContext context;
        context.prepare(QUrl::fromLocalFile(volume.path()), false);
        VehicleCreationViewModel vm;
        vm.setContext(&context);
        loadSmall(vm, handFixture(QStringLiteral("wedge~hand.usda")));
        vm.setVehicleName(QStringLiteral("Bike"));
        wl::test::awaitTask(vm.saveVehicle(&context));
        QVERIFY2(vm.writeSuccess(), qPrintable(vm.writeError()));
        QCOMPARE(readBack(volume.filePath(QStringLiteral("Vehicle/Bike.srf"))).first, SRFVariant::small);
        QCOMPARE(QDir(volume.filePath(QStringLiteral("Vehicle"))).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("Bike.srf") });
    }

    // Over MTP onto a simulated zumo XT2: the icon lands in its Vehicle folder, and a
    // navigator without one refuses the save with the device service's words. With two
    // navigators attached, only the accepted one (listed second) gets the icon.
    void saveOverMTP_data()
    {
        QTest::addColumn<bool>("hasVehicleFolder");
        QTest::addColumn<bool>("secondAccepted");
        QTest::newRow("Vehicle folder") << true << false;
        QTest::newRow("no Vehicle folder") << false << false;
        QTest::newRow("the second of two navigators accepted") << true << true;
    }
    void saveOverMTP()
    {
        QFETCH(bool, hasVehicleFolder);
        QFETCH(bool, secondAccepted);
        const QByteArray old = wl::test::readFile(wl::test::fixturePath(QStringLiteral("vehicles/two-strips-small~hand.srf")));
        wl::test::SimulatedNavigator navigator;
        if (hasVehicleFolder)
            navigator.addFile(QStringLiteral("Vehicle/Old.srf"), old);
        std::optional<QString> serial;
        QString folder = QStringLiteral("internal");
        if (secondAccepted) {
            serial = QStringLiteral("3400000002");
            folder = QStringLiteral("second");
            navigator.addDevice(QJsonObject { { "name", "zumo XT" }, { "manufacturer", "Garmin" }, { "model", "zumo XT" },
                { "serialNumber", *serial },
                { "storages",
                    QJsonArray { wl::test::SimulatedNavigator::storage(196609, QStringLiteral("Internal Storage"), folder) } } });
            navigator.addFile(QStringLiteral("Vehicle/Old.srf"), old, 1700000000, folder);
        }
        navigator.activate();
        VehicleCreationContext context;
        context.prepare(std::nullopt, true, serial);
        VehicleCreationViewModel vm;
        vm.setContext(&context);
        loadSmall(vm, handFixture(QStringLiteral("box~hand.usda")));
        vm.setVehicleName(QStringLiteral("Scout"));
        wl::test::awaitTask(vm.saveVehicle(&context));
        const QString written = navigator.storagePath(folder) + QStringLiteral("/Vehicle/Scout.srf");
        if (hasVehicleFolder) {
            QVERIFY2(vm.writeSuccess(), qPrintable(vm.writeError()));
            QCOMPARE(readBack(written).second, (std::pair<qint64, qint64>(2880, 150)));
            QVERIFY(QFileInfo::exists(navigator.storagePath(folder) + QStringLiteral("/Vehicle/Old.srf")));
        } else {
            QVERIFY(!vm.writeSuccess());
            QCOMPARE(vm.writeError(), QStringLiteral("Save failed: Failed to upload vehicle file to device: Vehicle folder not found"));
            QVERIFY(!QFileInfo::exists(written));
        }
        if (secondAccepted) {
            QCOMPARE(QDir(navigator.storagePath() + QStringLiteral("/Vehicle")).entryList(QDir::Files),
                QStringList { QStringLiteral("Old.srf") });
        }
        QVERIFY(!vm.isWriting());
    }

    // The navigator pulled before "Save to Device": the window's error tells that none was
    // found, and the context says the navigator went, so that the window drops it without an
    // alert of its own over that error. A save that fails for another reason says nothing of it.
    void aSaveToAPulledNavigatorSaysTheNavigatorWent()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Vehicle/Old.srf"),
            wl::test::readFile(wl::test::fixturePath(QStringLiteral("vehicles/two-strips-small~hand.srf"))));
        navigator.activate();
        VehicleCreationContext context;
        context.prepare(std::nullopt, true, std::nullopt);
        QSignalSpy gone(&context, &VehicleCreationContext::navigatorGoneOnSave);
        VehicleCreationViewModel vm;
        vm.setContext(&context);
        loadSmall(vm, handFixture(QStringLiteral("box~hand.usda")));
        vm.setVehicleName(QStringLiteral("Scout"));
        navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "Scout.srf" } } });
        wl::test::awaitTask(vm.saveVehicle(&context));
        QVERIFY(!vm.writeSuccess());
        QCOMPARE(gone.size(), 0);

        navigator.setFaults(QJsonObject { { "unplugged", true } });
        wl::test::awaitTask(vm.saveVehicle(&context));
        QVERIFY(!vm.writeSuccess());
        QCOMPARE(vm.writeError(), QStringLiteral("Save failed: No Garmin device found"));
        QCOMPARE(gone.size(), 1);
    }

    void saveRefusals_data()
    {
        QTest::addColumn<bool>("rendered");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing rendered, no name")
            << false << QString() << QStringLiteral("No rendered frames available. Render All Frames first.");
        QTest::newRow("blank name") << true << QStringLiteral(" \t ") << QStringLiteral("Please enter a vehicle name.");
        QTest::newRow("a path for a name")
            << true << QStringLiteral("../Bike")
            << QStringLiteral("\"../Bike\" cannot be a file name: a vehicle name must not contain \"/\" or \"\\\" and "
                              "must not be \".\" or \"..\".");
        // The name is the file's name on a navigator's FAT storage, as typed.
        QTest::newRow("a tab in the name")
            << true << QStringLiteral("Red\tBike")
            << QStringLiteral("\"Red\tBike\" cannot be a file name: A name cannot contain control characters or line "
                              "breaks.");
        QTest::newRow("a right-to-left override")
            << true << QStringLiteral("Bike\u202Efrs")
            << QStringLiteral("\"Bike\u202Efrs\" cannot be a file name: A name cannot contain invisible formatting "
                              "characters.");
        QTest::newRow("a leading dot") << true << QStringLiteral(".Bike")
                                       << QStringLiteral("\".Bike\" cannot be a file name: A name cannot begin with a dot.");
        QTest::newRow("300 characters") << true << QString(300, u'b')
                                        << QStringLiteral("\"") + QString(300, u'b')
                + QStringLiteral("\" cannot be a file name: The name is too long: a name can hold at most 236 bytes.");
    }
    void saveRefusals()
    {
        QFETCH(bool, rendered);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir library;
        VehicleCreationContext context;
        context.setLibraryRoot(library.path());
        context.prepareForLibrary({}, nullptr);
        VehicleCreationViewModel vm;
        vm.setContext(&context);
        if (rendered)
            loadSmall(vm, handFixture(QStringLiteral("box~hand.usda")));
        vm.setVehicleName(name);
        QVERIFY(!vm.canSave());
        wl::test::awaitTask(vm.saveVehicle(&context));
        QCOMPARE(vm.writeError(), error);
        QVERIFY(!vm.writeSuccess());
        QVERIFY(!vm.isWriting());
        QCOMPARE(QDir(library.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFileInfo::exists(QDir(library.path()).filePath(QStringLiteral("../Bike.srf"))));
    }

    // A cancelled render and a render overtaken by a new setting land nothing: the frames
    // held before stay, and the overtaken one leaves the result stale.
    void cancelledAndOvertakenRendersLandNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("overtaken by a setting") << false;
    }
    void cancelledAndOvertakenRendersLandNothing()
    {
        QFETCH(bool, cancel);
        VehicleCreationViewModel vm;
        loadSmall(vm, handFixture(QStringLiteral("box~hand.usda")));
        const QImage before = vm.renderResult()->spriteSheet;
        vm.setLightingEnabled(false);
        QVERIFY(vm.isPreviewStale());
        QSignalSpy finished(&vm, &VehicleCreationViewModel::renderFinished);
        vm.startRender();
        QVERIFY(vm.isRendering());
        if (cancel)
            vm.cancelRender();
        else
            vm.setCameraElevation(1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), renderTimeout);
        QVERIFY(!vm.isRendering());
        QCOMPARE(vm.renderError(), QString());
        QCOMPARE(vm.renderResult()->spriteSheet, before);
        QVERIFY(vm.isPreviewStale());
    }

    // The window closes while a full render or a model read runs: the work stops and lands
    // nowhere (the sanitizers see any touch of the gone model).
    void destroyedWhileARenderOrAReadRuns()
    {
        auto vm = std::make_unique<VehicleCreationViewModel>();
        loadSmall(*vm, handFixture(QStringLiteral("box~hand.usda")));
        vm->setLightingEnabled(false);
        vm->startRender();
        QVERIFY(vm->isRendering());
        vm.reset();
        QVERIFY(wl::workPool()->waitForDone(renderTimeout));
        QCoreApplication::processEvents();

        vm = std::make_unique<VehicleCreationViewModel>();
        {
            wl::test::HeldPool held;
            vm->loadModel(handFixture(QStringLiteral("wedge~hand.usda")));
            vm.reset();
        }
        QVERIFY(wl::workPool()->waitForDone(renderTimeout));
        QCoreApplication::processEvents();
    }

    // A burst of slider moves: one preview renders at a time, only the last setting's
    // preview lands, and it shows that setting.
    void previewsKeepOneInFlightAndTheLatestWins()
    {
        VehicleCreationViewModel vm;
        loadSmall(vm, handFixture(QStringLiteral("box~hand.usda")));
        QTRY_VERIFY(!vm.isPreviewInFlight());
        const int landedBefore = vm.previewsLanded();
        for (int step = 1; step <= 20; ++step)
            vm.setScale(1.0 + step * 0.05);
        QVERIFY(vm.isPreviewInFlight());
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isPreviewInFlight(), renderTimeout);
        QCOMPARE(vm.previewsLanded(), landedBefore + 1);

        // The preview shown is that of the last setting.
        wl::VehicleModelRenderer renderer;
        const auto entity = wl::VehicleModelRenderer::readModel(handFixture(QStringLiteral("box~hand.usda")));
        renderer.setModel(entity);
        QCOMPARE(vm.preview3DImage(), renderer.renderPreview(entity, vm.renderParameters(), 0, false));
    }

    // After a full render a move of the heading shows the held frames (clamped).
    void theHeadingShowsHeldFrames()
    {
        VehicleCreationViewModel vm;
        loadSmall(vm, handFixture(QStringLiteral("wedge~hand.usda")));
        vm.setPreviewFrameIndex(50);
        QCOMPARE(vm.preview3DImage(), vm.renderResult()->frames3D[35]);
        QCOMPARE(vm.preview2DImage(), vm.renderResult()->frames2D[35]);
        vm.setPreviewFrameIndex(-1);
        QCOMPARE(vm.preview3DImage(), vm.renderResult()->frames3D[0]);
    }

    void variantChangeAndCleanup()
    {
        VehicleCreationViewModel vm;
        loadSmall(vm, handFixture(QStringLiteral("box~hand.usda")));
        const float smallFit = vm.autoFitScale();
        vm.setScale(2.0);
        vm.setVariant(SRFVariant::large);
        QCOMPARE(vm.scale(), 1.0);
        QVERIFY(vm.autoFitScale() > smallFit);
        QVERIFY(vm.isPreviewStale());
        QCOMPARE(vm.cameraElevationDegrees(), 29);
        vm.setVehicleName(QStringLiteral("x"));
        vm.cleanup();
        QVERIFY(!vm.isModelLoaded());
        QVERIFY(!vm.hasRenderResult());
        QVERIFY(vm.isLarge());
        QCOMPARE(vm.scale2D(), 1.5);
        QCOMPARE(vm.vehicleName(), QString());
        QVERIFY(vm.preview3DImage().isNull());
        QCOMPARE(vm.autoFitScale(), 1.0f);
    }

    void chooseModelThroughThePanel()
    {
        wl::test::ScriptedFileChooser chooser;
        chooser.answers.push_back(handFixture(QStringLiteral("box~hand.usda")));
        VehicleCreationViewModel vm;
        vm.setFileChooser(&chooser);
        vm.setVariant(SRFVariant::small);
        vm.chooseModelFile();
        QTRY_VERIFY_WITH_TIMEOUT(vm.hasRenderResult(), renderTimeout);
        QCOMPARE(chooser.requests.size(), 1);
        QCOMPARE(vm.modelFileName(), QStringLiteral("box~hand.usda"));
    }
};

WL_TEST_GUI_MAIN(VehicleCreationViewModelTest)
#include "tst_VehicleCreationViewModel.moc"
