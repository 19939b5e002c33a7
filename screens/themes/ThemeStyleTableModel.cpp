/*
 * Serves a list of theme styles to a table view as five columns, with one stored list behind both
 * reading and editing. A view reads cells through data(), where a role names one text of the row
 * and the display role picks the text by column. setStyles() takes a whole new list and decides
 * between refreshing the cells and resetting the table, while setText() changes one text in place.
 * Both announce the change through the model's signals, which is what makes a view read the cells
 * again. columnWidth() stands apart: it works from its arguments alone.
 */
#include "screens/themes/ThemeStyleTableModel.h"

#include "screens/themes/ThemeText.h"

#include <algorithm>

namespace wl {

namespace {

// Minimum widths by column, read-only and editing.
constexpr qreal minimumWidths[2][ThemeStyleTableModel::columnTotal] = { { 180, 140, 140, 70, 70 },
    { 180, 160, 160, 70, 70 } };

QString columnTitle(int column)
{
    switch (column) {
    case ThemeStyleTableModel::styleColumn:
        return QStringLiteral("Style");
    case ThemeStyleTableModel::dayColumn:
        return QStringLiteral("Day");
    case ThemeStyleTableModel::nightColumn:
        return QStringLiteral("Night");
    case ThemeStyleTableModel::scaleColumn:
        return QStringLiteral("Scale");
    case ThemeStyleTableModel::borderColumn:
        return QStringLiteral("Border");
    default:
        return {};
    }
}

} // namespace

int ThemeStyleTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a view asks for the children of a cell; a flat table has none, so the
    // answer must be 0.
    return parent.isValid() ? 0 : int(m_styles.size());
}

int ThemeStyleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant ThemeStyleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnTotal)
        return {};
    return columnTitle(section);
}

// Worked through for the editing table, where the other four columns ask for 460: with 620
// available the style column is 20 short of its 180, so each colour column gives up 10 and becomes
// 150, and the style names keep 180. With 560 the colour columns stop at 140 and the names get
// 140. Below 520 the names stay at 100 and the columns together remain 520 wide.
qreal ThemeStyleTableModel::columnWidth(int column, qreal available, bool editing)
{
    if (column < 0 || column >= columnTotal)
        return 0;
    const qreal* minimum = minimumWidths[editing ? 1 : 0];
    qreal others = 0;
    for (int c = styleColumn + 1; c < columnTotal; ++c)
        others += minimum[c];
    // Short of room, the editing table's colour columns give up their extra width (down to
    // the read-only table's, which still holds the picker and the field) before the style
    // names narrow.
    const qreal* readOnly = minimumWidths[0];
    // Day and Night share the lack, hence the half below. The Day minimum stands for both, so the
    // two must stay equal within each row of minimumWidths. In the read-only table the colour
    // columns already have their lowest width and do not shrink.
    const qreal shortfall = minimum[styleColumn] - (available - others);
    qreal colour = minimum[dayColumn];
    if (shortfall > 0)
        colour = std::max(readOnly[dayColumn], colour - shortfall / 2);
    if (column == dayColumn || column == nightColumn)
        return colour;
    if (column != styleColumn)
        return minimum[column];
    // `others` counts the colour columns at their full minimum, so what both of them gave up is
    // added back for the style column.
    const qreal left = available - others + 2 * (minimum[dayColumn] - colour);
    return left >= minimum[styleColumn] ? left : std::max(narrowestStyle, left);
}

QVariant ThemeStyleTableModel::data(const QModelIndex& index, int role) const
{
    // Turns away an index of another model or one outside the table, so the row passed to at()
    // below is in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ThemeStyle& style = m_styles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case dayColumn:
            return style.primaryDay;
        case nightColumn:
            return style.primaryNight;
        case scaleColumn:
            return style.scale.value_or(QString());
        case borderColumn:
            return style.border.value_or(QString());
        default:
            return ThemeText::fieldDisplayName(style.field);
        }
    case labelRole:
        return ThemeText::fieldDisplayName(style.field);
    case primaryDayRole:
        return style.primaryDay;
    case secondaryDayRole:
        return style.secondaryDay.value_or(QString());
    // An absent optional text and an empty one both read as an empty string; only the "has" roles
    // tell them apart.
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
    return { { Qt::DisplayRole, "display" }, { labelRole, "label" }, { primaryDayRole, "primaryDay" }, { secondaryDayRole, "secondaryDay" },
        { hasSecondaryDayRole, "hasSecondaryDay" }, { primaryNightRole, "primaryNight" },
        { secondaryNightRole, "secondaryNight" }, { hasSecondaryNightRole, "hasSecondaryNight" },
        { scaleRole, "scale" }, { hasScaleRole, "hasScale" }, { borderRole, "border" },
        { hasBorderRole, "hasBorder" } };
}

// Rows are matched by style id and position: the same ids in the same order refresh the cells,
// anything else resets the table. Two styles that merely swap places therefore cause a reset, but
// no countChanged.
void ThemeStyleTableModel::setStyles(QList<ThemeStyle> styles)
{
    // The same styles again (the working copy taken or dropped): the cells stay and show the
    // new texts, so a field being typed into is not made anew under the user.
    const bool sameRows = styles.size() == m_styles.size()
        && std::equal(styles.cbegin(), styles.cend(), m_styles.cbegin(),
            [](const ThemeStyle& a, const ThemeStyle& b) { return a.id == b.id; });
    if (sameRows) {
        m_styles = std::move(styles);
        // An empty table has no last row to build an index from, so replacing nothing with nothing
        // sends no signal.
        if (!m_styles.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_styles.size()) - 1, columnTotal - 1));
        return;
    }
    // Compared before the move, as m_styles holds the new list afterwards; the signal waits until
    // the reset is over, so that its listeners read the new count.
    const bool countChanges = styles.size() != m_styles.size();
    beginResetModel();
    m_styles = std::move(styles);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

// Changes only the table's own copy of the style. An unknown row or field returns before any
// signal is sent.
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
    // Every cell of the row answers every role.
    roles.append(Qt::DisplayRole);
    emit dataChanged(index(row, 0), index(row, columnTotal - 1), roles);
    return true;
}

} // namespace wl
