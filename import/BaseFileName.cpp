#include "import/BaseFileName.h"

#include <QList>

namespace wl {

namespace {

constexpr qsizetype maximumScalars = 63;

bool isRemoved(char32_t scalar)
{
    switch (scalar) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
    case U'\0':
        return true;
    default:
        return false;
    }
}

} // namespace

QString baseFileName(QStringView text)
{
    const QList<uint> scalars = text.trimmed().toUcs4();
    QList<uint> kept;
    kept.reserve(scalars.size());
    for (const uint scalar : scalars) {
        if (!isRemoved(char32_t(scalar)))
            kept.append(scalar);
    }
    if (kept.size() > maximumScalars)
        kept.resize(maximumScalars);
    QString result = QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()).trimmed();
    // A name beginning with a dot would be hidden, or be "." or ".." and name a folder
    // instead of a file. Removing dots only shortens the text, so the cut above still holds.
    qsizetype start = 0;
    while (start < result.size() && (result.at(start) == u'.' || result.at(start).isSpace()))
        ++start;
    result.remove(0, start);
    if (result.isEmpty())
        return QStringLiteral("GPXImport");
    return result;
}

} // namespace wl
