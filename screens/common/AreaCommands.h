#pragma once

#include "model/GPXPreviewItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// One command of the window's toolbar: an icon button with its help text, a label (icon
// with the help text as its title) or a divider between groups.
struct ToolbarCommand {
    enum class Kind { button, label, divider };

    QString id;
    QString helpText;
    QString icon;
    bool enabled = true;
    Kind kind = Kind::button;

    friend bool operator==(const ToolbarCommand&, const ToolbarCommand&) = default;
};

// The toolbar commands an area publishes, as the window's toolbar shows them while the area
// is shown. The area's owner keeps this object (its parent) and hands it to the toolbar, which
// reads it and never knows the area's own view models. Lives on the GUI thread.
class AreaCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("An area publishes its own commands.")

public:
    using QObject::QObject;

    // The area's commands in order. Placed between the window's own layout commands and its
    // refresh, unless `replacesWindowCommands`.
    virtual QList<ToolbarCommand> commands() const = 0;
    // Whether the area's commands take the whole toolbar (the window's own left out).
    virtual bool replacesWindowCommands() const { return false; }
    // Whether the window's map and layout toggles stand before the area's commands where the
    // area's commands take the whole toolbar (a library area with a chosen item).
    virtual bool offersLayoutToggles() const { return false; }
    // Whether those toggles stand after the area's commands rather than before them.
    virtual bool layoutTogglesFollowCommands() const { return false; }
    // The route the toolbar may hand to the route planner; none by default.
    virtual std::optional<GPXPreviewItem> routeForHandOff() const { return std::nullopt; }
    // Runs one of `commands()`; the toolbar calls it only for a shown, enabled command.
    virtual void trigger(const QString& id) = 0;
    // What one of the commands is doing while it runs (a write onto the navigator, say),
    // shown by the toolbar beside the buttons; empty while none runs.
    virtual QString busyText() const { return {}; }

signals:
    // Any of the above may have changed.
    void commandsChanged();

protected:
    // Says the commands changed whenever one of the object's properties says it changed, its
    // list of items changes, or it goes.
    void followChangesOf(QObject* object);
};

} // namespace wl
