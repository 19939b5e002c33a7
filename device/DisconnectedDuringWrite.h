#pragma once

#include "mtp/MTPErrors.h"

#include <QString>

namespace wl {

// The navigator went during a write whose own error tells the rider something that must not be
// lost with it (the old file deleted and not put back, and where its backup stays): the
// disconnection, told by the write's own words, which are the whole of what the rider reads.
class DisconnectedDuringWrite : public dravon::MTPError {
public:
    explicit DisconnectedDuringWrite(QString writeError);
    const QString& writeError() const { return m_writeError; }

private:
    QString m_writeError;
};

} // namespace wl
