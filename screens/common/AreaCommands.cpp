/*
 * Ties the notify signals of a followed object's properties, its itemsChanged() signal and its
 * destruction to commandsChanged, so that one signal tells a toolbar to read the commands again.
 */
#include "screens/common/AreaCommands.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace wl {

void AreaCommands::followChangesOf(QObject* object)
{
    if (!object)
        return;
    const QMetaMethod changed = QMetaMethod::fromSignal(&AreaCommands::commandsChanged);
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Several properties may share one notify signal; the unique connection keeps a single
        // change from being announced once per property.
        if (property.hasNotifySignal())
            connect(object, property.notifySignal(), this, changed, Qt::UniqueConnection);
    }
    // A new listing can change what a selection holds.
    const int itemsChanged = meta->indexOfSignal("itemsChanged()");
    if (itemsChanged >= 0)
        connect(object, meta->method(itemsChanged), this, changed, Qt::UniqueConnection);
    connect(object, &QObject::destroyed, this, &AreaCommands::commandsChanged, Qt::UniqueConnection);
}

} // namespace wl
