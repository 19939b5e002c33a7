/*
 * Presents one waypoint to the detail overlay, for reading and for editing. Getters work out their
 * values from the waypoint record or the draft on every call, so the change signals must cover
 * whatever they depend on. Edits do not touch the draft held here: they go out through
 * draftEdited, and show once a new draft comes back through setEditDraft(). Sounds go through one
 * playback controller, which is stopped before the sound it may be playing is replaced or removed.
 * Speech is rendered by a coroutine that checks, on resuming, that its edit is still the current
 * one.
 */
#include "screens/poidetail/POIDetailOverlayViewModel.h"

#include "model/POIPointName.h"
#include "platform/GuardedImageRead.h"
#include "screens/poidetail/POIDescriptionMarkup.h"
#include "screens/poidetail/POISpeechSource.h"
#include "symbols/POISymbolImage.h"

#include <QFileInfo>
#include <QJSValue>
#include <QLocale>

namespace wl {

namespace {

// The name and the sound have the same key in a waypoint and in a draft. The last two are draft
// keys only: a waypoint keeps its pictures as a list under "images" and its text under
// "description".
const QString nameKey = QStringLiteral("name");
const QString audioKey = QStringLiteral("audioURL");
const QString imageKey = QStringLiteral("imageURL");
const QString descriptionKey = QStringLiteral("poiDescription");

QString coordinateText(double degrees)
{
    // Six decimals, always with a point whatever the locale: 47.5 gives "47.500000°".
    return QString::asprintf("%.6f°", degrees);
}

bool isPresent(const QVariant& value)
{
    // Absent and null count alike as missing, while an empty string counts as present.
    return value.isValid() && !value.isNull();
}

QString presentText(const QVariant& value)
{
    return isPresent(value) ? value.toString() : QString();
}

QUrl urlOf(const QVariant& value)
{
    // A missing value gives an empty URL, which is no local file and so is refused as a picture.
    if (!isPresent(value))
        return {};
    return value.canConvert<QUrl>() ? value.toUrl() : QUrl(value.toString());
}

// Why the picture at `url` is not offered for showing, or nothing. Asked of the file system
// only: the picture itself is decoded off this thread by the image that shows it, from
// guarded bytes, and a cell whose picture cannot be decoded hides itself.
std::optional<QString> imageRefusal(const QUrl& url, const QString& inside)
{
    // A web address is refused here, so only files on disk are ever offered as pictures.
    if (!url.isLocalFile())
        return notAPictureReason;
    return regularFileRefusal({ url.toLocalFile(), inside }, maxPictureFileSize);
}

bool isReadableImage(const QUrl& url, const QString& inside)
{
    return !imageRefusal(url, inside);
}

} // namespace

POIDetailOverlayViewModel::POIDetailOverlayViewModel(QObject* parent)
    : QObject(parent)
    , m_playback(new POIAudioPlaybackController(this))
{
    // The playback icon and tooltip depend on the controller's state, so its change is passed on.
    connect(m_playback, &POIAudioPlaybackController::isPlayingChanged, this,
        &POIDetailOverlayViewModel::playbackChanged);
    // The title and the coordinates come from the draft or the waypoint, so a change of either
    // must refresh them.
    connect(this, &POIDetailOverlayViewModel::waypointChanged, this, &POIDetailOverlayViewModel::displayChanged);
    connect(this, &POIDetailOverlayViewModel::editDraftChanged, this, &POIDetailOverlayViewModel::displayChanged);
    // canGenerateAudio() looks at the draft's name, so each new draft may change its answer.
    connect(this, &POIDetailOverlayViewModel::editDraftChanged, this, &POIDetailOverlayViewModel::generationChanged);
}

POIDetailOverlayViewModel::~POIDetailOverlayViewModel()
{
    // The controller is a child and would be destroyed only later, by the QObject destructor;
    // stopping it here ends the sound while this object can still take its signal.
    m_playback->stop();
}

void POIDetailOverlayViewModel::setWaypoint(const QVariantMap& waypoint)
{
    if (m_waypoint == waypoint)
        return;
    // Another waypoint: its predecessor's sound ends. The same one shown again plays on.
    if (m_waypoint.value(QStringLiteral("id")) != waypoint.value(QStringLiteral("id")))
        m_playback->stop();
    m_waypoint = waypoint;
    emit waypointChanged();
}

void POIDetailOverlayViewModel::setPackageFolder(const QString& folder)
{
    if (m_packageFolder == folder)
        return;
    m_packageFolder = folder;
    // The waypoint itself is unchanged, but which of its pictures and symbol files are accepted
    // depends on the folder, so the same signal makes the views ask again.
    emit waypointChanged();
}

void POIDetailOverlayViewModel::setEditDraft(const QVariant& draft)
{
    // From QML a record arrives as a script value.
    const QVariant plain = draft.metaType() == QMetaType::fromType<QJSValue>() ? draft.value<QJSValue>().toVariant() : draft;
    // Anything but a record, such as null from QML, is stored as an invalid value.
    const QVariant value = plain.typeId() == QMetaType::QVariantMap ? plain : QVariant();
    if (m_editDraft == value)
        return;
    // An edit that ends, or a draft of another waypoint, is another edit: speech still being
    // rendered for the one before is not for it.
    const bool anotherEdit
        = !value.isValid() || value.toMap().value(QStringLiteral("id")) != m_editDraft.toMap().value(QStringLiteral("id"));
    // Opening the first draft counts too, since an invalid draft has no id to match. A changed
    // draft with the same id does not, so typing in a field leaves a running generation alone.
    if (anotherEdit) {
        // generate() compares this number with the one it started with.
        ++m_edit;
        // Set directly and not through setGenerating(): editDraftChanged below already triggers
        // generationChanged, and by then the new draft is in place.
        m_isGeneratingAudio = false;
    }
    m_editDraft = value;
    emit editDraftChanged();
}

QObject* POIDetailOverlayViewModel::speechSource() const
{
    return m_speech.data();
}

void POIDetailOverlayViewModel::setSpeechSource(QObject* source)
{
    // Null or an object of another type gives null, which turns the generation of audio off.
    auto* speech = qobject_cast<POISpeechSource*>(source);
    if (m_speech == speech)
        return;
    m_speech = speech;
    emit speechSourceChanged();
}

void POIDetailOverlayViewModel::setFileChooser(QObject* chooser)
{
    if (m_chooser.object() == chooser)
        return;
    m_chooser.set(chooser);
    emit fileChooserChanged();
}

QString POIDetailOverlayViewModel::waypointText(const QString& key) const
{
    return presentText(m_waypoint.value(key));
}

// ---- Read mode ----

QString POIDetailOverlayViewModel::title() const
{
    return shownPOIPointName(isEditing() ? draftName() : waypointText(nameKey));
}

QString POIDetailOverlayViewModel::latitudeText() const
{
    // While editing, the position shown is the draft's. A missing coordinate reads as 0 and is
    // shown as "0.000000°".
    const QVariantMap& source = isEditing() ? draft() : m_waypoint;
    return coordinateText(source.value(QStringLiteral("latitude")).toDouble());
}

QString POIDetailOverlayViewModel::longitudeText() const
{
    const QVariantMap& source = isEditing() ? draft() : m_waypoint;
    return coordinateText(source.value(QStringLiteral("longitude")).toDouble());
}

bool POIDetailOverlayViewModel::hasProximityAlert() const
{
    // Reads the waypoint even during an edit; the draft's own switch is draftAlertEnabled().
    return m_waypoint.value(QStringLiteral("hasProximityAlert")).toBool();
}

QString POIDetailOverlayViewModel::proximityDistanceText() const
{
    const QVariant distance = m_waypoint.value(QStringLiteral("proximityDistanceMeters"));
    // A missing distance or one below 1 gives no text; 250 gives "(250 m)".
    if (!isPresent(distance) || distance.toLongLong() < 1)
        return {};
    return QStringLiteral("(%1 m)").arg(distance.toLongLong());
}

QUrl POIDetailOverlayViewModel::symbolImage() const
{
    const QUrl url = urlOf(m_waypoint.value(QStringLiteral("symbolImageURL")));
    // The package folder takes part in the check, and a file that fails it is left out by giving
    // an empty URL.
    if (!POISymbolImage::isSymbolFile(url, m_packageFolder))
        return {};
    return url;
}

QString POIDetailOverlayViewModel::headerSymbolName() const
{
    const QString name = waypointText(QStringLiteral("symbolName"));
    // The fallback is for a missing name only; a name that is present but empty stays empty.
    return isPresent(m_waypoint.value(QStringLiteral("symbolName"))) ? name : QStringLiteral("Waypoint");
}

bool POIDetailOverlayViewModel::showsSymbolSection() const
{
    // Either one is enough, so a symbol with a picture but no name still gets its section.
    return isPresent(m_waypoint.value(QStringLiteral("symbolName")))
        || isPresent(m_waypoint.value(QStringLiteral("symbolImageURL")));
}

QString POIDetailOverlayViewModel::symbolName() const
{
    return waypointText(QStringLiteral("symbolName"));
}

QVariant POIDetailOverlayViewModel::comment() const
{
    // Returned as a variant, so that a missing comment can be told from an empty one.
    const QVariant comment = m_waypoint.value(QStringLiteral("comment"));
    return isPresent(comment) ? comment : QVariant();
}

bool POIDetailOverlayViewModel::hasDescription() const
{
    return isPresent(m_waypoint.value(QStringLiteral("description")));
}

QString POIDetailOverlayViewModel::descriptionText() const
{
    return waypointText(QStringLiteral("description"));
}

QString POIDetailOverlayViewModel::descriptionRichText() const
{
    // Empty when the description holds no "<"; descriptionText() then has the text as it stands.
    return POIDescriptionMarkup::richText(descriptionText()).value_or(QString());
}

QString POIDetailOverlayViewModel::descriptionLink() const
{
    const QString link = waypointText(QStringLiteral("descriptionURL"));
    if (link.isEmpty())
        return {};
    // The link is returned as it was written, once its strict reading has passed the check.
    return POIDescriptionMarkup::isOpenableLink(QUrl(link, QUrl::StrictMode)) ? link : QString();
}

QStringList POIDetailOverlayViewModel::addressLines() const
{
    const QVariant address = m_waypoint.value(QStringLiteral("address"));
    return isPresent(address) ? addressLinesOf(address.toMap()) : QStringList();
}

QStringList POIDetailOverlayViewModel::addressLinesOf(const QVariantMap& address)
{
    // Joins the present values of two keys with one space, so a missing one leaves no stray space.
    const auto joined = [&address](const QString& first, const QString& second) {
        QStringList parts;
        for (const QString& key : { first, second }) {
            if (isPresent(address.value(key)))
                parts.append(address.value(key).toString());
        }
        return parts.join(QLatin1Char(' '));
    };
    QStringList lines;
    // Street "Hill Road", house number "5", city "York" and country "UK" give three lines: "Hill
    // Road 5", "York" and "UK". A pair with neither value gives no line.
    for (const QString& line : { joined(QStringLiteral("street"), QStringLiteral("houseNumber")),
             joined(QStringLiteral("postalCode"), QStringLiteral("city")) }) {
        if (!line.isEmpty())
            lines.append(line);
    }
    for (const QString& key : { QStringLiteral("state"), QStringLiteral("country") }) {
        if (isPresent(address.value(key)))
            lines.append(address.value(key).toString());
    }
    return lines;
}

QVariantList POIDetailOverlayViewModel::contactRows() const
{
    const QVariant contact = m_waypoint.value(QStringLiteral("contact"));
    return isPresent(contact) ? contactRowsOf(contact.toMap()) : QVariantList();
}

QVariantList POIDetailOverlayViewModel::contactRowsOf(const QVariantMap& contact)
{
    // The order here is the order of the rows on screen. Each pair is the key in the contact
    // record and the icon for its row.
    static const std::pair<const char*, const char*> fields[] = { { "phone", "phone.fill" }, { "phone2", "phone" },
        { "email", "envelope.fill" }, { "link", "link" }, { "fax", "printer.fill" } };
    QVariantList rows;
    for (const auto& [key, icon] : fields) {
        const QVariant value = contact.value(QLatin1String(key));
        if (isPresent(value))
            rows.append(QVariantMap { { QStringLiteral("icon"), QString::fromLatin1(icon) },
                { QStringLiteral("text"), value.toString() } });
    }
    return rows;
}

QVariantList POIDetailOverlayViewModel::imageURLs() const
{
    // Asks the file system about every picture on each call. unreadableImagesText() applies the
    // same test the other way round, so a picture missing here is explained there; keep the two on
    // the same check.
    QVariantList readable;
    for (const QVariant& image : m_waypoint.value(QStringLiteral("images")).toList()) {
        const QUrl url = urlOf(image);
        if (isReadableImage(url, m_packageFolder))
            readable.append(url);
    }
    return readable;
}

QString POIDetailOverlayViewModel::unreadableImagesText() const
{
    QStringList lines;
    for (const QVariant& image : m_waypoint.value(QStringLiteral("images")).toList()) {
        const QUrl url = urlOf(image);
        // The name is taken from the URL's path, so that a picture which is no local file can be
        // named too.
        if (const std::optional<QString> refusal = imageRefusal(url, m_packageFolder))
            lines.append(QStringLiteral("The picture \u201c%1\u201d can\u2019t be shown: %2")
                             .arg(QFileInfo(url.path()).fileName(), *refusal));
    }
    return lines.join(QLatin1Char('\n'));
}

QUrl POIDetailOverlayViewModel::audioURL() const
{
    return urlOf(m_waypoint.value(audioKey));
}

QString POIDetailOverlayViewModel::deletionMessage() const
{
    return deletionMessageFor(waypointText(nameKey));
}

QString POIDetailOverlayViewModel::deletionMessageFor(const QString& name)
{
    // "Hut" gives "'Hut' will be removed from the package." and so on; without a name the sentence
    // starts with "This waypoint".
    const QString subject = name.isEmpty() ? QStringLiteral("This waypoint") : QLatin1Char('\'') + name + QLatin1Char('\'');
    return subject + QStringLiteral(" will be removed from the package. ")
        + QStringLiteral("Any attached image or audio is removed too. ") + QStringLiteral("This cannot be undone.");
}

// ---- Edit mode ----

QString POIDetailOverlayViewModel::draftName() const
{
    return presentText(draft().value(nameKey));
}

QString POIDetailOverlayViewModel::draftSymbol() const
{
    return presentText(draft().value(QStringLiteral("symbol")));
}

bool POIDetailOverlayViewModel::draftAlertEnabled() const
{
    return draft().value(QStringLiteral("proximityAlertEnabled")).toBool();
}

QString POIDetailOverlayViewModel::draftDistanceText() const
{
    // Without this test a closed edit would show "0", since a missing distance reads as 0.
    if (!isEditing())
        return {};
    // Written with the digit grouping of the current locale, 1500 as "1,500" in US English;
    // setDraftDistanceText() reads it back with the same locale.
    return QLocale().toString(draft().value(QStringLiteral("proximityAlertDistanceMeters")).toLongLong());
}

QString POIDetailOverlayViewModel::draftComment() const
{
    return presentText(draft().value(QStringLiteral("comment")));
}

QString POIDetailOverlayViewModel::draftDescription() const
{
    return presentText(draft().value(descriptionKey));
}

QUrl POIDetailOverlayViewModel::draftImage() const
{
    const QUrl url = urlOf(draft().value(imageKey));
    // The waypoint's own picture lies in its package; one the rider just chose lies anywhere.
    const bool own = m_waypoint.value(QStringLiteral("images")).toList().contains(url);
    // A picture that may not be shown gives an empty URL here, while the draft keeps its value.
    return isReadableImage(url, own ? m_packageFolder : QString()) ? url : QUrl();
}

QUrl POIDetailOverlayViewModel::draftAudioURL() const
{
    return urlOf(draft().value(audioKey));
}

QString POIDetailOverlayViewModel::audioChooseTooltip() const
{
    return draftAudioURL().isEmpty() ? QStringLiteral("Choose an MP3…") : QStringLiteral("Choose a different MP3…");
}

bool POIDetailOverlayViewModel::canGenerateAudio() const
{
    // The name is trimmed as in generateAudioFromName(), so a name of spaces alone does not count.
    return m_speech && !m_isGeneratingAudio && !draftName().trimmed().isEmpty();
}

QString POIDetailOverlayViewModel::playbackIcon() const
{
    return m_playback->isPlaying() ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("play.fill");
}

QString POIDetailOverlayViewModel::playbackTooltip() const
{
    return m_playback->isPlaying() ? QStringLiteral("Stop playback") : QStringLiteral("Play audio");
}

// While a sound plays this stops it, whatever `url` is; the URL matters only when nothing plays.
void POIDetailOverlayViewModel::togglePlayback(const QUrl& url)
{
    // The waypoint's own sound lies in its package; one the rider just chose lies anywhere.
    m_playback->toggle(url, url == audioURL() ? m_packageFolder : QString());
}

void POIDetailOverlayViewModel::stopPlayback()
{
    m_playback->stop();
}

void POIDetailOverlayViewModel::setDraftText(const QString& key, const QString& text)
{
    if (!isEditing())
        return;
    // A cleared name is sent as an empty string, whereas a cleared comment or description is sent
    // as a null value, meaning none. Any other key is ignored.
    if (key == nameKey)
        emit draftEdited(key, text);
    else if (key == QStringLiteral("comment") || key == descriptionKey)
        emit draftEdited(key, text.isEmpty() ? QVariant() : QVariant(text));
}

void POIDetailOverlayViewModel::setDraftAlertEnabled(bool enabled)
{
    if (isEditing())
        emit draftEdited(QStringLiteral("proximityAlertEnabled"), enabled);
}

bool POIDetailOverlayViewModel::setDraftDistanceText(const QString& text)
{
    bool ok = false;
    // Text that is no whole number in the current locale is refused: nothing is sent and the
    // caller gets false. "1,500" is read as 1500 in US English.
    const qlonglong distance = QLocale().toLongLong(text.trimmed(), &ok);
    if (!ok || !isEditing())
        return false;
    emit draftEdited(QStringLiteral("proximityAlertDistanceMeters"), distance);
    return true;
}

void POIDetailOverlayViewModel::chooseSymbol(const QString& reference)
{
    if (isEditing())
        emit draftEdited(QStringLiteral("symbol"), reference);
}

void POIDetailOverlayViewModel::wrapDescription(const QString& tag)
{
    // The whole description is wrapped, not a selection.
    if (isEditing())
        emit draftEdited(descriptionKey, POIDescriptionMarkup::wrapped(draftDescription(), tag));
}

void POIDetailOverlayViewModel::appendDescriptionLineBreak()
{
    if (isEditing())
        emit draftEdited(descriptionKey, POIDescriptionMarkup::withLineBreak(draftDescription()));
}

void POIDetailOverlayViewModel::chooseImage()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser || !isEditing())
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Choose Image");
    request.nameFilters = { QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)") };
    // The answer may come after this object is gone, so the callback holds a guarded pointer and
    // not `this`.
    QPointer<POIDetailOverlayViewModel> self(this);
    chooser->choose(request, [self](std::optional<QUrl> chosen) {
        // A cancelled dialog gives no URL, and the edit may have been closed while the dialog was
        // open, so both are asked here.
        if (self && chosen && self->isEditing())
            emit self->draftEdited(imageKey, *chosen);
    });
}

