/*
 * Connects the waypoints page to a WaypointStepViewModel, to which it passes the edits. setWizard
 * or setStep has to supply that step first; until then nothing is forwarded and the queries give
 * defaults. The page names waypoints by id text, which is parsed here before a call goes on, and
 * the step's signals come back as change signals of this class. The bulk values, the category name
 * and the picker's state are kept here, beside the step. The table and the symbol lookup are
 * rebuilt with each new step.
 */
#include "screens/import/WizardWaypointsStepViewModel.h"

#include "screens/import/GPXImportWizardViewModel.h"

#include <QMetaObject>

namespace wl {

namespace {

// QUuid yields the null id for text it cannot parse, so malformed text, empty text and the null id
// itself all give nothing, and the callers then skip the edit.
std::optional<QUuid> idOf(const QString& text)
{
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

// The pointer refers into the list passed in and must not be used after that list changes or goes
// away.
const GPXImportWaypoint* find(const QList<GPXImportWaypoint>& waypoints, const QUuid& id)
{
    for (const auto& waypoint : waypoints) {
        if (waypoint.id == id)
            return &waypoint;
    }
    return nullptr;
}

bool isNamed(const GPXWaypointImportConfig::POICategoryMode& mode)
{
    return mode.kind() == GPXWaypointImportConfig::POICategoryMode::Kind::namedCategory;
}

} // namespace

WizardWaypointsStepViewModel::WizardWaypointsStepViewModel(QObject* parent)
    : QObject(parent)
{
}

WizardWaypointsStepViewModel::~WizardWaypointsStepViewModel()
{
    // The table watches the step model: it goes first.
    m_table.reset();
}

void WizardWaypointsStepViewModel::setWizard(GPXImportWizardViewModel* wizard)
{
    // The first wizard stays for good: a null or a second one is ignored, so edits under way are
    // not replaced.
    if (!wizard || m_wizard)
        return;
    m_wizard = wizard;
    setStep(std::make_unique<WaypointStepViewModel>(wizard->session(), wizard->settings(), wizard->takeStartingWaypoints()));
}

void WizardWaypointsStepViewModel::setStep(std::unique_ptr<WaypointStepViewModel> step, QString customSymbolsDirectory)
{
    // The order matters. The table holds plain pointers to the step and the lookup, so it goes
    // before either is replaced and is made again once both exist. Connections to the old step end
    // with that step, so none is doubled.
    m_table.reset();
    m_step = std::move(step);
    m_symbols = std::make_unique<SymbolReferenceLookup>(std::move(customSymbolsDirectory));
    m_table = std::make_unique<ImportWaypointsTableModel>(m_step.get(), m_symbols.get());
    connect(m_step.get(), &WaypointStepViewModel::waypointsChanged, this, &WizardWaypointsStepViewModel::scheduleLabels);
    connect(m_step.get(), &WaypointStepViewModel::sourcesChanged, this, [this] {
        emit subPointsEnabledChanged();
        scheduleLabels();
    });
    connect(m_step.get(), &WaypointStepViewModel::waypointListReplaced, this,
        &WizardWaypointsStepViewModel::subPointsEnabledChanged);
    connect(m_step.get(), &WaypointStepViewModel::exportChanged, this, &WizardWaypointsStepViewModel::categoryChanged);
    // The connections above report only later changes, so everything that reads from the step is
    // announced once for the new one.
    emit stepChanged();
    emit subPointsEnabledChanged();
    emit labelsChanged();
    emit categoryChanged();
}

bool WizardWaypointsStepViewModel::showsContent() const
{
    return m_step && m_step->session()->analysisResult() && (standaloneAvailable() || routePointsAvailable());
}

bool WizardWaypointsStepViewModel::standaloneAvailable() const
{
    // The conditional yields a temporary optional, which the const reference keeps alive until the
    // function ends. Having no step thus reads the same as having no analysis.
    const auto& analysis = m_step ? m_step->session()->analysisResult() : std::nullopt;
    return analysis && analysis->waypointCount >= 1;
}

bool WizardWaypointsStepViewModel::routePointsAvailable() const
{
    const auto& analysis = m_step ? m_step->session()->analysisResult() : std::nullopt;
    // One route with a single point is enough; an analysis without routes gives false.
    return analysis
        && std::any_of(analysis->routes.begin(), analysis->routes.end(),
            [](const auto& route) { return route.routePointCount >= 1; });
}

bool WizardWaypointsStepViewModel::subPointsEnabled() const
{
    return m_step && routePointsAvailable() && m_step->includeRoutePoints() && m_step->hasViaAndShapingPoints();
}

// Gathers many changes into one signal: if a bulk edit reports 200 changes before control returns
// to the event loop, labelsChanged is sent once, after them. Without this the labels would walk
// the whole waypoint list for each change.
void WizardWaypointsStepViewModel::scheduleLabels()
{
    if (m_labelsPending)
        return;
    m_labelsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the emit, so a change made by a listener can queue another round
            // instead of being swallowed.
            m_labelsPending = false;
            emit labelsChanged();
        },
        Qt::QueuedConnection);
}

