#pragma once

#include <QUuid>
#include <QtGlobal>

#include <array>

namespace wl {

// Random (version 4) UUIDs from the system's random source, drawn for many ids at once:
// QUuid::createUuid asks the source once per id, which for tens of thousands of ids made
// in one go (a long route's points becoming waypoints) costs more than everything else
// about them. The ids are as random as createUuid's.
class RandomUuids {
public:
    QUuid next();

private:
    static constexpr qsizetype batch = 256;
    std::array<quint32, 4 * batch> m_words {};
    qsizetype m_used = batch;
};

} // namespace wl
