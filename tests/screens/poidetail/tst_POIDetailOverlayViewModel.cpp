// The POI detail overlay's logic: what the read sections show of a waypoint, the edits of a
// draft as the overlay hands them out, speech generation and the playback of a waypoint's
// sound when the shown waypoint changes.
#include "FakeAudioPlayer.h"
#include "platform/GuardedFileRead.h"
#include "screens/poidetail/POIDetailOverlayViewModel.h"
#include "screens/poidetail/POISpeechSource.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCoro/QCoroSignal>

#include <QImage>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace wl;
using wl::test::FakeAudioPlayer;

namespace {

// Speech that waits for the test to let it finish; a text "mute" fails.
class GatedSpeech : public POISpeechSource {
    Q_OBJECT

public:
    // Filled before the wait begins, so a test can check which text was handed over while the
    // speech is still unfinished.
    QStringList spoken;
    // The folder the returned URLs point into. Tests set it before asking for speech.
    QString folder;

    // The text is taken by value because the coroutine outlives the call: a reference could dangle
    // by the time the signal resumes it. The body runs straight through to the co_await when
    // called, so the text is already recorded when the caller gets its task back.
    QCoro::Task<QUrl> renderSpeech(QString text) override
    {
        spoken.append(text);
        // The signal is not remembered. An emission before this wait starts is lost, so a test has
        // to ask for speech first and emit released() afterwards.
        co_await qCoro(this, &GatedSpeech::released);
        if (text == QStringLiteral("mute"))
            throw std::runtime_error("no voice installed");
        // Only a URL is built here and no file is written. With the folder /tmp/x, the text "Pass
        // Inn" gives /tmp/x/speech-Pass Inn.mp3, so the result shows which text it was made from.
        co_return QUrl::fromLocalFile(folder + QStringLiteral("/speech-") + text + QStringLiteral(".mp3"));
    }

signals:
    void released();
};

// A waypoint with the bare minimum: optional entries such as the description, symbol, sound and
// proximity alert are left out, and tests add the ones they need. Its keys differ from a draft's,
// for example "description" here and "poiDescription" there.
QVariantMap waypointRecord(const QString& id, const QString& name)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name }, { QStringLiteral("latitude"), 46.5 },
        { QStringLiteral("longitude"), 7.25 }, { QStringLiteral("images"), QVariantList() } };
}

// A draft of waypoint "A" with each optional entry present but null, which is how a draft says
// that a value is absent. The latitude has seven decimals so that rounding to the six that are
// shown becomes visible.
QVariantMap draftRecord(const QString& name)
{
    return { { QStringLiteral("id"), QStringLiteral("A") }, { QStringLiteral("name"), name },
        { QStringLiteral("latitude"), 45.1234567 }, { QStringLiteral("longitude"), -8.5 },
        { QStringLiteral("symbol"), QStringLiteral("Flag, Blue") }, { QStringLiteral("proximityAlertEnabled"), false },
        { QStringLiteral("proximityAlertDistanceMeters"), 500 }, { QStringLiteral("comment"), QVariant() },
        { QStringLiteral("poiDescription"), QVariant() }, { QStringLiteral("imageURL"), QVariant() },
        { QStringLiteral("audioURL"), QVariant() } };
}

} // namespace

class POIDetailOverlayViewModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir files;
    // Replaced by init() before each test function and each data row, so counts such as stops
    // refer to the running test alone.
    std::shared_ptr<FakeAudioPlayer::Log> players;

    // Three bytes are enough content because playback goes through the fake players. The same name
    // gives the same URL each time, so a test may call this again to get the expected value of a
    // comparison.
    QUrl sound(const QString& name)
    {
        const QString path = files.filePath(name);
        test::writeFile(path, QByteArray("ID3"));
        return QUrl::fromLocalFile(path);
    }

    // Writes a picture that can really be decoded, unlike the stub written for sounds, because the
    // overlay leaves out images it cannot read. QImage picks the format from the suffix, so the
    // name needs one such as ".png".
    QUrl picture(const QString& name)
    {
        const QString path = files.filePath(name);
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.save(path);
        return QUrl::fromLocalFile(path);
    }

    // Plays the role of the draft's owner: every edit the overlay hands out is stored.
    static void keepEdits(POIDetailOverlayViewModel& overlay)
    {
        // The overlay only announces an edit and does not store it itself. The connection is
        // direct, so the draft is already updated when the overlay's setter returns and the next
        // step of a test can build on it. The overlay is also the context object, which ends the
        // connection together with it.
        QObject::connect(&overlay, &POIDetailOverlayViewModel::draftEdited, &overlay,
            [&overlay](const QString& key, const QVariant& value) {
                // The whole draft is copied, changed in one key and set again. A draft must
                // therefore be open already, otherwise this would open one holding nothing but the
                // edited key.
                QVariantMap draft = overlay.editDraft().toMap();
                draft[key] = value;
                overlay.setEditDraft(draft);
            });
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init() { players = FakeAudioPlayer::install(); }
    // Runs after each test and data row, also a failed one, so the fake factory does not outlast
    // the test that installed it.
    void cleanup() { POIAudioPlayers::setFactory({}); }

    void addressLines_data()
    {
        QTest::addColumn<QVariantMap>("address");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("city only") << QVariantMap { { "city", "Bern" } } << QStringList { "Bern" };
        QTest::newRow("postal code and city") << QVariantMap { { "postalCode", "3011" }, { "city", "Bern" } }
                                              << QStringList { "3011 Bern" };
        // QVariantMap sorts by key, with city before country and street last. The expected lines
        // thus show that the order is set by addressLinesOf() and not by walking the map.
        QTest::newRow("full") << QVariantMap { { "street", "Bundesplatz" }, { "houseNumber", "3" },
            { "postalCode", "3005" }, { "city", "Bern" }, { "country", "Switzerland" } }
                              << QStringList { "Bundesplatz 3", "3005 Bern", "Switzerland" };
        // A null street counts as missing and leaves no stray space: the line is "12", not " 12".
        // The state gets a line of its own.
        QTest::newRow("house number alone, state")
            << QVariantMap { { "houseNumber", "12" }, { "state", "BE" }, { "street", QVariant() } }
            << QStringList { "12", "BE" };
        // A null value must give no line at all, not one empty line.
        QTest::newRow("nothing present") << QVariantMap { { "city", QVariant() } } << QStringList {};
    }

    void addressLines()
    {
        QFETCH(QVariantMap, address);
        QFETCH(QStringList, lines);
        QCOMPARE(POIDetailOverlayViewModel::addressLinesOf(address), lines);
    }

    void contactRowsKeepTheirOrderAndTheFaxComesLast()
    {
        // The map iterates as email, fax, link, phone, whatever order is written here, while the
        // rows must come as phone, email, fax. The null link yields no row.
        const QVariantList rows = POIDetailOverlayViewModel::contactRowsOf(
            { { "fax", "031 2" }, { "email", "inn@example.org" }, { "phone", "031 1" }, { "link", QVariant() } });
        // Icon and text are joined into one string per row, so a single comparison checks order,
        // pairing and number of rows.
        QStringList icons;
        for (const QVariant& row : rows)
            icons.append(row.toMap().value("icon").toString() + '=' + row.toMap().value("text").toString());
        QCOMPARE(icons, (QStringList { "phone.fill=031 1", "envelope.fill=inn@example.org", "printer.fill=031 2" }));
    }

    void deletionMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("named") << "Alpha"
                               << "'Alpha' will be removed from the package. Any attached image or audio is removed "
                                  "too. This cannot be undone.";
        // Without a name the sentence changes its subject, so the message never starts with a pair
        // of empty quotes.
        QTest::newRow("unnamed") << ""
                                 << "This waypoint will be removed from the package. Any attached image or audio is "
                                    "removed too. This cannot be undone.";
    }

    void deletionMessage()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        POIDetailOverlayViewModel overlay;
        overlay.setWaypoint(waypointRecord("A", name));
        // The name comes from the waypoint, also while a draft with another name is open.
        overlay.setEditDraft(draftRecord("Renamed"));
        QCOMPARE(overlay.deletionMessage(), message);
    }

    // Each row names the entries laid over the minimal waypoint, followed by the expected distance
    // text, whether the symbol section shows, the header symbol and the link.
    void readSections_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("proximity");
        QTest::addColumn<bool>("symbolSection");
        QTest::addColumn<QString>("headerSymbol");
        QTest::addColumn<QString>("link");
        QTest::newRow("alert without distance") << QVariantMap { { "hasProximityAlert", true } } << "" << false
                                                << "Waypoint" << "";
        // Zero is treated like a missing distance: the text stays empty and does not read "(0 m)".
        QTest::newRow("alert of 0 m") << QVariantMap { { "hasProximityAlert", true }, { "proximityDistanceMeters", 0 } }
                                      << "" << false << "Waypoint" << "";
        QTest::newRow("alert of 300 m")
            << QVariantMap { { "hasProximityAlert", true }, { "proximityDistanceMeters", 300 } } << "(300 m)" << false
            << "Waypoint" << "";
        // The mere presence of an image URL opens the symbol section, even if the file cannot be
        // read. The header symbol needs a name, so it falls back to "Waypoint".
        QTest::newRow("unreadable symbol image, no name")
            << QVariantMap { { "symbolImageURL", QUrl::fromLocalFile("/nonexistent/s.bmp") } } << "" << true
            << "Waypoint" << "";
        QTest::newRow("symbol name") << QVariantMap { { "symbolName", "Restaurant" } } << "" << true << "Restaurant"
                                     << "";
        QTest::newRow("https link") << QVariantMap { { "description", "x" }, { "descriptionURL", "https://example.org" } }
                                    << "" << false << "Waypoint" << "https://example.org";
        // A URL with a scheme the overlay does not open is reported as an empty link, although the
        // description itself is present.
        QTest::newRow("link not opened") << QVariantMap { { "description", "x" }, { "descriptionURL", "javascript:x()" } }
                                         << "" << false << "Waypoint" << "";
    }

    void readSections()
    {
        QFETCH(QVariantMap, fields);
        QFETCH(QString, proximity);
        QFETCH(bool, symbolSection);
        QFETCH(QString, headerSymbol);
        QFETCH(QString, link);
        QVariantMap waypoint = waypointRecord("A", "Alpha");
        waypoint.insert(fields);
        POIDetailOverlayViewModel overlay;
        overlay.setWaypoint(waypoint);
        QCOMPARE(overlay.proximityDistanceText(), proximity);
        QCOMPARE(overlay.showsSymbolSection(), symbolSection);
        QCOMPARE(overlay.headerSymbolName(), headerSymbol);
        // Holds for each row: either no symbol image is given or the one given does not exist, and
        // an unreadable image is reported as an empty URL.
        QVERIFY(overlay.symbolImage().isEmpty());
        QCOMPARE(overlay.descriptionLink(), link);
    }

    void descriptionsAndImages()
    {
        POIDetailOverlayViewModel overlay;
        QVariantMap waypoint = waypointRecord("A", "Alpha");
        // An entity alone does not make the text HTML. Without a tag it is shown exactly as
        // written, undecoded, and the rich text stays empty.
        waypoint["description"] = "Fish &amp; Chips";
        // The file gone.png must not be created by any test, since the folder is shared by the
        // whole class. Of these three URLs the two readable ones remain.
        waypoint["images"] = QVariantList { picture("one.png"), QUrl::fromLocalFile(files.filePath("gone.png")),
            picture("two.png") };
        overlay.setWaypoint(waypoint);
        QCOMPARE(overlay.descriptionText(), QStringLiteral("Fish &amp; Chips"));
        QVERIFY(overlay.descriptionRichText().isEmpty());
        QCOMPARE(overlay.imageURLs().size(), 2);

        // The image element is dropped from the rich text, so showing a description does not fetch
        // the remote picture. The paragraph and bold tags stay.
        waypoint["description"] = "<p>Open <img src=\"http://example.org/t.gif\"><b>daily</b></p>";
        overlay.setWaypoint(waypoint);
        QCOMPARE(overlay.descriptionRichText(), QStringLiteral("<p>Open <b>daily</b></p>"));
    }

    void theHeaderAndCoordinatesFollowTheDraft()
    {
        POIDetailOverlayViewModel overlay;
        overlay.setWaypoint(waypointRecord("A", "Alpha"));
        QVERIFY(!overlay.isEditing());
        QCOMPARE(overlay.title(), QStringLiteral("Alpha"));
        QCOMPARE(overlay.latitudeText(), QStringLiteral("46.500000°"));
        overlay.setEditDraft(draftRecord("Alpha Bar"));
        QVERIFY(overlay.isEditing());
        QCOMPARE(overlay.title(), QStringLiteral("Alpha Bar"));
        // The draft's 45.1234567 is rounded to six decimals, not cut: cutting would give
        // 45.123456.
        QCOMPARE(overlay.latitudeText(), QStringLiteral("45.123457°"));
        QCOMPARE(overlay.longitudeText(), QStringLiteral("-8.500000°"));
        // Anything but a draft record is read mode.
        overlay.setEditDraft(QVariant());
        QVERIFY(!overlay.isEditing());
        QCOMPARE(overlay.title(), QStringLiteral("Alpha"));
    }

    // A point without a name is headed as the lists call it; its draft's name field stays empty.
    void anUnnamedPointIsHeadedSo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("white space") << QStringLiteral("  ");
    }

    void anUnnamedPointIsHeadedSo()
    {
        QFETCH(QString, name);
        POIDetailOverlayViewModel overlay;
        overlay.setWaypoint(waypointRecord("A", name));
        QCOMPARE(overlay.title(), QStringLiteral("Unnamed point"));
        // The fallback applies to the draft's name too, so opening an edit does not blank the
        // heading.
        overlay.setEditDraft(draftRecord(name));
        QCOMPARE(overlay.title(), QStringLiteral("Unnamed point"));
    }

    // The name is always stored as text, even when empty, while an emptied comment or description
    // is stored as null. Nothing is trimmed at this stage, so a single space survives as a value.
    void draftEdits_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("name as typed") << "name" << " Alpha " << QVariant(" Alpha ");
        QTest::newRow("empty name stays") << "name" << "" << QVariant("");
        QTest::newRow("cleared comment is absent") << "comment" << "" << QVariant();
        QTest::newRow("a space is a comment") << "comment" << " " << QVariant(" ");
        QTest::newRow("cleared description is absent") << "poiDescription" << "" << QVariant();
    }

    void draftEdits()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        POIDetailOverlayViewModel overlay;
        overlay.setEditDraft(draftRecord("Alpha"));
        QSignalSpy edits(&overlay, &POIDetailOverlayViewModel::draftEdited);
        overlay.setDraftText(key, text);
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.at(0).at(0).toString(), key);
        // The variants are compared whole, because a null value and an empty string would look
        // alike after toString().
        QCOMPARE(edits.at(0).at(1), stored);
    }

    void theDistanceFieldTakesWholeNumbersOnly()
    {
        POIDetailOverlayViewModel overlay;
        overlay.setEditDraft(draftRecord("Alpha"));
        QSignalSpy edits(&overlay, &POIDetailOverlayViewModel::draftEdited);
        // Refused text returns false and emits nothing, so the draft keeps its last valid number.
        QVERIFY(!overlay.setDraftDistanceText(QStringLiteral("abc")));
        QVERIFY(!overlay.setDraftDistanceText(QStringLiteral("12.5")));
        QCOMPARE(edits.count(), 0);
        // The number is written as the current locale writes it, possibly with a group separator
        // such as "2,500", and has to be read back as 2500.
        QVERIFY(overlay.setDraftDistanceText(QLocale().toString(2500)));
        QCOMPARE(edits.at(0).at(1).toLongLong(), 2500);
        // Any whole number is accepted here, negative ones included. The field checks the form of
        // the text, not the range.
        QVERIFY(overlay.setDraftDistanceText(QStringLiteral("-3")));
        QCOMPARE(edits.at(1).at(1).toLongLong(), -3);
        // Nothing stores the edits in this test, so the draft still holds its initial 500. This
        // shows that the overlay does not change the draft on its own.
        QCOMPARE(overlay.draftDistanceText(), QLocale().toString(500));
    }

    void theToolbarWorksOnTheWholeDescription()
    {
        POIDetailOverlayViewModel overlay;
        overlay.setEditDraft(draftRecord("Alpha"));
        keepEdits(overlay);
        // The null description counts as empty text, giving "<p></p>". The line break makes it
        // "<p></p><br/>", and the second wrap encloses all of that in b. Each step reads the
        // stored result of the one before, which is why keepEdits() is needed.
        overlay.wrapDescription(QStringLiteral("p"));
        QCOMPARE(overlay.editDraft().toMap().value("poiDescription"), QVariant("<p></p>"));
        overlay.appendDescriptionLineBreak();
        overlay.wrapDescription(QStringLiteral("b"));
        QCOMPARE(overlay.draftDescription(), QStringLiteral("<b><p></p><br/></b>"));
    }

    void imagesAndAudioComeFromTheChooser()
    {
        test::ScriptedFileChooser chooser;
        POIDetailOverlayViewModel overlay;
        overlay.setFileChooser(&chooser);
        overlay.setEditDraft(draftRecord("Alpha"));
        keepEdits(overlay);
        QCOMPARE(overlay.audioChooseTooltip(), QStringLiteral("Choose an MP3…"));

        // An unreadable image stays in the draft but shows as none.
        chooser.answers = { QUrl::fromLocalFile(files.filePath("missing.png")), picture("red.png") };
        overlay.chooseImage();
        QVERIFY(overlay.draftImage().isEmpty());
        QVERIFY(!overlay.editDraft().toMap().value("imageURL").isNull());
        overlay.chooseImage();
        QCOMPARE(overlay.draftImage(), picture("red.png"));
        QCOMPARE(chooser.requests.at(1).title, QStringLiteral("Choose Image"));
        overlay.clearImage();
        QVERIFY(overlay.editDraft().toMap().value("imageURL").isNull());

        // Choosing a new file stops what plays; a cancelled panel leaves it playing.
        const QUrl first = sound("first.mp3");
        chooser.answers = { first };
        overlay.chooseAudio();
        QCOMPARE(overlay.draftAudioURL(), first);
        QCOMPARE(overlay.audioChooseTooltip(), QStringLiteral("Choose a different MP3…"));
        overlay.togglePlayback(overlay.draftAudioURL());
        QVERIFY(overlay.audioPlayback()->isPlaying());
        QCOMPARE(overlay.playbackIcon(), QStringLiteral("speaker.wave.2.fill"));
        // The only answer has been used by now, so this request ends like a cancelled panel.
        overlay.chooseAudio();
        QVERIFY(overlay.audioPlayback()->isPlaying());
        QCOMPARE(overlay.draftAudioURL(), first);
        chooser.answers = { sound("second.mp3") };
        overlay.chooseAudio();
        QVERIFY(!overlay.audioPlayback()->isPlaying());
        QCOMPARE(overlay.playbackIcon(), QStringLiteral("play.fill"));
        QCOMPARE(overlay.draftAudioURL(), sound("second.mp3"));

        overlay.togglePlayback(overlay.draftAudioURL());
        // Removing the sound stops its playback and clears the draft's entry, but leaves the file
        // on disk, as the check for second.mp3 shows.
        overlay.removeAudio();
        QVERIFY(!overlay.audioPlayback()->isPlaying());
        QVERIFY(overlay.draftAudioURL().isEmpty());
        QVERIFY(QFileInfo::exists(files.filePath("second.mp3")));
        QCOMPARE(chooser.requests.at(2).nameFilters, QStringList { "MP3 audio (*.mp3)" });
        // The panel says what it is for.
        QCOMPARE(chooser.requests.at(2).title, QStringLiteral("Choose Sound"));
    }

    void speechFromTheName()
    {
        GatedSpeech speech;
        speech.folder = files.path();
        POIDetailOverlayViewModel overlay;
        // Speech needs a source, an open draft with a name that is not blank, and no speech
        // already under way. The first two are missing here.
        QVERIFY(!overlay.canGenerateAudio());
        overlay.setSpeechSource(&speech);
        overlay.setEditDraft(draftRecord("   "));
        keepEdits(overlay);
        QVERIFY(!overlay.canGenerateAudio());
        // Run all the same, a blank name is refused with a message and nothing is spoken.
        overlay.generateAudioFromName();
        QCOMPARE(overlay.audioGenerationError(),
            QStringLiteral("The waypoint name is empty. Please enter a name to generate audio from."));
        QVERIFY(speech.spoken.isEmpty());
        overlay.clearAudioGenerationError();

        // The draft keeps the name as typed, while the text handed to the speech source is trimmed
        // to "Pass Inn".
        overlay.setDraftText(QStringLiteral("name"), QStringLiteral("  Pass Inn \n"));
        QVERIFY(overlay.canGenerateAudio());
        // An older sound is set playing to show when it stops: not when the speech is requested,
        // but once the new sound arrives.
        overlay.togglePlayback(sound("old.mp3"));
        overlay.generateAudioFromName();
        QVERIFY(overlay.isGeneratingAudio());
        QVERIFY(!overlay.canGenerateAudio());
        QCOMPARE(speech.spoken, QStringList { "Pass Inn" });
        QVERIFY(overlay.audioPlayback()->isPlaying());
        emit speech.released();
        // The task may finish only after the event loop has run, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(!overlay.isGeneratingAudio());
        QVERIFY(!overlay.audioPlayback()->isPlaying());
        QCOMPARE(overlay.draftAudioURL(), QUrl::fromLocalFile(files.filePath("speech-Pass Inn.mp3")));

        // A failure keeps the earlier sound and says why.
        overlay.setDraftText(QStringLiteral("name"), QStringLiteral("mute"));
        overlay.generateAudioFromName();
        emit speech.released();
        QTRY_VERIFY(!overlay.isGeneratingAudio());
        QCOMPARE(overlay.audioGenerationError(), QStringLiteral("TTS generation failed: no voice installed"));
        QCOMPARE(overlay.draftAudioURL(), QUrl::fromLocalFile(files.filePath("speech-Pass Inn.mp3")));
        overlay.clearAudioGenerationError();
        QVERIFY(overlay.audioGenerationError().isEmpty());
    }

    // Speech asked for in one edit and delivered after it ended (another waypoint's draft
    // opened, or the same waypoint cancelled and opened again) lands in no draft, and its
    // failure is not said over the new edit.
    void speechOfAnEndedEditGoesNowhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sameWaypointAgain");
        QTest::newRow("another waypoint") << "Pass" << false;
        QTest::newRow("cancelled and reopened") << "Pass" << true;
        QTest::newRow("failure, another waypoint") << "mute" << false;
        QTest::newRow("failure, cancelled and reopened") << "mute" << true;
    }
    void speechOfAnEndedEditGoesNowhere()
    {
        QFETCH(QString, name);
        QFETCH(bool, sameWaypointAgain);
        GatedSpeech speech;
        speech.folder = files.path();
        POIDetailOverlayViewModel overlay;
        overlay.setSpeechSource(&speech);
        overlay.setEditDraft(draftRecord(name));
        // The edits must be stored here, or a late sound would go unnoticed: it would be announced
        // but never appear in the draft.
        keepEdits(overlay);
        overlay.generateAudioFromName();
        QVERIFY(overlay.isGeneratingAudio());
        QVariantMap next = draftRecord(QStringLiteral("Hut"));
        // The two ways an edit ends. Closing and reopening leaves the id at "A", so comparing ids
        // alone could not tell the old edit from the new one. In the other case the draft is
        // replaced directly by one with id "B", without a closed state in between.
        if (sameWaypointAgain)
            overlay.setEditDraft(QVariant());
        else
            next[QStringLiteral("id")] = QStringLiteral("B");
        overlay.setEditDraft(next);
        // The new edit may have its own speech at once.
        QVERIFY(!overlay.isGeneratingAudio());
        QVERIFY(overlay.canGenerateAudio());
        // The first request is still waiting at this point, so this resumes it while the new draft
        // is open.
        emit speech.released();
        // Gives queued work the chance to run first. Without it the checks below could pass simply
        // because the late result had not arrived yet.
        QCoreApplication::processEvents();
        QVERIFY(!overlay.isGeneratingAudio());
        QCOMPARE(overlay.draftAudioURL(), QUrl());
        QCOMPARE(overlay.editDraft().toMap().value(QStringLiteral("audioURL")), QVariant());
        QCOMPARE(overlay.audioGenerationError(), QString());
    }

    void anotherWaypointStopsTheSound()
    {
        POIDetailOverlayViewModel overlay;
        QVariantMap alpha = waypointRecord("A", "Alpha");
        alpha["audioURL"] = sound("alpha.mp3");
        overlay.setWaypoint(alpha);
        overlay.togglePlayback(overlay.audioURL());
        QVERIFY(overlay.audioPlayback()->isPlaying());
        QCOMPARE(overlay.playbackTooltip(), QStringLiteral("Stop playback"));

        // The same waypoint again (its record redrawn) plays on.
        alpha["comment"] = "redrawn";
        // The record differs but its id is still "A", and it is the id that decides whether the
        // sound goes on.
        overlay.setWaypoint(alpha);
        QVERIFY(overlay.audioPlayback()->isPlaying());

        overlay.setWaypoint(waypointRecord("B", "Beta"));
        QVERIFY(!overlay.audioPlayback()->isPlaying());
        QCOMPARE(overlay.playbackTooltip(), QStringLiteral("Play audio"));
        // Exactly one stop in total: setting the same waypoint again did not stop the sound and
        // restart it unnoticed.
        QCOMPARE(players->stops, 1);
    }

    // The waypoint's own sound is played only from its package: a sound that is a link
    // leading out of the package is not played and says why. A sound the rider just chose
    // into the draft lies anywhere, and a link to it is followed.
    void thePackagesSoundIsPlayedOnlyFromThePackage()
    {
        QTemporaryDir package;
        QTemporaryDir outside;
        const QString elsewhere = outside.filePath(QStringLiteral("secret.mp3"));
        test::writeFile(elsewhere, QByteArray("ID3"));
        const QString linked = package.filePath(QStringLiteral("alert.mp3"));
        QVERIFY(QFile::link(elsewhere, linked));
        POIDetailOverlayViewModel overlay;
        // The folder has to be known before playback is asked for, since the waypoint's sound is
        // checked against it.
        overlay.setPackageFolder(package.path());
        QVariantMap alpha = waypointRecord("A", "Alpha");
        alpha["audioURL"] = QUrl::fromLocalFile(linked);
        overlay.setWaypoint(alpha);
        test::captureStandardOutput([&] { overlay.togglePlayback(overlay.audioURL()); });
        QVERIFY(!overlay.audioPlayback()->isPlaying());
        // The message names the link inside the package, alert.mp3, and not the file it leads to.
        // The reason comes from the same helper that guarded reads use, so the wording stays in
        // one place.
        QCOMPARE(overlay.audioPlayback()->playbackError(),
            QStringLiteral("Failed to load alert.mp3: ") + linkLeadsOutReason(package.path()));
        // The refusal comes before any player is asked to play, so the log is still empty.
        QCOMPARE(players->played, QStringList());

        // This link leads to the same outside file, but its URL is not the waypoint's own sound,
        // so the package rule does not apply. The player is given the path of the link, not that
        // of its target.
        const QString chosen = files.filePath(QStringLiteral("chosen.mp3"));
        QVERIFY(QFile::link(elsewhere, chosen));
        overlay.togglePlayback(QUrl::fromLocalFile(chosen));
        QVERIFY(overlay.audioPlayback()->isPlaying());
        QCOMPARE(players->played, QStringList { chosen });
        overlay.stopPlayback();
    }

    void aDraftMadeFromTheWaypoint()
    {
        QVariantMap waypoint = waypointRecord("A", "Alpha");
        // The waypoint has neither symbol nor alert, so the draft gets the defaults: "Flag, Blue",
        // the alert off and a distance of 500. A symbol name in the waypoint replaces the default
        // and moves from the key "symbolName" to "symbol".
        QVariantMap draft = POIDetailOverlayViewModel::draftFromWaypoint(waypoint);
        QCOMPARE(draft.value("symbol"), QVariant("Flag, Blue"));
        QCOMPARE(draft.value("proximityAlertEnabled"), QVariant(false));
        QCOMPARE(draft.value("proximityAlertDistanceMeters").toInt(), 500);
        QCOMPARE(draft.value("name"), QVariant("Alpha"));
        waypoint["symbolName"] = "Restaurant";
        QCOMPARE(POIDetailOverlayViewModel::draftFromWaypoint(waypoint).value("symbol"), QVariant("Restaurant"));
    }
};

// Both classes with Q_OBJECT are defined in this source file and not in a header, so the generated
// moc code has to be included after them. Without it their signals and test slots would not link.
QTEST_MAIN(POIDetailOverlayViewModelTest)
#include "tst_POIDetailOverlayViewModel.moc"
