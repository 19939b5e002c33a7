#pragma once

#include "mtp/KalamAPI.h"
#include "mtp/KalamRuntime.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace dravon::test {

// A scripted engine library behind a real function table. The table's C functions reach
// the one installed fake; each fake brings its own runtime, so every test starts with an
// engine that was never initialised. Texts it hands out are counted when freed.
class FakeKalam {
public:
    FakeKalam();
    ~FakeKalam();
    FakeKalam(const FakeKalam&) = delete;
    FakeKalam& operator=(const FakeKalam&) = delete;

    KalamRuntime& runtime() { return *m_runtime; }
    static KalamAPI table();

    // Answers. A missing text stands for a null result.
    std::optional<QByteArray> scanText = QByteArray("[]");
    std::function<std::optional<QByteArray>(quint32 storageId, quint32 parentId)> listFilesAnswer =
        [](quint32, quint32) { return std::optional<QByteArray>("[]"); };
    quint32 createFolderResult = 100;
    qint32 deleteResult = 1;
    qint32 downloadResult = 1;
    QByteArray downloadContent = "downloaded";
    qint32 uploadResult = 1;
    qint32 refreshResult = 1;
    qint32 resetResult = 1;
    // Called inside Kalam_Scan before it answers (to fail or to pause a scan).
    std::function<void()> duringScan;
    // Called inside Kalam_DownloadFile and Kalam_UploadFile before they answer (to hold a transfer).
    std::function<void()> duringTransfer;

    // What happened, in order: "Kalam_Init", "Kalam_ListFiles 65537 4294967295", ...
    QStringList calls() const;
    int count(const QString& callPrefix) const;
    void clearCalls();
    QStringList logLines() const;
    void clearLog();
    int loadCount() const;
    int freedCount() const;
    // Texts handed out and not yet freed, and frees of texts never handed out (or twice).
    int outstandingTexts() const;
    int badFrees() const;

    // Internal: the table's functions call these.
    void record(const QString& call);
    char* handOut(const std::optional<QByteArray>& text);
    void free(char* text);

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
    QStringList m_log;
    std::set<char*> m_outstanding;
    int m_freed = 0;
    int m_badFrees = 0;
    int m_loads = 0;
    std::unique_ptr<KalamRuntime> m_runtime;
};

// Engine texts, built from the records' keys.
QByteArray deviceJson(qint64 id, const QString& name, const QByteArray& storages = "[]");
QByteArray storageJson(quint32 id, quint64 freeSpace, quint64 maxCapacity, const QString& description = "Internal");
QByteArray fileJson(quint32 id, quint32 parentId, quint32 storageId, const QString& name, quint64 size, bool isFolder,
                    qint64 modTime);

} // namespace dravon::test
