#pragma once

#include "model/GPXPreviewItem.h"

#include <QList>
#include <QString>

namespace wl {

// A whole GPX file as the preview reader saw it; the item at position k has fileOrder k.
struct GPXPreviewDocument {
    QString fileName {};
    QList<GPXPreviewItem> items {};
};

} // namespace wl
