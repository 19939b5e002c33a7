#pragma once

#include "model/ThemeDocument.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The style table of a theme: one row per style in the document's order and five columns,
// "Style", "Day", "Night", "Scale" and "Border". Every cell of a row answers the same roles
// (its label, its day and night colours, primary and secondary where the style has one, its
// scale and border), so a cell always shows its row as it is now; the column says which of
// them the cell shows. The detail shows either the document as read or its working copy;
// edits of the working copy are written into the shown styles at once.
class ThemeStyleTableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the theme detail")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Column { styleColumn, dayColumn, nightColumn, scaleColumn, borderColumn, columnTotal };
    Q_ENUM(Column)

    enum Role {
        labelRole = Qt::UserRole + 1,
        primaryDayRole,
        secondaryDayRole,
        hasSecondaryDayRole,
        primaryNightRole,
        secondaryNightRole,
        hasSecondaryNightRole,
        scaleRole,
        hasScaleRole,
        borderRole,
        hasBorderRole,
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The width of a column in a table `available` pixels wide: every column at least its
    // minimum (the colour columns are wider while editing, for the picker and the field),
    // the style column taking what is left. In a narrow table the editing colour columns
    // give up their extra width first, then the style names give way, down to
    // `narrowestStyle`, so the colour and value fields stay whole; below that the table
    // scrolls sideways.
    Q_INVOKABLE static qreal columnWidth(int column, qreal available, bool editing);
    static constexpr qreal narrowestStyle = 100;

    int count() const { return int(m_styles.size()); }
    const QList<ThemeStyle>& styles() const { return m_styles; }
    void setStyles(QList<ThemeStyle> styles);
    // Writes one text of one style: "primaryDay", "secondaryDay", "primaryNight",
    // "secondaryNight", "scale" or "border". An optional field becomes present (also when
    // empty); false for an unknown row or field.
    bool setText(int row, const QString& field, const QString& text);

signals:
    void countChanged();

private:
    QList<ThemeStyle> m_styles;
};

} // namespace wl
