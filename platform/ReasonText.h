#pragma once

#include <QString>

namespace wl {

// A reason worded as a sentence of its own ("Not a regular file."), made to go on inside
// another: its first letter lower-cased, unless the first word is a name or an acronym (its
// second letter is not lower case: "FIFO", "X").
inline QString reasonWithinSentence(QString reason)
{
    if (reason.size() > 1 && reason.at(0).isUpper() && reason.at(1).isLower())
        reason[0] = reason.at(0).toLower();
    return reason;
}

// The same, ending with a full stop, to close the sentence it goes into.
inline QString reasonEndingSentence(QString reason)
{
    reason = reasonWithinSentence(std::move(reason));
    if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    return reason;
}

} // namespace wl
