// The POI detail overlay over a real library POI area with a package: a waypoint picked,
// edited in the overlay (name, description, image, sound), saved into the package and read
// back with the package store; a save that fails shows its error and keeps the edit; the
// waypoint's sound plays through a fake player, stops when another waypoint is shown and
// says so when its file is gone. The waypoint's pictures show as rounded cells, one for each
// file that can be decoded; a deletion the package refuses leaves the waypoint where it was.
// A symbol bitmap of any pixel size stands in the symbol row's square.
#include "FakeAudioPlayer.h"
#include "screens/common/RoundedImage.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/screens/librarypoi/LibraryPOITestLibrary.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QQmlComponent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using Library = wl::test::LibraryPOITestLibrary;

// The values of a QML Image's status.
constexpr int imageReady = 1;
constexpr int imageLoading = 2;

class POIDetailOverlayScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Library> t;
    std::shared_ptr<test::FakeAudioPlayer::Log> players;
    test::ScriptedFileChooser chooser;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    void openWindow()
    {
        window = wl::test::openQmlWindow(engine, root,
            "import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.LibraryPOI\n"
            "import Wanderloom.PoiDetail\n"
            "ApplicationWindow { width: 460; height: 900; visible: true\n"
            "  required property LibraryPOIAreaViewModel poiArea\n"
            "  required property QtObject chooser\n"
            "  LibraryPOIWaypointDetail { objectName: 'libraryPOIWaypointDetail'; anchors.fill: parent\n"
            "    visible: poiArea.hasSelectedWaypoint; area: poiArea; fileChooser: chooser } }",
            { { QStringLiteral("poiArea"), QVariant::fromValue<QObject*>(t->model.get()) },
                { QStringLiteral("chooser"), QVariant::fromValue<QObject*>(&chooser) } });
        QVERIFY(window);
    }

    QString text(const QString& name) const
    {
        QQuickItem* item = findShownItem(window, name);
        return item ? item->property("text").toString() : QStringLiteral("<not shown>");
    }

    QString waypointId(const QString& name) const
    {
        for (const ParsedPOIWaypoint& waypoint : t->model->loadedWaypoints()) {
            if (waypoint.name == name)
                return waypoint.id.toString(QUuid::WithoutBraces).toUpper();
        }
        return {};
    }

    void pick(const QString& name)
    {
        const QString id = waypointId(name);
        QVERIFY2(!id.isEmpty(), qPrintable(name));
        t->model->selectWaypointById(id);
        QTRY_COMPARE(text(QStringLiteral("overlayTitle")), name);
    }

    // Types at the end of a text field or editor.
    void typeInto(const QString& name, const QString& typed)
    {
        QQuickItem* field = findShownItem(window, name);
        QVERIFY2(field, qPrintable(name));
        click(window, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        test::typeText(window, typed);
    }

    QObject* overlayModel() const
    {
        QQuickItem* overlay = findItem(window, QStringLiteral("libraryPOIWaypointDetail"));
        return overlay ? overlay->property("viewModel").value<QObject*>() : nullptr;
    }

    // The colour the window shows at `point` of `item`.
    QColor shownAt(QQuickItem* item, QPointF point) const
    {
        return window->grabWindow().pixelColor(item->mapToScene(point).toPoint());
    }

    // A PNG cut off at the start of its data: its size can be read, its picture cannot.
    QUrl cutOffPicture(const QString& name) const
    {
        const QString whole = t->picture(name, Qt::red).toLocalFile();
        const QByteArray bytes = test::readFile(whole);
        test::writeFile(whole, bytes.left(bytes.indexOf("IDAT") + 8));
        return QUrl::fromLocalFile(whole);
    }

    // Shows the overlay alone for a waypoint "Gallery" with `fields` besides its name and place,
    // of the package in the folder `package` where one is given, and checks that it answers a
    // click on its close button.
    void showRecord(const QVariantMap& fields, const QString& package = {})
    {
        root.reset();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.PoiDetail\n"
                          "ApplicationWindow { width: 460; height: 700; visible: true\n"
                          "  required property var record\n"
                          "  required property url packageFolder\n"
                          "  property alias overlay: view\n"
                          "  POIDetailOverlayView { id: view; anchors.fill: parent; waypoint: record;"
                          " packageURL: packageFolder } }",
            QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QVariantMap record { { QStringLiteral("id"), QStringLiteral("A") },
            { QStringLiteral("name"), QStringLiteral("Gallery") }, { QStringLiteral("latitude"), 46.5 },
            { QStringLiteral("longitude"), 7.25 } };
        record.insert(fields);
        root.reset(component.createWithInitialProperties({ { QStringLiteral("record"), record },
            { QStringLiteral("packageFolder"), package.isEmpty() ? QUrl() : QUrl::fromLocalFile(package) } }));
        QVERIFY2(root, qPrintable(component.errorString()));
        window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));

        QObject* overlay = root->property("overlay").value<QObject*>();
        QVERIFY(overlay);
        QSignalSpy closing(overlay, SIGNAL(closeRequested()));
        click(window, findShownItem(window, QStringLiteral("overlayCloseButton")));
        QTRY_COMPARE(closing.count(), 1);
    }

    POIPackageWaypoint savedWaypoint(const QString& name)
    {
        const POIPackage package = t->readPackage(QStringLiteral("Cafes.wlpoi"));
        for (const POIPackageWaypoint& waypoint : package.waypoints) {
            if (waypoint.name == name)
                return waypoint;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        test::useOfflineWindowSettings();
    }

    void init()
    {
        players = test::FakeAudioPlayer::install();
        t = std::make_unique<Library>();
        t->writePackage(QStringLiteral("Cafes.wlpoi"),
            { Library::waypoint(QStringLiteral("Espresso"), 45, 8), Library::waypoint(QStringLiteral("Bakery"), 45.1, 8.1) });
        t->openPackage(QStringLiteral("Cafes.wlpoi"));
        t->model->setSelectedItemIdList({ QStringLiteral("p/Cafes.wlpoi") });
        QTRY_COMPARE(t->model->loadedWaypoints().size(), 2);
        openWindow();
    }

    void cleanup()
    {
        root.reset();
        engine.reset();
        t.reset();
        POIAudioPlayers::setFactory({});
        chooser.answers.clear();
    }

    void editsAWaypointAndSavesItIntoThePackage()
    {
        pick(QStringLiteral("Espresso"));
        QCOMPARE(findShownItem(window, QStringLiteral("overlayLatitude"))->property("valueText").toString(),
            QStringLiteral("45.000000°"));
        QVERIFY(findShownItem(window, QStringLiteral("overlayEditButton")));
        QVERIFY(findShownItem(window, QStringLiteral("overlayDeleteButton")));
        QVERIFY(!findShownItem(window, QStringLiteral("overlayAudioSection")));
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-read"));

        click(window, findShownItem(window, QStringLiteral("overlayEditButton")));
        QTRY_VERIFY(t->model->isEditingPackageWaypoint());
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayNameField")));
        QVERIFY(!findShownItem(window, QStringLiteral("overlayCloseButton")));

        typeInto(QStringLiteral("overlayNameField"), QStringLiteral(" Bar"));
        QTRY_COMPARE(t->model->editingPackageWaypointDraft()->name, QStringLiteral("Espresso Bar"));
        // The header follows the typing.
        QCOMPARE(text(QStringLiteral("overlayTitle")), QStringLiteral("Espresso Bar"));

        typeInto(QStringLiteral("overlayDescriptionEditor"), QStringLiteral("Open daily"));
        click(window, findShownItem(window, QStringLiteral("htmlWrap_b")));
        QTRY_COMPARE(t->model->editingPackageWaypointDraft()->poiDescription,
            std::optional<QString>(QStringLiteral("<b>Open daily</b>")));
        QCOMPARE(text(QStringLiteral("overlayDescriptionEditor")), QStringLiteral("<b>Open daily</b>"));

        // A picture whose header reads but whose content is cut off cannot be shown: the
        // chooser stays.
        chooser.answers = { cutOffPicture(QStringLiteral("cut.png")) };
        click(window, findShownItem(window, QStringLiteral("overlayImageChoose")));
        QTRY_VERIFY(t->model->editingPackageWaypointDraft()->imageURL.has_value());
        QQuickItem* thumbnail = findItem(window, QStringLiteral("overlayImageThumbnailPicture"));
        QVERIFY(thumbnail);
        QTRY_COMPARE(thumbnail->property("status").toInt(), int(RoundedImage::Error));
        QVERIFY(findShownItem(window, QStringLiteral("overlayImageChoose")));
        QVERIFY(!findShownItem(window, QStringLiteral("overlayImageThumbnail")));
        QVERIFY(!findShownItem(window, QStringLiteral("overlayImageRemove")));

        chooser.answers = { t->picture(QStringLiteral("bar.png"), Qt::red) };
        click(window, findShownItem(window, QStringLiteral("overlayImageChoose")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayImageThumbnail")));
        QVERIFY(!findShownItem(window, QStringLiteral("overlayImageChoose")));
        // 60 high, as wide as the 64 by 48 picture makes it, its corners cut round.
        QCOMPARE(thumbnail->height(), 60.0);
        QCOMPARE(thumbnail->width(), 80.0);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QCOMPARE(shownAt(thumbnail, QPointF(40, 30)), QColor(Qt::red));
        QCOMPARE(shownAt(thumbnail, QPointF(0, 30)), QColor(Qt::red));
        QVERIFY(shownAt(thumbnail, QPointF(0, 0)) != QColor(Qt::red));
        QVERIFY(shownAt(thumbnail, QPointF(79, 59)) != QColor(Qt::red));

        chooser.answers = { t->sound(QStringLiteral("bar.wav")) };
        click(window, findShownItem(window, QStringLiteral("overlayAudioChoose")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayDraftPlayButton")));
        QVERIFY(findShownItem(window, QStringLiteral("overlayAudioRemove")));
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-edit"));

        click(window, findShownItem(window, QStringLiteral("overlaySaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!t->model->isEditingPackageWaypoint() && !t->model->isSavingPackage(), 20000);
        QVERIFY2(t->model->errorMessageText().isEmpty(), qPrintable(t->model->errorMessageText()));

        // Read back with the package store: everything reached the package, nothing else.
        const POIPackage saved = t->readPackage(QStringLiteral("Cafes.wlpoi"));
        QCOMPARE(saved.waypoints.size(), 2);
        const POIPackageWaypoint point = savedWaypoint(QStringLiteral("Espresso Bar"));
        QCOMPARE(point.description, std::optional<QString>(QStringLiteral("<b>Open daily</b>")));
        QCOMPARE(point.coordinate, (Coordinate { 45, 8 }));
        QVERIFY(point.imageRelativePath && point.audioRelativePath);
        QVERIFY(QImage(saved.assetURL(*point.imageRelativePath)->toLocalFile()).width() > 0);
        QCOMPARE(test::probeAudio(saved.assetURL(*point.audioRelativePath)->toLocalFile()).codecName, QStringLiteral("mp3"));
        QVERIFY(t->leftovers().isEmpty());

        // The overlay shows the saved waypoint, its description as rich text.
        QTRY_COMPARE(text(QStringLiteral("overlayTitle")), QStringLiteral("Espresso Bar"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayAudioSection")));
        QCOMPARE(findShownItem(window, QStringLiteral("overlayDescription"))->property("textFormat").toInt(),
            int(Qt::RichText));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayImageCell")));
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-saved"));
    }

    void aFailedSaveShowsItsErrorAndKeepsTheEdit()
    {
        pick(QStringLiteral("Espresso"));
        click(window, findShownItem(window, QStringLiteral("overlayEditButton")));
        QTRY_VERIFY(t->model->isEditingPackageWaypoint());
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayNameField")));
        typeInto(QStringLiteral("overlayNameField"), QStringLiteral(" Bar"));
        QTRY_COMPARE(t->model->editingPackageWaypointDraft()->name, QStringLiteral("Espresso Bar"));
        // A picture file that is no picture: the chooser takes it, the save cannot encode it.
        const QString corrupt = t->files.filePath(QStringLiteral("corrupt.png"));
        test::writeFile(corrupt, QByteArray("\x89PNG but nothing after", 22));
        chooser.answers = { QUrl::fromLocalFile(corrupt) };
        click(window, findShownItem(window, QStringLiteral("overlayImageChoose")));
        QTRY_VERIFY(t->model->editingPackageWaypointDraft()->imageURL.has_value());
        // It cannot be shown, so the chooser stays.
        QVERIFY(findShownItem(window, QStringLiteral("overlayImageChoose")));
        const QByteArray gpxBefore = test::readFile(t->path(QStringLiteral("Cafes.wlpoi/waypoints.gpx")));

        click(window, findShownItem(window, QStringLiteral("overlaySaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("overlayActionError")), 20000);
        QVERIFY2(text(QStringLiteral("overlayActionError")).startsWith(QStringLiteral("Failed to update image: ")),
            qPrintable(text(QStringLiteral("overlayActionError"))));
        QVERIFY(!t->model->isSavingPackage());
        // The edit is still on screen, the package as it was.
        QVERIFY(t->model->isEditingPackageWaypoint());
        QCOMPARE(text(QStringLiteral("overlayNameField")), QStringLiteral("Espresso Bar"));
        QCOMPARE(text(QStringLiteral("overlayTitle")), QStringLiteral("Espresso Bar"));
        QVERIFY(findShownItem(window, QStringLiteral("overlaySaveButton"))->isEnabled());
        QCOMPARE(test::readFile(t->path(QStringLiteral("Cafes.wlpoi/waypoints.gpx"))), gpxBefore);
        QCOMPARE(savedWaypoint(QStringLiteral("Espresso")).name, QStringLiteral("Espresso"));
        QVERIFY(t->leftovers().isEmpty());
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-save-failed"));

        // A real picture and the same edit saves; the error goes.
        chooser.answers = { t->picture(QStringLiteral("good.png"), Qt::blue) };
        click(window, findShownItem(window, QStringLiteral("overlayImageChoose")));
        click(window, findShownItem(window, QStringLiteral("overlaySaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!t->model->isEditingPackageWaypoint(), 20000);
        QVERIFY(t->model->errorMessageText().isEmpty());
        QVERIFY(savedWaypoint(QStringLiteral("Espresso Bar")).imageRelativePath);
    }

    void playsTheSoundAndStopsItForAnotherWaypoint()
    {
        // A waypoint with a sound, saved through the model.
        t->model->beginEditWaypointById(waypointId(QStringLiteral("Espresso")));
        t->model->setDraftValue(QStringLiteral("audioURL"), t->sound(QStringLiteral("espresso.wav")));
        test::awaitTask(t->model->saveWaypointEdit());
        QVERIFY2(t->model->errorMessageText().isEmpty(), qPrintable(t->model->errorMessageText()));

        pick(QStringLiteral("Espresso"));
        QQuickItem* play = findShownItem(window, QStringLiteral("overlayPlayButton"));
        QVERIFY(play);
        click(window, play);
        QTRY_COMPARE(players->played.size(), 1);
        const QString audioFile = players->played.at(0);
        QVERIFY(audioFile.startsWith(t->path(QStringLiteral("Cafes.wlpoi/"))));
        QCOMPARE(overlayModel()->property("playbackIcon").toString(), QStringLiteral("speaker.wave.2.fill"));
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-playing"));

        // Another waypoint: the sound ends.
        pick(QStringLiteral("Bakery"));
        QCOMPARE(players->stops, 1);
        QVERIFY(!findShownItem(window, QStringLiteral("overlayAudioSection")));

        // Its file gone, the sound cannot play and the overlay says so.
        pick(QStringLiteral("Espresso"));
        QVERIFY(QFile::remove(audioFile));
        test::captureStandardOutput([&] { click(window, findShownItem(window, QStringLiteral("overlayPlayButton"))); });
        QTRY_COMPARE(text(QStringLiteral("overlayPlaybackError")),
            QStringLiteral("Failed to load ") + QFileInfo(audioFile).fileName()
                + QStringLiteral(": The file does not exist."));
        QCOMPARE(players->played.size(), 1);
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-missing-sound"));
    }

    void speaksTheNameIntoTheDraft()
    {
        pick(QStringLiteral("Espresso"));
        click(window, findShownItem(window, QStringLiteral("overlayEditButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayAudioGenerate")));
        QVERIFY(!findShownItem(window, QStringLiteral("overlayDraftPlayButton")));
        // The symbol button opens the picker over the draft's symbol; Escape closes it.
        QObject* picker = root->findChild<QObject*>(QStringLiteral("overlaySymbolPicker"));
        QVERIFY(picker);
        click(window, findShownItem(window, QStringLiteral("overlaySymbolButton")));
        QTRY_VERIFY(picker->property("opened").toBool());
        QCOMPARE(picker->property("selectedSymbol").toString(), QStringLiteral("Flag, Blue"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!picker->property("visible").toBool());
        click(window, findShownItem(window, QStringLiteral("overlayAudioGenerate")));
        QTRY_VERIFY_WITH_TIMEOUT(t->model->editingPackageWaypointDraft()->audioURL.has_value(), 20000);
        QCOMPARE(*t->spoken, QStringList { QStringLiteral("Espresso") });
        const QUrl spoken = *t->model->editingPackageWaypointDraft()->audioURL;
        QVERIFY(QFileInfo::exists(spoken.toLocalFile()));
        // The area keeps the rendered file until the edit ends.
        QVERIFY(t->model->temporaryFiles().contains(spoken));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayDraftPlayButton")));
        QVERIFY(!findShownItem(window, QStringLiteral("overlayAudioGenerating")));

        // A name the speech cannot render: the alert says why and the sound stays.
        QQuickItem* name = findShownItem(window, QStringLiteral("overlayNameField"));
        click(window, name);
        QTRY_VERIFY(name->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        test::typeText(window, QStringLiteral("mute"));
        QTRY_COMPARE(t->model->editingPackageWaypointDraft()->name, QStringLiteral("mute"));
        click(window, findShownItem(window, QStringLiteral("overlayAudioGenerate")));
        QTRY_COMPARE(text(QStringLiteral("alertMessage")), QStringLiteral("TTS generation failed: no audio delivered"));
        QCOMPARE(text(QStringLiteral("alertTitle")), QStringLiteral("Audio generation failed"));
        QCOMPARE(t->model->editingPackageWaypointDraft()->audioURL, std::optional<QUrl>(spoken));
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-speech-failed"));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));
        QVERIFY(overlayModel()->property("audioGenerationError").toString().isEmpty());

        // Cancelled, the edit leaves nothing behind.
        click(window, findShownItem(window, QStringLiteral("overlayCancelButton")));
        QTRY_VERIFY(!t->model->isEditingPackageWaypoint());
        QVERIFY(!QFileInfo::exists(spoken.toLocalFile()));
        QVERIFY(t->model->temporaryFiles().isEmpty());
        QVERIFY(!savedWaypoint(QStringLiteral("Espresso")).audioRelativePath);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayCloseButton")));
    }

    void deletesAWaypointAfterConfirmation()
    {
        pick(QStringLiteral("Bakery"));
        click(window, findShownItem(window, QStringLiteral("overlayDeleteButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Delete")));
        QCOMPARE(text(QStringLiteral("alertMessage")),
            QStringLiteral("'Bakery' will be removed from the package. Any attached image or audio is removed too. "
                           "This cannot be undone."));
        click(window, findShownItem(window, QStringLiteral("alertButton_Delete")));
        QTRY_COMPARE_WITH_TIMEOUT(t->readPackage(QStringLiteral("Cafes.wlpoi")).waypoints.size(), 1, 20000);
        QTRY_VERIFY(!t->model->hasSelectedWaypoint());
        QCOMPARE(t->readPackage(QStringLiteral("Cafes.wlpoi")).waypoints.at(0).name, QStringLiteral("Espresso"));
    }

    void aRefusedDeletionShowsItsErrorAndKeepsTheWaypoint()
    {
        pick(QStringLiteral("Bakery"));
        click(window, findShownItem(window, QStringLiteral("overlayDeleteButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Delete")));
        // The package is taken away behind the area's back before the deletion starts.
        const QString package = t->path(QStringLiteral("Cafes.wlpoi"));
        const QString away = t->files.filePath(QStringLiteral("Cafes.wlpoi"));
        QVERIFY(QDir().rename(package, away));
        click(window, findShownItem(window, QStringLiteral("alertButton_Delete")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("overlayActionError")), 20000);
        QCOMPARE(text(QStringLiteral("overlayActionError")),
            QStringLiteral("Failed to delete waypoint: Invalid POI package: Not a directory: ") + package);
        QTRY_VERIFY(!t->model->isSavingPackage());
        // The waypoint is still shown, with its delete button, and the alert is gone.
        QVERIFY(t->model->hasSelectedWaypoint());
        QCOMPARE(text(QStringLiteral("overlayTitle")), QStringLiteral("Bakery"));
        QVERIFY(findShownItem(window, QStringLiteral("overlayDeleteButton"))->isEnabled());
        QVERIFY(!findShownItem(window, QStringLiteral("alertButton_Delete")));
        QCOMPARE(t->waypointNames().size(), 2);
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-delete-failed"));

        // Back in its place, the package still holds the waypoint and no working copy remains.
        QVERIFY(QDir().rename(away, package));
        const POIPackage kept = t->readPackage(QStringLiteral("Cafes.wlpoi"));
        QCOMPARE(kept.waypoints.size(), 2);
        QCOMPARE(savedWaypoint(QStringLiteral("Bakery")).name, QStringLiteral("Bakery"));
        QVERIFY(t->leftovers().isEmpty());

        // Deleting again now succeeds and clears the error.
        click(window, findShownItem(window, QStringLiteral("overlayDeleteButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Delete")));
        click(window, findShownItem(window, QStringLiteral("alertButton_Delete")));
        QTRY_COMPARE_WITH_TIMEOUT(t->readPackage(QStringLiteral("Cafes.wlpoi")).waypoints.size(), 1, 20000);
        QTRY_VERIFY(!t->model->hasSelectedWaypoint());
        QVERIFY(t->model->errorMessageText().isEmpty());
    }

    // A symbol bitmap of any pixel size stands in the symbol row's 40-point square, its
    // proportions kept.
    // The header breaks a name of several words only between them; a single word longer than
    // the line breaks where it must rather than run past the buttons.
    void theHeaderBreaksANameBetweenWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("aWordIsLongerThanTheLine");
        QTest::newRow("several words") << QStringLiteral("5144SUMMIT Lookout Tower Car Park North Entrance") << false;
        QTest::newRow("one long word") << QStringLiteral("5144SUMMITLOOKOUTTOWERCARPARKNORTHENTRANCE") << true;
    }

    void theHeaderBreaksANameBetweenWords()
    {
        QFETCH(QString, name);
        QFETCH(bool, aWordIsLongerThanTheLine);
        showRecord({ { QStringLiteral("name"), name } });
        QQuickItem* title = findShownItem(window, QStringLiteral("overlayTitle"));
        QVERIFY(title);
        QTRY_COMPARE(title->property("text").toString(), name);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY2(title->property("lineCount").toInt() >= 2, "the name must be long enough to wrap");
        // Qt's values of Text.wrapMode: WordWrap never breaks inside a word, Wrap breaks at a
        // word boundary where it can and anywhere otherwise.
        constexpr int wordWrap = 1;
        constexpr int wrapAnywhereIfNeeded = 4;
        QCOMPARE(title->property("wrapMode").toInt(), aWordIsLongerThanTheLine ? wrapAnywhereIfNeeded : wordWrap);
        QVERIFY2(title->property("contentWidth").toReal() <= title->width() + 0.5,
            qPrintable(QStringLiteral("%1 > %2").arg(title->property("contentWidth").toReal()).arg(title->width())));
        test::saveScreenshot(
            window, QStringLiteral("poi-detail-long-name-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    }

    void drawsASymbolBitmapInTheRowsSquare_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("drawn");
        QTest::newRow("2 x 2, a speck") << QSize(2, 2) << QSizeF(40, 40);
        QTest::newRow("24 x 24") << QSize(24, 24) << QSizeF(40, 40);
        QTest::newRow("80 x 80") << QSize(80, 80) << QSizeF(40, 40);
        QTest::newRow("wide 120 x 30") << QSize(120, 30) << QSizeF(40, 10);
        QTest::newRow("tall 20 x 40") << QSize(20, 40) << QSizeF(20, 40);
    }

    void drawsASymbolBitmapInTheRowsSquare()
    {
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, drawn);
        QImage bitmap(pixels, QImage::Format_RGB32);
        bitmap.fill(Qt::red);
        const QString file = t->files.filePath(QStringLiteral("symbol-%1x%2.png").arg(pixels.width()).arg(pixels.height()));
        QVERIFY(bitmap.save(file));
        root.reset();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.PoiDetail\n"
                          "ApplicationWindow { width: 460; height: 500; visible: true\n"
                          "  required property var record\n"
                          "  POIDetailOverlayView { anchors.fill: parent; waypoint: record } }",
            QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        const QVariantMap record { { QStringLiteral("id"), QStringLiteral("A") },
            { QStringLiteral("name"), QStringLiteral("Fuel") }, { QStringLiteral("latitude"), 46.5 },
            { QStringLiteral("longitude"), 7.25 }, { QStringLiteral("symbolImageURL"), QUrl::fromLocalFile(file) } };
        root.reset(component.createWithInitialProperties({ { QStringLiteral("record"), record } }));
        QVERIFY2(root, qPrintable(component.errorString()));
        window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));

        QQuickItem* symbol = findShownItem(window, QStringLiteral("overlaySymbolImage"));
        QVERIFY(symbol);
        QTRY_COMPARE(symbol->property("status").toInt(), 1); // Image.Ready
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QCOMPARE(QSizeF(symbol->width(), symbol->height()), QSizeF(40, 40));
        QCOMPARE(QSizeF(symbol->property("paintedWidth").toReal(), symbol->property("paintedHeight").toReal()), drawn);
        // Drawn where it stands: the middle of the square shows the bitmap.
        QCOMPARE(shownAt(symbol, QPointF(20, 20)), QColor(Qt::red));
    }

    void showsEachReadablePictureAsARoundedCell()
    {
        // The overlay alone, with a waypoint of four picture files: one missing, one cut off.
        const QUrl red = t->picture(QStringLiteral("red.png"), Qt::red);
        const QUrl blue = t->picture(QStringLiteral("blue.png"), Qt::blue);
        const QUrl cut = cutOffPicture(QStringLiteral("cut.png"));
        const QUrl missing = QUrl::fromLocalFile(t->files.filePath(QStringLiteral("missing.png")));
        root.reset();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.PoiDetail\n"
                          "ApplicationWindow { width: 460; height: 700; visible: true\n"
                          "  required property var record\n"
                          "  POIDetailOverlayView { anchors.fill: parent; waypoint: record } }",
            QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        const QVariantMap record { { QStringLiteral("id"), QStringLiteral("A") },
            { QStringLiteral("name"), QStringLiteral("Gallery") }, { QStringLiteral("latitude"), 46.5 },
            { QStringLiteral("longitude"), 7.25 },
            { QStringLiteral("images"), QVariantList { red, missing, cut, blue } } };
        root.reset(component.createWithInitialProperties({ { QStringLiteral("record"), record } }));
        QVERIFY2(root, qPrintable(component.errorString()));
        window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));

        QList<QQuickItem*> cells;
        const auto shownCells = [&] {
            QList<QQuickItem*> all;
            test::collectItems(test::rootItem(window), QStringLiteral("overlayImageCell"), all);
            cells.clear();
            for (QQuickItem* cell : std::as_const(all)) {
                if (test::isShown(cell))
                    cells.append(cell);
            }
            return cells.size();
        };
        QTRY_COMPARE(shownCells(), 2);
        // Wait until the cut-off file has failed too, then look again: still two cells.
        QList<QQuickItem*> all;
        test::collectItems(test::rootItem(window), QStringLiteral("overlayImageCell"), all);
        QTRY_VERIFY(std::ranges::none_of(
            all, [](QQuickItem* cell) { return cell->property("status").toInt() == int(RoundedImage::Loading); }));
        QCOMPARE(shownCells(), 2);
        QCOMPARE(cells.at(0)->property("source").toUrl(), red);
        QCOMPARE(cells.at(1)->property("source").toUrl(), blue);
        // 120 high, as wide as the pictures make them, side by side with no gap where the
        // cut-off picture would have been.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        for (QQuickItem* cell : std::as_const(cells)) {
            QCOMPARE(cell->height(), 120.0);
            QCOMPARE(cell->width(), 160.0);
        }
        QCOMPARE(cells.at(1)->x(), cells.at(0)->x() + 160 + 8);
        QCOMPARE(shownAt(cells.at(0), QPointF(80, 60)), QColor(Qt::red));
        QCOMPARE(shownAt(cells.at(1), QPointF(80, 60)), QColor(Qt::blue));
        // The corners show what lies behind the cells.
        const QColor behind = shownAt(cells.at(0), QPointF(-4, 60));
        QCOMPARE(shownAt(cells.at(0), QPointF(0, 0)), behind);
        QCOMPARE(shownAt(cells.at(0), QPointF(159, 119)), behind);
        QCOMPARE(shownAt(cells.at(1), QPointF(159, 0)), behind);
        test::saveScreenshot(window, QStringLiteral("poi-detail-overlay-pictures"));
    }

    // A point's own symbol file is read beside the window's thread: the overlay opens and
    // answers a click while the read waits; a picture is then drawn, anything else gives way
    // to the catalogue's thumbnail. A FIFO is never opened.
    void symbolFilesAreReadBesideTheWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("picture") << "picture" << true;
        QTest::newRow("no picture") << "no picture" << false;
        QTest::newRow("FIFO") << "FIFO" << false;
    }
    void symbolFilesAreReadBesideTheWindow()
    {
        QFETCH(QString, kind);
        QFETCH(bool, drawn);
        QString symbol = t->files.filePath(QStringLiteral("own.png"));
        if (kind == QStringLiteral("picture"))
            symbol = t->picture(QStringLiteral("own.png"), Qt::red).toLocalFile();
        else if (kind == QStringLiteral("no picture"))
            test::writeFile(symbol, "no picture at all");
        else
            QVERIFY(test::makeFifo(symbol));
        const std::unique_ptr<test::FifoWatch> watch
            = kind == QStringLiteral("FIFO") ? std::make_unique<test::FifoWatch>(symbol) : nullptr;
        // The images that asked for the file say why they show nothing.
        std::optional<test::ExpectedMessage> told;
        if (kind == QStringLiteral("no picture"))
            told.emplace(QtWarningMsg, QRegularExpression(QStringLiteral("holds no picture")));
        std::optional<test::HeldPool> held(std::in_place);
        showRecord({ { QStringLiteral("symbolName"), QStringLiteral("Flag, Blue") },
            { QStringLiteral("symbolImageURL"), QUrl::fromLocalFile(symbol) } });
        if (QTest::currentTestFailed())
            return;
        QQuickItem* image = findItem(window, QStringLiteral("overlaySymbolImage"));
        QVERIFY(image);
        if (kind != QStringLiteral("FIFO")) {
            // Still waiting for the held pool: nothing of the file has been read yet.
            QCOMPARE(image->property("status").toInt(), imageLoading);
        }
        held.reset();
        if (drawn) {
            QTRY_COMPARE(image->property("status").toInt(), imageReady);
            QVERIFY(image->isVisible());
            QVERIFY(!findShownItem(window, QStringLiteral("overlaySymbolThumbnail")));
        } else {
            QTRY_VERIFY(findShownItem(window, QStringLiteral("overlaySymbolThumbnail")));
            QVERIFY(!image->isVisible());
        }
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A waypoint whose picture and symbol are no regular files (a FIFO froze the whole app)
    // opens at once: the entries are never opened, the readable picture shows, the overlay
    // says why the other is not shown, and it answers a click meanwhile. A picture or symbol
    // that is a link leading out of the package is not followed, not even to a picture.
    void hostilePictureAndSymbolAreRefusedUnopened_data()
    {
        test::addHostileEntryRows(test::HostileRows::insideAFolder);
    }
    void hostilePictureAndSymbolAreRefusedUnopened()
    {
        QFETCH(test::HostileEntry, entry);
        const QUrl red = t->picture(QStringLiteral("red.png"), Qt::red);
        const QByteArray redBytes = test::readFile(red.toLocalFile());
        const QString picture = t->files.filePath(QStringLiteral("hostile.jpg"));
        const QString symbol = t->files.filePath(QStringLiteral("hostile.png"));
        WL_MAKE_HOSTILE_ENTRY(entry, picture, redBytes);
        WL_MAKE_HOSTILE_ENTRY(entry, symbol, redBytes);
        const std::unique_ptr<test::FifoWatch> pictureWatch = test::watchHostileEntry(entry, picture);
        const std::unique_ptr<test::FifoWatch> symbolWatch = test::watchHostileEntry(entry, symbol);
        showRecord({ { QStringLiteral("symbolImageURL"), QUrl::fromLocalFile(symbol) },
                       { QStringLiteral("images"), QVariantList { QUrl::fromLocalFile(picture), red } } },
            t->files.path());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(text(QStringLiteral("overlayUnreadableImages")),
            QStringLiteral("The picture \u201chostile.jpg\u201d can\u2019t be shown: ")
                + test::hostileEntryReason(entry, t->files.path()));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayImageCell")));
        QVERIFY(!findShownItem(window, QStringLiteral("overlaySymbolImage")));
        QVERIFY2(!pictureWatch || !pictureWatch->wasOpened(), "the picture's FIFO was opened");
        QVERIFY2(!symbolWatch || !symbolWatch->wasOpened(), "the symbol's FIFO was opened");
    }
};

QTEST_MAIN(POIDetailOverlayScreenTest)
#include "tst_POIDetailOverlayScreen.moc"
