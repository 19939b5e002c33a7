/*
 * Finds the engine library on disk, opens it and turns its exported names into a table of typed
 * function pointers. load() tries the candidate paths in order and hands the first handle that
 * opens to resolve(), which looks up one symbol after another. Both report failure by throwing
 * KalamLoadError, so a caller never receives a half-filled table.
 */
#include "mtp/KalamLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace dravon {

namespace {

QString executableFolder()
{
    // applicationDirPath() needs an application object; before one exists the folder comes from
    // the /proc link to the running program.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

template <typename F>
void take(F& field, const std::function<void*(const char*)>& lookup, const char* symbol)
{
    void* address = lookup(symbol);
    if (!address)
        throw KalamLoadError(QStringLiteral("Missing Kalam symbol: ") + QLatin1String(symbol));
    // The cast is unchecked: field's declared type must match the library's real signature, or
    // calls through it are undefined.
    field = reinterpret_cast<F>(address);
}

} // namespace

QStringList KalamLibrary::defaultCandidates()
{
    const QString folder = executableFolder();
    // With the program in /opt/app/bin, cleanPath() folds the ".." and the doubled slash into
    // /opt/app/lib/wanderloom/libdazudoda.so.
    const QString privateCopy =
        QDir::cleanPath(QDir(folder).filePath(QStringLiteral("../lib/wanderloom/")) + u'/' + QLatin1String(fileName));
    return {privateCopy, QLatin1String(fileName)};
}

KalamAPI KalamLibrary::resolve(const std::function<void*(const char*)>& lookup)
{
    KalamAPI api;
    take(api.kalamInit, lookup, "Kalam_Init");
    take(api.kalamScan, lookup, "Kalam_Scan");
    take(api.kalamListFiles, lookup, "Kalam_ListFiles");
    take(api.kalamFreeString, lookup, "Kalam_FreeString");
    take(api.kalamCreateFolder, lookup, "Kalam_CreateFolder");
    take(api.kalamDeleteObject, lookup, "Kalam_DeleteObject");
    take(api.kalamDownloadFile, lookup, "Kalam_DownloadFile");
    take(api.kalamCancelTask, lookup, "Kalam_CancelTask");
    take(api.kalamUploadFile, lookup, "Kalam_UploadFile");
    take(api.kalamRefreshStorage, lookup, "Kalam_RefreshStorage");
    take(api.kalamResetDeviceCache, lookup, "Kalam_ResetDeviceCache");
    take(api.kalamCleanupLeakedStrings, lookup, "Kalam_CleanupLeakedStrings");
    take(api.kalamCleanupDevicePool, lookup, "Kalam_CleanupDevicePool");
    return api;
}

KalamAPI KalamLibrary::load(const QStringList& candidates)
{
    void* handle = nullptr;
    QString lastError;
    for (const QString& candidate : candidates) {
        // An empty path would hand back the program itself.
        if (candidate.isEmpty())
            continue;
        handle = ::dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW);
        if (handle)
            break;
        // dlerror() reports the latest failure and clears it, so it is read straight after
        // dlopen(); only the last candidate's text survives into the exception.
        const char* error = ::dlerror();
        lastError = error ? QString::fromLocal8Bit(error) : QString();
    }
    if (!handle)
        throw KalamLoadError(QStringLiteral("Failed to load Kalam library: ") + lastError);
    return resolve([handle](const char* symbol) { return ::dlsym(handle, symbol); });
}

} // namespace dravon
