#pragma once

#include "screens/common/AreaController.h"
#include "screens/common/FileChooser.h"
#include "screens/vehicles/VehicleCreationContext.h"
#include "screens/vehicles/VehicleDetailViewModel.h"
#include "screens/vehicles/VehicleListViewModel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace wl {

class LibraryFolderPickerViewModel;
class TripListViewModel;

// The navigator's vehicles area of the main window: the list of its vehicle icon files,
// "Create Vehicle…" and "Import Vehicle…" below it, and the selected file's detail filling
// the detail column with "Save to Library". It owns the window's one vehicle detail model
// and the creation context that the "Create Vehicle" window reads; the library's vehicles
// area shares both. Lives on the GUI thread, owned by the window.
class VehiclesAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::VehicleListViewModel* list READ list CONSTANT)
    Q_PROPERTY(wl::VehicleDetailViewModel* detail READ detail CONSTANT)
    Q_PROPERTY(wl::VehicleCreationContext* creationContext READ creationContext CONSTANT)
    Q_PROPERTY(bool hasDetailFile READ hasDetailFile NOTIFY selectionChanged)
    Q_PROPERTY(QString detailName READ detailName NOTIFY selectionChanged)
    Q_PROPERTY(bool detailIsActive READ detailIsActive NOTIFY selectionChanged)
    Q_PROPERTY(bool offersSaveToLibrary READ offersSaveToLibrary CONSTANT)
    Q_PROPERTY(QObject* libraryPicker READ libraryPicker NOTIFY libraryPickerChanged)
    Q_PROPERTY(QString saveMessage READ saveMessage WRITE setSaveMessage NOTIFY saveMessageChanged)
    Q_PROPERTY(bool canCreateVehicle READ canCreateVehicle NOTIFY windowOpenerChanged)

public:
    explicit VehiclesAreaController(QObject* parent = nullptr);
    ~VehiclesAreaController() override;

    QUrl screen() const override;
    QUrl columnScreen() const override;
    QUrl windowSheets() const override;
    bool hasSelection() const override { return hasDetailFile(); }
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;

    VehicleListViewModel* list() const { return m_list; }
    VehicleDetailViewModel* detail() const { return m_detail; }
    VehicleCreationContext* creationContext() const { return m_context; }
    void setTripList(TripListViewModel* tripList);
    void setFileChooser(QObject* chooser);
    // Opens the "Create Vehicle" window (the window's window manager).
    void setWindowOpener(std::function<void()> opener);
    bool canCreateVehicle() const { return bool(m_openCreationWindow); }
    void openCreationWindow() const;

    bool hasDetailFile() const;
    QString detailName() const;
    bool detailIsActive() const;
    bool offersSaveToLibrary() const { return true; }
    QObject* libraryPicker() const;
    QString saveMessage() const { return m_saveMessage; }
    void setSaveMessage(const QString& text);
    // The library folder "Save to Library" writes into; a test may put it elsewhere.
    void setLibraryRoot(QString root) { m_libraryRoot = std::move(root); }

    Q_INVOKABLE void selectVehicle(const QString& id);
    Q_INVOKABLE void closeDetail();
    Q_INVOKABLE void createVehicle();
    Q_INVOKABLE void importVehicle();
    // "Save to Library": the folder picker, then the shown file's bytes as "<name>.srf".
    Q_INVOKABLE void requestSaveToLibrary();
    Q_INVOKABLE void saveToLibrary(const QStringList& path);
    Q_INVOKABLE void cancelSaveToLibrary();

signals:
    void libraryPickerChanged();
    void saveMessageChanged();
    void windowOpenerChanged();

protected:
    void shownChanged() override;

private:
    void sourceChanged();
    void sourceReloaded();
    std::optional<QUrl> volumeURL() const;

    VehicleListViewModel* m_list;
    VehicleDetailViewModel* m_detail;
    VehicleCreationContext* m_context;
    QPointer<TripListViewModel> m_tripList;
    LibraryFolderPickerViewModel* m_picker = nullptr;
    std::function<void()> m_openCreationWindow;
    // The source the shown area listed; a reload of that same source lists it again.
    std::optional<TripSource> m_listedSource;
    QString m_saveMessage;
    QString m_libraryRoot;
};

} // namespace wl
