#pragma once

#include <QSet>
#include <QString>

#include <algorithm>

namespace wl {

// The selection of a list whose rows the user picks with clicks: a click selects the row
// alone, with control adds or removes it, with shift takes the range from the row last
// clicked (with control and shift, that range is added to the selection). Rows are known by
// id; `idAt(row)` gives the id of a row, or an empty text for a row that cannot be selected,
// which a click leaves alone and a range skips.
struct RowSelection {
    QSet<QString> ids;
    int anchor = -1;

    template <typename IdAt>
    void click(int row, int rowCount, Qt::KeyboardModifiers modifiers, IdAt idAt)
    {
        const QString id = idAt(row);
        if (id.isEmpty())
            return;
        if ((modifiers & Qt::ShiftModifier) && anchor >= 0 && anchor < rowCount) {
            QSet<QString> range = (modifiers & Qt::ControlModifier) ? ids : QSet<QString>();
            for (int i = std::min(row, anchor); i <= std::max(row, anchor); ++i) {
                const QString inRange = idAt(i);
                if (!inRange.isEmpty())
                    range.insert(inRange);
            }
            ids = std::move(range);
            return;
        }
        anchor = row;
        if (modifiers & Qt::ControlModifier) {
            if (!ids.remove(id))
                ids.insert(id);
            return;
        }
        ids = { id };
    }
};

} // namespace wl
