// The editing of the package loaded in the library POI area: its file options with the
// TourGuide audio, and its waypoints. Every save goes through a working copy of the package
// (POIPackageWorkingCopy), so a failure at any step leaves the package as it was.
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"

#include "formats/poi/POIPackageAssetFailure.h"
#include "formats/poi/POIPackageConverter.h"
#include "formats/poi/POIPackageStore.h"
#include "model/POIPointName.h"
#include "platform/StandardOutput.h"
#include "screens/librarypoi/POIPackageWorkingCopy.h"
#include "screens/map/MapViewModel.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace wl {

namespace {

const QString logTag = QStringLiteral("[LibraryPOIAreaViewModel] ");

QString cleanPath(const QUrl& url)
{
    // Cleaning removes "." steps, doubled slashes and a slash at the end, so spellings of one path
    // compare equal and the last part of a folder's path is its name.
    return QDir::cleanPath(url.toLocalFile());
}

bool sameFile(const std::optional<QUrl>& a, const std::optional<QUrl>& b)
{
    // Two missing files count as the same and one missing file as a difference, which is how a
    // removed image or sound is noticed. The paths are compared as text, without looking at the
    // disk.
    if (!a || !b)
        return !a && !b;
    return cleanPath(*a) == cleanPath(*b);
}

std::optional<QUrl> urlValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QUrl url = value.canConvert<QUrl>() ? value.toUrl() : QUrl(value.toString());
    if (url.isEmpty())
        return std::nullopt;
    return url.isRelative() ? QUrl::fromLocalFile(url.toString()) : url;
}

std::optional<QString> optionalTextValue(const QVariant& value)
{
    // A null value means no text at all, while an empty text is kept as a present, empty one.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant optionalValue(const std::optional<QString>& text)
{
    // No text becomes an invalid QVariant, which QML sees as undefined; optionalTextValue() turns
    // that back into nullopt.
    return text ? QVariant(*text) : QVariant();
}

QVariant optionalValue(const std::optional<QUrl>& url)
{
    return url ? QVariant(*url) : QVariant();
}

QString packageFolderName(const POIPackage& package)
{
    // openPackage() takes a name within the folder shown, so the saved package's URL is reduced to
    // it. Without the cleaning, "/lib/Fuel.wlpoi/" would give an empty name.
    return QFileInfo(cleanPath(package.url)).fileName();
}

} // namespace

// ---- Form and draft values ----

void LibraryPOIAreaViewModel::setEditingPackageFileOptions(POIPackageFileEditOptions options)
{
    // Equal options send no signal, so a form that writes back the value it has just read does not
    // start another round.
    if (m_fileOptions == options)
        return;
    m_fileOptions = std::move(options);
    emit editingPackageFileOptionsChanged();
}

QVariantMap LibraryPOIAreaViewModel::fileOptionsValue() const
{
    // The keys are those setFileOption() accepts. The category name is given in both modes, so a
    // typed name survives a switch to "perSymbolType" and back.
    return { { QStringLiteral("fileType"), rawValue(m_fileOptions.fileType) },
        { QStringLiteral("categoryMode"),
            m_fileOptions.categoryMode.isNamed() ? QStringLiteral("named") : QStringLiteral("perSymbolType") },
        { QStringLiteral("categoryName"), m_fileOptions.categoryName },
        { QStringLiteral("audioMode"), rawValue(m_fileOptions.audioMode) },
        { QStringLiteral("sharedAudioURL"), optionalValue(m_fileOptions.sharedAudioURL) },
        { QStringLiteral("autoGenerateTTS"), m_fileOptions.autoGenerateTTS } };
}

