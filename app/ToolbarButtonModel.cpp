/*
 * Keeps the toolbar's commands as list rows and turns one list into the next with the smallest
 * notices it can. setCommands() walks the new list from the top, and after each step the rows up
 * to that point equal it. Each change to the list is announced to the views through the model's
 * begin and end calls or dataChanged().
 */
#include "app/ToolbarButtonModel.h"

namespace wl {

QString ToolbarButtonModel::kindText(ToolbarCommand::Kind kind)
{
    switch (kind) {
    case ToolbarCommand::Kind::button:
        return QStringLiteral("button");
    case ToolbarCommand::Kind::label:
        return QStringLiteral("label");
    case ToolbarCommand::Kind::divider:
        return QStringLiteral("divider");
    }
    return QStringLiteral("button");
}

void ToolbarButtonModel::setCommands(const QList<ToolbarCommand>& commands)
{
    // Looks only from the given row on, since the rows above are already settled; -1 means not
    // found.
    const auto rowOf = [this](const QString& id, qsizetype from) {
        for (qsizetype row = from; row < m_commands.size(); ++row) {
            if (m_commands[row].id == id)
                return row;
        }
        return qsizetype(-1);
    };
    // With rows A, B, C and new commands A, C, D: A stays, C is found at row 2 so B at row 1 is
    // removed, and D is not found, so it is inserted at row 2.
    for (qsizetype row = 0; row < commands.size(); ++row) {
        const ToolbarCommand& command = commands[row];
        const qsizetype found = rowOf(command.id, row);
        if (found < 0) {
            beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
            m_commands.insert(row, command);
            endInsertRows();
            continue;
        }
        // The rows in between are not shown here any more (or further on, where they come
        // back as new rows: the toolbar's commands never change their order in practice).
        if (found > row) {
            // The last row is inclusive: row 1 and found 2 remove row 1 alone.
            beginRemoveRows({}, static_cast<int>(row), static_cast<int>(found) - 1);
            m_commands.remove(row, found - row);
            endRemoveRows();
        }
        if (!(m_commands[row] == command)) {
            m_commands[row] = command;
            emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
        }
    }
    // What is left past the new length has no command any more; an empty list removes rows 0 to
    // size - 1.
    if (m_commands.size() > commands.size()) {
        beginRemoveRows({}, static_cast<int>(commands.size()), static_cast<int>(m_commands.size()) - 1);
        m_commands.remove(commands.size(), m_commands.size() - commands.size());
        endRemoveRows();
    }
}

int ToolbarButtonModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_commands.size());
}

QVariant ToolbarButtonModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_commands.size())
        return {};
    const ToolbarCommand& command = m_commands[index.row()];
    switch (role) {
    case IdRole:
        return command.id;
    case HelpTextRole:
        return command.helpText;
    case IconRole:
        return command.icon;
    case EnabledRole:
        return command.enabled;
    case KindRole:
        return kindText(command.kind);
    default:
        return {};
    }
}

QHash<int, QByteArray> ToolbarButtonModel::roleNames() const
{
    return { { IdRole, "commandId" }, { HelpTextRole, "helpText" }, { IconRole, "iconName" },
        { EnabledRole, "commandEnabled" }, { KindRole, "kind" } };
}

} // namespace wl
