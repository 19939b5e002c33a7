/*
 * Both functions work on decoded paths, so "%20" in a URL comes out as a space.
 */
#include "platform/UrlPath.h"

namespace wl {

QUrl appendingPathComponents(const QUrl& url, const QStringList& names)
{
    QString path = url.path(QUrl::FullyDecoded);
    for (const QString& name : names) {
        // A path that already ends in a slash gets no second one.
        if (!path.endsWith(u'/'))
            path += u'/';
        path += name;
    }
    QUrl result = url;
    // Decoded mode takes a percent sign in a name literally.
    result.setPath(path, QUrl::DecodedMode);
    return result;
}

std::optional<QString> localPathOf(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    // An empty URL has no scheme either, so it is ruled out separately.
    if (url.scheme().isEmpty() && !url.isEmpty())
        return url.path(QUrl::FullyDecoded);
    return std::nullopt;
}

} // namespace wl
