#pragma once

#include "mtp/DravonExport.h"
#include "mtp/KalamAPI.h"
#include "mtp/KalamRecords.h"
#include "mtp/KalamRuntime.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace dravon {

// Dravon's only door to the engine library. Making one prepares the download folder,
// exports it in DOWNLOAD_DIR, fills the function table and initialises the engine once
// per process. Cheap, never shared: each session, monitor and pool clean-up has its own.
class DRAVON_EXPORT KalamBridge {
public:
    explicit KalamBridge(const QString& downloadDirectory, KalamRuntime& runtime = KalamRuntime::shared());
    KalamBridge(const KalamBridge&) = delete;
    KalamBridge& operator=(const KalamBridge&) = delete;

    // The connected devices; none for an empty answer. A null answer is the engine's failed
    // scan, which says nothing about what is attached: MTPError::ScanFailed. Throws
    // wl::JsonDecodeError for an answer that is no list of devices.
    std::vector<KalamDevice> scan();
    // One folder's entries. Throws MTPError (no answer), MTPFileSystemError (the engine's
    // error object) or wl::JsonDecodeError.
    std::vector<KalamFile> listFiles(quint32 storageId, quint32 parentId);
    // Throws MTPTransferError::DownloadFailed when the engine reports failure.
    void downloadFile(quint32 objectId, const QString& destinationPath, const QUuid& taskId);
    void cancelTask(const QUuid& taskId);

    // The raw table, for the calls whose results the callers read themselves.
    const KalamAPI& api() const { return m_api; }

private:
    // Copies an engine text and frees it (once); null stays null.
    static std::optional<QString> takeText(const KalamAPI& api, char* text);

    KalamRuntime& m_runtime;
    KalamAPI m_api;
};

} // namespace dravon
