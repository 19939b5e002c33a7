/*
 * Plays the engine for tests behind plain C function pointers, which have no room for a context
 * argument. A table function fetches the installed fake from a global atomic pointer, records the
 * call as one line of text, runs a test's hook where there is one, and gives the scripted answer.
 * Texts leave through handOut and come back through free, and the pair keeps the tally by which
 * tests find leaks and wrong frees. Only one fake can be installed at a time. Records and counters
 * sit behind one mutex, while the scripted answers are read without it, so set those before other
 * threads call in.
 */
#include "tests/mtp/FakeKalam.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace dravon::test {

namespace {

// The C functions of a table cannot carry a context: they reach the fake installed now.
std::atomic<FakeKalam*> installed{nullptr};

// Ends the process when no fake is installed, so a call made before construction or after
// destruction shows up at once instead of dereferencing null.
FakeKalam& fake()
{
    FakeKalam* f = installed.load();
    if (!f)
        qFatal("An engine function was called with no fake engine installed");
    return *f;
}

// Keeps a null argument apart from an empty one in the recorded call.
QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QStringLiteral("(null)");
}

void fakeInit() { fake().record(QStringLiteral("Kalam_Init")); }

char* fakeScan()
{
    FakeKalam& f = fake();
    f.record(QStringLiteral("Kalam_Scan"));
    // The hook runs after the call is recorded and before scanText is read. A test paused in it
    // can already see the call in calls(), and the hook may still change the answer or throw.
    if (f.duringScan)
        f.duringScan();
    return f.handOut(f.scanText);
}

char* fakeListFiles(std::uint32_t storageId, std::uint32_t parentId)
{
    FakeKalam& f = fake();
    f.record(QStringLiteral("Kalam_ListFiles %1 %2").arg(storageId).arg(parentId));
    // The answer function runs without the fake's mutex held, so it may itself call calls() or
    // count() without deadlock.
    return f.handOut(f.listFilesAnswer(storageId, parentId));
}

void fakeFreeString(char* s) { fake().free(s); }

std::uint32_t fakeCreateFolder(std::uint32_t storageId, std::uint32_t parentId, const char* name)
{
    FakeKalam& f = fake();
    f.record(QStringLiteral("Kalam_CreateFolder %1 %2 %3").arg(storageId).arg(parentId).arg(text(name)));
    return f.createFolderResult;
}

std::int32_t fakeDeleteObject(std::uint32_t objectId)
{
    FakeKalam& f = fake();
    f.record(QStringLiteral("Kalam_DeleteObject %1").arg(objectId));
    return f.deleteResult;
}

std::int32_t fakeDownloadFile(std::uint32_t objectId, const char* destination, const char* taskId)
{
    FakeKalam& f = fake();
    // The two texts go into one arg() call, which fills both places in a single pass. Chained
    // calls would treat a "%3" inside the destination path as a placeholder.
    f.record(QStringLiteral("Kalam_DownloadFile %1 %2 %3").arg(objectId).arg(text(destination), text(taskId)));
    if (f.duringTransfer)
        f.duringTransfer();
    // Only a result of 1 or more leaves a file behind; with 0 or -1 the destination is not
    // touched.
    if (f.downloadResult >= 1) {
        QFile file(QString::fromUtf8(destination));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(f.downloadContent);
    }
    return f.downloadResult;
}

void fakeCancelTask(const char* taskId) { fake().record(QStringLiteral("Kalam_CancelTask %1").arg(text(taskId))); }

std::int32_t fakeUploadFile(std::uint32_t storageId, std::uint32_t parentId, const char* source, const char* taskId)
{
    FakeKalam& f = fake();
    f.record(QStringLiteral("Kalam_UploadFile %1 %2 %3 %4").arg(storageId).arg(parentId).arg(text(source), text(taskId)));
    if (f.duringTransfer)
        f.duringTransfer();
    return f.uploadResult;
}

std::int32_t fakeRefreshStorage(std::uint32_t storageId)
{
    FakeKalam& f = fake();
    f.record(QStringLiteral("Kalam_RefreshStorage %1").arg(storageId));
    return f.refreshResult;
}

std::int32_t fakeResetDeviceCache()
{
    FakeKalam& f = fake();
    f.record(QStringLiteral("Kalam_ResetDeviceCache"));
    return f.resetResult;
}

void fakeCleanupLeakedStrings() { fake().record(QStringLiteral("Kalam_CleanupLeakedStrings")); }
void fakeCleanupDevicePool() { fake().record(QStringLiteral("Kalam_CleanupDevicePool")); }

// Wraps the string in a one-element array, since QJsonDocument holds an array or object at the
// top, and then cuts off the two brackets: a"b becomes ["a\"b"] and then "a\"b".
QByteArray quoted(const QString& s)
{
    // A JSON string literal, escaped the way any encoder would.
    QByteArray doc = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return doc.mid(1, doc.size() - 2);
}

} // namespace

FakeKalam::FakeKalam()
{
    m_runtime = std::make_unique<KalamRuntime>(
        [this] {
            // Bridges on several threads may load at once, so the counter needs the lock.
            const QMutexLocker lock(&m_mutex);
            ++m_loads;
            return table();
        },
        KalamRuntime::OnLoadFailure::throwError,
        [this](const QString& line) {
            const QMutexLocker lock(&m_mutex);
            m_log.append(line);
        });
    installed.store(this);
}

