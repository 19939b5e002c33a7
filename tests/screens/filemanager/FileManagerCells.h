#pragma once

#include "screens/filemanager/FileManagerViewModel.h"
#include "tests/support/ScreenTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace wl::test {

// The Name cell the table shows for the file `name` of the folder as listed now: the folder
// read whole, and the cell at the file's row made for that very file. The table makes its
// cells anew a turn after each listing, so until then the cell at that row may still be one
// of the folder shown before, and a click there lands on another file.
inline QQuickItem* shownNameCell(QQuickWindow* window, const FileManagerViewModel& model, const QString& name)
{
    if (model.isLoading())
        return nullptr;
    for (const FileManagerItem& item : model.items()) {
        if (item.name != name)
            continue;
        QQuickItem* cell = findShownItem(window, QStringLiteral("cell_%1_0").arg(model.itemsModel()->rowOf(item.id)));
        return cell && cell->property("itemId").toString() == item.id ? cell : nullptr;
    }
    return nullptr;
}

// Double-clicks the Name cell of `name` once the table shows it (see above) and is laid out.
// False when it does not within `timeout` ms.
inline bool doubleClickNameCell(
    QQuickWindow* window, const FileManagerViewModel& model, const QString& name, int timeout = 20000)
{
    if (!QTest::qWaitFor([&] { return shownNameCell(window, model, name); }, timeout))
        return false;
    if (!QQuickTest::qWaitForPolish(window))
        return false;
    QQuickItem* cell = shownNameCell(window, model, name);
    if (!cell)
        return false;
    QTest::mouseDClick(window, Qt::LeftButton, {}, centreOf(cell));
    return true;
}

} // namespace wl::test