void LibraryPOIAreaViewModel::setFileOption(const QString& key, const QVariant& value)
{
    // The change is made on a copy and goes through the one setter. An unknown key or raw value
    // leaves the copy equal to the current options, so nothing is signalled.
    POIPackageFileEditOptions options = m_fileOptions;
    if (key == QStringLiteral("fileType")) {
        if (const auto type = fromRawValue<POIPackageFileType>(value.toString()))
            options.fileType = *type;
    } else if (key == QStringLiteral("categoryMode")) {
        // A text other than "perSymbolType" selects the named mode, with the name typed so far.
        options.categoryMode = value.toString() == QStringLiteral("perSymbolType")
            ? POIPackageCategoryMode::perSymbolType()
            : POIPackageCategoryMode::named(options.categoryName);
    } else if (key == QStringLiteral("categoryName")) {
        // Changes the text alone; the name inside categoryMode may lag behind it, which is why
        // applyFileOptions() builds the mode anew from categoryName.
        options.categoryName = value.toString();
    } else if (key == QStringLiteral("audioMode")) {
        if (const auto mode = fromRawValue<POIPackageEditAudioMode>(value.toString()))
            options.audioMode = *mode;
    } else if (key == QStringLiteral("sharedAudioURL")) {
        options.sharedAudioURL = urlValue(value);
    } else if (key == QStringLiteral("autoGenerateTTS")) {
        options.autoGenerateTTS = value.toBool();
    }
    setEditingPackageFileOptions(std::move(options));
}

void LibraryPOIAreaViewModel::setEditingPackageWaypointDraft(std::optional<GeneratePOIEntry> draft)
{
    if (m_draft == draft)
        return;
    m_draft = std::move(draft);
    emit editingPackageWaypointDraftChanged();
}

QVariantMap LibraryPOIAreaViewModel::draftValue() const
{
    // Without a draft the form gets an empty map, so a key read from it is undefined.
    if (!m_draft)
        return {};
    const GeneratePOIEntry& draft = *m_draft;
    return { { QStringLiteral("id"), draft.id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("name"), draft.name }, { QStringLiteral("latitude"), draft.coordinate.latitude },
        { QStringLiteral("longitude"), draft.coordinate.longitude }, { QStringLiteral("symbol"), draft.symbol },
        { QStringLiteral("proximityAlertEnabled"), draft.proximityAlertEnabled },
        { QStringLiteral("proximityAlertDistanceMeters"), draft.proximityAlertDistanceMeters },
        { QStringLiteral("comment"), optionalValue(draft.comment) },
        { QStringLiteral("poiDescription"), optionalValue(draft.poiDescription) },
        { QStringLiteral("imageURL"), optionalValue(draft.imageURL) },
        { QStringLiteral("audioURL"), optionalValue(draft.audioURL) } };
}

void LibraryPOIAreaViewModel::setDraftValue(const QString& key, const QVariant& value)
{
    if (!m_draft)
        return;
    // As with the file options, a changed copy replaces the draft and an unknown key has no
    // effect. The position has no key here, although draftValue() publishes it.
    GeneratePOIEntry draft = *m_draft;
    if (key == QStringLiteral("name"))
        draft.name = value.toString();
    else if (key == QStringLiteral("symbol"))
        draft.symbol = value.toString();
    else if (key == QStringLiteral("proximityAlertEnabled"))
        draft.proximityAlertEnabled = value.toBool();
    else if (key == QStringLiteral("proximityAlertDistanceMeters"))
        draft.proximityAlertDistanceMeters = value.toLongLong();
    else if (key == QStringLiteral("comment"))
        draft.comment = optionalTextValue(value);
    else if (key == QStringLiteral("poiDescription"))
        draft.poiDescription = optionalTextValue(value);
    else if (key == QStringLiteral("imageURL"))
        draft.imageURL = urlValue(value);
    else if (key == QStringLiteral("audioURL"))
        draft.audioURL = urlValue(value);
    setEditingPackageWaypointDraft(std::move(draft));
}

// ---- Saving ----

bool LibraryPOIAreaViewModel::settleSave(quint64 generation, bool saved, const QString& failureText)
{
    // The generation taken when the save began tells whether the area still shows the same
    // content. True leaves the caller to finish, including the end of the saving state; after
    // false the caller just returns, since that state has been ended here.
    if (generation == m_contentGeneration && saved)
        return true;
    // A failure of content no longer shown stays silent, as its message would appear over another
    // file.
    if (generation == m_contentGeneration)
        setErrorMessage(failureText);
    setSaving(false, std::nullopt);
    return false;
}

QCoro::Task<POIPackage> LibraryPOIAreaViewModel::commitPackage(
    POIPackage package, std::shared_ptr<POIPackageWorkingCopy> copy)
{
    // Taken before the suspension: nothing after it reads a member, so the write can finish even
    // if the view model is destroyed. The callers test for that themselves.
    POIPackageStore* store = m_services.packageStore;
    co_await store->save(package, copy->url());
    // The commit comes after the save has succeeded. An exception from the save skips it, and the
    // package in the library keeps its old content.
    copy->commit();
    package.url = copy->packageURL();
    co_return package;
}

