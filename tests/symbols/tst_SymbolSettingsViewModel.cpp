/*
 * Drives the symbol settings model through loading, extracting, failing, cancelling and toggling.
 * A Fixture joins the extractor, a settings file and the symbol registry over one temporary
 * folder, and scripts the answers of the folder panel. chooseTreadApp takes such an answer and
 * starts the extractor, which writes pictures and a record to the output folder; the model then
 * stores the symbol source and empties the registry's cache. Tests follow this through the model's
 * properties, the stored setting, the files and the colour of one symbol. Extraction finishes
 * asynchronously, so a signal spy has to exist before it starts.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "symbols/SymbolSettingsViewModel.h"
#include "tests/support/SparsePicture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace wl;

namespace {

using State = SymbolSettingsViewModel::ExtractionState;

// The extractor's clock. It differs from the clock given to the model in makeModel, so a date on
// the page tells which of the two it came from.
const QDateTime fixedNow = QDateTime(QDate(2026, 12, 13), QTime(17, 20, 11), Qt::UTC);
// The same moment as in previousRecord, which is text; the two must be changed together.
const QDateTime previousTime = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
const QByteArray previousRecord = "{\"extractedAt\":\"2025-01-02T03:04:05Z\",\"itemCount\":1}";

// The shared services over temporary folders, a settings file and a scripted panel.
struct Fixture {
    // Declared first on purpose. Members are initialised in this order and the paths below need
    // root, and they are destroyed in reverse, so the folder is removed only after the services
    // using it are gone.
    QTemporaryDir root;
    QString app = root.path() + QStringLiteral("/Tread.app");
    QString output = root.path() + QStringLiteral("/Wanderloom/GarminSymbols");
    std::shared_ptr<Settings> settings = std::make_shared<Settings>(root.path() + QStringLiteral("/settings.ini"));
    // Needs output to be initialised before it. The fixed clock gives a new extraction a known
    // date.
    std::shared_ptr<GarminSymbolExtractor> extractor
        = std::make_shared<GarminSymbolExtractor>(GarminSymbolExtractor::Options { output, [] { return fixedNow; } });
    std::shared_ptr<const WaypointSymbolRegistry> registry;
    // What the panel answers, one per showing; nothing = dismissed.
    QList<std::optional<QString>> answers;
    // One entry for each showing, so tests can count the panels and check their texts.
    QList<SymbolSettingsViewModel::TreadAppPanel> panels;

    Fixture()
    {
        WaypointSymbolRegistry::Sources sources = WaypointSymbolRegistry::defaultSources();
        // The registry gets a callback rather than a fixed value, so it can see a source that a
        // test stores later. The lambda holds its own shared pointer, which keeps the settings
        // alive as long as the registry needs them.
        sources.symbolSource
            = [settings = settings] { return settings->string(SettingsKeys::symbolSource).value_or(QString()); };
        // The folder the extractor writes to, so freshly extracted pictures are the ones the
        // registry shows.
        sources.garminSymbolsDirectory = output;
        sources.customSymbolsDirectory = root.path() + QStringLiteral("/CustomSymbols");
        registry = std::make_shared<const WaypointSymbolRegistry>(sources);
    }

    // Each model shares the fixture's extractor, settings and registry, so a test can look at
    // these services from outside and after the model is gone.
    std::unique_ptr<SymbolSettingsViewModel> makeModel()
    {
        SymbolSettingsViewModel::Services services;
        services.extractor = extractor;
        services.settings = settings;
        services.registry = registry;
        // The coroutine never waits for anything, so the panel has answered by the time
        // chooseTreadApp returns, and tests can check panels right after the call. It captures
        // this, so the fixture must outlive the call. Once the answers run out, the panel counts
        // as dismissed.
        services.chooseFolder
            = [this](SymbolSettingsViewModel::TreadAppPanel panel) -> QCoro::Task<std::optional<QString>> {
            panels.append(panel);
            co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
        // Seen only where the record's own date cannot be read: the page then shows Mar 4, 2027.
        services.clock = [] { return QDateTime(QDate(2027, 3, 4), QTime(5, 6, 0), Qt::UTC); };
        // Locale and time zone are fixed because the tests compare whole date texts, which would
        // otherwise depend on the machine.
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        services.timeZone = QTimeZone("UTC");
        return std::make_unique<SymbolSettingsViewModel>(services);
    }

    // One waypoint symbol sprite in the first atlas layout, drawn in `colour`.
    void writeAtlas(QColor colour)
    {
        const QString folder = app + QStringLiteral("/Contents/AtlasPages/UserData/2pt0X");
        QDir().mkpath(folder);
        wl::test::writeFile(folder + QStringLiteral("/image.png"), wl::test::pngBytes(8, colour));
        // The sheet is 8 × 8. The flag covers all of it, and the pin ends exactly at its edge (4 +
        // 4 = 8), which still counts as lying on the sheet.
        wl::test::writeFile(folder + QStringLiteral("/manifest.json"),
            "{\"Items\": [{\"Name\": \"IOP_SYM_flag_blue.png\", \"X\": 0, \"Y\": 0, \"Width\": 8, \"Height\": 8}, "
            "{\"Name\": \"IOP_SYM_pin_red.png\", \"X\": 4, \"Y\": 4, \"Width\": 4, \"Height\": 4}]}");
    }

    // Stands in for an earlier extraction. The folder has to be made here because no extractor has
    // run yet.
    void writeRecord(const QByteArray& record)
    {
        QDir().mkpath(output);
        wl::test::writeFile(output + QStringLiteral("/extraction-info.json"), record);
    }

    void setSource(const QString& source) { settings->setValue(SettingsKeys::symbolSource, source); }
    std::optional<QString> storedSource() const { return settings->string(SettingsKeys::symbolSource); }

    // The centre colour of the picture the catalogue shows for "Flag, Blue".
    QColor flagColour() const
    {
        const std::optional<QImage> image = registry->imageForIOPName(QStringLiteral("IOP_SYM_flag_blue"));
        // Without a picture the result is an invalid colour, which equals none of the colours the
        // tests expect, so a missing symbol cannot pass for a found one.
        return image ? image->pixelColor(image->width() / 2, image->height() / 2) : QColor();
    }
};

// The signal may already have arrived, and QSignalSpy::wait waits for a further one, so the count
// is looked at first. Before a second extraction the spy must therefore be cleared. Gives up after
// 20 seconds.
bool waitForFinish(QSignalSpy& finished)
{
    return !finished.isEmpty() || finished.wait(20000);
}

} // namespace

// Lets the optional serve as a test data column. It must stand at global scope and before the
// first use of the type in a column.
Q_DECLARE_METATYPE(std::optional<QString>)

class SymbolSettingsViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Only the exact text "garmin" switches the Garmin symbols on; another case, another word or
    // no value all mean the built-in set.
    void initialChoiceComesFromUserDefault_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("useGarmin");
        QTest::newRow("garmin") << std::optional<QString>("garmin") << true;
        QTest::newRow("bundled") << std::optional<QString>("bundled") << false;
        QTest::newRow("no value") << std::optional<QString>() << false;
        QTest::newRow("other case") << std::optional<QString>("Garmin") << false;
        QTest::newRow("other text") << std::optional<QString>("tread") << false;
    }

    void initialChoiceComesFromUserDefault()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, useGarmin);
        Fixture f;
        if (stored)
            f.setSource(*stored);
        const auto model = f.makeModel();
        QCOMPARE(model->useGarminSymbols(), useGarmin);
        // The constructor reads the setting only. Whether pictures were extracted is not known
        // until loadState has run.
        QCOMPARE(model->extractionState(), State::notExtracted);
        QCOMPARE(model->extractionProgress(), 0.0);
        QVERIFY(!model->hasExtractionError());
        QCOMPARE(model->extractedOnText(), QString());
    }

    void loadStateReadsRecordAndUserDefault_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("text");
        // A null array means that no record file is written at all.
        QTest::newRow("never extracted") << QByteArray() << State::notExtracted << QString();
        // 17:20 UTC in US English. The character before PM is a narrow no-break space, so an
        // ordinary space in the expected text would not match.
        QTest::newRow("record") << QByteArray("{\"extractedAt\":\"2026-12-13T17:20:11Z\",\"itemCount\":197}")
                                << State::extracted << QStringLiteral("Extracted on Dec 13, 2026, 5:20\u202FPM");
        // A record that cannot be decoded still means pictures were extracted: shown with now.
        QTest::newRow("date not ISO 8601")
            << QByteArray("{\"extractedAt\":\"13.12.2026\",\"itemCount\":197}") << State::extracted
            << QStringLiteral("Extracted on Mar 4, 2027, 5:06\u202FAM");
    }

    void loadStateReadsRecordAndUserDefault()
    {
        QFETCH(QByteArray, record);
        QFETCH(State, state);
        QFETCH(QString, text);
        Fixture f;
        // Tests for null rather than empty, so a row could still ask for an empty record file.
        if (!record.isNull())
            f.writeRecord(record);
        const auto model = f.makeModel();
        // Stored after the model was built, so the model must show the old choice until loadState
        // reads the setting again.
        f.setSource(QStringLiteral("garmin"));
        QVERIFY(!model->useGarminSymbols());
        wl::test::awaitTask(model->loadState());
        QCOMPARE(model->extractionState(), state);
        QCOMPARE(model->extractedOnText(), text);
        QVERIFY(model->useGarminSymbols());
        // Loading only reads.
        QCOMPARE(f.storedSource(), std::optional<QString>("garmin"));
    }

    void skippedInitialLoadChangesNothing()
    {
        Fixture f;
        f.writeRecord(previousRecord);
        f.setSource(QStringLiteral("garmin"));
        const auto model = f.makeModel();
        // A load would now find the record and the bundled source, and change both values checked
        // below. That they keep what the constructor gave them shows that the load was skipped.
        f.setSource(QStringLiteral("bundled"));
        model->setSkipInitialLoad(true);
        wl::test::awaitTask(model->loadState());
        QCOMPARE(model->extractionState(), State::notExtracted);
        QVERIFY(model->useGarminSymbols());
    }

    void extractionFromChosenApp()
    {
        Fixture f;
        f.writeAtlas(Qt::green);
        // An earlier extraction whose picture the catalogue has already shown and cached.
        QDir().mkpath(f.output);
        wl::test::writeFile(f.output + QStringLiteral("/IOP_SYM_flag_blue.png"), wl::test::pngBytes(8, Qt::red));
        f.setSource(QStringLiteral("garmin"));
        // Puts the red picture into the registry's cache. Without this step the green result at
        // the end would not prove that the cache was emptied.
        QCOMPARE(f.flagColour(), QColor(Qt::red));
        // The user had switched to the built-in set before extracting again.
        f.setSource(QStringLiteral("bundled"));
        const auto model = f.makeModel();
        f.answers = { f.app };
        QSignalSpy finished(model.get(), &SymbolSettingsViewModel::extractionFinished);
        QSignalSpy progress(model.get(), &SymbolSettingsViewModel::extractionProgressChanged);

        model->chooseTreadApp();
        QCOMPARE(f.panels.size(), 1);
        // Depends on the machine: the applications folder where there is one, otherwise the home
        // folder.
        QCOMPARE(f.panels.first().startFolder,
            QFileInfo(QStringLiteral("/Applications")).isDir() ? QStringLiteral("/Applications") : QDir::homePath());
        QCOMPARE(f.panels.first().prompt, QStringLiteral("Select Tread App"));
        QCOMPARE(f.panels.first().message,
            QStringLiteral("Select the Garmin Tread app to extract waypoint symbols from your licensed installation."));
        // The call returns with the extraction under way; its result is only there after the
        // finished signal.
        QCOMPARE(model->extractionState(), State::extracting);
        QVERIFY(waitForFinish(finished));

        QCOMPARE(model->extractionState(), State::extracted);
        // The extractor's time, not the model's clock of 2027.
        QCOMPARE(model->extractedAt(), fixedNow);
        QCOMPARE(model->extractedOnText(), QStringLiteral("Extracted on Dec 13, 2026, 5:20\u202FPM"));
        QVERIFY(model->useGarminSymbols());
        QVERIFY(!model->hasExtractionError());
        // A successful extraction switches the stored source to Garmin, although "bundled" was set
        // before it.
        QCOMPARE(f.storedSource(), std::optional<QString>("garmin"));
        // Retried, because the last progress step may reach the model after the finished signal.
        QTRY_COMPARE(model->extractionProgress(), 1.0);
        QVERIFY(progress.size() >= 2);
        // The cache was emptied: the catalogue reads the new picture.
        QCOMPARE(f.flagColour(), QColor(Qt::green));
    }

    void extractionListsSkippedSprites()
    {
        Fixture f;
        f.writeAtlas(Qt::green);
        // Replaces the manifest that writeAtlas left. The second sprite starts at 6 and is 4 wide,
        // so it ends at 10 on a sheet of 8 and is left out, while the flag is still extracted.
        wl::test::writeFile(f.app + QStringLiteral("/Contents/AtlasPages/UserData/2pt0X/manifest.json"),
            "{\"Items\": [{\"Name\": \"IOP_SYM_flag_blue.png\", \"X\": 0, \"Y\": 0, \"Width\": 8, \"Height\": 8}, "
            "{\"Name\": \"../IOP_SYM_off.png\", \"X\": 6, \"Y\": 6, \"Width\": 4, \"Height\": 4}]}");
        const auto model = f.makeModel();
        // One answer for each of the two extractions.
        f.answers = { f.app, f.app };
        QSignalSpy finished(model.get(), &SymbolSettingsViewModel::extractionFinished);
        // The extraction's worker notes the sprite it leaves out.
        std::optional<wl::test::ExpectedMessage> skipped(std::in_place, QtWarningMsg,
            QRegularExpression(QStringLiteral("^Skipped sprite \"\\.\\./IOP_SYM_off\\.png\": its rectangle")));
        model->chooseTreadApp();
        QVERIFY(waitForFinish(finished));
        // Ends the expectation after the first run; the second has no sprite to warn about.
        skipped.reset();
        // A skipped sprite does not make the extraction fail.
        QCOMPARE(model->extractionState(), State::extracted);
        QCOMPARE(model->skippedSprites(),
            QStringList({ QStringLiteral("../IOP_SYM_off.png: its rectangle (6, 6, 4 \u00D7 4) does not lie on the "
                                         "8 \u00D7 8 sprite sheet") }));

        // The next extraction starts with an empty list.
        wl::test::writeFile(
            f.app + QStringLiteral("/Contents/AtlasPages/UserData/2pt0X/manifest.json"), "{\"Items\": []}");
        // Without this the first run's signal would satisfy waitForFinish at once, and the last
        // check would run before the second extraction ended.
        finished.clear();
        model->chooseTreadApp();
        // The list is emptied when a run starts, not when it ends, so the old entries are gone
        // while the new extraction works.
        QCOMPARE(model->skippedSprites(), QStringList());
        QVERIFY(waitForFinish(finished));
        QCOMPARE(model->skippedSprites(), QStringList());
    }

    void failedExtractionShowsErrorUntilPanelOpensAgain_data()
    {
        QTest::addColumn<bool>("atlas");
        QTest::addColumn<bool>("previousExtraction");
        QTest::addColumn<QString>("error");
        const QString noAtlas
            = QStringLiteral("Could not find Garmin symbols in the selected app \u2014 is this the Tread app?");
        const QString brokenManifest
            = QStringLiteral("The Tread symbol manifest could not be read. Try selecting the app again.");
        QTest::newRow("no atlas, re-extraction") << false << true << noAtlas;
        QTest::newRow("broken manifest, re-extraction") << true << true << brokenManifest;
        QTest::newRow("no atlas, first extraction") << false << false << noAtlas;
    }

    // A failed attempt leaves the files of an earlier extraction as they were: the page goes on
    // showing them in use (the toggle and "Extracted on …"), with the error and a note that
    // the new attempt failed.
    void failedExtractionShowsErrorUntilPanelOpensAgain()
    {
        QFETCH(bool, atlas);
        QFETCH(bool, previousExtraction);
        QFETCH(QString, error);
        Fixture f;
        // The app folder exists even without an atlas, so the error concerns its contents and not
        // a missing path.
        QDir().mkpath(f.app);
        if (atlas) {
            f.writeAtlas(Qt::green);
            // Cut-off JSON: the atlas is found, but its manifest cannot be parsed, which leads to
            // the other message.
            wl::test::writeFile(f.app + QStringLiteral("/Contents/AtlasPages/UserData/2pt0X/manifest.json"), "{");
        }
        if (previousExtraction)
            f.writeRecord(previousRecord);
        f.setSource(QStringLiteral("bundled"));
        const auto model = f.makeModel();
        wl::test::awaitTask(model->loadState());
        // The state that both the failed run and the dismissed panel must come back to.
        const State before = previousExtraction ? State::extracted : State::notExtracted;
        QCOMPARE(model->extractionState(), before);

        f.answers = { f.app };
        QSignalSpy finished(model.get(), &SymbolSettingsViewModel::extractionFinished);
        QSignalSpy errors(model.get(), &SymbolSettingsViewModel::extractionErrorChanged);
        model->chooseTreadApp();
        QVERIFY(waitForFinish(finished));
        QCOMPARE(model->extractionState(), before);
        // The system's own sentence leads; why it failed may follow it.
        QVERIFY2(model->extractionError().startsWith(error), qPrintable(model->extractionError()));
        QVERIFY(model->hasExtractionError());
        // A failed run leaves the choice alone; only success moves it to Garmin.
        QCOMPARE(f.storedSource(), std::optional<QString>("bundled"));
        QVERIFY(!model->useGarminSymbols());
        if (previousExtraction) {
            QCOMPARE(model->extractedAt(), previousTime);
            QCOMPARE(model->failedAttemptNote(),
                QStringLiteral("The new extraction failed. The symbols extracted earlier are still in use."));
            // Compared byte for byte: a failed run must not even rewrite the old record.
            QCOMPARE(wl::test::readFile(f.output + QStringLiteral("/extraction-info.json")), previousRecord);
        } else {
            QCOMPARE(model->failedAttemptNote(), QString());
        }

        // Dismissing the panel clears the message and changes nothing else.
        errors.clear();
        // The single answer is used up, so this showing is dismissed. The error goes as soon as
        // the panel opens again, without an app being chosen.
        model->chooseTreadApp();
        QCOMPARE(f.panels.size(), 2);
        QCOMPARE(model->extractionError(), QString());
        QVERIFY(!model->hasExtractionError());
        QCOMPARE(model->failedAttemptNote(), QString());
        // One change signal for the clearing; the spy was emptied just before, so the signal of
        // the failure is not counted.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(model->extractionState(), before);
        QCOMPARE(f.storedSource(), std::optional<QString>("bundled"));
    }

    void cancelling_data()
    {
        QTest::addColumn<bool>("previousExtraction");
        QTest::addColumn<State>("stateAfterStop");
        QTest::newRow("first extraction") << false << State::notExtracted;
        QTest::newRow("re-extraction") << true << State::extracted;
    }

    void cancelling()
    {
        QFETCH(bool, previousExtraction);
        QFETCH(State, stateAfterStop);
        Fixture f;
        f.writeAtlas(Qt::green);
        if (previousExtraction)
            f.writeRecord(previousRecord);
        f.setSource(QStringLiteral("bundled"));
        const auto model = f.makeModel();
        // Another extraction holds the extractor until released, so that the model's
        // extraction is still waiting when it is cancelled.
        QSemaphore release;
        CancellationToken stopBlocker;
        // The progress callback waits on a semaphore that starts at zero, so this extraction stops
        // at its first progress report and keeps the extractor busy. The callback refers to
        // release, which must live until the task has ended.
        QCoro::Task<GarminSymbolExtractor::Outcome> blocker = f.extractor->extract(
            f.app, [&release](double) { release.acquire(); }, stopBlocker);
        f.answers = { f.app };
        QSignalSpy finished(model.get(), &SymbolSettingsViewModel::extractionFinished);
        model->chooseTreadApp();
        QCOMPARE(model->extractionState(), State::extracting);
        model->cancelExtraction();
        // Right after the call the state is notExtracted even if an earlier record exists. The
        // record is taken into account once the cancelled run has finished, which gives
        // stateAfterStop.
        QCOMPARE(model->extractionState(), State::notExtracted);
        // Cancelled before it is released: in the other order the blocker could run on and write
        // its pictures, and the check for a missing flag file would fail.
        stopBlocker.cancel();
        release.release();
        QVERIFY(wl::test::awaitTask(std::move(blocker)).cancelled);
        QVERIFY(waitForFinish(finished));

        QCOMPARE(model->extractionState(), stateAfterStop);
        QVERIFY(!model->hasExtractionError());
        QVERIFY(!QFileInfo::exists(f.output + QStringLiteral("/IOP_SYM_flag_blue.png")));
        if (previousExtraction) {
            QCOMPARE(model->extractedAt(), previousTime);
            // With an earlier extraction to fall back on, stopping ends with the Garmin symbols
            // switched on, although "bundled" was stored. Without one the stored choice stays.
            QCOMPARE(f.storedSource(), std::optional<QString>("garmin"));
            QVERIFY(model->useGarminSymbols());
        } else {
            QCOMPARE(f.storedSource(), std::optional<QString>("bundled"));
            QVERIFY(!model->useGarminSymbols());
        }
    }

    void toggleStoresChoiceAndEmptiesCache()
    {
        Fixture f;
        QDir().mkpath(f.output);
        const QString picture = f.output + QStringLiteral("/IOP_SYM_flag_blue.png");
        wl::test::writeFile(picture, wl::test::pngBytes(8, Qt::red));
        f.writeRecord(previousRecord);
        f.setSource(QStringLiteral("garmin"));
        const auto model = f.makeModel();
        wl::test::awaitTask(model->loadState());
        // Loads the red picture into the registry's cache, so the later colours show when that
        // cache was emptied.
        QCOMPARE(f.flagColour(), QColor(Qt::red));
        QSignalSpy changes(model.get(), &SymbolSettingsViewModel::useGarminSymbolsChanged);

        model->setUseGarminSymbols(false);
        QCOMPARE(f.storedSource(), std::optional<QString>("bundled"));
        // Under the key and with the text that the catalogue and earlier versions read.
        f.settings->sync();
        // Reads the file through a separate QSettings, past the Settings class, so that the key
        // and the text themselves are pinned. The sync before it writes out pending changes.
        QCOMPARE(QSettings(f.root.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
                     .value(QStringLiteral("symbolSource")),
            QVariant(QStringLiteral("bundled")));
        QVERIFY(!model->useGarminSymbols());
        QCOMPARE(changes.size(), 1);
        // What the built-in set shows is left open; it only must not be the extracted picture.
        QVERIFY(f.flagColour() != QColor(Qt::red));

        // Switched on again, the extracted files are read afresh.
        wl::test::writeFile(picture, wl::test::pngBytes(8, Qt::yellow));
        model->setUseGarminSymbols(true);
        QCOMPARE(f.storedSource(), std::optional<QString>("garmin"));
        QCOMPARE(f.flagColour(), QColor(Qt::yellow));

        // Storing the choice again still empties the cache: the toggle does not look at
        // whether pictures changed.
        wl::test::writeFile(picture, wl::test::pngBytes(8, Qt::cyan));
        model->setUseGarminSymbols(true);
        // Setting the same value again emits no signal, so the count stays at the two real
        // changes, yet the cyan picture below proves that the cache was emptied.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(f.flagColour(), QColor(Qt::cyan));
        QCOMPARE(model->extractionState(), State::extracted);
    }

    void extractionOutlivesTheModel()
    {
        Fixture f;
        f.writeAtlas(Qt::green);
        f.setSource(QStringLiteral("bundled"));
        auto model = f.makeModel();
        f.answers = { f.app };
        model->chooseTreadApp();
        // Destroys the model while its extraction is under way. The work must not touch the model
        // any more, but still has to finish and store the source.
        model.reset();
        // No model is left to emit a finished signal, so the stored setting is polled for up to 20
        // seconds instead.
        QTRY_COMPARE_WITH_TIMEOUT(f.storedSource(), std::optional<QString>("garmin"), 20000);
        QVERIFY(QFileInfo::exists(f.output + QStringLiteral("/IOP_SYM_flag_blue.png")));
        // Only the fixture holds the extractor now: neither the model nor the finished work has
        // kept a share of it.
        QCOMPARE(f.extractor.use_count(), 1);
    }
};

WL_TEST_GUI_MAIN(SymbolSettingsViewModelTest)

#include "tst_SymbolSettingsViewModel.moc"
