#pragma once

#include "screens/common/FileChooser.h"
#include "model/TripLoadingMode.h"
#include "screens/common/TripSourceBox.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace wl {

class Settings;
class TripSourceLoader;

// The source box at the top of the sidebar: the Load menu's mode, kept in the settings
// under "selectedLoadingMode" ("volume" until a mode is picked), and the "Load" action. A
// mode picked in the menu loads nothing; "Load" starts an MTP load at once or asks the
// file chooser for the volume, folder or trip file and hands the choice to the loader.
// With a loaded source the box names it (its kind and name) and offers to drop it
// ("Disconnect" for a navigator over MTP, "Change" otherwise); below it the sidebar shows
// the load under way and the failure of the last load with "Retry", whether or not a
// source was active.
class SourceBoxViewModel : public QObject, public TripSourceBox {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selectedMode READ selectedModeText WRITE setSelectedModeText NOTIFY selectedModeChanged)
    Q_PROPERTY(QString selectedModeTitle READ selectedModeTitle NOTIFY selectedModeChanged)
    Q_PROPERTY(QString selectedModeSymbol READ selectedModeSymbol NOTIFY selectedModeChanged)
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)
    Q_PROPERTY(QObject* fileChooser READ fileChooserObject WRITE setFileChooserObject NOTIFY canLoadChanged)
    Q_PROPERTY(bool canLoad READ canLoad NOTIFY canLoadChanged)
    // The loaded face: shown while a source is loaded.
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY loaderStateChanged)
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY loaderStateChanged)
    Q_PROPERTY(QString sourceSymbol READ sourceSymbol NOTIFY loaderStateChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY loaderStateChanged)
    Q_PROPERTY(QString dropTitle READ dropTitle NOTIFY loaderStateChanged)
    // "Scanning trip files..." while a load runs.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loaderStateChanged)
    // The error row: empty when the last load went well.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY loaderStateChanged)

public:
    // Over the application's own settings store.
    explicit SourceBoxViewModel(QObject* parent = nullptr);
    // Over the given store, which must outlive this object.
    explicit SourceBoxViewModel(Settings* settings, QObject* parent = nullptr);
    ~SourceBoxViewModel() override;

    static QString title(TripLoadingMode mode);
    static QString symbol(TripLoadingMode mode);

    TripLoadingMode selectedMode() const;
    void setSelectedMode(TripLoadingMode mode);

    // A chooser object must also implement FileChooser; it is not owned.
    QObject* fileChooserObject() const { return m_chooser.object(); }
    void setFileChooserObject(QObject* chooser);
    void setFileChooser(FileChooser* chooser, QObject* lifetime);
    // The trip list that loads a chosen source; not owned. Without one "Load" is disabled,
    // so the box never offers an action that would do nothing.
    void setLoader(TripSourceLoader* loader) override;
    bool canLoad() const;

    // Reads the mode once, then loads over MTP or opens the matching panel.
    Q_INVOKABLE void load() override;
    // The loader's source, load or error changed.
    void showLoaderState() override { emit loaderStateChanged(); }
    // "Disconnect" and "Change": the source is dropped; the box shows its empty face again.
    Q_INVOKABLE void drop();
    // "Retry": the active source is loaded again; without one, the stored mode as "Load" would.
    Q_INVOKABLE void retry();

    bool hasSource() const;
    QString sourceTitle() const;
    QString sourceSymbol() const;
    QString sourceName() const;
    QString dropTitle() const;
    bool isLoading() const;
    QString errorMessage() const;

    QString selectedModeText() const;
    void setSelectedModeText(const QString& mode);
    QString selectedModeTitle() const { return title(selectedMode()); }
    QString selectedModeSymbol() const { return symbol(selectedMode()); }
    QVariantList modes() const;

signals:
    void selectedModeChanged();
    void canLoadChanged();
    // The loader's source, load or error changed (the loader raises it, and so does a new loader).
    void loaderStateChanged();

private:
    Settings* m_settings = nullptr;
    FileChooserHandle m_chooser;
    TripSourceLoader* m_loader = nullptr;
};

} // namespace wl
