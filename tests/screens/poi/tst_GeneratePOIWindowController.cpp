// The "Generate POI File" window's controller and its table of rows, over the window model
// with a simulated navigator and a library in a temporary folder: which columns and rows
// show, what a cell edit and a typed distance do, which rows a symbol choice reaches, the
// option rows' rules, dropped files, and closing the window while a generation runs.
#include "device/GarminVolumeFileService.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/poi/POIPackageStore.h"
#include "model/GeneratePOISession.h"
#include "screens/poi/GeneratePOIEntryTable.h"
#include "screens/poi/GeneratePOIWindowController.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/screens/poi/GeneratePOITestServices.h"
#include "tests/support/AwaitTask.h"
#include "tests/screens/poi/GatedSpeech.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroSignal>

using namespace wl;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;
using wl::test::runQueued;

using wl::test::SpeechGate;

namespace {

// Wraps the body in a GPX 1.1 document. The body is joined on rather than filled in with arg(), so
// a percent sign in it stays as it is; nothing is escaped, so it has to be valid XML already.
QString gpx(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n")
        + body + QStringLiteral("</gpx>\n");
}

// The numbers are filled in first and both texts in one arg() call, so a name holding "%4" would
// not be replaced in turn. arg() writes a double with six significant digits: 48.1374 survives
// whole, a longer coordinate would be rounded.
QString waypoint(const QString& name, double lat, double lon, const QString& inner = {})
{
    return QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>%3</name>%4</wpt>\n").arg(lat).arg(lon).arg(name, inner);
}

// The tests count on this order: entries 0 and 1 are the waypoints, 2 and 3 the route points. Only
// Hut names a symbol, so the others show what a point without one gets, and the last point has no
// name.
const QString twoKinds = waypoint(QStringLiteral("Hut"), 48.1374, 11.5755, QStringLiteral("<sym>Anchor</sym>"))
    + waypoint(QStringLiteral("South"), -33.5, -70.25)
    + QStringLiteral("<rte><rtept lat=\"1\" lon=\"2\"><name>R1</name></rtept><rtept lat=\"1\" lon=\"3\"/></rte>");

// Every file below the folder.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden and system entries count too, so a leftover dot file cannot slip past a check that
    // expects an empty list. A folder that does not exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// The application's temporary files (spoken alerts, staged files) in the temporary folder.
QStringList temporaryFilesOfTheApp(const QString& tmp)
{
    QStringList files;
    for (const QString& folder : QDir(tmp).entryList({ QStringLiteral("Wanderloom-*") }, QDir::Dirs))
        files.append(filesBelow(QDir(tmp).filePath(folder)));
    return files;
}

} // namespace