// Uninstalls the fake first, so that a late call stops in fake() instead of reaching a dying
// object, then releases the texts nobody freed.
FakeKalam::~FakeKalam()
{
    installed.store(nullptr);
    for (char* s : m_outstanding)
        std::free(s);
}

// The table holds no pointer to a particular fake, so a copy of it serves whichever one is
// installed when a function is called.
KalamAPI FakeKalam::table()
{
    KalamAPI api;
    api.kalamInit = fakeInit;
    api.kalamScan = fakeScan;
    api.kalamListFiles = fakeListFiles;
    api.kalamFreeString = fakeFreeString;
    api.kalamCreateFolder = fakeCreateFolder;
    api.kalamDeleteObject = fakeDeleteObject;
    api.kalamDownloadFile = fakeDownloadFile;
    api.kalamCancelTask = fakeCancelTask;
    api.kalamUploadFile = fakeUploadFile;
    api.kalamRefreshStorage = fakeRefreshStorage;
    api.kalamResetDeviceCache = fakeResetDeviceCache;
    api.kalamCleanupLeakedStrings = fakeCleanupLeakedStrings;
    api.kalamCleanupDevicePool = fakeCleanupDevicePool;
    return api;
}

void FakeKalam::record(const QString& call)
{
    const QMutexLocker lock(&m_mutex);
    m_calls.append(call);
}

// A missing text gives null and is not counted as outstanding. An empty one gives a one-byte
// allocation holding just the terminator, which the caller still has to free.
char* FakeKalam::handOut(const std::optional<QByteArray>& text)
{
    if (!text)
        return nullptr;
    char* s = static_cast<char*>(std::malloc(size_t(text->size()) + 1));
    std::memcpy(s, text->constData(), size_t(text->size()));
    s[text->size()] = '\0';
    const QMutexLocker lock(&m_mutex);
    m_outstanding.insert(s);
    return s;
}

void FakeKalam::free(char* text)
{
    const QMutexLocker lock(&m_mutex);
    // Appended directly, because record() would lock the non-recursive mutex a second time and
    // deadlock.
    m_calls.append(QStringLiteral("Kalam_FreeString"));
    // Erasing nothing means a second free, a foreign pointer or null. It is counted and left
    // alone, so the test can report it instead of corrupting the heap.
    if (m_outstanding.erase(text) == 0) {
        ++m_badFrees;
        return;
    }
    ++m_freed;
    std::free(text);
}

QStringList FakeKalam::calls() const
{
    const QMutexLocker lock(&m_mutex);
    return m_calls;
}

// Matches by prefix: "Kalam_ListFiles" counts listings of any folder, and "Kalam_ListFiles 1" also
// counts storage 10.
int FakeKalam::count(const QString& callPrefix) const
{
    const QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const QString& c : m_calls)
        n += c.startsWith(callPrefix) ? 1 : 0;
    return n;
}

void FakeKalam::clearCalls()
{
    const QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

QStringList FakeKalam::logLines() const
{
    const QMutexLocker lock(&m_mutex);
    return m_log;
}

void FakeKalam::clearLog()
{
    const QMutexLocker lock(&m_mutex);
    m_log.clear();
}

int FakeKalam::loadCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_loads;
}

int FakeKalam::freedCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_freed;
}

int FakeKalam::outstandingTexts() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_outstanding.size());
}

int FakeKalam::badFrees() const
{
    const QMutexLocker lock(&m_mutex);
    return m_badFrees;
}

// The name is escaped, but storages goes in as it is and must already be the text of a JSON array.
QByteArray deviceJson(qint64 id, const QString& name, const QByteArray& storages)
{
    return "{\"id\":" + QByteArray::number(id) + ",\"name\":" + quoted(name)
        + ",\"manufacturer\":\"Garmin\",\"model\":\"zumo XT2\",\"serialNumber\":\"SN" + QByteArray::number(id)
        + "\",\"storage\":" + storages
        + ",\"mtpSupport\":{\"mtpVersion\":\"1.0\",\"deviceVersion\":\"2.3\",\"vendorExtension\":\"microsoft.com: 1.0\"}}";
}

QByteArray storageJson(quint32 id, quint64 freeSpace, quint64 maxCapacity, const QString& description)
{
    // Sizes are written as decimal digits and not through a QJsonValue double, so
    // 18446744073709551615 keeps its last digits.
    return "{\"id\":" + QByteArray::number(id) + ",\"description\":" + quoted(description)
        + ",\"freeSpace\":" + QByteArray::number(freeSpace) + ",\"maxCapacity\":" + QByteArray::number(maxCapacity) + "}";
}

QByteArray fileJson(quint32 id, quint32 parentId, quint32 storageId, const QString& name, quint64 size, bool isFolder,
                    qint64 modTime)
{
    return "{\"id\":" + QByteArray::number(id) + ",\"parentId\":" + QByteArray::number(parentId)
        + ",\"storageId\":" + QByteArray::number(storageId) + ",\"name\":" + quoted(name)
        + ",\"size\":" + QByteArray::number(size) + ",\"isFolder\":" + (isFolder ? "true" : "false")
        + ",\"modTime\":" + QByteArray::number(modTime) + "}";
}

} // namespace dravon::test
