#pragma once

#include "platform/GuardedFileRead.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// The guarded reads of GuardedFileRead run on the work pool and awaited, for code on the
// window's thread: the window goes on drawing while the disk or the navigator answers. The
// read ends with the application: once it ends, the caller gets CancelledError.

struct RegularFileRead {
    // The whole file, or nothing with the reason in `refusal`.
    std::optional<QByteArray> bytes;
    QString refusal;
};

// As tryReadRegularFile.
QCoro::Task<RegularFileRead> tryReadRegularFileOnPool(GuardedPath path, qint64 maxSize);

// As readRegularFile: throws GuardedReadError when the file cannot be read.
QCoro::Task<QByteArray> readRegularFileOnPool(GuardedPath path, qint64 maxSize);

} // namespace wl
