/*
 * Opens the engine library named by an environment variable and fills a table of function pointers
 * from its symbols. The first load() does the work through loadOnce() and bind(), and later calls
 * reuse the outcome, whether success or failure. Text results pass through take(), which hands
 * them back to the library to be freed.
 */
#include "KalamLibrary.h"

#include <dlfcn.h>

namespace wl::test {

namespace {

template<typename F>
bool bind(void* handle, const char* name, F& target, QString* error)
{
    // The caller chains these calls with &&, so the error names the first missing symbol and later
    // ones are not looked up.
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        *error = QStringLiteral("Missing Kalam symbol: %1").arg(QString::fromUtf8(name));
        return false;
    }
    target = reinterpret_cast<F>(symbol);
    return true;
}

KalamLibrary loadOnce(QString* error, bool* ok)
{
    KalamLibrary library{};
    *ok = false;
    const QByteArray file = KalamLibrary::path().toLocal8Bit();
    // RTLD_NOW resolves the library's own undefined functions here, so a missing dependency fails
    // at loading and not in the middle of a test. The handle is never closed, which keeps the
    // bound pointers valid.
    void* handle = dlopen(file.constData(), RTLD_NOW);
    if (!handle) {
        *error = QStringLiteral("Failed to load Kalam library: %1").arg(QString::fromLocal8Bit(dlerror()));
        return library;
    }
    *ok = bind(handle, "Kalam_Init", library.init, error) && bind(handle, "Kalam_Scan", library.scan, error) &&
          bind(handle, "Kalam_ListFiles", library.listFiles, error) &&
          bind(handle, "Kalam_FreeString", library.freeString, error) &&
          bind(handle, "Kalam_CreateFolder", library.createFolder, error) &&
          bind(handle, "Kalam_DeleteObject", library.deleteObject, error) &&
          bind(handle, "Kalam_DownloadFile", library.downloadFile, error) &&
          bind(handle, "Kalam_CancelTask", library.cancelTask, error) &&
          bind(handle, "Kalam_UploadFile", library.uploadFile, error) &&
          bind(handle, "Kalam_RefreshStorage", library.refreshStorage, error) &&
          bind(handle, "Kalam_ResetDeviceCache", library.resetDeviceCache, error) &&
          bind(handle, "Kalam_CleanupLeakedStrings", library.cleanupLeakedStrings, error) &&
          bind(handle, "Kalam_CleanupDevicePool", library.cleanupDevicePool, error);
    return library;
}

} // namespace

QString KalamLibrary::path()
{
    return qEnvironmentVariable("DAZUDODA_LIBRARY");
}

const KalamLibrary* KalamLibrary::load(QString* error)
{
    // Both must be declared before the library, whose initializer writes to them.
    static QString loadError;
    static bool ok = false;
    static const KalamLibrary library = loadOnce(&loadError, &ok);
    if (!ok) {
        *error = loadError;
        return nullptr;
    }
    return &library;
}

std::optional<QByteArray> KalamLibrary::take(char* text) const
{
    if (!text)
        return std::nullopt;
    QByteArray copy(text);
    // The memory belongs to the library, so its own function must release it, after the copy is
    // made.
    freeString(text);
    return copy;
}

} // namespace wl::test
