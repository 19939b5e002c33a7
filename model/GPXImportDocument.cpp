/*
 * Numbers repeated names in one pass, with a hash holding the count per name.
 */
#include "model/GPXImportDocument.h"

#include <QHash>

namespace wl {

QStringList GPXImportDocument::disambiguatedNames(const QStringList& names)
{
    QHash<QString, qsizetype> occurrences;
    QStringList result;
    result.reserve(names.size());
    for (const QString& name : names) {
        // A name not yet in the hash starts at 0, so its first occurrence counts as 1.
        const qsizetype count = ++occurrences[name];
        result.append(count == 1 ? name : name + u' ' + QString::number(count));
    }
    return result;
}

} // namespace wl
