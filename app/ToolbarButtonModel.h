#pragma once

#include "screens/common/AreaCommands.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The toolbar's buttons as rows that outlive a change: a command whose state changes (its
// enablement, help text or icon) changes its own row, and commands that come or go insert or
// remove theirs, so the buttons of the other commands stay (and keep their hover and tooltip).
// Rows are matched by command id. Lives on the GUI thread.
class ToolbarButtonModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The toolbar's view model keeps its buttons")
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        HelpTextRole,
        IconRole,
        EnabledRole,
        KindRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Turns the rows into `commands` (ids are unique), row by row.
    void setCommands(const QList<ToolbarCommand>& commands);
    const QList<ToolbarCommand>& commands() const { return m_commands; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "button", "label" or "divider".
    static QString kindText(ToolbarCommand::Kind kind);

private:
    QList<ToolbarCommand> m_commands;
};

} // namespace wl