void POIDetailOverlayViewModel::clearImage()
{
    // A null value stands for no picture, as in a fresh draft.
    if (isEditing())
        emit draftEdited(imageKey, QVariant());
}

void POIDetailOverlayViewModel::chooseAudio()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser || !isEditing())
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Choose Sound");
    request.nameFilters = { QStringLiteral("MP3 audio (*.mp3)") };
    QPointer<POIDetailOverlayViewModel> self(this);
    chooser->choose(request, [self](std::optional<QUrl> chosen) {
        if (!self || !chosen || !self->isEditing())
            return;
        // The old sound is silenced only once another is really chosen; cancelling the dialog lets
        // it play on.
        self->m_playback->stop();
        emit self->draftEdited(audioKey, *chosen);
    });
}

void POIDetailOverlayViewModel::removeAudio()
{
    // Done even when no edit is open, so the sound ends in any case.
    m_playback->stop();
    if (isEditing())
        emit draftEdited(audioKey, QVariant());
}

void POIDetailOverlayViewModel::generateAudioFromName()
{
    // One rendering at a time: a second request during the first is ignored.
    if (!m_speech || !isEditing() || m_isGeneratingAudio)
        return;
    const QString name = draftName().trimmed();
    // canGenerateAudio() is already false for such a name; a call made all the same gets this
    // message instead of silence.
    if (name.isEmpty()) {
        setAudioGenerationError(
            QStringLiteral("The waypoint name is empty. Please enter a name to generate audio from."));
        return;
    }
    generate(name);
}

