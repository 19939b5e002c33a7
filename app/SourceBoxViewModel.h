#pragma once

#include "model/TripLoadingMode.h"
#include "screens/common/TripSourceBox.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace wl {

class FileChooser;
class Settings;
class TripSourceLoader;

// The source box at the top of the sidebar: the Load menu's mode, kept in the settings
// under "selectedLoadingMode" ("volume" until a mode is picked), and the "Load" action. A
// mode picked in the menu loads nothing; "Load" starts an MTP load at once or asks the
// file chooser for the volume, folder or trip file and hands the choice to the loader.
class SourceBoxViewModel : public QObject, public TripSourceBox {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selectedMode READ selectedModeText WRITE setSelectedModeText NOTIFY selectedModeChanged)
    Q_PROPERTY(QString selectedModeTitle READ selectedModeTitle NOTIFY selectedModeChanged)
    Q_PROPERTY(QString selectedModeSymbol READ selectedModeSymbol NOTIFY selectedModeChanged)
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)
    Q_PROPERTY(QObject* fileChooser READ fileChooserObject WRITE setFileChooserObject NOTIFY canLoadChanged)
    Q_PROPERTY(bool canLoad READ canLoad NOTIFY canLoadChanged)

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
    QObject* fileChooserObject() const { return m_chooserObject; }
    void setFileChooserObject(QObject* chooser);
    void setFileChooser(FileChooser* chooser, QObject* lifetime);
    // The trip list that loads a chosen source; not owned. Without one "Load" is disabled,
    // so the box never offers an action that would do nothing.
    void setLoader(TripSourceLoader* loader) override;
    bool canLoad() const;

    // Reads the mode once, then loads over MTP or opens the matching panel.
    Q_INVOKABLE void load() override;

    QString selectedModeText() const;
    void setSelectedModeText(const QString& mode);
    QString selectedModeTitle() const { return title(selectedMode()); }
    QString selectedModeSymbol() const { return symbol(selectedMode()); }
    QVariantList modes() const;

signals:
    void selectedModeChanged();
    void canLoadChanged();

private:
    Settings* m_settings = nullptr;
    QPointer<QObject> m_chooserObject;
    FileChooser* m_chooser = nullptr;
    TripSourceLoader* m_loader = nullptr;
};

} // namespace wl
