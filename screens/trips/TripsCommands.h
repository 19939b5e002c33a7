#pragma once

#include "screens/common/AreaCommands.h"
#include "screens/trips/TripDetailViewModel.h"

#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace wl {

class AreaController;

// The Trips area's part of the toolbar: "Dump Trip File Structure" while the area is shown
// with a trip open. Each click asks for the dump of the open trip's file, the same trip
// again included.
class TripsCommands : public AreaCommands {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Trips area publishes its own commands")

public:
    // Over the area's controller (whether the area is shown) and its open trip; neither owned.
    TripsCommands(AreaController* area, TripDetailViewModel* detail, QObject* parent = nullptr);

    QList<ToolbarCommand> commands() const override;
    void trigger(const QString& id) override;

signals:
    // The dump sheet of this trip file is to be shown.
    void tripDumpRequested(const QUrl& fileURL);

private:
    QUrl dumpableFile() const;

    QPointer<AreaController> m_area;
    QPointer<TripDetailViewModel> m_detail;
};

} // namespace wl