// ---- File options and TourGuide audio ----

QCoro::Task<> LibraryPOIAreaViewModel::beginEditPackageFile()
{
    if (m_loadedFileKind != LibraryPOIFileKind::package || !m_loadedPackage || m_isEditingPackageFile
        || m_isEditingPackageWaypoint)
        co_return;
    // Local copies, because the members may hold another file once the assets have been looked
    // through.
    const POIPackage package = *m_loadedPackage;
    const quint64 generation = m_contentGeneration;
    QPointer<LibraryPOIAreaViewModel> self(this);
    const auto [sharedAudio, audioMode] = co_await POIPackageConverter::prepareWaypointAssets(package);
    // While the coroutine was suspended, the area may have closed, loaded other content or begun
    // another edit. In those cases the prepared options belong to nothing on screen and are
    // dropped.
    if (!self || generation != m_contentGeneration || m_isEditingPackageFile || m_isEditingPackageWaypoint)
        co_return;
    // The last save's notice is done with once the options are edited again.
    setFileOptionsNotice(QString());
    POIPackageFileEditOptions options;
    options.fileType = package.fileType;
    options.categoryMode = package.categoryMode;
    // A package sorted by symbol type has no name, so "POI" fills the field in case the mode is
    // switched to named.
    options.categoryName = package.categoryMode.isNamed() ? package.categoryMode.name() : QStringLiteral("POI");
    options.audioMode = audioMode;
    options.sharedAudioURL = sharedAudio;
    // Generating is off whenever the form opens; it has to be asked for again for each save.
    options.autoGenerateTTS = false;
    setEditingPackageFileOptions(std::move(options));
    // The options are set before the flag, so a form that opens on the flag finds its values
    // ready. The other two flags are passed on unchanged.
    setEditingFlags(true, m_isEditingPackageWaypoint, m_isNewPackageWaypointDraft);
}

void LibraryPOIAreaViewModel::requestBeginEditPackageFile()
{
    // The task is dropped and the coroutine runs on by itself, so QML can call this without
    // waiting; the other request methods below work the same way.
    beginEditPackageFile();
}