// Drives the controller and reads the outcome in three places: the controller's own texts and
// flags, the table's cells and the session's entries. init and cleanup run around each test
// function and each data row, so no test sees another's library, settings or device. Some edits
// through the controller, such as setFileType and setTarget, reach the session on a later turn of
// the event loop and are awaited with QTRY_ or runQueued; edits on the model, the session or the
// table are checked at once.
class GeneratePOIWindowControllerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<DeviceServiceFixture> device;
    std::unique_ptr<QTemporaryDir> work;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<GeneratePOIWindowViewModel> model;
    // Works on the model through a raw pointer; declared after it, so that it is also destroyed
    // before it.
    std::unique_ptr<GeneratePOIWindowController> controller;

    QString workPath(const QString& relative) const { return work->filePath(relative); }
    QString libraryPOI() const { return workPath(QStringLiteral("AppSupport/LibraryPOI")); }

    // The speech renderer here finishes at once with a default-constructed TemporaryAudioFile; a
    // test that needs a rendering to last replaces `speech` before it calls makeModel.
    GeneratePOIWindowViewModel::Services services() const
    {
        return test::generatePOIServices(*device, settings, workPath(QStringLiteral("AppSupport")),
            [](QString) -> QCoro::Task<TemporaryAudioFile> { co_return TemporaryAudioFile(); });
    }

    void makeModel(GeneratePOIWindowViewModel::Services s)
    {
        // The old controller still points at the old model, which the next assignment destroys, so
        // it has to go first.
        controller.reset();
        model = std::make_unique<GeneratePOIWindowViewModel>(std::move(s));
        controller = std::make_unique<GeneratePOIWindowController>(model.get(), libraryPOI());
    }

    // Prepares the window for the device, writes the GPX file and waits for it to load. It can be
    // called again in one test to start over with another body or without a navigator. The file's
    // base name matters: the closing test looks for "Alps Ride.gpi" on the device.
    void load(const QString& body, bool deviceConnected = true)
    {
        model->prepareForWindow(GeneratePOITarget::device, deviceConnected, false, std::nullopt, std::nullopt,
            std::nullopt, {});
        const QString path = workPath(QStringLiteral("ride/Alps Ride.gpx"));
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, gpx(body).toUtf8());
        awaitTask(model->loadSource(QUrl::fromLocalFile(path)));
        QVERIFY(!model->session()->errorMessage());
    }

    GeneratePOIEntryTable* table() const { return controller->table(); }
    QVariant cell(int row, int role) const { return table()->data(table()->index(row, 0), role); }
    QStringList titles() const
    {
        QStringList list;
        for (int c = 0; c < table()->columnCount(); ++c)
            list.append(table()->columnTitle(c));
        return list;
    }
    // Indexes the session's full list, hidden entries included, while a table row counts only what
    // is shown. The two agree for rows 0 and 1 of twoKinds because the waypoints come first.
    const GeneratePOIEntry& entry(int i) const { return model->session()->entries().at(i); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // The temporary files of the run land here, where the test can see them all.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }

    void init()
    {
        // services() dereferences the device and uses the settings and the work folder, so these
        // exist before makeModel.
        device = std::make_unique<DeviceServiceFixture>();
        device->navigator.addFolder(QStringLiteral("POI"));
        device->navigator.activate();
        work = std::make_unique<QTemporaryDir>();
        settings = std::make_shared<Settings>(workPath(QStringLiteral("defaults.ini")));
        makeModel(services());
    }

    void cleanup()
    {
        // Users go before what they use: the controller points at the model, the model's services
        // at the device service, and the settings file lies in the work folder.
        controller.reset();
        model.reset();
        settings.reset();
        work.reset();
        device.reset();
    }

    // ---- The table ----

    void columnsFollowTheFileTypeAndSpokenAlerts()
    {
        load(twoKinds);
        const QStringList standard { QString(), QStringLiteral("Name"), QStringLiteral("Position"),
            QStringLiteral("Symbol"), QStringLiteral("Proximity Alert") };
        QCOMPARE(titles(), standard);
        controller->setFileType(QStringLiteral("tourGuide"));
        // The new type reaches the session on a later turn, so the titles are polled. Once they
        // have changed, the alert flags below can be read directly.
        QTRY_COMPARE(titles(), (standard + QStringList { QStringLiteral("Image"), QStringLiteral("MP3") }));
        // The file type's switch turned every visible row's alert on.
        QVERIFY(entry(0).proximityAlertEnabled && entry(1).proximityAlertEnabled);
        // R1 is a route point, which the default choice of rows leaves out, so the switch passed
        // it by.
        QVERIFY(!entry(2).proximityAlertEnabled);
        controller->setAutoGenerateTTS(true);
        QTRY_COMPARE(titles(), (standard + QStringList { QStringLiteral("Image") }));
        controller->setFileType(QStringLiteral("standard"));
        QTRY_COMPARE(titles(), standard);
        QVERIFY(entry(0).proximityAlertEnabled); // choosing "POI" switches nothing off
    }

    void cellsShowTheRowsAsTheyAreNow()
    {
        load(twoKinds);
        QCOMPARE(table()->rowCount(), 2); // the waypoints only, by default
        QCOMPARE(cell(0, GeneratePOIEntryTable::PositionRole).toString(), QStringLiteral("48.13740, 11.57550"));
        QCOMPARE(cell(1, GeneratePOIEntryTable::PositionRole).toString(), QStringLiteral("-33.50000, -70.25000"));
        QCOMPARE(cell(0, GeneratePOIEntryTable::SymbolLabelRole).toString(), QStringLiteral("Anchor"));
        QCOMPARE(cell(1, GeneratePOIEntryTable::SymbolLabelRole).toString(), QStringLiteral("Flag, Blue"));
        model->setEntrySymbol(entry(1).id, QStringLiteral("Custom:not-a-uuid"));
        QCOMPARE(cell(1, GeneratePOIEntryTable::SymbolLabelRole).toString(), QStringLiteral("Custom Symbol"));

        // Edits go to the row by its id; the cells read the new values at once.
        QSignalSpy cellsChanged(table(), &QAbstractItemModel::dataChanged);
        table()->setName(0, QString());
        QCOMPARE(entry(0).name, QString());
        QVERIFY(!cellsChanged.isEmpty());
        table()->setIncluded(1, false);
        QVERIFY(!entry(1).isIncluded);
        QVERIFY(!cell(1, GeneratePOIEntryTable::IncludedRole).toBool());
        QVERIFY(table()->commitDistance(0, QStringLiteral("250")));
        QCOMPARE(entry(0).proximityAlertDistanceMeters, 250);
        // The alert switch keeps the distance, off and on again.
        table()->setAlertEnabled(0, true);
        table()->setAlertEnabled(0, false);
        table()->setAlertEnabled(0, true);
        QVERIFY(entry(0).proximityAlertEnabled);
        QCOMPARE(cell(0, GeneratePOIEntryTable::DistanceRole).toLongLong(), 250);

        // A row whose entry went away shows the defaults.
        const QList<GeneratePOIEntry> kept = model->session()->entries();
        QList<GeneratePOIEntry> changed = kept;
        // For one step no entry carries the first row's id, then the old list comes back. After
        // both replacements the table has to count the two waypoints again.
        changed[0].id = QUuid::createUuid();
        model->session()->setEntries(changed);
        model->session()->setEntries(kept);
        QCOMPARE(table()->rowCount(), 2);
    }

    // A text is taken only if the whole of it reads as an integer, and the number is then brought
    // into 1 to 9999. Anything else is refused and the row keeps the 500 it was loaded with.
    void typedDistances_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("plain") << "250" << true << qint64(250);
        QTest::newRow("plus sign") << "+40" << true << qint64(40);
        QTest::newRow("leading zeros") << "007" << true << qint64(7);
        QTest::newRow("zero stores the least") << "0" << true << qint64(1);
        QTest::newRow("negative stores the least") << "-5" << true << qint64(1);
        QTest::newRow("above the most") << "10000" << true << qint64(9999);
        QTest::newRow("empty") << "" << false << qint64(500);
        QTest::newRow("letters") << "abc" << false << qint64(500);
        QTest::newRow("leading space") << " 5" << false << qint64(500);
        QTest::newRow("unit") << "5 m" << false << qint64(500);
        QTest::newRow("decimal") << "12.5" << false << qint64(500);
        QTest::newRow("sign alone") << "-" << false << qint64(500);
        // One more than the largest signed 64-bit number: it is refused as unreadable, while 10000
        // is readable and becomes 9999.
        QTest::newRow("past 64 bits") << "9223372036854775808" << false << qint64(500);
    }

    void typedDistances()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(qint64, stored);
        load(twoKinds);
        QCOMPARE(table()->commitDistance(0, text), taken);
        QCOMPARE(entry(0).proximityAlertDistanceMeters, stored);
        QVERIFY(!entry(0).proximityAlertEnabled); // the switch stays as it was
    }

    // Texts fare as in a single row but for one difference: 0 and -5 change nothing here, where a
    // single row would store 1. Too large a number is still cut, 20000 to 9999.
    void bulkDistance_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("plain") << "250" << qint64(250);
        QTest::newRow("plus sign") << "+40" << qint64(40);
        QTest::newRow("leading zeros") << "007" << qint64(7);
        QTest::newRow("above the most") << "20000" << qint64(9999);
        QTest::newRow("zero does nothing") << "0" << qint64(500);
        QTest::newRow("negative does nothing") << "-5" << qint64(500);
        QTest::newRow("empty does nothing") << "" << qint64(500);
        QTest::newRow("leading space does nothing") << " 5" << qint64(500);
        QTest::newRow("unit does nothing") << "5 m" << qint64(500);
        QTest::newRow("decimal does nothing") << "12.5" << qint64(500);
    }

    void bulkDistance()
    {
        QFETCH(QString, text);
        QFETCH(qint64, stored);
        load(twoKinds);
        // 320 differs from the loaded 500, which shows that the prepared text comes from this row.
        // It is put back to 500 afterwards, so the cases that do nothing can expect 500 in both
        // rows.
        model->setEntryProximityAlert(entry(0).id, false, 320);
        controller->prepareBulkDistance();
        QCOMPARE(controller->bulkDistanceText(), QStringLiteral("320")); // the first visible row's
        model->setEntryProximityAlert(entry(0).id, false, 500);
        controller->setBulkDistanceText(text);
        controller->applyBulkDistance();
        QCOMPARE(entry(0).proximityAlertDistanceMeters, stored);
        QCOMPARE(entry(1).proximityAlertDistanceMeters, stored);
        QCOMPARE(entry(2).proximityAlertDistanceMeters, 500); // a hidden route point
        QVERIFY(!entry(0).proximityAlertEnabled);
    }

    // ---- Rows shown, toolbar and options ----

    void includeSwitchesChooseTheRows()
    {
        load(twoKinds);
        QVERIFY(controller->showsPointsRow());
        QCOMPARE(controller->middleContent(), QStringLiteral("entries"));
        // The titles name what a click would do: the rows are loaded as included and with their
        // alerts off, hence one "Deselect" and one "Select".
        QCOMPARE(controller->selectAllTitle(), QStringLiteral("Deselect All"));
        QCOMPARE(controller->alertsTitle(), QStringLiteral("Select all alerts"));
        controller->setIncludeRoutePoints(true);
        QTRY_COMPARE(table()->rowCount(), 4);
        controller->toggleAllAlerts();
        QCOMPARE(controller->alertsTitle(), QStringLiteral("Deselect all alerts"));
        controller->toggleSelectAll();
        QCOMPARE(controller->selectAllTitle(), QStringLiteral("Select All"));
        QVERIFY(!controller->canGenerate());

        controller->setIncludeWaypoints(false);
        controller->setIncludeRoutePoints(false);
        QTRY_COMPARE(controller->middleContent(), QStringLiteral("noMatch"));
        QCOMPARE(table()->rowCount(), 0);
        QVERIFY(controller->showsPointsRow()); // stays, so they can be switched on again
        // With no rows shown both titles fall back to "Select", though the hidden entries still
        // have their alerts on.
        QCOMPARE(controller->selectAllTitle(), QStringLiteral("Select All"));
        QCOMPARE(controller->alertsTitle(), QStringLiteral("Select all alerts"));
        controller->setIncludeWaypoints(true);
        QTRY_COMPARE(table()->rowCount(), 2);
        QVERIFY(!entry(0).isIncluded); // edits of hidden rows stay

        // A file with waypoints only leaves nothing to choose between, so the row goes away.
        load(waypoint(QStringLiteral("Only"), 1, 1));
        QVERIFY(!controller->showsPointsRow());
    }

    void targetFolderAndCaption()
    {
        load(twoKinds, false);
        // Without a navigator only the library can be chosen.
        QCOMPARE(controller->target(), QStringLiteral("library"));
        controller->setTarget(QStringLiteral("device"));
        runQueued(); // the controller hands its edits to the session on a later turn
        // Read before that turn, the target would still be the library even if the change were
        // going to be accepted.
        QCOMPARE(controller->target(), QStringLiteral("library"));
        QCOMPARE(controller->targetCaption(), QStringLiteral("Writes a .wlpoi POI Package to the Library."));

        QCOMPARE(controller->folderTitle(), QStringLiteral("POI"));
        QVERIFY(!controller->showsFolderReset());
        controller->selectLibraryFolder({ QStringLiteral("Alps"), QStringLiteral("Passes") });
        QTRY_COMPARE(controller->folderTitle(), QStringLiteral("POI / Alps / Passes"));
        QVERIFY(controller->showsFolderReset());
        controller->prepareFolderPicker();
        QCOMPARE(controller->libraryFolderPicker()->currentPath(),
            (QStringList { QStringLiteral("Alps"), QStringLiteral("Passes") }));
        controller->resetLibraryFolder();
        // The reset stores an empty path, the top folder, which is not the same as an optional
        // without a value.
        QCOMPARE(model->session()->libraryTargetFolder(), std::optional<QStringList>(QStringList()));
        QCOMPARE(controller->folderTitle(), QStringLiteral("POI"));
        QVERIFY(!controller->showsFolderReset());

        // A navigator that goes away while the window writes to it leaves the library.
        load(twoKinds, true);
        QCOMPARE(controller->target(), QStringLiteral("device"));
        QCOMPARE(controller->targetCaption(), QStringLiteral("Writes a .gpi file to the device."));
        model->session()->setIsDeviceConnected(false);
        QCOMPARE(controller->target(), QStringLiteral("library"));
    }

    // ---- Symbols ----

    void symbolChoicesReachTheRowsOfTheirContext()
    {
        load(twoKinds);
        QSignalSpy context(controller.get(), &GeneratePOIWindowController::symbolPickerContextChanged);
        const QUuid second = entry(1).id;
        controller->openRowSymbolPicker(second.toString());
        // The id goes in with braces and in lower case, but the context holds it in upper case and
        // without braces; code that compares contexts has to match that form.
        QCOMPARE(controller->symbolPickerContext(), QStringLiteral("row-") + second.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(controller->pickerSymbol(), QStringLiteral("Flag, Blue"));
        controller->chooseSymbol(QStringLiteral("Anchor"));
        QTRY_COMPARE(entry(1).symbol, QStringLiteral("Anchor"));
        QCOMPARE(entry(2).symbol, QStringLiteral("Flag, Blue"));
        controller->closeSymbolPicker();
        QCOMPARE(controller->symbolPickerContext(), QString());
        QCOMPARE(entry(1).symbol, QStringLiteral("Anchor")); // a chosen symbol stays

        // A row that went away reads the fallback, and a choice changes nothing.
        controller->openRowSymbolPicker(QUuid::createUuid().toString());
        QCOMPARE(controller->pickerSymbol(), QStringLiteral("Flag, Blue"));
        const QList<GeneratePOIEntry> before = model->session()->entries();
        controller->chooseSymbol(QStringLiteral("Anchor"));
        runQueued();
        QCOMPARE(model->session()->entries(), before);

        // Bulk: the first visible row's symbol, then every visible row; hidden ones keep theirs.
        model->setEntrySymbol(entry(0).id, QStringLiteral("Flag, Red"));
        controller->openBulkSymbolPicker();
        QCOMPARE(controller->symbolPickerContext(), QStringLiteral("bulk"));
        // Entry 1 has Anchor by now, so red shows that the first visible row is the one read.
        QCOMPARE(controller->pickerSymbol(), QStringLiteral("Flag, Red"));
        controller->chooseSymbol(QStringLiteral("Flag, Green"));
        QTRY_COMPARE(entry(0).symbol, QStringLiteral("Flag, Green"));
        QCOMPARE(entry(1).symbol, QStringLiteral("Flag, Green"));
        QCOMPARE(entry(2).symbol, QStringLiteral("Flag, Blue"));
        QCOMPARE(model->session()->bulkEditSymbol(), QStringLiteral("Flag, Green"));
        // Four calls above change the context: open for a row, close, open for an unknown row and
        // open for the bulk edit.
        QVERIFY(context.size() >= 4);
    }

    // ---- Source, alerts and closing ----

    void droppedFiles_data()
    {
        // `accepted` tells whether anything was dropped at all, `loaded` which file became the
        // source. A drop can thus be accepted and load nothing, as with notes.txt.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("upper-case extension") << QStringList { "Route.GPX" } << true << "Route.GPX";
        QTest::newRow("not a GPX file") << QStringList { "notes.txt" } << true << "";
        QTest::newRow("zip of a GPX file") << QStringList { "tour.gpx.zip" } << true << "";
        QTest::newRow("first of three") << QStringList { "a.gpx", "b.gpx", "c.gpx" } << true << "a.gpx";
        QTest::newRow("nothing") << QStringList {} << false << "";
    }

    void droppedFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, accepted);
        QFETCH(QString, loaded);
        QList<QUrl> urls;
        for (const QString& name : names) {
            const QString path = workPath(name);
            // Each file holds a valid GPX document, whatever its name, so a refusal can rest on
            // the name alone.
            wl::test::writeFile(path, gpx(waypoint(QStringLiteral("A"), 1, 1)).toUtf8());
            urls.append(QUrl::fromLocalFile(path));
        }
        QCOMPARE(controller->dropFiles(urls), accepted);
        if (loaded.isEmpty()) {
            runQueued(); // a file taken would be loaded on a later turn
            QVERIFY(!controller->hasSource());
        } else {
            QTRY_COMPARE(controller->sourceFileName(), loaded);
            QTRY_COMPARE(table()->rowCount(), 1);
        }
    }

    void assetAlertNamesThreeFiles()
    {
        // The message names the first three files and drops the fourth, d.jpg.
        QCOMPARE(GeneratePOIWindowController::assetAccessMessageFor(
                     { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.mp3"), QStringLiteral("d.jpg") }),
            QStringLiteral("The GPX file references image or audio files outside the selected file (e.g. a.jpg, b.jpg, "
                           "c.mp3). Grant access to the folder that contains them so the POI file can embed the assets."));
        QVERIFY(GeneratePOIWindowController::assetAccessMessageFor({ QStringLiteral("a.jpg") })
                    .contains(QStringLiteral("(e.g. a.jpg). ")));
    }

    // Closing the window while the spoken alerts of a generation are made: nothing is
    // written, the sounds are gone, and Generate is free again.
    void closingDuringAGenerationCancelsIt_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("library") << "library";
        QTest::newRow("navigator") << "device";
    }

    // The gate holds the run in the middle of its first sound: generate() starts it, the window is
    // closed, and only then is the gate opened, so whatever follows is what a cancelled run still
    // does.
    void closingDuringAGenerationCancelsIt()
    {
        QFETCH(QString, target);
        SpeechGate gate;
        QStringList made;
        auto s = services();
        // gatedSpeech is given pointers to the locals, so gate and made have to last while a
        // rendering still waits.
        s.speech = [&gate, &made](QString) { return wl::test::gatedSpeech(&gate, &made); };
        makeModel(s);
        load(twoKinds);
        // Sets up two sounds: choosing the tour guide type turns on both waypoints' alerts, and
        // the next line has the alerts spoken. That the run stops after one sound is only telling
        // because a second was due.
        model->setFileType(POIFileType::tourGuide);
        model->session()->setAutoGenerateTTS(true);
        model->session()->setTarget(target == u"device" ? GeneratePOITarget::device : GeneratePOITarget::library);
        int completed = 0;
        model->setOnGenerateComplete([&completed] { ++completed; });

        QVERIFY(controller->canGenerate());
        controller->generate();
        QVERIFY(controller->isGenerating());
        QVERIFY(!controller->canGenerate()); // no second run while one goes
        // The sounds are made one after another: the second waypoint's is not begun while the
        // first waits. gatedSpeech writes its file before it waits, so the file is there already.
        QCOMPARE(made.size(), 1);
        QVERIFY(QFile::exists(made[0]));

        controller->closeWindow();
        QVERIFY(controller->shouldClose());
        // The run counts as over as soon as the window closes, though its speech rendering still
        // waits at the gate.
        QVERIFY(!controller->isGenerating());
        gate.open();
        // The sound goes away only with the run that stopped at its end: a run that went on would
        // keep it. What an outer step might still do runs on the shared pool: let that end too.
        QTRY_VERIFY(!QFile::exists(made[0]));
        wl::test::drainSharedPool();
        QCOMPARE(made.size(), 1); // the run did not go on to the next sound
        QCOMPARE(completed, 0);
        QCOMPARE(temporaryFilesOfTheApp(m_tmp.path()), QStringList());
        // The library folder may not have been made; if it exists, it must hold no file. Library
        // and device are both checked, whichever was the target.
        QVERIFY(!QFileInfo::exists(libraryPOI()) || filesBelow(libraryPOI()).isEmpty());
        QCOMPARE(device->deviceFile(QStringLiteral("POI/Alps Ride.gpi")), QByteArray("<missing>"));
        QVERIFY(!model->session()->errorMessage());
    }
};

QTEST_MAIN(GeneratePOIWindowControllerTest)
#include "tst_GeneratePOIWindowController.moc"
