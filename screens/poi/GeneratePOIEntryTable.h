#pragma once

#include "screens/poi/GeneratePOIWindowViewModel.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace wl {

class FileChooser;

class SymbolReferenceLookup;

// The rows of the "Generate POI File" window's table: the session's visible rows, in order,
// one per point. Five columns (include, name, position, symbol, alert), an "Image" column
// for a TourGuide file and an "MP3" column while its sounds are not spoken from the names.
// Every cell of a row answers the same roles, read afresh from the session by the row's id,
// so a cell always shows the row as it is now; edits go to the window's model by that id.
//
// The rows are rebuilt when the visible rows change (a load, an include switch); an edit of
// rows that stay visible only refreshes their cells.
class GeneratePOIEntryTable : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window's controller owns its table")
    Q_PROPERTY(int rowCount READ rowCountProperty NOTIFY layoutChangedSignal)
    Q_PROPERTY(int columnCount READ columnCountProperty NOTIFY layoutChangedSignal)

public:
    enum Column { includeColumn, nameColumn, positionColumn, symbolColumn, alertColumn, imageColumn, audioColumn };
    Q_ENUM(Column)

    enum Role {
        EntryIDRole = Qt::UserRole + 1,
        KindRole, // which cell the column shows: one of Column
        IncludedRole,
        NameRole,
        PositionRole,
        SymbolLabelRole,
        SymbolIconRole,
        AlertEnabledRole,
        DistanceRole,
        HasImageRole,
        ImageNameRole,
        ImageURLRole,
        ImageInsideRole, // the folder the picture is read inside (see GeneratePOIWindowViewModel::readFolder)
        HasAudioRole,
        AudioNameRole,
    };

    GeneratePOIEntryTable(GeneratePOIWindowViewModel* model, std::shared_ptr<SymbolReferenceLookup> symbols,
        QObject* parent = nullptr);
    ~GeneratePOIEntryTable() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The columns shown, in order.
    const QList<Column>& columns() const { return m_columns; }
    Q_INVOKABLE QString columnTitle(int column) const;
    Q_INVOKABLE QUuid entryID(int row) const;

    // The panels of the image and MP3 cells.
    void setFileChooser(FileChooser* chooser, QObject* lifetime);

    // ---- Cell edits, by row ----
    Q_INVOKABLE void setIncluded(int row, bool included);
    Q_INVOKABLE void setName(int row, const QString& name);
    // The alert switch keeps the row's distance.
    Q_INVOKABLE void setAlertEnabled(int row, bool enabled);
    // A whole number typed in the distance field (sign allowed); false and nothing stored
    // for other text. The model keeps the distance within 1 to 9999 metres.
    Q_INVOKABLE bool commitDistance(int row, const QString& text);
    Q_INVOKABLE void chooseImage(int row);
    Q_INVOKABLE void clearImage(int row);
    Q_INVOKABLE void chooseAudio(int row);
    Q_INVOKABLE void clearAudio(int row);

    // "%.5f, %.5f" whatever the locale.
    static QString positionText(double latitude, double longitude);

signals:
    void layoutChangedSignal();

private:
    int rowCountProperty() const { return int(m_rows.size()); }
    int columnCountProperty() const { return int(m_columns.size()); }
    void refresh();
    QList<Column> currentColumns() const;

    QPointer<GeneratePOIWindowViewModel> m_model;
    std::shared_ptr<SymbolReferenceLookup> m_symbols;
    FileChooser* m_chooser = nullptr;
    QPointer<QObject> m_chooserLifetime;
    QList<QUuid> m_rows;
    QList<Column> m_columns;
};

} // namespace wl
