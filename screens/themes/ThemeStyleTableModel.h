#pragma once

#include "model/ThemeDocument.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The rows of a theme's style table, one per style in the document's order: its label,
// its day and night colours (primary, and secondary where the style has one) and its scale
// and border. The detail shows either the document as read or its working copy; edits of
// the working copy are written into the shown styles at once.
class ThemeStyleTableModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the theme detail")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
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

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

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
