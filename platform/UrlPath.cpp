#include "platform/UrlPath.h"

namespace wl {

QUrl appendingPathComponents(const QUrl& url, const QStringList& names)
{
    QString path = url.path(QUrl::FullyDecoded);
    for (const QString& name : names) {
        if (!path.endsWith(u'/'))
            path += u'/';
        path += name;
    }
    QUrl result = url;
    result.setPath(path, QUrl::DecodedMode);
    return result;
}

} // namespace wl