// Changes the waypoints' sounds in `package` and returns the notice to show, empty when there is
// nothing to tell. A point that fails is counted rather than thrown, so one bad sound does not
// stop the save. `package` is a reference into the caller's frame, so the caller has to await the
// result.
QCoro::Task<QString> LibraryPOIAreaViewModel::applyAudioMode(
    POIPackageFileEditOptions options, QUrl loadedURL, POIPackage& package, quint64 generation)
{
    QPointer<LibraryPOIAreaViewModel> self(this);
    POIPackageStore* store = m_services.packageStore;
    // Progress is shown just while the area exists and still holds the content being saved; the
    // work itself goes on either way.
    const auto report = [&self, generation](const QString& text) {
        if (self && generation == self->m_contentGeneration)
            self->setSavingProgress(text);
    };
    if (options.fileType == POIPackageFileType::poi) {
        // This file type carries no sounds: the paths are cleared on each waypoint, whichever
        // audio mode the form was left in.
        for (POIPackageWaypoint& waypoint : package.waypoints)
            waypoint.audioRelativePath.reset();
        co_return QString();
    }
    if (options.audioMode == POIPackageEditAudioMode::perFile) {
        // With no file chosen, the waypoints keep the sounds they have.
        if (!options.sharedAudioURL)
            co_return QString();
        const qsizetype count = package.waypoints.size();
        // The one sound fails alike for every point: each reason is told once, under the option.
        int missed = 0;
        QStringList reasons;
        for (qsizetype i = 0; i < count; ++i) {
            // The id and name are copied, because attachAudio() works on `package` across a
            // suspension and a reference into its list might not survive that.
            const QUuid id = package.waypoints.at(i).id;
            const QString name = package.waypoints.at(i).name;
            report(QStringLiteral("Attaching audio %1/%2…").arg(i + 1).arg(count));
            try {
                co_await store->attachAudio(
                    id, POIPackageStore::sourceOfAsset(*options.sharedAudioURL, loadedURL), package);
            } catch (const std::exception& error) {
                printLine(logTag + QStringLiteral("attachAudio failed for '") + name + QStringLiteral("': ")
                    + QString::fromStdString(error.what()));
                ++missed;
                reasons.append(describePOIPackageAssetError(std::current_exception()));
            }
        }
        if (missed == 0)
            co_return QString();
        // If 40 of 40 points fail for the same reason, the notice says "40 of 40" and gives the
        // reason on one line.
        reasons.removeDuplicates();
        co_return QStringLiteral("MP3 per file: %1 of %2 points did not get the sound, and were saved without it. "
                                 "Choose another MP3 file and save again.")
                .arg(missed)
                .arg(count)
            + u'\n' + reasons.join(u'\n');
    }
    if (!options.autoGenerateTTS)
        co_return QString();
    // The silent points are gathered first, by id. A sound set by hand is therefore never
    // replaced, and the total in the progress text is known from the start.
    QList<QUuid> silent;
    for (const POIPackageWaypoint& waypoint : std::as_const(package.waypoints)) {
        if (!waypoint.audioRelativePath)
            silent.append(waypoint.id);
    }
    // The renderer is copied, so the loop can go on speaking without the view model.
    const SpeechRenderer speech = m_services.speech;
    QStringList unspoken;
    for (qsizetype i = 0; i < silent.size(); ++i) {
        // The point is looked up again in each round, since the sound attached in the round before
        // may have changed the list. One that is no longer there is passed over.
        const auto found = std::find_if(package.waypoints.begin(), package.waypoints.end(),
            [&silent, i](const POIPackageWaypoint& waypoint) { return waypoint.id == silent.at(i); });
        if (found == package.waypoints.end())
            continue;
        const QString name = found->name;
        report(QStringLiteral("Generating audio %1/%2…").arg(i + 1).arg(silent.size()));
        try {
            TemporaryAudioFile audio = co_await speech(name);
            // The list gets a copy of the handle and the local one stays until the sound is
            // attached, so the file is there for attachAudio() even when the area has gone.
            if (self)
                self->m_renderedAudio.push_back(audio);
            co_await store->attachAudio(silent.at(i), GuardedPath(audio.path()), package);
        } catch (const std::exception& error) {
            printLine(logTag + QStringLiteral("TTS / attachAudio failed for '") + name + QStringLiteral("': ")
                + QString::fromStdString(error.what()));
            // Each reason carries its point's name, so unlike in the per-file mode the lines are
            // not merged.
            unspoken.append(describePOIPackageAssetFailure(
                shownPOIPointName(name), POIPackageAsset::audio, std::current_exception()));
        }
    }
    if (unspoken.isEmpty())
        co_return QString();
    const QString lead = unspoken.size() == 1
        ? QStringLiteral("Auto-generate from name: 1 point got no spoken alert and was saved without one. Give it a "
                         "sound in its own editor, or save again to try once more.")
        : QStringLiteral("Auto-generate from name: %1 points got no spoken alert and were saved without one. Give "
                         "each a sound in its own editor, or save again to try once more.")
              .arg(unspoken.size());
    co_return lead + u'\n' + unspoken.join(u'\n');
}

