#pragma once

#include "model/AnalysisHintKey.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One line of the analysis checklist; lists identify it by `id`.
struct AnalysisHint {
    // `leftOut`: something of the file is not read (a warning, like canBeGenerated).
    enum class State { found, notFound, canBeGenerated, leftOut };

    QUuid id = QUuid::createUuid();
    AnalysisHintKey key = AnalysisHintKey::garminGpxExtensions();
    State state = State::notFound;
    // The checklist entry's second line.
    std::optional<QString> detail {};
};

inline size_t qHash(AnalysisHint::State state, size_t seed = 0)
{
    return ::qHash(int(state), seed);
}

} // namespace wl
