#include "screens/themes/ThemeStyleTableModel.h"

#include "screens/themes/ThemeText.h"

namespace wl {

int ThemeStyleTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_styles.size());
}

QVariant ThemeStyleTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ThemeStyle& style = m_styles.at(index.row());
    switch (role) {
    case labelRole:
    case Qt::DisplayRole:
        return ThemeText::fieldDisplayName(style.field);
    case primaryDayRole:
        return style.primaryDay;
    case secondaryDayRole:
        return style.secondaryDay.value_or(QString());
    case hasSecondaryDayRole:
        return style.secondaryDay.has_value();
    case primaryNightRole:
        return style.primaryNight;
    case secondaryNightRole:
        return style.secondaryNight.value_or(QString());
    case hasSecondaryNightRole:
        return style.secondaryNight.has_value();
    case scaleRole:
        return style.scale.value_or(QString());
    case hasScaleRole:
        return style.scale.has_value();
    case borderRole:
        return style.border.value_or(QString());
    case hasBorderRole:
        return style.border.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> ThemeStyleTableModel::roleNames() const
{
    return { { labelRole, "label" }, { primaryDayRole, "primaryDay" }, { secondaryDayRole, "secondaryDay" },
        { hasSecondaryDayRole, "hasSecondaryDay" }, { primaryNightRole, "primaryNight" },
        { secondaryNightRole, "secondaryNight" }, { hasSecondaryNightRole, "hasSecondaryNight" },
        { scaleRole, "scale" }, { hasScaleRole, "hasScale" }, { borderRole, "border" },
        { hasBorderRole, "hasBorder" } };
}

void ThemeStyleTableModel::setStyles(QList<ThemeStyle> styles)
{
    const bool countChanges = styles.size() != m_styles.size();
    beginResetModel();
    m_styles = std::move(styles);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

bool ThemeStyleTableModel::setText(int row, const QString& field, const QString& text)
{
    if (row < 0 || row >= m_styles.size())
        return false;
    ThemeStyle& style = m_styles[row];
    QList<int> roles;
    if (field == QLatin1String("primaryDay")) {
        style.primaryDay = text;
        roles = { primaryDayRole };
    } else if (field == QLatin1String("secondaryDay")) {
        style.secondaryDay = text;
        roles = { secondaryDayRole, hasSecondaryDayRole };
    } else if (field == QLatin1String("primaryNight")) {
        style.primaryNight = text;
        roles = { primaryNightRole };
    } else if (field == QLatin1String("secondaryNight")) {
        style.secondaryNight = text;
        roles = { secondaryNightRole, hasSecondaryNightRole };
    } else if (field == QLatin1String("scale")) {
        style.scale = text;
        roles = { scaleRole, hasScaleRole };
    } else if (field == QLatin1String("border")) {
        style.border = text;
        roles = { borderRole, hasBorderRole };
    } else {
        return false;
    }
    emit dataChanged(index(row), index(row), roles);
    return true;
}

} // namespace wl
