#pragma once

// The C interface of the MTP engine library, loaded by Dravon at run time by name.
// Text arguments are NUL-terminated UTF-8 valid for the call; text results are allocated by the
// engine and released with Kalam_FreeString. Every function may be called from any thread.

#include <stdint.h>

#if defined(DAZUDODA_BUILDING)
#define KALAM_EXPORT __attribute__((visibility("default")))
#else
#define KALAM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

KALAM_EXPORT void Kalam_Init(void);
KALAM_EXPORT char* Kalam_Scan(void);
KALAM_EXPORT char* Kalam_ListFiles(uint32_t storageId, uint32_t parentId);
KALAM_EXPORT void Kalam_FreeString(char* text);
KALAM_EXPORT uint32_t Kalam_CreateFolder(uint32_t storageId, uint32_t parentId, const char* name);
KALAM_EXPORT int32_t Kalam_DeleteObject(uint32_t objectId);
KALAM_EXPORT int32_t Kalam_DownloadFile(uint32_t objectId, const char* destinationPath, const char* taskId);
KALAM_EXPORT void Kalam_CancelTask(const char* taskId);
KALAM_EXPORT int32_t Kalam_UploadFile(uint32_t storageId, uint32_t parentId, const char* sourcePath,
                                      const char* taskId);
KALAM_EXPORT int32_t Kalam_RefreshStorage(uint32_t storageId);
KALAM_EXPORT int32_t Kalam_ResetDeviceCache(void);
KALAM_EXPORT void Kalam_CleanupLeakedStrings(void);
KALAM_EXPORT void Kalam_CleanupDevicePool(void);

#ifdef __cplusplus
}
#endif
