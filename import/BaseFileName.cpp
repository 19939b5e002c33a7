#include "import/BaseFileName.h"

#include "platform/SafeFileName.h"

namespace wl {

QString baseFileName(QStringView text)
{
    // Room for the longest suffix an import appends: "-waypoints.gpx".
    constexpr qsizetype suffixBytes = 16;
    static const SafeFileNameRule rule { QString(), 63, QStringLiteral("GPXImport") };
    return safeFileBaseName(text, rule, suffixBytes);
}

} // namespace wl
