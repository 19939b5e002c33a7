#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace wl::test {

// The environment of the app started as a program of its own, with the given data and cache
// folders in place of the user's: a run of the app elsewhere on this machine holds the user's.
inline QProcessEnvironment appEnvironment(const QString& dataHome, const QString& cacheHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    return environment;
}

} // namespace wl::test
