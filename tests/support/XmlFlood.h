#pragma once

#include <QByteArray>

namespace wl::test {

// ` a0="0" a1="1" ...`: `count` distinct attributes for a crafted XML start tag.
inline QByteArray attributeFlood(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    return attributes;
}

} // namespace wl::test