// Takes the name by value, because the coroutine goes on after its caller's string is gone.
QCoro::Task<> POIDetailOverlayViewModel::generate(QString name)
{
    QPointer<POISpeechSource> speech = m_speech;
    QPointer<POIDetailOverlayViewModel> self(this);
    // Remembers which edit asked. If it starts in edit 3 and that edit is closed, `m_edit` becomes
    // 4 and the result is dropped below.
    const quint64 edit = m_edit;
    // Set before the wait, so that a second request meanwhile finds the flag and is turned away.
    setGenerating(true);
    std::optional<QUrl> rendered;
    QString failure;
    try {
        // An exception leaves `rendered` empty, and that alone selects the error branch below.
        rendered = co_await speech->renderSpeech(name);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // Must come before anything that reads a member, the edit number included: the object may have
    // been destroyed during the wait.
    if (!self)
        co_return;
    // The edit it was asked for has ended: neither the sound nor its failure belongs to the
    // draft open now, nor does its end to that draft's own generation.
    if (edit != m_edit)
        co_return;
    if (rendered) {
        // The sound playing now may be the one about to be replaced.
        m_playback->stop();
        if (isEditing())
            emit draftEdited(audioKey, *rendered);
    } else {
        setAudioGenerationError(QStringLiteral("TTS generation failed: ") + failure);
    }
    setGenerating(false);
}

void POIDetailOverlayViewModel::clearAudioGenerationError()
{
    setAudioGenerationError(QString());
}

void POIDetailOverlayViewModel::setGenerating(bool generating)
{
    // The flag and the error text share generationChanged, so a view listening to it reads both
    // again.
    if (m_isGeneratingAudio == generating)
        return;
    m_isGeneratingAudio = generating;
    emit generationChanged();
}

void POIDetailOverlayViewModel::setAudioGenerationError(const QString& message)
{
    if (m_audioGenerationError == message)
        return;
    m_audioGenerationError = message;
    emit generationChanged();
}

QVariantMap POIDetailOverlayViewModel::draftFromWaypoint(const QVariantMap& waypoint)
{
    // The id is carried over because setEditDraft() tells by it whether a draft belongs to the
    // same edit. A waypoint without a symbol name starts with "Flag, Blue", so the draft has a
    // symbol from the beginning.
    const QVariant symbol = waypoint.value(QStringLiteral("symbolName"));
    return { { QStringLiteral("id"), waypoint.value(QStringLiteral("id")) }, { nameKey, waypoint.value(nameKey) },
        { QStringLiteral("latitude"), waypoint.value(QStringLiteral("latitude")) },
        { QStringLiteral("longitude"), waypoint.value(QStringLiteral("longitude")) },
        { QStringLiteral("symbol"), isPresent(symbol) ? symbol.toString() : QStringLiteral("Flag, Blue") },
        { QStringLiteral("proximityAlertEnabled"), false }, { QStringLiteral("proximityAlertDistanceMeters"), 500 },
        { QStringLiteral("comment"), QVariant() }, { descriptionKey, QVariant() }, { imageKey, QVariant() },
        { audioKey, QVariant() } };
}

} // namespace wl