QCoro::Task<> LibraryPOIAreaViewModel::applyFileOptions()
{
    // Refuses a second save while one runs. setSaving() below comes before the first suspension,
    // so two quick presses cannot both pass.
    if (!m_isEditingPackageFile || m_loadedFileKind != LibraryPOIFileKind::package || !m_loadedPackage
        || m_isSavingPackage)
        co_return;
    // The form, the package and the generation are copied here, and the save works on this
    // snapshot whatever happens to the members while it is suspended.
    const quint64 generation = m_contentGeneration;
    const POIPackageFileEditOptions options = m_fileOptions;
    const POIPackage loaded = *m_loadedPackage;
    setSaving(true, std::nullopt);
    QPointer<LibraryPOIAreaViewModel> self(this);

    setFileOptionsNotice(QString());
    std::optional<POIPackage> saved;
    QString failure;
    QString notice;
    try {
        std::shared_ptr<POIPackageWorkingCopy> copy = co_await POIPackageWorkingCopy::make(loaded.url);
        // The package is pointed at the working copy, so the sounds and the save that follow write
        // there and not into the library's package.
        POIPackage package = loaded;
        package.url = copy->url();
        package.fileType = options.fileType;
        if (options.categoryMode.isNamed()) {
            // A name of blanks alone is replaced: "  " becomes "POI", and " Fuel " becomes "Fuel".
            const QString name = options.categoryName.trimmed();
            package.categoryMode = POIPackageCategoryMode::named(name.isEmpty() ? QStringLiteral("POI") : name);
        } else {
            package.categoryMode = POIPackageCategoryMode::perSymbolType();
        }
        // The notice is not a failure: it lists points left without a sound, and the package is
        // saved all the same.
        notice = co_await applyAudioMode(options, loaded.url, package, generation);
        if (self && generation == m_contentGeneration)
            setSavingProgress(QStringLiteral("Saving package…"));
        saved = co_await commitPackage(std::move(package), std::move(copy));
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    if (!settleSave(generation, saved.has_value(), QStringLiteral("Failed to save package: ") + failure))
        co_return;
    // The task starts running at the call and is awaited at the very end, so the form closes and
    // the saving state ends without waiting for the whole package to be read.
    QCoro::Task<> reopened = openPackage(packageFolderName(*saved));
    // Over the reopened package's list, where the rider pressed Save (the open began above).
    setFileOptionsNotice(notice);
    setShowingWaypointList(true);
    cleanupTempFiles();
    setEditingFlags(false, m_isEditingPackageWaypoint, m_isNewPackageWaypointDraft);
    setEditingPackageFileOptions(POIPackageFileEditOptions::defaultOptions());
    // The saving state ends after the editing flag is cleared; the other way round, the form would
    // be open for another save for a moment.
    setSaving(false, std::nullopt);
    co_await std::move(reopened);
}

void LibraryPOIAreaViewModel::requestApplyFileOptions()
{
    applyFileOptions();
}

// ---- Waypoints ----

void LibraryPOIAreaViewModel::beginEditWaypoint(const POIPackageWaypoint& waypoint)
{
    // Waypoint and file options are never edited together: each start refuses while the other edit
    // is open.
    if (m_isEditingPackageWaypoint || m_isEditingPackageFile || !m_loadedPackage)
        return;
    // The draft comes before the flag, so an editor that opens on the flag has something to show.
    setEditingPackageWaypointDraft(LibraryPOIWaypoints::generatePOIEntry(waypoint, *m_loadedPackage));
    setEditingFlags(m_isEditingPackageFile, true, m_isNewPackageWaypointDraft);
}

void LibraryPOIAreaViewModel::beginEditWaypointById(const QString& id)
{
    if (!m_loadedPackage)
        return;
    // QUuid reads the id with or without braces and in either case, so the upper-case form
    // published by draftValue() matches too. An unknown id does nothing.
    const QUuid uuid(id);
    for (const POIPackageWaypoint& waypoint : std::as_const(m_loadedPackage->waypoints)) {
        if (waypoint.id == uuid) {
            beginEditWaypoint(waypoint);
            return;
        }
    }
}

void LibraryPOIAreaViewModel::resetWaypointFocus()
{
    // Read before endEditing(), which may clear the flag along with the rest of the edit.
    const bool wasNew = m_isNewPackageWaypointDraft;
    endEditing();
    // The waypoint that was never saved leaves the overlay.
    if (wasNew)
        setSelectedWaypoint(std::nullopt);
}

QCoro::Task<> LibraryPOIAreaViewModel::saveWaypointEdit()
{
    if (!m_isEditingPackageWaypoint || !m_draft || m_loadedFileKind != LibraryPOIFileKind::package || !m_loadedPackage
        || m_isSavingPackage)
        co_return;
    const quint64 generation = m_contentGeneration;
    const GeneratePOIEntry draft = *m_draft;
    const bool isNew = m_isNewPackageWaypointDraft;
    const POIPackage loaded = *m_loadedPackage;
    setSaving(true, std::nullopt);

    // The waypoint as it was before the edit; it stays empty for a new one. The comparison of
    // image and sound further down depends on it.
    std::optional<POIPackageWaypoint> previous;
    if (!isNew) {
        for (const POIPackageWaypoint& waypoint : loaded.waypoints) {
            if (waypoint.id == draft.id)
                previous = waypoint;
        }
        if (!previous) {
            // The edited waypoint is not in the package, so there is nothing to replace. The
            // saving state has begun already and must be ended here, as settleSave() is not
            // reached.
            setSaving(false, std::nullopt);
            co_return;
        }
    }

    QPointer<LibraryPOIAreaViewModel> self(this);
    POIPackageStore* store = m_services.packageStore;
    const auto progress = [&self, generation](const QString& text) {
        if (self && generation == self->m_contentGeneration)
            self->setSavingProgress(text);
    };
    std::optional<POIPackage> saved;
    QString failure;
    // Names the step under way. The catch block puts it before the reason, so it has to be changed
    // ahead of the call it describes.
    QString step = QStringLiteral("Failed to save package: ");
    try {
        std::shared_ptr<POIPackageWorkingCopy> copy = co_await POIPackageWorkingCopy::make(loaded.url);
        POIPackage package = loaded;
        package.url = copy->url();

        // Starting from the old waypoint keeps the fields that the draft does not carry; a new one
        // starts blank.
        POIPackageWaypoint updated = previous.value_or(POIPackageWaypoint {});
        updated.id = draft.id;
        updated.name = draft.name;
        // The position is taken from the draft for a new waypoint alone; an existing one keeps the
        // position stored in the package. A new one also starts without image and sound, which the
        // steps below attach.
        if (isNew) {
            updated.coordinate = draft.coordinate;
            updated.imageRelativePath.reset();
            updated.audioRelativePath.reset();
        }
        updated.symbol = POIPackageSymbolReference::fromEncoded(draft.symbol);
        updated.comment = draft.comment;
        updated.description = draft.poiDescription;
        // An alert needs both the switch and a distance of at least 1 metre: switched on with 250
        // it is stored as 250, and with 0 or switched off it is stored as none.
        updated.proximityDistanceMeters = draft.proximityAlertEnabled && draft.proximityAlertDistanceMeters >= 1
            ? std::optional<qint64>(draft.proximityAlertDistanceMeters)
            : std::nullopt;
        if (isNew) {
            package.waypoints.append(updated);
        } else {
            // Replaced in place, so the order of the package's list stays the same.
            for (POIPackageWaypoint& waypoint : package.waypoints) {
                if (waypoint.id == draft.id)
                    waypoint = updated;
            }
        }
        // Looks the waypoint up afresh on each use. The attach calls work on the same package
        // across a suspension, so a pointer kept from before might no longer be valid.
        const auto current = [&package, &draft]() -> POIPackageWaypoint* {
            for (POIPackageWaypoint& waypoint : package.waypoints) {
                if (waypoint.id == draft.id)
                    return &waypoint;
            }
            return nullptr;
        };

        // The old path is resolved against the loaded package, not the working copy, because the
        // draft was made from the loaded package and an untouched image must compare equal.
        const std::optional<QUrl> previousImage = previous && previous->imageRelativePath
            ? loaded.assetURL(*previous->imageRelativePath)
            : std::nullopt;
        // Three outcomes: the same file is left alone, another file is attached, and an emptied
        // field clears the path.
        if (!sameFile(previousImage, draft.imageURL)) {
            if (draft.imageURL) {
                step = QStringLiteral("Failed to update image: ");
                progress(QStringLiteral("Updating image…"));
                co_await store->attachImage(
                    draft.id, POIPackageStore::sourceOfAsset(*draft.imageURL, loaded.url), package);
            } else if (POIPackageWaypoint* waypoint = current()) {
                waypoint->imageRelativePath.reset();
            }
        }
        const std::optional<QUrl> previousAudio = previous && previous->audioRelativePath
            ? loaded.assetURL(*previous->audioRelativePath)
            : std::nullopt;
        // The sound follows the same three outcomes as the image.
        if (!sameFile(previousAudio, draft.audioURL)) {
            if (draft.audioURL) {
                step = QStringLiteral("Failed to update audio: ");
                progress(QStringLiteral("Updating audio…"));
                co_await store->attachAudio(
                    draft.id, POIPackageStore::sourceOfAsset(*draft.audioURL, loaded.url), package);
            } else if (POIPackageWaypoint* waypoint = current()) {
                waypoint->audioRelativePath.reset();
            }
        }
        if (const POIPackageWaypoint* waypoint = current()) {
            // A waypoint with a custom symbol gets that symbol embedded from the library; other
            // symbols need no such step.
            if (const std::optional<QUuid> custom = waypoint->symbol.customSymbolId()) {
                step = QStringLiteral("Failed to embed library symbol: ");
                co_await store->embedLibrarySymbol(*custom, package);
            }
        }
        // Set back to the general text; otherwise a failed save would be reported as a failed
        // image, sound or symbol.
        step = QStringLiteral("Failed to save package: ");
        progress(QStringLiteral("Saving package…"));
        saved = co_await commitPackage(std::move(package), std::move(copy));
    } catch (const std::exception&) {
        failure = describePOIPackageAssetError(std::current_exception());
    }
    if (!self)
        co_return;
    if (!settleSave(generation, saved.has_value(), step + failure))
        co_return;
    endMapEditing();
    QCoro::Task<> reopened = openPackage(packageFolderName(*saved));
    // Read after the reopening has begun, so it belongs to the reopened package. If it differs
    // once the read is done, other content was opened meanwhile and the selection is left alone.
    const quint64 reopenGeneration = m_contentGeneration;
    setShowingWaypointList(true);
    cleanupTempFiles();
    setEditingFlags(m_isEditingPackageFile, false, false);
    setEditingPackageWaypointDraft(std::nullopt);
    setSaving(false, std::nullopt);
    co_await std::move(reopened);
    // The saved waypoint is selected again once the package shows its saved state.
    if (!self || reopenGeneration != m_contentGeneration)
        co_return;
    const int row = m_waypointModel->rowOf(draft.id.toString());
    // A row below zero means the waypoint is not in the list, and then nothing is selected.
    if (row >= 0)
        selectWaypoint(loadedWaypoints().at(row));
}

void LibraryPOIAreaViewModel::requestSaveWaypointEdit()
{
    saveWaypointEdit();
}

QCoro::Task<> LibraryPOIAreaViewModel::deleteWaypoint(QUuid id)
{
    if (m_loadedFileKind != LibraryPOIFileKind::package || !m_loadedPackage || m_isEditingPackageWaypoint
        || m_isEditingPackageFile || m_isSavingPackage)
        co_return;
    const POIPackage loaded = *m_loadedPackage;
    // An unknown id ends the call before the saving state begins, so the package is not rewritten
    // for nothing.
    if (std::none_of(loaded.waypoints.begin(), loaded.waypoints.end(),
            [&id](const POIPackageWaypoint& waypoint) { return waypoint.id == id; }))
        co_return;
    const quint64 generation = m_contentGeneration;
    setSaving(true, std::nullopt);
    QPointer<LibraryPOIAreaViewModel> self(this);
    std::optional<POIPackage> saved;
    QString failure;
    try {
        std::shared_ptr<POIPackageWorkingCopy> copy = co_await POIPackageWorkingCopy::make(loaded.url);
        POIPackage package = loaded;
        package.url = copy->url();
        package.waypoints.removeIf([&id](const POIPackageWaypoint& waypoint) { return waypoint.id == id; });
        if (self && generation == m_contentGeneration)
            setSavingProgress(QStringLiteral("Saving package…"));
        saved = co_await commitPackage(std::move(package), std::move(copy));
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    if (!settleSave(generation, saved.has_value(), QStringLiteral("Failed to delete waypoint: ") + failure))
        co_return;
    // The selection goes before the package is reopened, so the details do not go on showing a
    // waypoint that no longer exists.
    setSelectedWaypoint(std::nullopt);
    QCoro::Task<> reopened = openPackage(packageFolderName(*saved));
    setShowingWaypointList(true);
    setSaving(false, std::nullopt);
    co_await std::move(reopened);
}

void LibraryPOIAreaViewModel::requestDeleteWaypoint(const QString& id)
{
    deleteWaypoint(QUuid(id));
}

QCoro::Task<QUrl> LibraryPOIAreaViewModel::renderSpeech(QString text)
{
    const SpeechRenderer speech = m_services.speech;
    // This and the other exceptions reach the caller when it awaits the task; errorMessage is not
    // touched here.
    if (!speech)
        throw std::runtime_error("Speech is not available.");
    QPointer<LibraryPOIAreaViewModel> self(this);
    TemporaryAudioFile audio = co_await speech(std::move(text));
    // The file lives while it is listed; a model gone meanwhile takes it away with it.
    if (!self)
        throw std::runtime_error("The POI area was closed.");
    // The local handle ends with the coroutine, so the listed copy is what keeps the file behind
    // the returned URL.
    m_renderedAudio.push_back(audio);
    co_return QUrl::fromLocalFile(audio.path());
}

} // namespace wl