// Takes the flag as a member pointer, so import and alerts share one test. Waypoints the step does
// not admit are passed over, and with none left the answer is true, which makes the label
// "Deselect all".
bool WizardWaypointsStepViewModel::allShownHave(bool GPXImportWaypoint::* flag) const
{
    if (!m_step)
        return true;
    for (const auto& waypoint : m_step->waypoints()) {
        if (m_step->admits(waypoint) && !(waypoint.*flag))
            return false;
    }
    return true;
}

QString WizardWaypointsStepViewModel::importAllLabel() const
{
    return allShownHave(&GPXImportWaypoint::shouldImport) ? QStringLiteral("Deselect all") : QStringLiteral("Select all");
}

QString WizardWaypointsStepViewModel::alertsAllLabel() const
{
    return allShownHave(&GPXImportWaypoint::proximityAlertEnabled) ? QStringLiteral("Deselect all alerts")
                                                                    : QStringLiteral("Select all alerts");
}

void WizardWaypointsStepViewModel::pageShown()
{
    if (m_step)
        m_step->startDuplicateCheck();
}

void WizardWaypointsStepViewModel::pageHidden()
{
    // The edits are held in the step; leaving the page is when this class has them written to the
    // session.
    if (m_step)
        m_step->writeToSession();
}

void WizardWaypointsStepViewModel::toggleImportForAll()
{
    // Uses the same test as the label, so the action does what the label says. With two of three
    // shown waypoints selected the label is "Select all" and true is passed; with all three,
    // false.
    if (m_step)
        m_step->setImportForAll(!allShownHave(&GPXImportWaypoint::shouldImport));
}

void WizardWaypointsStepViewModel::toggleAlertsForAll()
{
    if (m_step)
        m_step->setProximityAlertForAll(!allShownHave(&GPXImportWaypoint::proximityAlertEnabled));
}

void WizardWaypointsStepViewModel::setBulkSymbol(const QString& symbol)
{
    if (symbol == m_bulkSymbol)
        return;
    m_bulkSymbol = symbol;
    emit bulkChanged();
    if (m_step)
        m_step->setSymbolForAll(symbol);
}

void WizardWaypointsStepViewModel::setBulkPoiSymbol(const QString& symbol)
{
    if (symbol == m_bulkPoiSymbol)
        return;
    m_bulkPoiSymbol = symbol;
    emit bulkChanged();
    if (m_step)
        m_step->setPOISymbolForAll(symbol);
}

void WizardWaypointsStepViewModel::clearPOISymbolForAll()
{
    // No value is not the same as an empty string: openSymbolPicker falls back to the resolved
    // symbol only when poiSymbol has no value.
    if (m_step)
        m_step->setPOISymbolForAll(std::nullopt);
}

void WizardWaypointsStepViewModel::setBulkDistanceText(const QString& text)
{
    if (text == m_bulkDistanceText)
        return;
    // Only stores the text. Unlike the bulk symbols, it reaches the waypoints later, through
    // applyBulkDistance.
    m_bulkDistanceText = text;
    emit bulkChanged();
}

void WizardWaypointsStepViewModel::prepareBulkDistance()
{
    if (m_step)
        setBulkDistanceText(QString::number(m_step->defaultProximityAlertDistance()));
}

bool WizardWaypointsStepViewModel::applyBulkDistance()
{
    const auto value = WaypointStepViewModel::parseWholeNumber(m_bulkDistanceText);
    // The smallest accepted distance is 1. Text such as "0" or "abc" returns false and leaves the
    // waypoints as they were.
    if (!m_step || !value || *value < 1)
        return false;
    m_step->setProximityDistanceForAll(*value);
    return true;
}

int WizardWaypointsStepViewModel::categoryModeIndex() const
{
    return m_step && isNamed(m_step->poiCategoryMode()) ? 1 : 0;
}

void WizardWaypointsStepViewModel::setCategoryModeIndex(int index)
{
    if (!m_step)
        return;
    // The typed name outlives a change of mode: after "Trips", index 0 and then index 1 pass
    // "Trips" again. Any index other than 1 means per symbol type.
    m_step->setPoiCategoryMode(index == 1
            ? GPXWaypointImportConfig::POICategoryMode::namedCategory(m_namedCategoryText)
            : GPXWaypointImportConfig::POICategoryMode::perSymbolType());
}

