#pragma once

#include <cstdint>

namespace dravon {

// The engine library's thirteen functions, in the order they are looked up. Texts go in
// as NUL-terminated UTF-8 valid for the call; a text result is the engine's to free
// through kalamFreeString, exactly once, or null.
struct KalamAPI {
    using Init = void (*)();
    using Scan = char* (*)();
    using ListFiles = char* (*)(std::uint32_t storageId, std::uint32_t parentId);
    using FreeString = void (*)(char* text);
    using CreateFolder = std::uint32_t (*)(std::uint32_t storageId, std::uint32_t parentId, const char* name);
    using DeleteObject = std::int32_t (*)(std::uint32_t objectId);
    using DownloadFile = std::int32_t (*)(std::uint32_t objectId, const char* destinationPath, const char* taskId);
    using CancelTask = void (*)(const char* taskId);
    using UploadFile = std::int32_t (*)(std::uint32_t storageId, std::uint32_t parentId, const char* sourcePath,
                                        const char* taskId);
    using RefreshStorage = std::int32_t (*)(std::uint32_t storageId);
    using ResetDeviceCache = std::int32_t (*)();
    using CleanupLeakedStrings = void (*)();
    using CleanupDevicePool = void (*)();

    Init kalamInit = nullptr;
    Scan kalamScan = nullptr;
    ListFiles kalamListFiles = nullptr;
    FreeString kalamFreeString = nullptr;
    CreateFolder kalamCreateFolder = nullptr;
    DeleteObject kalamDeleteObject = nullptr;
    DownloadFile kalamDownloadFile = nullptr;
    CancelTask kalamCancelTask = nullptr;
    UploadFile kalamUploadFile = nullptr;
    RefreshStorage kalamRefreshStorage = nullptr;
    ResetDeviceCache kalamResetDeviceCache = nullptr;
    CleanupLeakedStrings kalamCleanupLeakedStrings = nullptr;
    CleanupDevicePool kalamCleanupDevicePool = nullptr;
};

} // namespace dravon
