#pragma once

#include "platform/GuardedFileRead.h"

#include <QString>

namespace wl {

// A GPX file that could not be read from disk; what() names the file and the reason.
class GPXFileReadError : public GuardedReadError {
public:
    using GuardedReadError::GuardedReadError;

    const QString& filePath() const { return path(); }
    QString errorDescription() const { return QString::fromUtf8(what()); }
};

} // namespace wl