void WizardWaypointsStepViewModel::setNamedCategoryText(const QString& text)
{
    if (text != m_namedCategoryText) {
        m_namedCategoryText = text;
        emit categoryChanged();
    }
    // Runs even when the text is unchanged, so entering a name also switches the step to the named
    // category.
    if (m_step)
        m_step->setPoiCategoryMode(GPXWaypointImportConfig::POICategoryMode::namedCategory(text));
}

void WizardWaypointsStepViewModel::formatPanelShown()
{
    if (!m_step || !isNamed(m_step->poiCategoryMode()))
        return;
    // Takes over the step's name, which may have been set elsewhere. In the other mode the
    // function has already returned, and the remembered text stays.
    m_namedCategoryText = m_step->poiCategoryMode().name();
    emit categoryChanged();
}

void WizardWaypointsStepViewModel::setShouldImport(const QString& id, bool on)
{
    if (const auto uuid = idOf(id); uuid && m_step)
        m_step->setShouldImport(*uuid, on);
}

void WizardWaypointsStepViewModel::setAlertEnabled(const QString& id, bool on)
{
    if (const auto uuid = idOf(id); uuid && m_step)
        m_step->setProximityAlertEnabled(*uuid, on);
}

void WizardWaypointsStepViewModel::beginNameEdit(const QString& id)
{
    if (const auto uuid = idOf(id); uuid && m_step)
        m_step->beginNameEditByID(*uuid);
}

void WizardWaypointsStepViewModel::commitNameEdit()
{
    if (m_step)
        m_step->commitNameEdit();
}

void WizardWaypointsStepViewModel::cancelNameEdit()
{
    if (!m_step)
        return;
    // Clears the edit without calling commitNameEdit, so the typed text is not handed on as a
    // name.
    m_step->setEditingNameID(std::nullopt);
    m_step->setEditingNameBuffer(QString());
}

void WizardWaypointsStepViewModel::beginDistanceEdit(const QString& id)
{
    if (const auto uuid = idOf(id); uuid && m_step)
        m_step->beginDistanceEditByID(*uuid);
}

void WizardWaypointsStepViewModel::commitDistanceEdit()
{
    if (m_step)
        m_step->commitDistanceEdit();
}

void WizardWaypointsStepViewModel::cancelDistanceEdit()
{
    if (!m_step)
        return;
    m_step->setEditingDistanceID(std::nullopt);
    m_step->setEditingDistanceBuffer(QString());
}

void WizardWaypointsStepViewModel::clearPOISymbol(const QString& id)
{
    if (const auto uuid = idOf(id); uuid && m_step)
        m_step->setPOISymbol(*uuid, std::nullopt);
}

void WizardWaypointsStepViewModel::openSymbolPicker(const QString& id, bool poiSymbol)
{
    const auto uuid = idOf(id);
    const GPXImportWaypoint* waypoint = uuid && m_step ? find(m_step->waypoints(), *uuid) : nullptr;
    // An id that matches no waypoint leaves the picker's present state alone.
    if (!waypoint)
        return;
    m_pickerIsPoiSymbol = poiSymbol;
    m_pickerWaypointID = uuid;
    // Set directly, because setPickerSymbol would write the value into a waypoint. A waypoint
    // without a POI symbol opens on its resolved symbol.
    m_pickerSymbol = poiSymbol ? waypoint->poiSymbol.value_or(waypoint->resolvedSymbol) : waypoint->resolvedSymbol;
    emit pickerChanged();
}

void WizardWaypointsStepViewModel::closeSymbolPicker()
{
    if (!m_pickerWaypointID)
        return;
    // The missing id is what marks the picker as closed; a later setPickerSymbol still stores its
    // value but changes no waypoint.
    m_pickerWaypointID.reset();
    emit pickerChanged();
}

QString WizardWaypointsStepViewModel::pickerWaypointID() const
{
    return m_pickerWaypointID ? m_pickerWaypointID->toString(QUuid::WithoutBraces) : QString();
}

void WizardWaypointsStepViewModel::setPickerSymbol(const QString& symbol)
{
    // A picker that hands back the value it opened with writes nothing, so a POI symbol shown only
    // as a fallback does not become the waypoint's own.
    if (symbol == m_pickerSymbol)
        return;
    m_pickerSymbol = symbol;
    emit pickerChanged();
    if (!m_step || !m_pickerWaypointID)
        return;
    if (m_pickerIsPoiSymbol)
        m_step->setPOISymbol(*m_pickerWaypointID, symbol);
    else
        m_step->setResolvedSymbol(*m_pickerWaypointID, symbol);
}

} // namespace wl
