/*
 * Tests the box where a trip source is picked, loaded and dropped, and the chooser that puts its
 * file requests to a dialog, without a real dialog or device. The view model sits between three
 * partners: settings that hold the picked mode, a chooser that answers with a URL or nothing, and
 * a loader that owns the source, the loading flag and the error. Scripted and recording doubles
 * stand in for the last two, so a test sets their fields, calls the box and reads back what
 * reached them. The later tests drive the dialog chooser directly, playing the part of the dialog
 * by calling accept, acceptAll or reject. Ini files live in one temporary folder shared by the
 * whole class, so each test function uses file names of its own.
 */
#include "app/SourceBoxViewModel.h"
#include "platform/Settings.h"
#include "screens/common/DialogFileChooser.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using wl::FileChooserRequest;
using wl::SourceBoxViewModel;
using wl::TripSource;

// Lets a TripSource be a column of test data, which QTest stores and fetches by meta type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(wl::TripSource)

namespace {

// Fills in the fields that nearly all requests here need. The start folder and the proposed file
// name keep their defaults; a test that needs them sets them on the returned copy.
FileChooserRequest request(FileChooserRequest::Kind kind, const QString& title, const QStringList& nameFilters = {})
{
    FileChooserRequest request;
    request.kind = kind;
    request.title = title;
    request.nameFilters = nameFilters;
    return request;
}

} // namespace

class SourceBoxViewModelTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files outlast a single test function. Two tests using
    // the same ini name would see each other's stored mode or last folders.
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        // QTest runs initTestCase once before the other test functions, so this one call covers
        // them all.
        wl::test::failOnWarnings();
    }

    // "volume" until a mode is picked; a picked mode is kept across launches.
    void modeIsKeptInTheSettings()
    {
        // Both halves of the test open this path. The inner block plays the first launch, and its
        // settings and box are gone before the second pair is created.
        const QString file = m_folder.filePath(QStringLiteral("mode.ini"));
        {
            wl::Settings settings(file);
            SourceBoxViewModel box(&settings);
            QCOMPARE(box.selectedModeText(), QStringLiteral("volume"));
            QCOMPARE(box.selectedModeTitle(), QStringLiteral("Open Mounted Volume"));
            QCOMPARE(box.selectedModeSymbol(), QStringLiteral("externaldrive"));
            // Falling back to "volume" must not write it: reading the mode, its title and its
            // symbol leaves the key absent.
            QVERIFY(!settings.contains(QStringLiteral("selectedLoadingMode")));
            QSignalSpy spy(&box, &SourceBoxViewModel::selectedModeChanged);
            box.setSelectedModeText(QStringLiteral("singleFile"));
            // "floppy" is no known mode and is ignored. Of the two calls only the first changes
            // anything, hence one signal, and the second launch below still finds "singleFile".
            box.setSelectedModeText(QStringLiteral("floppy"));
            QCOMPARE(spy.count(), 1);
            // The second Settings reads the file, so the picked mode has to be written out first.
            settings.sync();
        }
        wl::Settings settings(file);
        SourceBoxViewModel box(&settings);
        QCOMPARE(box.selectedModeText(), QStringLiteral("singleFile"));
        QCOMPARE(box.selectedModeTitle(), QStringLiteral("Open Single Trip File"));
        // The stored names are case-sensitive: "Directory" is not "directory", so the box falls
        // back to "volume" instead of failing. The value is changed behind the box's back, which
        // also shows that it follows the settings and does not hold on to the "singleFile" it
        // returned a moment ago.
        settings.setValue(QStringLiteral("selectedLoadingMode"), QStringLiteral("Directory"));
        QCOMPARE(box.selectedModeText(), QStringLiteral("volume"));
    }

    void menuOffersTheFourModesInOrder()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("menu.ini")));
        SourceBoxViewModel box(&settings);
        QStringList titles;
        QStringList symbols;
        // Each mode arrives as a map in a QVariant. Titles and symbols are gathered in the same
        // pass, so equal positions in the two lists belong to the same mode.
        for (const QVariant& mode : box.modes()) {
            titles << mode.toMap().value(QStringLiteral("title")).toString();
            symbols << mode.toMap().value(QStringLiteral("symbol")).toString();
        }
        QCOMPARE(titles,
            (QStringList { "Connect MTP Device", "Open Mounted Volume", "Open Directory", "Open Single Trip File" }));
        QCOMPARE(symbols, (QStringList { "cable.connector", "externaldrive", "folder", "doc" }));
    }

    // The folderPanel column serves two checks: whether the request asks for a folder, and whether
    // its name filters are empty, as only the file panel has any. The kind is passed as int, so
    // the enum needs no meta type of its own.
    void loadOpensThePanelOfTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("folderPanel");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::newRow("volume") << "volume" << true << "Open Mounted Volume" << int(TripSource::Kind::volume);
        QTest::newRow("directory") << "directory" << true << "Open Directory" << int(TripSource::Kind::directory);
        QTest::newRow("single file") << "singleFile" << false << "Open Single Trip File"
                                     << int(TripSource::Kind::singleFile);
    }

    // "Load" opens the matching panel; a confirmed panel loads that source, a cancelled one
    // loads nothing.
    void loadOpensThePanelOfTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, folderPanel);
        QFETCH(QString, title);
        QFETCH(int, kind);
        // One ini file per row, so a row starts from the default mode and not from the one the
        // previous row stored.
        wl::Settings settings(m_folder.filePath(QStringLiteral("load-") + mode + QStringLiteral(".ini")));
        SourceBoxViewModel box(&settings);
        wl::test::ScriptedFileChooser chooser;
        wl::test::RecordingSourceLoader loader;
        // Loading needs both partners. The three checks attach them one by one: neither, then the
        // chooser alone, then chooser and loader, and only the last allows it.
        QVERIFY(!box.canLoad());
        box.setFileChooser(&chooser, &chooser);
        QVERIFY(!box.canLoad());
        box.setLoader(&loader);
        QVERIFY(box.canLoad());
        box.setSelectedModeText(mode);

        const QUrl chosen = QUrl::fromLocalFile(QStringLiteral("/media/rider/ZUMO"));
        // One answer is used per panel, in this order: the first load() is cancelled, the second
        // gets the URL. So after the first call there is one request and no source, and after the
        // second there are two requests and one source.
        chooser.answers = { std::nullopt, chosen };
        box.load();
        QCOMPARE(chooser.requests.size(), 1);
        QVERIFY(loader.sources.isEmpty());
        box.load();
        QCOMPARE(chooser.requests.size(), 2);
        const FileChooserRequest& request = chooser.requests.constLast();
        QCOMPARE(request.kind == FileChooserRequest::Kind::openFolder, folderPanel);
        QCOMPARE(request.title, title);
        QCOMPARE(request.nameFilters.isEmpty(), folderPanel);
        QCOMPARE(loader.sources.size(), 1);
        QCOMPARE(int(loader.sources.constFirst().kind()), kind);
        QCOMPARE(loader.sources.constFirst().path(), chosen);
        // The picked path must reach the loader as a source and must not start an MTP load as
        // well.
        QCOMPARE(loader.mtpLoads, 0);
    }

    // An MTP device has no path to pick, so load() goes straight to the loader and the chooser
    // sees no request, although one is attached.
    void loadOverMTPStartsAtOnce()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("mtp.ini")));
        SourceBoxViewModel box(&settings);
        wl::test::ScriptedFileChooser chooser;
        wl::test::RecordingSourceLoader loader;
        box.setFileChooser(&chooser, &chooser);
        box.setLoader(&loader);
        box.setSelectedModeText(QStringLiteral("mtp"));
        box.load();
        QCOMPARE(loader.mtpLoads, 1);
        QVERIFY(chooser.requests.isEmpty());
    }

    // The name shown depends on the kind: the device name for MTP, otherwise the last part of the
    // path. "/home/rider/trips/" must give "trips" despite its trailing slash, and "/t/Alps.trip"
    // keeps its extension. Only the MTP row is dropped with "Disconnect"; the path-based ones say
    // "Change".
    void loadedFaceNamesTheSource_data()
    {
        QTest::addColumn<TripSource>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("drop");
        QTest::newRow("navigator") << TripSource::mtp(QStringLiteral("zumo XT2")) << "Connect MTP Device"
                                   << "cable.connector"
                                   << "zumo XT2"
                                   << "Disconnect";
        QTest::newRow("volume") << TripSource::volume(QUrl::fromLocalFile(QStringLiteral("/media/rider/ZUMO")))
                                << "Open Mounted Volume"
                                << "externaldrive"
                                << "ZUMO"
                                << "Change";
        QTest::newRow("directory") << TripSource::directory(QUrl::fromLocalFile(QStringLiteral("/home/rider/trips/")))
                                   << "Open Directory"
                                   << "folder"
                                   << "trips"
                                   << "Change";
        QTest::newRow("single file") << TripSource::singleFile(QUrl::fromLocalFile(QStringLiteral("/t/Alps.trip")))
                                     << "Open Single Trip File"
                                     << "doc"
                                     << "Alps.trip"
                                     << "Change";
    }

    // With a source the box names its kind and itself, and offers the button that drops it.
    void loadedFaceNamesTheSource()
    {
        QFETCH(TripSource, source);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(QString, name);
        QFETCH(QString, drop);
        wl::Settings settings(m_folder.filePath(QStringLiteral("face.ini")));
        SourceBoxViewModel box(&settings);
        wl::test::RecordingSourceLoader loader;
        // The source is in place before the loader is attached, so the one signal counted below
        // comes from setLoader() itself. Without it a view would not learn that there is already
        // something to show.
        loader.source = source;
        QSignalSpy changed(&box, &SourceBoxViewModel::loaderStateChanged);
        QVERIFY(!box.hasSource());
        box.setLoader(&loader);
        QCOMPARE(changed.count(), 1);
        QVERIFY(box.hasSource());
        QCOMPARE(box.sourceTitle(), title);
        QCOMPARE(box.sourceSymbol(), symbol);
        QCOMPARE(box.sourceName(), name);
        QCOMPARE(box.dropTitle(), drop);

        // drop() ends in the loader's disconnect for every kind of source, not just MTP. The box
        // keeps no copy: once the loader has no source, the name and the button title are empty
        // again.
        box.drop();
        QCOMPARE(loader.disconnects, 1);
        QVERIFY(!box.hasSource());
        QCOMPARE(box.sourceName(), QString());
        QCOMPARE(box.dropTitle(), QString());
    }

    // The load under way and the last failure come from the loader, with or without a source;
    // "Retry" reloads through it.
    void loadStateAndRetryGoThroughTheLoader()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("state.ini")));
        SourceBoxViewModel box(&settings);
        // A box without a loader answers with neutral values: not loading, and no error.
        QVERIFY(!box.isLoading());
        QCOMPARE(box.errorMessage(), QString());
        box.retry(); // without a loader: nothing to reload, nothing breaks
        box.drop();

        wl::test::RecordingSourceLoader loader;
        box.setLoader(&loader);
        // The fields of the loader are changed directly, with no signal sent, and the box shows
        // the new state on the next call. It therefore has to ask the loader each time and must
        // not cache these values.
        loader.loading = true;
        QVERIFY(box.isLoading());
        loader.loading = false;
        loader.error = QStringLiteral("No Zumo device found over MTP.");
        QVERIFY(!box.hasSource());
        QCOMPARE(box.errorMessage(), QStringLiteral("No Zumo device found over MTP."));
        box.retry();
        // Retrying is one refresh of the loader. Even after a failed MTP search the box does not
        // choose a new load by itself.
        QCOMPARE(loader.refreshes, 1);
        QCOMPARE(loader.mtpLoads, 0);

        // The loader still holds its error text here; the message disappears because the box no
        // longer has a loader to ask.
        box.setLoader(nullptr);
        QCOMPARE(box.errorMessage(), QString());
    }

    // The app's chooser hands each request to its dialog once; a newer request or the end
    // of the chooser answers a waiting one with nothing, so no caller waits forever.
    void dialogChooserAnswersEveryRequestOnce()
    {
        // Declared before the chooser, because the callback writes to this list by reference and
        // the chooser may still call it while being destroyed.
        QList<std::optional<QUrl>> answers;
        wl::Settings settings(m_folder.filePath(QStringLiteral("answers.ini")));
        // Held by pointer so that the test can end the chooser at a chosen moment, with a request
        // still waiting.
        auto chooser = std::make_unique<wl::DialogFileChooser>();
        chooser->setSettings(&settings);
        QSignalSpy panels(chooser.get(), &wl::DialogFileChooser::panelRequested);
        const auto record = [&answers](std::optional<QUrl> answer) { answers.append(answer); };

        chooser->choose(request(FileChooserRequest::Kind::openFolder, QStringLiteral("Open Directory")), record);
        QCOMPARE(panels.count(), 1);
        QCOMPARE(chooser->panelKind(), QStringLiteral("openFolder"));
        QCOMPARE(chooser->title(), QStringLiteral("Open Directory"));
        QVERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(QStringLiteral("/trips")));
        chooser->accept(QUrl::fromLocalFile(QStringLiteral("/again"))); // nobody waits any more
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.constFirst(), QUrl::fromLocalFile(QStringLiteral("/trips")));

        // This request is left unanswered on purpose, so that the next one finds it waiting.
        chooser->choose(request(FileChooserRequest::Kind::openFile, QStringLiteral("a"), { QStringLiteral("*.trip") }), record);
        QCOMPARE(chooser->nameFilters(), QStringList { QStringLiteral("*.trip") });
        // Request "b" pushes out "a", which is answered with nothing at once. That makes three
        // panels so far (the folder, "a", "b") but only two answers: "/trips" and the empty one
        // for "a". The reject() below then answers "b".
        chooser->choose(request(FileChooserRequest::Kind::openFile, QStringLiteral("b")), record);
        QCOMPARE(panels.count(), 3);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(1), std::nullopt);
        chooser->reject();
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers.at(2), std::nullopt);

        chooser->choose(request(FileChooserRequest::Kind::openFile, QStringLiteral("c")), record);
        chooser->accept(QUrl()); // an empty answer is no choice
        QCOMPARE(answers.size(), 4);
        QCOMPARE(answers.at(3), std::nullopt);

        // Declared after the chooser, so it would be destroyed first at the end of the function.
        // The reset() below makes the last callback run while the list still exists.
        QList<QList<QUrl>> fileAnswers;
        chooser->chooseFiles(request(FileChooserRequest::Kind::openFiles, QStringLiteral("e")),
            [&fileAnswers](QList<QUrl> chosen) { fileAnswers.append(chosen); });
        chooser.reset();
        // One entry that is itself an empty list: the callback ran exactly once and got no files.
        // An empty outer list would mean that it never ran.
        QCOMPARE(fileAnswers, (QList<QList<QUrl>> { {} }));
    }

    // A panel starts in the folder its request names; otherwise where the last choice of a
    // panel of its kind was made (the chosen folder, or the folder of the chosen file), at
    // first in the home folder: folder panels, and open and save panels of each set of name
    // filters, keep a folder each. Several files come back in the panel's order; a save panel
    // proposes its file there.
    void dialogChooserStartsWhereTheLastChoiceOfItsKindWasMade()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("last-choice.ini")));
        wl::DialogFileChooser chooser;
        chooser.setSettings(&settings);
        const QUrl home = QUrl::fromLocalFile(QDir::homePath());
        // Holds just the latest answer, as each callback replaces it. A cancelled panel therefore
        // empties it.
        QList<QUrl> chosen;
        const auto record = [&chosen](QList<QUrl> urls) { chosen = urls; };

        chooser.chooseFiles(request(FileChooserRequest::Kind::openFiles, QStringLiteral("Upload")), record);
        QCOMPARE(chooser.panelKind(), QStringLiteral("openFiles"));
        QCOMPARE(chooser.folder(), home);
        const QList<QUrl> files { QUrl::fromLocalFile(QStringLiteral("/rides/b.gpx")),
            QUrl::fromLocalFile(QStringLiteral("/rides/a.gpx")) };
        // The files are given as b, then a, and must come back that way, not sorted. Their folder
        // "/rides" becomes the start for open panels without filters.
        chooser.acceptAll(files);
        QCOMPARE(chosen, files);

        // A folder panel has not been used yet: the home folder.
        const FileChooserRequest folderPanel = request(FileChooserRequest::Kind::openFolder, QStringLiteral("Download Here"));
        chooser.chooseFiles(folderPanel, record);
        QCOMPARE(chooser.folder(), home);
        // For a folder panel the chosen folder itself is remembered, not its parent, so the next
        // one starts in "/downloads/zumo".
        chooser.accept(QUrl::fromLocalFile(QStringLiteral("/downloads/zumo")));
        chooser.chooseFiles(folderPanel, record);
        QCOMPARE(chooser.folder(), QUrl::fromLocalFile(QStringLiteral("/downloads/zumo")));
        chooser.reject();

        FileChooserRequest save = request(FileChooserRequest::Kind::saveFile, QStringLiteral("Save Dump"));
        save.proposedName = QStringLiteral("Alps-dump.txt");
        chooser.chooseFiles(save, record);
        QCOMPARE(chooser.panelKind(), QStringLiteral("saveFile"));
        // The save request has no filters either, just like the upload above, yet it starts at
        // home and not in "/rides": open and save panels do not share a memory.
        QCOMPARE(chooser.folder(), home);
        // The proposal is the start folder joined with the proposed name. After a save to "/dumps"
        // the same request proposes "/dumps/Alps-dump.txt".
        QCOMPARE(chooser.proposedFile(), QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Alps-dump.txt")));
        chooser.accept(QUrl::fromLocalFile(QStringLiteral("/dumps/Alps-dump.txt")));
        chooser.chooseFiles(save, record);
        QCOMPARE(chooser.proposedFile(), QUrl::fromLocalFile(QStringLiteral("/dumps/Alps-dump.txt")));
        chooser.reject();

        // One file or several of the same filters are the same kind of panel; pictures are not.
        chooser.chooseFiles(request(FileChooserRequest::Kind::openFile, QStringLiteral("Open")), record);
        QCOMPARE(chooser.folder(), QUrl::fromLocalFile(QStringLiteral("/rides")));
        chooser.reject();
        FileChooserRequest pictures = request(FileChooserRequest::Kind::openFiles, QStringLiteral("Images"));
        // The filters are part of what tells panels apart. With this set the start is home again,
        // and choosing "/pictures/flag.png" moves only this set's folder, so the unfiltered upload
        // still starts in "/rides".
        pictures.nameFilters = { QStringLiteral("Images (*.png *.bmp)") };
        chooser.chooseFiles(pictures, record);
        QCOMPARE(chooser.folder(), home);
        chooser.accept(QUrl::fromLocalFile(QStringLiteral("/pictures/flag.png")));
        chooser.chooseFiles(request(FileChooserRequest::Kind::openFiles, QStringLiteral("Upload")), record);
        QCOMPARE(chooser.folder(), QUrl::fromLocalFile(QStringLiteral("/rides")));
        chooser.reject();

        FileChooserRequest named = request(FileChooserRequest::Kind::openFolder, QStringLiteral("Open"));
        // A folder named in the request wins over the remembered "/downloads/zumo". The request
        // proposes no name, so there is no proposed file, not even the bare folder.
        named.folder = QUrl::fromLocalFile(QStringLiteral("/media/ZUMO"));
        chooser.chooseFiles(named, record);
        QCOMPARE(chooser.folder(), QUrl::fromLocalFile(QStringLiteral("/media/ZUMO")));
        QCOMPARE(chooser.proposedFile(), QUrl());
        chooser.reject();
        // A cancelled panel leaves the last folder as it was.
        QCOMPARE(chooser.lastFolder(folderPanel), QUrl::fromLocalFile(QStringLiteral("/downloads/zumo")));
        // The lookup takes a whole request, because the kind and the filters together decide which
        // folder is meant.
        QCOMPARE(chooser.lastFolder(pictures), QUrl::fromLocalFile(QStringLiteral("/pictures")));
    }

    // A chooser that offers one file at a time answers a request for several with that one.
    void aSingleFileChooserOffersOneOfSeveral()
    {
        // Implements only the single choice and leaves chooseFiles() to the base class, whose way
        // of turning one answer into a list is what this test checks.
        struct OneFile : wl::FileChooser {
            void choose(const FileChooserRequest&, Completion done) override
            {
                // Answers before returning, so the list is already filled when chooseFiles() comes
                // back and the test needs no event loop.
                done(QUrl::fromLocalFile(QStringLiteral("/rides/a.gpx")));
            }
        } chooser;
        QList<QUrl> chosen;
        chooser.chooseFiles(request(FileChooserRequest::Kind::openFiles, QString()), [&chosen](QList<QUrl> urls) { chosen = urls; });
        QCOMPARE(chosen, QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/rides/a.gpx")) });
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
WL_TEST_MAIN(SourceBoxViewModelTest)
#include "tst_SourceBoxViewModel.moc"
