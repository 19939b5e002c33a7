#pragma once

#include "screens/common/FileChooser.h"
#include "screens/poidetail/POIAudioPlaybackController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace wl {

class POISpeechSource;

// What the POI detail overlay shows of one waypoint and what its controls do. The overlay
// owns one; its creator hands it the waypoint (the record of LibraryPOIWaypoints::
// waypointValue) and, for a package waypoint being edited, the draft (the record of
// LibraryPOIAreaViewModel::draftValue). The overlay changes nothing itself: every edit of
// the draft leaves as draftEdited(key, value) for the creator to store, where an absent
// value is an invalid QVariant.
//
// It owns the overlay's playback: switching to another waypoint stops the sound, so the
// audio of one waypoint never plays on while another is shown.
class POIDetailOverlayViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap waypoint READ waypoint WRITE setWaypoint NOTIFY waypointChanged)
    // A draft record while editing, anything else (null) otherwise.
    Q_PROPERTY(QVariant editDraft READ editDraft WRITE setEditDraft NOTIFY editDraftChanged)
    // A POISpeechSource; none: no speech generation.
    Q_PROPERTY(QObject* speechSource READ speechSource WRITE setSpeechSource NOTIFY speechSourceChanged)
    // The window's file chooser (a FileChooser) for the image and MP3 panels.
    Q_PROPERTY(QObject* fileChooser READ fileChooser WRITE setFileChooser NOTIFY fileChooserChanged)
    Q_PROPERTY(wl::POIAudioPlaybackController* audioPlayback READ audioPlayback CONSTANT)

    Q_PROPERTY(bool isEditing READ isEditing NOTIFY editDraftChanged)
    Q_PROPERTY(QString title READ title NOTIFY displayChanged)
    Q_PROPERTY(QString latitudeText READ latitudeText NOTIFY displayChanged)
    Q_PROPERTY(QString longitudeText READ longitudeText NOTIFY displayChanged)
    Q_PROPERTY(bool hasProximityAlert READ hasProximityAlert NOTIFY waypointChanged)
    Q_PROPERTY(QString proximityDistanceText READ proximityDistanceText NOTIFY waypointChanged)
    // The header's symbol: the waypoint's symbol image when it loads, else the thumbnail of
    // headerSymbolName.
    Q_PROPERTY(QUrl headerSymbolImage READ symbolImage NOTIFY waypointChanged)
    Q_PROPERTY(QString headerSymbolName READ headerSymbolName NOTIFY waypointChanged)
    Q_PROPERTY(bool showsSymbolSection READ showsSymbolSection NOTIFY waypointChanged)
    Q_PROPERTY(QUrl symbolImage READ symbolImage NOTIFY waypointChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY waypointChanged)
    Q_PROPERTY(QVariant comment READ comment NOTIFY waypointChanged)
    Q_PROPERTY(bool hasDescription READ hasDescription NOTIFY waypointChanged)
    Q_PROPERTY(QString descriptionText READ descriptionText NOTIFY waypointChanged)
    // The sanitised rich text, or "" when the description is shown as plain text.
    Q_PROPERTY(QString descriptionRichText READ descriptionRichText NOTIFY waypointChanged)
    Q_PROPERTY(QString descriptionLink READ descriptionLink NOTIFY waypointChanged)
    Q_PROPERTY(QStringList addressLines READ addressLines NOTIFY waypointChanged)
    // {icon, text} per present field: phone, phone2, email, link, fax.
    Q_PROPERTY(QVariantList contactRows READ contactRows NOTIFY waypointChanged)
    // The folder of the package the waypoint belongs to, or "" for none: its pictures and
    // symbol file are read only inside it, never through a link leading out of it.
    Q_PROPERTY(QString packageFolder READ packageFolder WRITE setPackageFolder NOTIFY waypointChanged)
    // The waypoint's images that can be read.
    Q_PROPERTY(QVariantList imageURLs READ imageURLs NOTIFY waypointChanged)
    // One line for each of the point's pictures that is not shown for what its file is (not
    // a regular file, unreadable, too large), naming the file and why; empty when none.
    Q_PROPERTY(QString unreadableImagesText READ unreadableImagesText NOTIFY waypointChanged)
    Q_PROPERTY(QUrl audioURL READ audioURL NOTIFY waypointChanged)
    Q_PROPERTY(QString deletionMessage READ deletionMessage NOTIFY waypointChanged)

    Q_PROPERTY(QString draftName READ draftName NOTIFY editDraftChanged)
    Q_PROPERTY(QString draftSymbol READ draftSymbol NOTIFY editDraftChanged)
    Q_PROPERTY(bool draftAlertEnabled READ draftAlertEnabled NOTIFY editDraftChanged)
    Q_PROPERTY(QString draftDistanceText READ draftDistanceText NOTIFY editDraftChanged)
    Q_PROPERTY(QString draftComment READ draftComment NOTIFY editDraftChanged)
    Q_PROPERTY(QString draftDescription READ draftDescription NOTIFY editDraftChanged)
    // The draft's image when it can be read as an image, else an empty URL.
    Q_PROPERTY(QUrl draftImage READ draftImage NOTIFY editDraftChanged)
    Q_PROPERTY(QUrl draftAudioURL READ draftAudioURL NOTIFY editDraftChanged)
    Q_PROPERTY(QString audioChooseTooltip READ audioChooseTooltip NOTIFY editDraftChanged)
    Q_PROPERTY(bool canGenerateAudio READ canGenerateAudio NOTIFY generationChanged)
    Q_PROPERTY(bool isGeneratingAudio READ isGeneratingAudio NOTIFY generationChanged)
    // The message of the "Audio generation failed" alert, or "" while it is down.
    Q_PROPERTY(QString audioGenerationError READ audioGenerationError NOTIFY generationChanged)
    Q_PROPERTY(QString playbackIcon READ playbackIcon NOTIFY playbackChanged)
    Q_PROPERTY(QString playbackTooltip READ playbackTooltip NOTIFY playbackChanged)

