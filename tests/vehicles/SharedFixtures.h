#pragma once

#include <QDir>
#include <QString>
#include <QtGlobal>

namespace wl::test {

// A public model of the shared fixtures folder. The models are not part of the sources: the
// build finds their folder and hands it over in WL_SHARED_FIXTURES.
inline QString sharedFixture(const QString& name)
{
    const QString root = qEnvironmentVariable("WL_SHARED_FIXTURES");
    if (root.isEmpty() || root.endsWith(QStringLiteral("-NOTFOUND")))
        qFatal("WL_SHARED_FIXTURES is not set: the shared fixtures folder was not found at configure time");
    return QDir(root).filePath(QStringLiteral("usd/") + name);
}

} // namespace wl::test
