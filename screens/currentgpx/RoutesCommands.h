#pragma once

#include "screens/common/AreaCommands.h"
#include "screens/currentgpx/RoutesViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The Routes area's part of the toolbar: no commands of its own; the selected route (and
// only this area's selection) is offered for the planner hand-off.
class RoutesCommands : public AreaCommands {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::RoutesViewModel* routes READ routes WRITE setRoutes NOTIFY routesChanged)

public:
    explicit RoutesCommands(QObject* parent = nullptr);

    RoutesViewModel* routes() const { return m_routes; }
    // Not owned.
    void setRoutes(RoutesViewModel* routes);

    QList<ToolbarCommand> commands() const override { return {}; }
    std::optional<GPXPreviewItem> routeForHandOff() const override;
    void trigger(const QString&) override { }

signals:
    void routesChanged();

private:
    QPointer<RoutesViewModel> m_routes;
};

} // namespace wl
