// The thirteen C functions. No exception may cross into the caller: each one ends in the
// failure value of its result.
#include "engine/Kalam.h"

#include "engine/Engine.h"

using wl::engine::Engine;

extern "C" {

// Engine::instance() is called inside the try block too, so a failure to create the engine is also
// kept from the caller. There is no result to report it with; a later Kalam_Scan attempts the
// choice of back end again.
void Kalam_Init(void)
{
    try {
        Engine::instance().init();
    } catch (...) {
    }
}

// Null means the scan failed; a scan that finds no devices gives the text [].
char* Kalam_Scan(void)
{
    try {
        return Engine::instance().scan();
    } catch (...) {
        return nullptr;
    }
}

// Null covers an exception as well as an unreachable device, whereas a refused listing returns an
// error text.
char* Kalam_ListFiles(uint32_t storageId, uint32_t parentId)
{
    try {
        return Engine::instance().listFiles(storageId, parentId);
    } catch (...) {
        return nullptr;
    }
}

void Kalam_FreeString(char* text)
{
    try {
        Engine::instance().freeString(text);
    } catch (...) {
    }
}

// 0 can stand for failure because the engine gives no created folder that id.
uint32_t Kalam_CreateFolder(uint32_t storageId, uint32_t parentId, const char* name)
{
    try {
        return Engine::instance().createFolder(storageId, parentId, name);
    } catch (...) {
        return 0;
    }
}

int32_t Kalam_DeleteObject(uint32_t objectId)
{
    try {
        return Engine::instance().deleteObject(objectId);
    } catch (...) {
        return 0;
    }
}

// While an exception unwinds to this handler, the engine's scope objects unregister the task and
// release the call lock, so later calls are not blocked.
int32_t Kalam_DownloadFile(uint32_t objectId, const char* destinationPath, const char* taskId)
{
    try {
        return Engine::instance().downloadFile(objectId, destinationPath, taskId);
    } catch (...) {
        return 0;
    }
}

void Kalam_CancelTask(const char* taskId)
{
    try {
        Engine::instance().cancelTask(taskId);
    } catch (...) {
    }
}

int32_t Kalam_UploadFile(uint32_t storageId, uint32_t parentId, const char* sourcePath, const char* taskId)
{
    try {
        return Engine::instance().uploadFile(storageId, parentId, sourcePath, taskId);
    } catch (...) {
        return 0;
    }
}

int32_t Kalam_RefreshStorage(uint32_t storageId)
{
    try {
        return Engine::instance().refreshStorage(storageId);
    } catch (...) {
        return 0;
    }
}

// With the libmtp back end, 0 is also the answer when no device is present.
int32_t Kalam_ResetDeviceCache(void)
{
    try {
        return Engine::instance().resetDeviceCache();
    } catch (...) {
        return 0;
    }
}

void Kalam_CleanupLeakedStrings(void)
{
    try {
        Engine::instance().cleanupLeakedStrings();
    } catch (...) {
    }
}

void Kalam_CleanupDevicePool(void)
{
    try {
        Engine::instance().cleanupDevicePool();
    } catch (...) {
    }
}

} // extern "C"