public:
    explicit POIDetailOverlayViewModel(QObject* parent = nullptr);
    ~POIDetailOverlayViewModel() override;

    const QVariantMap& waypoint() const { return m_waypoint; }
    void setWaypoint(const QVariantMap& waypoint);
    const QString& packageFolder() const { return m_packageFolder; }
    void setPackageFolder(const QString& folder);
    const QVariant& editDraft() const { return m_editDraft; }
    void setEditDraft(const QVariant& draft);
    QObject* speechSource() const;
    void setSpeechSource(QObject* source);
    QObject* fileChooser() const { return m_chooser.object(); }
    void setFileChooser(QObject* chooser);
    POIAudioPlaybackController* audioPlayback() const { return m_playback; }

    bool isEditing() const { return m_editDraft.typeId() == QMetaType::QVariantMap; }
    QString title() const;
    QString latitudeText() const;
    QString longitudeText() const;
    bool hasProximityAlert() const;
    QString proximityDistanceText() const;
    QUrl symbolImage() const;
    QString headerSymbolName() const;
    bool showsSymbolSection() const;
    QString symbolName() const;
    QVariant comment() const;
    bool hasDescription() const;
    QString descriptionText() const;
    QString descriptionRichText() const;
    QString descriptionLink() const;
    QStringList addressLines() const;
    QVariantList contactRows() const;
    QVariantList imageURLs() const;
    QString unreadableImagesText() const;
    QUrl audioURL() const;
    QString deletionMessage() const;

    QString draftName() const;
    QString draftSymbol() const;
    bool draftAlertEnabled() const;
    QString draftDistanceText() const;
    QString draftComment() const;
    QString draftDescription() const;
    QUrl draftImage() const;
    QUrl draftAudioURL() const;
    QString audioChooseTooltip() const;
    bool canGenerateAudio() const;
    bool isGeneratingAudio() const { return m_isGeneratingAudio; }
    const QString& audioGenerationError() const { return m_audioGenerationError; }
    QString playbackIcon() const;
    QString playbackTooltip() const;

    // Playback of the shown waypoint's sound, or of the draft's.
    Q_INVOKABLE void togglePlayback(const QUrl& url);
    Q_INVOKABLE void stopPlayback();
    // The text editors: "name" as typed; "comment" and "poiDescription" absent when empty.
    Q_INVOKABLE void setDraftText(const QString& key, const QString& text);
    Q_INVOKABLE void setDraftAlertEnabled(bool enabled);
    // A whole number in the user's locale; text that does not parse changes nothing (false).
    Q_INVOKABLE bool setDraftDistanceText(const QString& text);
    Q_INVOKABLE void chooseSymbol(const QString& reference);
    // The description toolbar.
    Q_INVOKABLE void wrapDescription(const QString& tag);
    Q_INVOKABLE void appendDescriptionLineBreak();
    Q_INVOKABLE void chooseImage();
    Q_INVOKABLE void clearImage();
    Q_INVOKABLE void chooseAudio();
    Q_INVOKABLE void removeAudio();
    Q_INVOKABLE void generateAudioFromName();
    Q_INVOKABLE void clearAudioGenerationError();

    // A package folder's path for the symbol picker.
    Q_INVOKABLE static QString localPath(const QUrl& url) { return url.toLocalFile(); }
    // The draft a package waypoint starts from when its model holds none.
    Q_INVOKABLE static QVariantMap draftFromWaypoint(const QVariantMap& waypoint);
    static QStringList addressLinesOf(const QVariantMap& address);
    static QVariantList contactRowsOf(const QVariantMap& contact);
    static QString deletionMessageFor(const QString& name);

signals:
    void waypointChanged();
    void editDraftChanged();
    void displayChanged();
    void speechSourceChanged();
    void fileChooserChanged();
    void generationChanged();
    void playbackChanged();
    void draftEdited(const QString& key, const QVariant& value);

private:
    QVariantMap draft() const { return m_editDraft.toMap(); }
    QString waypointText(const QString& key) const;
    void setGenerating(bool generating);
    void setAudioGenerationError(const QString& message);
    QCoro::Task<> generate(QString name);

    QVariantMap m_waypoint;
    QString m_packageFolder;
    QVariant m_editDraft;
    QPointer<POISpeechSource> m_speech;
    FileChooserHandle m_chooser;
    POIAudioPlaybackController* m_playback;
    bool m_isGeneratingAudio = false;
    // Counts the edits shown: a sound rendered for an earlier one is dropped.
    quint64 m_edit = 0;
    QString m_audioGenerationError;
};

} // namespace wl
