/*
 * Turns the shown area into a settings key, and reads or writes that area's layout mode and split
 * ratio under it. Setters funnel into writeMode and writeRatio, which store the value and emit
 * layoutChanged; the constructor chains that signal and both selection signals to
 * currentLayoutChanged. An empty key marks an area with a fixed layout: its getters return a
 * constant and its setters do nothing. The "current" methods pick the library area when one is
 * set, else the device area, which stays stored underneath.
 */
#include "app/AppState.h"

#include "platform/Settings.h"

#include <algorithm>
#include <cmath>

namespace wl {

namespace {

LayoutMode rawToLayout(const QString& text)
{
    return fromRawValue<LayoutMode>(text).value_or(LayoutMode::sideBySide);
}

} // namespace

AppState::AppState(QObject* parent)
    : AppState(new Settings, parent)
{
    // The delegated constructor has finished by now, so this object can become the parent and
    // delete the store it created. A store passed to the other constructor is not reparented.
    m_settings->setParent(this);
}

AppState::AppState(Settings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
    // The current layout depends on the stored values and on both selections, so a change of any
    // of them must make QML read the mode, ratio and icons again.
    connect(this, &AppState::layoutChanged, this, &AppState::currentLayoutChanged);
    connect(this, &AppState::selectedAreaChanged, this, &AppState::currentLayoutChanged);
    connect(this, &AppState::selectedLibraryAreaChanged, this, &AppState::currentLayoutChanged);
}

AppState::~AppState() = default;

void AppState::setSelectedArea(DeviceArea area)
{
    // Storing the area already shown is no change: its change handler must not run again.
    if (m_selectedArea == area)
        return;
    m_selectedArea = area;
    emit selectedAreaChanged();
}

void AppState::setSelectedLibraryArea(std::optional<LibraryArea> area)
{
    if (m_selectedLibraryArea == area)
        return;
    m_selectedLibraryArea = area;
    emit selectedLibraryAreaChanged();
}

// Themes and vehicles have no key. For the others the key is the prefix plus the area's raw text,
// so changing a raw text would orphan the values already stored under it.
QString AppState::layoutModeKey(DeviceArea area)
{
    if (area == DeviceArea::themes || area == DeviceArea::vehicles)
        return {};
    return QStringLiteral("layoutMode.") + rawValue(area);
}

QString AppState::splitRatioKey(DeviceArea area)
{
    if (area == DeviceArea::themes || area == DeviceArea::vehicles)
        return {};
    return QStringLiteral("splitRatio.") + rawValue(area);
}

// Only the GPX files and POI areas have a key here. The extra "library." part keeps their values
// apart from those of a device area with the same raw text.
QString AppState::layoutModeKey(LibraryArea area)
{
    if (area != LibraryArea::gpxFiles && area != LibraryArea::poi)
        return {};
    return QStringLiteral("layoutMode.library.") + rawValue(area);
}

QString AppState::splitRatioKey(LibraryArea area)
{
    if (area != LibraryArea::gpxFiles && area != LibraryArea::poi)
        return {};
    return QStringLiteral("splitRatio.library.") + rawValue(area);
}

// A missing key and a text that names no mode both read as side by side, so a bad stored value
// never reaches the views.
LayoutMode AppState::readMode(const QString& key) const
{
    const std::optional<QString> text = m_settings->string(key);
    if (!text)
        return LayoutMode::sideBySide;
    return fromRawValue<LayoutMode>(*text).value_or(LayoutMode::sideBySide);
}

double AppState::readRatio(const QString& key) const
{
    return m_settings->number(key).value_or(defaultSplitRatio);
}

void AppState::writeMode(const QString& key, LayoutMode mode)
{
    m_settings->setValue(key, rawValue(mode));
    emit layoutChanged();
}

// Only writing clamps: 0.05 is stored as 0.15 and 0.95 as 0.85. The signal follows the store, so a
// listener that reads the ratio back gets the clamped value.
void AppState::writeRatio(const QString& key, double ratio)
{
    // std::fmin follows the IEEE minNum rule: a ratio that is not a number becomes the maximum.
    const double clamped = std::fmax(std::fmin(ratio, maximumSplitRatio), minimumSplitRatio);
    m_settings->setValue(key, clamped);
    emit layoutChanged();
}

// A device area with a fixed layout reports details only, whereas the library overload below
// reports side by side.
LayoutMode AppState::layoutMode(DeviceArea area) const
{
    const QString key = layoutModeKey(area);
    return key.isEmpty() ? LayoutMode::detailsOnly : readMode(key);
}

void AppState::setLayoutMode(LayoutMode mode, DeviceArea area)
{
    const QString key = layoutModeKey(area);
    if (!key.isEmpty())
        writeMode(key, mode);
}

double AppState::splitRatio(DeviceArea area) const
{
    const QString key = splitRatioKey(area);
    return key.isEmpty() ? defaultSplitRatio : readRatio(key);
}

void AppState::setSplitRatio(double ratio, DeviceArea area)
{
    const QString key = splitRatioKey(area);
    if (!key.isEmpty())
        writeRatio(key, ratio);
}

LayoutMode AppState::layoutMode(LibraryArea area) const
{
    const QString key = layoutModeKey(area);
    return key.isEmpty() ? LayoutMode::sideBySide : readMode(key);
}

void AppState::setLayoutMode(LayoutMode mode, LibraryArea area)
{
    const QString key = layoutModeKey(area);
    if (!key.isEmpty())
        writeMode(key, mode);
}

double AppState::splitRatio(LibraryArea area) const
{
    const QString key = splitRatioKey(area);
    return key.isEmpty() ? defaultSplitRatio : readRatio(key);
}

void AppState::setSplitRatio(double ratio, LibraryArea area)
{
    const QString key = splitRatioKey(area);
    if (!key.isEmpty())
        writeRatio(key, ratio);
}

QString AppState::currentLayoutMode() const
{
    return rawValue(m_selectedLibraryArea ? layoutMode(*m_selectedLibraryArea) : layoutMode(m_selectedArea));
}

double AppState::currentSplitRatio() const
{
    return m_selectedLibraryArea ? splitRatio(*m_selectedLibraryArea) : splitRatio(m_selectedArea);
}

// The text is parsed before anything is written, so an unknown mode leaves the store untouched and
// emits nothing.
void AppState::setCurrentLayoutMode(const QString& mode)
{
    const std::optional<LayoutMode> parsed = fromRawValue<LayoutMode>(mode);
    if (!parsed)
        return;
    if (m_selectedLibraryArea)
        setLayoutMode(*parsed, *m_selectedLibraryArea);
    else
        setLayoutMode(*parsed, m_selectedArea);
}

void AppState::setCurrentSplitRatio(double ratio)
{
    if (m_selectedLibraryArea)
        setSplitRatio(ratio, *m_selectedLibraryArea);
    else
        setSplitRatio(ratio, m_selectedArea);
}

// Stacked is not remembered: hiding the map overwrites it with details only, and the next toggle
// gives side by side.
void AppState::toggleMapVisibility()
{
    const LayoutMode mode = rawToLayout(currentLayoutMode());
    setCurrentLayoutMode(rawValue(mode == LayoutMode::detailsOnly ? LayoutMode::sideBySide : LayoutMode::detailsOnly));
}

void AppState::toggleLayoutOrientation()
{
    const LayoutMode mode = rawToLayout(currentLayoutMode());
    if (mode == LayoutMode::detailsOnly)
        return;
    setCurrentLayoutMode(rawValue(mode == LayoutMode::sideBySide ? LayoutMode::stacked : LayoutMode::sideBySide));
}

QString AppState::mapVisibilityIcon() const
{
    return rawToLayout(currentLayoutMode()) == LayoutMode::detailsOnly ? QStringLiteral("map")
                                                                       : QStringLiteral("map.fill");
}

QString AppState::layoutOrientationIcon() const
{
    return rawToLayout(currentLayoutMode()) == LayoutMode::sideBySide ? QStringLiteral("rectangle.split.2x1")
                                                                      : QStringLiteral("rectangle.split.1x2");
}

QString AppState::selectedAreaText() const
{
    return rawValue(m_selectedArea);
}

void AppState::setSelectedAreaText(const QString& area)
{
    if (const std::optional<DeviceArea> parsed = fromRawValue<DeviceArea>(area))
        setSelectedArea(*parsed);
}

QString AppState::selectedLibraryAreaText() const
{
    return m_selectedLibraryArea ? rawValue(*m_selectedLibraryArea) : QString();
}

// An empty text means that no library area is shown and clears the selection; any other text that
// names no area leaves the selection as it was.
void AppState::setSelectedLibraryAreaText(const QString& area)
{
    if (area.isEmpty())
        setSelectedLibraryArea(std::nullopt);
    else if (const std::optional<LibraryArea> parsed = fromRawValue<LibraryArea>(area))
        setSelectedLibraryArea(*parsed);
}

} // namespace wl
