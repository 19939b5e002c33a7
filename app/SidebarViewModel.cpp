/*
 * Builds the sidebar's rows on demand from the source's state and a catalogue of existing screens.
 * Nothing is cached: the setters store their values and emit signals, and the views then read the
 * rows again. A device row needs both the source to offer the area and the catalogue to have a
 * screen for it, while a library row depends on the catalogue alone.
 */
#include "app/SidebarViewModel.h"

#include "screens/common/AreaScreenCatalogue.h"

#include <QVariantMap>

namespace wl {

namespace {

QVariantMap row(const QString& area, const QString& title, const QString& symbol)
{
    return { { QStringLiteral("area"), area }, { QStringLiteral("title"), title },
        { QStringLiteral("symbol"), symbol } };
}

} // namespace

SidebarViewModel::SidebarViewModel(QObject* parent)
    : QObject(parent)
{
    // The availability flags are MEMBER properties whose generated setters emit just
    // sourceChanged, so this link is what refreshes the rows after them.
    connect(this, &SidebarViewModel::sourceChanged, this, &SidebarViewModel::rowsChanged);
}

// These texts must match the ones setActiveSource() parses, and those
// MainWindowReactions::handleSourceChange() accepts.
QString SidebarViewModel::activeSource() const
{
    if (!m_source)
        return {};
    switch (*m_source) {
    case TripSource::Kind::mtp:
        return QStringLiteral("mtp");
    case TripSource::Kind::volume:
        return QStringLiteral("volume");
    case TripSource::Kind::directory:
        return QStringLiteral("directory");
    case TripSource::Kind::singleFile:
        return QStringLiteral("singleFile");
    }
    return {};
}

void SidebarViewModel::setActiveSource(const QString& kind)
{
    std::optional<TripSource::Kind> source;
    if (kind == QLatin1String("mtp"))
        source = TripSource::Kind::mtp;
    else if (kind == QLatin1String("volume"))
        source = TripSource::Kind::volume;
    else if (kind == QLatin1String("directory"))
        source = TripSource::Kind::directory;
    else if (kind == QLatin1String("singleFile"))
        source = TripSource::Kind::singleFile;
    // Text that matches no kind has become "no source" by now, so setting it while none is loaded
    // emits nothing.
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
}

void SidebarViewModel::setCatalogue(AreaScreenCatalogue* catalogue)
{
    if (m_catalogue == catalogue)
        return;
    // Without this, the previous catalogue would go on raising rowsChanged here after being
    // replaced.
    if (m_catalogue)
        disconnect(m_catalogue, nullptr, this, nullptr);
    m_catalogue = catalogue;
    if (m_catalogue)
        connect(m_catalogue, &AreaScreenCatalogue::screensChanged, this, &SidebarViewModel::rowsChanged);
    emit rowsChanged();
}

SourceAvailability SidebarViewModel::availability() const
{
    // Filled by position: the order must follow the fields of SourceAvailability, since swapped
    // flags would still compile.
    return { m_source, m_systemFolder, m_vehicleFolder, m_exploreDatabase };
}

QString SidebarViewModel::exploreNotice() const
{
    // A navigator whose system folder shows has an Explore area; when its database was
    // refused, the area would be gone without a word.
    if (!hasDeviceSourceFlag() || !m_systemFolder || m_exploreDatabase || m_exploreError.isEmpty())
        return {};
    return QStringLiteral("Explore is not available: ") + m_exploreError;
}

QVariantList SidebarViewModel::deviceRows() const
{
    QVariantList rows;
    for (const DeviceArea area : visibleDeviceAreas(availability())) {
        // With no catalogue, or once it has been destroyed and the QPointer is null, the list
        // stays empty. The title needs its wl:: prefix because the static title(LibraryArea) of
        // this class hides the namespace's function.
        if (m_catalogue && m_catalogue->hasScreen(area))
            rows.append(row(rawValue(area), wl::title(area), systemImage(area)));
    }
    return rows;
}

QVariantList SidebarViewModel::libraryRows() const
{
    QVariantList rows;
    for (const LibraryArea area : allCases<LibraryArea>()) {
        if (m_catalogue && m_catalogue->hasScreen(area))
            rows.append(row(rawValue(area), title(area), symbol(area)));
    }
    return rows;
}

QString SidebarViewModel::title(LibraryArea area)
{
    switch (area) {
    case LibraryArea::gpxFiles:
        return QStringLiteral("GPX Files");
    case LibraryArea::poi:
        return QStringLiteral("POI");
    case LibraryArea::themes:
        return QStringLiteral("Themes");
    case LibraryArea::vehicles:
        return QStringLiteral("Vehicles");
    case LibraryArea::symbols:
        return QStringLiteral("Symbols");
    }
    return {};
}

QString SidebarViewModel::symbol(LibraryArea area)
{
    switch (area) {
    case LibraryArea::gpxFiles:
        return QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill");
    case LibraryArea::poi:
        return QStringLiteral("mappin.circle.fill");
    case LibraryArea::themes:
        return QStringLiteral("paintpalette");
    case LibraryArea::vehicles:
        return QStringLiteral("car.fill");
    case LibraryArea::symbols:
        return QStringLiteral("star.square.on.square");
    }
    return {};
}

} // namespace wl
