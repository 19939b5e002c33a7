#pragma once

#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/ImportWaypointsTableModel.h"
#include "screens/import/SymbolReferenceLookup.h"
#include "screens/import/WaypointStepViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace wl {

// The waypoints page of the wizard's data step: builds the page's WaypointStepViewModel
// for the wizard's session when the wizard is given, and holds what the page's toolbar,
// table, source and format panels and symbol pickers need beyond it: the labels of the
// two "all" buttons (from the waypoints the source choices show), the bulk symbol, POI
// symbol and distance values, the category name being typed, and the waypoint whose
// symbol the table's picker edits. Commands write into the step model at once.
//
// The bulk edits of the step model announce each waypoint; the labels follow the last of
// a run of such announcements, once, on the next turn of the event loop.
class WizardWaypointsStepViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::GPXImportWizardViewModel* wizard READ wizard WRITE setWizard NOTIFY stepChanged)
    Q_PROPERTY(wl::WaypointStepViewModel* step READ step NOTIFY stepChanged)
    Q_PROPERTY(wl::ImportWaypointsTableModel* table READ table NOTIFY stepChanged)
    // The file has a standalone waypoint or a route with a point (else the empty state).
    Q_PROPERTY(bool showsContent READ showsContent NOTIFY stepChanged)
    Q_PROPERTY(bool standaloneAvailable READ standaloneAvailable NOTIFY stepChanged)
    Q_PROPERTY(bool routePointsAvailable READ routePointsAvailable NOTIFY stepChanged)
    Q_PROPERTY(bool subPointsEnabled READ subPointsEnabled NOTIFY subPointsEnabledChanged)
    Q_PROPERTY(QString importAllLabel READ importAllLabel NOTIFY labelsChanged)
    Q_PROPERTY(QString alertsAllLabel READ alertsAllLabel NOTIFY labelsChanged)
    Q_PROPERTY(QString bulkSymbol READ bulkSymbol WRITE setBulkSymbol NOTIFY bulkChanged)
    Q_PROPERTY(QString bulkPoiSymbol READ bulkPoiSymbol WRITE setBulkPoiSymbol NOTIFY bulkChanged)
    Q_PROPERTY(QString bulkDistanceText READ bulkDistanceText WRITE setBulkDistanceText NOTIFY bulkChanged)
    // 0 one category per symbol type, 1 named category.
    Q_PROPERTY(int categoryModeIndex READ categoryModeIndex WRITE setCategoryModeIndex NOTIFY categoryChanged)
    Q_PROPERTY(QString namedCategoryText READ namedCategoryText WRITE setNamedCategoryText NOTIFY categoryChanged)
    // The waypoint whose symbol the table's picker edits; empty while it is closed.
    Q_PROPERTY(QString pickerWaypointID READ pickerWaypointID NOTIFY pickerChanged)
    Q_PROPERTY(bool pickerIsPoiSymbol READ pickerIsPoiSymbol NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerSymbol READ pickerSymbol WRITE setPickerSymbol NOTIFY pickerChanged)

public:
    explicit WizardWaypointsStepViewModel(QObject* parent = nullptr);
    ~WizardWaypointsStepViewModel() override;

    GPXImportWizardViewModel* wizard() const { return m_wizard; }
    // Builds the step model for the wizard's current session, once.
    void setWizard(GPXImportWizardViewModel* wizard);
    // For tests and other owners: the step model over a session and settings of their own.
    void setStep(std::unique_ptr<WaypointStepViewModel> step, QString customSymbolsDirectory = {});
    WaypointStepViewModel* step() const { return m_step.get(); }
    ImportWaypointsTableModel* table() const { return m_table.get(); }

    bool showsContent() const;
    bool standaloneAvailable() const;
    bool routePointsAvailable() const;
    bool subPointsEnabled() const;
    QString importAllLabel() const;
    QString alertsAllLabel() const;

    // Page shown: the duplicate marks are refreshed on a worker thread; they land on a later
    // turn of the event loop.
    Q_INVOKABLE void pageShown();
    // Page gone: the choices go into the session.
    Q_INVOKABLE void pageHidden();

    // Toolbar.
    Q_INVOKABLE void toggleImportForAll();
    Q_INVOKABLE void toggleAlertsForAll();
    const QString& bulkSymbol() const { return m_bulkSymbol; }
    // A new value goes to every waypoint at once; the same value again changes nothing.
    void setBulkSymbol(const QString& symbol);
    const QString& bulkPoiSymbol() const { return m_bulkPoiSymbol; }
    void setBulkPoiSymbol(const QString& symbol);
    Q_INVOKABLE void clearPOISymbolForAll();
    const QString& bulkDistanceText() const { return m_bulkDistanceText; }
    void setBulkDistanceText(const QString& text);
    // Refills the distance text from the step's default distance before the dialog shows.
    Q_INVOKABLE void prepareBulkDistance();
    // A whole number of at least 1 goes to every waypoint (held to what a POI file can
    // hold); anything else changes nothing. True when it was applied.
    Q_INVOKABLE bool applyBulkDistance();

    // Format panel.
    int categoryModeIndex() const;
    void setCategoryModeIndex(int index);
    const QString& namedCategoryText() const { return m_namedCategoryText; }
    // Sets the named category with the text exactly as typed.
    void setNamedCategoryText(const QString& text);
    // The panel appears: a named category shows its name.
    Q_INVOKABLE void formatPanelShown();

    // Rows, by waypoint id (the table's text form); an id no longer there changes nothing.
    Q_INVOKABLE void setShouldImport(const QString& id, bool on);
    Q_INVOKABLE void setAlertEnabled(const QString& id, bool on);
    Q_INVOKABLE void beginNameEdit(const QString& id);
    Q_INVOKABLE void commitNameEdit();
    Q_INVOKABLE void cancelNameEdit();
    Q_INVOKABLE void beginDistanceEdit(const QString& id);
    Q_INVOKABLE void commitDistanceEdit();
    Q_INVOKABLE void cancelDistanceEdit();
    Q_INVOKABLE void clearPOISymbol(const QString& id);
    Q_INVOKABLE void openSymbolPicker(const QString& id, bool poiSymbol);
    Q_INVOKABLE void closeSymbolPicker();
    QString pickerWaypointID() const;
    bool pickerIsPoiSymbol() const { return m_pickerIsPoiSymbol; }
    const QString& pickerSymbol() const { return m_pickerSymbol; }
    // While the picker is open a new value goes into the waypoint at once.
    void setPickerSymbol(const QString& symbol);

signals:
    void stepChanged();
    void subPointsEnabledChanged();
    void labelsChanged();
    void bulkChanged();
    void categoryChanged();
    void pickerChanged();

private:
    void scheduleLabels();
    bool allShownHave(bool GPXImportWaypoint::* flag) const;

    QPointer<GPXImportWizardViewModel> m_wizard;
    std::unique_ptr<WaypointStepViewModel> m_step;
    std::unique_ptr<SymbolReferenceLookup> m_symbols;
    std::unique_ptr<ImportWaypointsTableModel> m_table;
    QString m_bulkSymbol = QStringLiteral("Waypoint");
    QString m_bulkPoiSymbol = QStringLiteral("Waypoint");
    QString m_bulkDistanceText = QStringLiteral("100");
    QString m_namedCategoryText;
    std::optional<QUuid> m_pickerWaypointID;
    bool m_pickerIsPoiSymbol = false;
    QString m_pickerSymbol = QStringLiteral("Waypoint");
    bool m_labelsPending = false;
};

} // namespace wl
