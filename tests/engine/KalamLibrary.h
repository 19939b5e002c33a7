#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <cstdint>
#include <optional>

namespace wl::test {

// The engine library opened by path (DAZUDODA_LIBRARY) with its thirteen functions, as Dravon
// binds it. Loaded once per process: the library keeps its state for the process's life.
struct KalamLibrary {
    void (*init)();
    char* (*scan)();
    char* (*listFiles)(uint32_t, uint32_t);
    void (*freeString)(char*);
    uint32_t (*createFolder)(uint32_t, uint32_t, const char*);
    int32_t (*deleteObject)(uint32_t);
    int32_t (*downloadFile)(uint32_t, const char*, const char*);
    void (*cancelTask)(const char*);
    int32_t (*uploadFile)(uint32_t, uint32_t, const char*, const char*);
    int32_t (*refreshStorage)(uint32_t);
    int32_t (*resetDeviceCache)();
    void (*cleanupLeakedStrings)();
    void (*cleanupDevicePool)();

    // Fails the test (QFAIL-style message in `error`) when the library or a symbol is missing.
    static const KalamLibrary* load(QString* error);
    static QString path();

    // A text result copied and freed; nothing for null.
    std::optional<QByteArray> take(char* text) const;
    std::optional<QByteArray> scanText() const { return take(scan()); }
    std::optional<QByteArray> listText(uint32_t storageId, uint32_t parentId) const
    {
        return take(listFiles(storageId, parentId));
    }
};

inline constexpr uint32_t kRoot = 0xFFFFFFFFu;

} // namespace wl::test
