#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace wl {

// The metadata element of a GPX file opened for import.
struct GPXImportMetadata {
    std::optional<QString> name {};
    std::optional<QString> description {};
    std::optional<QString> author {};
    std::optional<QDateTime> time {};
    // The metadata element's content as XML text.
    std::optional<QString> rawXML {};
    // The metadata element's own start tag: the namespaces it declares hold in rawXML.
    std::optional<QString> openTag {};
};

} // namespace wl
