#pragma once

#include "model/ThemeDocument.h"
#include "model/ThemeFileItem.h"
#include "model/ThemeStorageLocation.h"
#include "model/TripSource.h"
#include "screens/themes/ThemeFileListModel.h"
#include "themes/ThemeFileService.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;
class Settings;

// The map themes of the window's navigator (over MTP or a mounted volume), one storage at
// a time: lists them, reads one theme into a document, writes an edited document back to
// its file and writes a copy of a document under a new name.
//
// Themes live only on a navigator: a folder or a single trip file as source lists nothing.
// Every listing carries a generation, so a listing that a newer one (or a change of
// source) has overtaken publishes nothing. Writes over MTP go to the navigator the user
// accepted (its serial), never to another one plugged in beside it; an edited theme
// replaces its file through the device file service, which first sends a canary (a
// navigator that does not take the file refuses it while the old theme is untouched),
// keeps a copy of the old file and puts it back when the new one does not arrive. A copy
// never takes the name of a theme already in the target folder.
//
// Lives on the GUI thread; file work runs in the services' executors. Operations that
// fail throw; what() (errorDescription) is the text to show.
class ThemeListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Themes area")
    Q_PROPERTY(wl::ThemeFileListModel* themeFiles READ themeFiles CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // "internal" or "sdCard".
    Q_PROPERTY(QString storageLocation READ storageLocationText NOTIFY storageLocationChanged)

public:
    struct Services {
        std::shared_ptr<GarminDeviceService> deviceService;
        Settings* settings = nullptr;
        QString downloadDirectory;
    };

    explicit ThemeListViewModel(QObject* parent = nullptr);
    ~ThemeListViewModel() override;

    // Tests hand in their own services; unset ones are the application's.
    void setServices(Services services);

    ThemeFileListModel* themeFiles() const { return m_files; }
    const QList<ThemeFileItem>& items() const { return m_files->items(); }
    bool isLoading() const { return m_isLoading; }
    const QString& errorMessage() const { return m_errorMessage; }

    // Kept under "theme.storageLocation"; anything but "sdCard" reads as internal storage.
    ThemeStorageLocation storageLocation();
    QString storageLocationText() { return rawValue(storageLocation()); }
    void setStorageLocation(ThemeStorageLocation location);

    const std::optional<TripSource>& source() const { return m_source; }
    // `deviceSerial`: the navigator the user accepted, which MTP work goes to (the first
    // navigator found when none is given). No source empties the list and its message; a
    // new source keeps the old list until the next listing, but no listing of the old
    // source publishes any more.
    void updateSource(std::optional<TripSource> source, std::optional<QString> deviceSerial = std::nullopt);
    // The root of the mounted volume for a volume source, else nothing.
    std::optional<QUrl> volumeURL() const;

    QCoro::Task<> loadThemes();
    // Never fails: a theme that cannot be read, downloaded or parsed gives nothing (logged).
    // A file refused unread (too large, or no regular file) is also told by themeFileRefused.
    QCoro::Task<std::optional<ThemeDocument>> loadThemeContent(
        std::optional<ThemeFileItem> item, std::optional<QUrl> volume);
    // Writes the document into the item's file: on the volume in place, over MTP in place of
    // the listed object. Throws the failing step's error.
    QCoro::Task<> saveTheme(ThemeDocument document, ThemeFileItem item, std::optional<QUrl> volume);
    // Writes the document, titled `newName`, as "<newName>.kmtf" into the themes folder of
    // `target`, then lists the shown storage again. The name must be one safe component and
    // must not be taken in that folder (letter case ignored): a copy never replaces a theme.
    QCoro::Task<> copyTheme(
        ThemeDocument document, QString newName, ThemeStorageLocation target, std::optional<QUrl> volume);

    // After a listing: the listed theme of the same name (letter case ignored) and storage
    // as `item` takes on its id, so that a choice held by id stays; nothing when it is gone.
    std::optional<ThemeFileItem> keepIdentity(const ThemeFileItem& item);

signals:
    void isLoadingChanged();
    void errorMessageChanged();
    void storageLocationChanged();
    // A listing published its items (or its failure).
    void listingFinished();
    // The theme file of the listed item `id` was refused unread; `message` says why.
    void themeFileRefused(const QUuid& id, const QString& message);

private:
    Services& services();
    void setLoading(bool loading);
    void setErrorMessage(const QString& message);
    // The themes folder of the volume for a storage: the existing one found without regard
    // to case, else where it would be.
    static QString volumeThemesFolder(const QUrl& volume, ThemeStorageLocation location);
    // A fresh folder in the download folder for one outgoing file.
    QString stagingPath(const QString& fileName);

    ThemeFileListModel* m_files;
    bool m_isLoading = false;
    QString m_errorMessage;
    std::optional<TripSource> m_source;
    std::optional<QString> m_deviceSerial;
    quint64 m_generation = 0;
    ThemeFileService m_themeFileService;
    Services m_services;
    std::unique_ptr<Settings> m_ownSettings;
};

} // namespace wl
