#pragma once

#include "mtp/DravonExport.h"
#include "mtp/KalamAPI.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace dravon {

// The engine library could not be opened, or lacks one of its functions. The message is
// the exact text the process ends with ("Failed to load Kalam library: ..." or
// "Missing Kalam symbol: ..."); whoever loads decides whether that is fatal.
class DRAVON_EXPORT KalamLoadError : public std::runtime_error {
public:
    explicit KalamLoadError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Opening the engine library by path, then taking its functions by name.
class DRAVON_EXPORT KalamLibrary {
public:
    static constexpr const char* fileName = "libdazudoda.so";

    // Where the library is looked for, in order: the app's private library folder beside
    // the program (<dir of executable>/../lib/wanderloom/), then the bare name through the
    // loader's search.
    static QStringList defaultCandidates();

    // Opens the first candidate that loads (immediate binding) and fills the table.
    // Throws KalamLoadError. The handle is kept open for the process's life.
    static KalamAPI load(const QStringList& candidates = defaultCandidates());

    // Fills the table in order through `lookup`; the first symbol it cannot find throws
    // KalamLoadError naming it.
    static KalamAPI resolve(const std::function<void*(const char* symbol)>& lookup);
};

} // namespace dravon
