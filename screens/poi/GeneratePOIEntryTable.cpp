/*
 * Shows the session's points as a flat table that stores only row ids and the list of columns.
 * Session signals lead to one refresh, which either resets the table or tells the views to read
 * their cells again. Reads look the point up by id at that moment, and edits turn a row number
 * into an id and hand it to the window's model, so no cell value is kept here. The model pointer
 * clears itself when the window's model goes away; from then on cells fall back to defaults and
 * edits do nothing.
 */
#include "screens/poi/GeneratePOIEntryTable.h"

#include "model/GeneratePOISession.h"
#include "screens/common/FileChooser.h"
#include "screens/import/SymbolReferenceLookup.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"

#include <QFileInfo>

#include <cstdio>

namespace wl {

namespace {

// Searches all the session's entries, hidden ones included, and gives null without a model or a
// match. Callers use the pointer at once and keep only the id, since an edit may change the list
// it points into.
const GeneratePOIEntry* findEntry(const GeneratePOIWindowViewModel* model, const QUuid& id)
{
    if (!model)
        return nullptr;
    for (const GeneratePOIEntry& entry : model->session()->entries()) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

GeneratePOIEntryTable::GeneratePOIEntryTable(
    GeneratePOIWindowViewModel* model, std::shared_ptr<SymbolReferenceLookup> symbols, QObject* parent)
    : QAbstractTableModel(parent)
    , m_model(model)
    , m_symbols(std::move(symbols))
{
    GeneratePOISession* session = model->session();
    // One slot serves all of these: the include switches can change the rows, the file type and
    // the spoken-sound switch can change the columns, and refresh works out which it was.
    for (auto signal : { &GeneratePOISession::entriesChanged, &GeneratePOISession::includeStandaloneWaypointsChanged,
             &GeneratePOISession::includeRoutePointsChanged, &GeneratePOISession::includeViaPointsChanged,
             &GeneratePOISession::includeShapingPointsChanged, &GeneratePOISession::fileTypeChanged,
             &GeneratePOISession::autoGenerateTTSChanged })
        connect(session, signal, this, &GeneratePOIEntryTable::refresh);
    // Set before the first refresh, so that a session with no visible rows starts without a
    // needless reset.
    m_columns = currentColumns();
    refresh();
}

GeneratePOIEntryTable::~GeneratePOIEntryTable() = default;

QList<GeneratePOIEntryTable::Column> GeneratePOIEntryTable::currentColumns() const
{
    QList<Column> columns { includeColumn, nameColumn, positionColumn, symbolColumn, alertColumn };
    if (!m_model)
        return columns;
    const GeneratePOISession* session = m_model->session();
    // A plain POI file gives five columns, a TourGuide file with spoken names six, and one with
    // its own sounds seven.
    if (session->fileType() == POIFileType::tourGuide) {
        columns.append(imageColumn);
        if (!session->autoGenerateTTS())
            columns.append(audioColumn);
    }
    return columns;
}

void GeneratePOIEntryTable::refresh()
{
    QList<QUuid> rows;
    if (m_model) {
        for (const GeneratePOIEntry& entry : m_model->session()->visibleEntries())
            rows.append(entry.id);
    }
    const QList<Column> columns = currentColumns();
    // Ids are compared in order, so a point added, removed or moved resets the table, while a
    // renamed point leaves both lists equal and goes on to dataChanged below. That spares the
    // views from rebuilding on each edit.
    if (rows != m_rows || columns != m_columns) {
        // Both lists must change between these two calls, or a view could read the new rows with
        // the old columns.
        beginResetModel();
        m_rows = std::move(rows);
        m_columns = columns;
        endResetModel();
        // Comes after the reset, so that whoever rereads the rowCount and columnCount properties
        // gets the new numbers.
        emit layoutChangedSignal();
        return;
    }
    // An empty table has no last row to form an index from. Without a list of roles, dataChanged
    // covers all of them.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
}

int GeneratePOIEntryTable::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GeneratePOIEntryTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString GeneratePOIEntryTable::positionText(double latitude, double longitude)
{
    char text[64];
    // Five decimals are about a metre of latitude: 48.137154 and 11.576124 give "48.13715,
    // 11.57612".
    std::snprintf(text, sizeof text, "%.5f, %.5f", latitude, longitude);
    return QString::fromLatin1(text);
}

QVariant GeneratePOIEntryTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const QUuid id = m_rows.at(index.row());
    if (role == EntryIDRole)
        return id.toString(QUuid::WithoutBraces);
    // The one role whose answer depends on the column; the others give the same value across the
    // whole row.
    if (role == KindRole)
        return int(m_columns.at(index.column()));
    // A row whose entry went away shows the defaults of an empty row.
    const GeneratePOIEntry* entry = findEntry(m_model, id);
    switch (role) {
    case IncludedRole:
        return entry && entry->isIncluded;
    case NameRole:
    case Qt::DisplayRole:
        return entry ? entry->name : QString();
    case PositionRole:
        return entry ? positionText(entry->coordinate.latitude, entry->coordinate.longitude) : QString();
    case SymbolLabelRole:
        return entry ? m_symbols->label(entry->symbol) : QString();
    case SymbolIconRole:
        return entry ? m_symbols->iconURL(entry->symbol) : QUrl();
    case AlertEnabledRole:
        return entry && entry->proximityAlertEnabled;
    case DistanceRole:
        // The same 500 metres that setAlertEnabled falls back to; keep the two equal.
        return entry ? entry->proximityAlertDistanceMeters : qint64(500);
    case HasImageRole:
        return entry && entry->imageURL.has_value();
    case ImageNameRole:
        return entry && entry->imageURL ? entry->imageURL->fileName() : QString();
    case ImageURLRole:
        return entry && entry->imageURL ? *entry->imageURL : QUrl();
    case ImageInsideRole:
        // An entry is found only while the model exists, so the model needs no check of its own
        // here.
        return entry && entry->imageURL ? m_model->readFolder(*entry->imageURL) : QString();
    case HasAudioRole:
        return entry && entry->audioURL.has_value();
    case AudioNameRole:
        return entry && entry->audioURL ? entry->audioURL->fileName() : QString();
    default:
        return {};
    }
}

QString GeneratePOIEntryTable::columnTitle(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    // With no default label, a compiler can warn when a new Column value has no title.
    switch (m_columns.at(column)) {
    case includeColumn:
        return {};
    case nameColumn:
        return QStringLiteral("Name");
    case positionColumn:
        return QStringLiteral("Position");
    case symbolColumn:
        return QStringLiteral("Symbol");
    case alertColumn:
        return QStringLiteral("Proximity Alert");
    case imageColumn:
        return QStringLiteral("Image");
    case audioColumn:
        return QStringLiteral("MP3");
    }
    return {};
}

QVariant GeneratePOIEntryTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnTitle(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QHash<int, QByteArray> GeneratePOIEntryTable::roleNames() const
{
    // These are the names QML delegates bind to, so a changed name breaks them. The base class's
    // own names, such as "display", are not among them.
    return {
        { EntryIDRole, "entryID" },
        { KindRole, "cellKind" },
        { IncludedRole, "included" },
        { NameRole, "name" },
        { PositionRole, "position" },
        { SymbolLabelRole, "symbolLabel" },
        { SymbolIconRole, "symbolIcon" },
        { AlertEnabledRole, "alertEnabled" },
        { DistanceRole, "distance" },
        { HasImageRole, "hasImage" },
        { ImageNameRole, "imageName" },
        { ImageURLRole, "imageURL" },
        { ImageInsideRole, "imageInside" },
        { HasAudioRole, "hasAudio" },
        { AudioNameRole, "audioName" },
    };
}

QUuid GeneratePOIEntryTable::entryID(int row) const
{
    // A row out of range gives the null id, which the edits below pass on as it is.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QUuid();
}

void GeneratePOIEntryTable::setFileChooser(FileChooser* chooser, QObject* lifetime)
{
    // The chooser is a plain pointer and cannot tell when it dies. The lifetime object stands in
    // for it: once that is destroyed, the choose methods return early, so it must not outlive the
    // chooser.
    m_chooser = chooser;
    m_chooserLifetime = lifetime;
}

void GeneratePOIEntryTable::setIncluded(int row, bool included)
{
    if (m_model)
        m_model->setEntryIncluded(entryID(row), included);
}

void GeneratePOIEntryTable::setName(int row, const QString& name)
{
    if (m_model)
        m_model->setEntryName(entryID(row), name);
}

void GeneratePOIEntryTable::setAlertEnabled(int row, bool enabled)
{
    const QUuid id = entryID(row);
    const GeneratePOIEntry* entry = findEntry(m_model, id);
    // The model takes the switch and the distance together, so the present distance is read first
    // and sent back with the new switch.
    if (m_model)
        m_model->setEntryProximityAlert(id, enabled, entry ? entry->proximityAlertDistanceMeters : 500);
}

bool GeneratePOIEntryTable::commitDistance(int row, const QString& text)
{
    // Parsed before anything is touched. True means that the text was a number and was passed on,
    // not that it was stored as typed: "0" is accepted here and brought into range by the model.
    const std::optional<qint64> distance = WaypointStepViewModel::parseWholeNumber(text);
    if (!distance || !m_model)
        return false;
    const QUuid id = entryID(row);
    const GeneratePOIEntry* entry = findEntry(m_model, id);
    m_model->setEntryProximityAlert(id, entry && entry->proximityAlertEnabled, *distance);
    return true;
}

void GeneratePOIEntryTable::chooseImage(int row)
{
    if (!m_chooser || !m_chooserLifetime)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Choose Image");
    request.nameFilters = { QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.gif)") };
    // Taken before the panel opens, because the rows may change while it is up and the row number
    // could then mean another point.
    const QUuid id = entryID(row);
    // The callback holds a guarded copy of the model pointer and not the table, so it does no harm
    // if either is gone by then. A cancelled panel must be skipped, since storing an empty choice
    // is how clearImage removes a picture.
    m_chooser->choose(request, [model = m_model, id](std::optional<QUrl> chosen) {
        if (model && chosen)
            model->setEntryImage(id, chosen);
    });
}

void GeneratePOIEntryTable::clearImage(int row)
{
    if (m_model)
        m_model->setEntryImage(entryID(row), std::nullopt);
}

void GeneratePOIEntryTable::chooseAudio(int row)
{
    if (!m_chooser || !m_chooserLifetime)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Choose Sound");
    request.nameFilters = { QStringLiteral("MP3 audio (*.mp3)") };
    const QUuid id = entryID(row);
    // Bound to the id and the guarded model for the same reasons as in chooseImage; an empty
    // choice would remove the sound.
    m_chooser->choose(request, [model = m_model, id](std::optional<QUrl> chosen) {
        if (model && chosen)
            model->setEntryAudio(id, chosen);
    });
}

void GeneratePOIEntryTable::clearAudio(int row)
{
    if (m_model)
        m_model->setEntryAudio(entryID(row), std::nullopt);
}

} // namespace wl
