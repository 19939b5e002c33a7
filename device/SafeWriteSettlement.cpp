/*
 * Brings interrupted writes to an end from their journal entries. settleDevice goes through the
 * entries of one device and settleEarlierWrites those of one file name; both skip writes still in
 * flight and hand the rest to settle. That removes the write's leftovers, judges the file under
 * the name by its content, puts the old file back when the name is empty, and drops the journal
 * entry last, so a failure on the way leaves the entry for another try. The recorded digests and
 * the copies beside the backup are what the content is judged by. The in-flight ids, the question
 * and the notice are shared by the whole process.
 */
#include "device/SafeWriteSettlement.h"

#include "device/DeviceErrorReason.h"
#include "device/GarminDeviceServiceError.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPDownloadLimit.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>

namespace wl {

using dravon::MTPDownloadLimit;
using dravon::MTPDownloadTooLarge;
using dravon::MTPFile;
using Stage = SafeWriteTransaction::Stage;

namespace {

void log(const QString& text)
{
    printLine(QStringLiteral("[SafeWrite] ") + text);
}

// Goes through QFile::encodeName so that std::filesystem opens the same bytes on disk that Qt uses
// for the path, also for names outside ASCII.
std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Matches the exact spelling and skips folders; with several matches the first in listing order
// wins. Deletions of leftovers and the check after a restore rely on this strictness, while
// fileUnderName adds the looser match.
std::optional<MTPFile> fileNamed(const std::vector<MTPFile>& entries, const QString& name)
{
    for (const MTPFile& entry : entries) {
        if (!entry.isDirectory() && entry.name() == name)
            return entry;
    }
    return std::nullopt;
}

// What stands under the write's name, matched as the navigator's uploads match names (in any
// letter case; the exact spellings first). A file of another spelling still takes the name:
// an upload beside it would leave two spellings of one file.
std::optional<MTPFile> fileUnderName(const std::vector<MTPFile>& entries, const SafeWriteTransaction& entry)
{
    if (std::optional<MTPFile> exact = fileNamed(entries, entry.filename))
        return exact;
    if (std::optional<MTPFile> old = fileNamed(entries, entry.replacedName()))
        return old;
    for (const MTPFile& file : entries) {
        if (!file.isDirectory()
            && (file.name().compare(entry.filename, Qt::CaseInsensitive) == 0
                || file.name().compare(entry.replacedName(), Qt::CaseInsensitive) == 0))
            return file;
    }
    return std::nullopt;
}

// The canary and device backup of the write: only the names it recorded, since a file of a
// guessed name in the folder may be anyone's. (A write of an older version recorded no canary
// name; its canary is left where it is.)
QStringList leftoverNames(const SafeWriteTransaction& entry)
{
    QStringList names;
    if (entry.canaryName)
        names.append(*entry.canaryName);
    // An entry without a recorded backup name falls back to the file name plus ".bak", but only
    // when both its stage and the stored object id show that such a backup was made.
    if (entry.deviceBackupName)
        names.append(*entry.deviceBackupName);
    else if (entry.stage >= Stage::deviceBackupCreated && entry.deviceBackupObjectId)
        names.append(entry.filename + QStringLiteral(".bak"));
    return names;
}

// Compares folder by folder in any letter case; two empty paths are equal. The size check comes
// first because the loop indexes both lists by the length of the first.
bool samePath(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// A multiset, because the same id may be added by more than one InFlight object: the id counts as
// in flight until the last of them is destroyed.
std::multiset<QUuid>& inFlight()
{
    static std::multiset<QUuid> ids;
    return ids;
}

std::runtime_error failure(const QString& text)
{
    return std::runtime_error(text.toStdString());
}

// Empty until setEarlierWriteQuestion is called. settleEarlierWrites takes an empty question as a
// refusal to give the old file up.
EarlierWriteQuestion& earlierWriteQuestion()
{
    static EarlierWriteQuestion question;
    return question;
}

EarlierWriteNotice& earlierWriteNotice()
{
    static EarlierWriteNotice notice;
    return notice;
}

QString blockedText(const QString& fileName, const QString& reason, const QString& backupPath, bool reconnecting)
{
    // The arguments go into one arg() call, which fills all places in a single pass: a "%2" inside
    // a file name or a reason is then left as text and not filled in by a later argument.
    return QStringLiteral("%1 was not written: an earlier write of it was interrupted and its old file could not be "
                          "put back because %2. The old file's backup stays at %3.")
               .arg(fileName, reason, backupPath)
        + (reconnecting ? QStringLiteral(" To put the old file back, connect the navigator again.") : QString())
        + QStringLiteral(" To write the new %1 instead, write it again and give the old file up when asked; its "
                         "backup is kept on this computer.")
              .arg(fileName);
}

// Also true when `from` is the end of the bytes, since nothing is left that could differ from
// zero.
bool onlyZeros(const QByteArray& bytes, qsizetype from)
{
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (bytes[i] != '\0')
            return false;
    }
    return true;
}

// Whether `found` holds the start of `reference`'s bytes and no more, as an upload of it cut
// short leaves it: only the bytes that arrived, or the reference's full size with nothing but
// zero bytes after those. A whole copy is not counted.
bool isCutCopyOf(const QString& found, const QString& reference)
{
    // For a reference of 100 bytes, a file of its first 60 counts as cut, and so does one of 100
    // bytes whose first 60 match and whose last 40 are zero. A file of 60 bytes that differs
    // anywhere does not count, nor does one of 101. An empty file counts as cut unless the
    // reference is empty too. A file that cannot be opened gives false, so nothing is deleted on
    // its account.
    QFile cut(found);
    QFile whole(reference);
    if (!cut.open(QIODevice::ReadOnly) || !whole.open(QIODevice::ReadOnly) || cut.size() > whole.size())
        return false;
    const bool fullSize = cut.size() == whole.size();
    constexpr qint64 chunk = 1 << 16;
    bool diverged = false;
    qint64 read = 0;
    // Reads in blocks of 65536 bytes, so large files are not held in memory. If a full-size copy
    // of 200000 bytes stops matching at byte 100000, the first block matches whole, the second
    // diverges at its index 34464 and must be zero from there, and the third is only checked for
    // zeros.
    while (read < cut.size()) {
        const QByteArray bytes = cut.read(chunk);
        // An empty read before the end means the file could not be read on; without this return
        // the loop would not advance.
        if (bytes.isEmpty())
            return false;
        read += bytes.size();
        if (diverged) {
            if (!onlyZeros(bytes, 0))
                return false;
            continue;
        }
        const QByteArray expected = whole.read(bytes.size());
        qsizetype same = 0;
        while (same < bytes.size() && same < expected.size() && bytes[same] == expected[same])
            ++same;
        if (same == bytes.size())
            continue;
        diverged = true;
        // A difference is allowed only in a file of full size, and only when this block is zero
        // from there on. Later blocks are held to the same by the diverged branch above.
        if (!fullSize || !onlyZeros(bytes, same))
            return false;
    }
    // No difference in a file of full size means a whole copy, which is the one case left to
    // exclude here.
    return diverged || !fullSize;
}

// The file at `path` when its bytes are those the digest was recorded of.
std::optional<QString> recordedBytes(const std::optional<QString>& path, const std::optional<QString>& digest)
{
    // The file is hashed again instead of being taken by its path: a copy that was changed, cut or
    // made unreadable since gives nothing, so no file on the navigator is judged a cut upload
    // against wrong bytes.
    if (!path || !digest || !QFileInfo(*path).isFile() || SafeWriteSettler::contentDigest(*path) != digest)
        return std::nullopt;
    return path;
}

} // namespace

// The message is built from the parameters before the members below take them over by move. The
// path the backup would be kept at is not part of the message; it is only carried along for
// whoever answers the question.
EarlierWriteBlocked::EarlierWriteBlocked(QString fileName, QString reason, QUuid entryId, QString backupPath,
    QString keptBackupPath, bool reconnectingMayHelp)
    : std::runtime_error(blockedText(fileName, reason, backupPath, reconnectingMayHelp).toStdString())
    , m_fileName(std::move(fileName))
    , m_reason(std::move(reason))
    , m_entryId(entryId)
    , m_backupPath(std::move(backupPath))
    , m_keptBackupPath(std::move(keptBackupPath))
    , m_reconnectingMayHelp(reconnectingMayHelp)
{
}

// Replaces the question for the whole process. A settling that is already asking goes on with the
// copy it took.
void SafeWriteSettler::setEarlierWriteQuestion(EarlierWriteQuestion question)
{
    earlierWriteQuestion() = std::move(question);
}

void SafeWriteSettler::setEarlierWriteNotice(EarlierWriteNotice notice)
{
    earlierWriteNotice() = std::move(notice);
}

// Only works out the path and touches nothing on disk, so it can be shown before the rider
// decides. With <id> for the entry's id, "backups/<id>/Track.fit" becomes
// "backups/Kept/<id>/Track.fit". Without a recorded backup the result is empty.
QString SafeWriteSettler::keptBackupPath(const SafeWriteTransaction& entry)
{
    if (!entry.localBackupPath)
        return QString();
    const QFileInfo backup(*entry.localBackupPath);
    const QString folder = backup.path();
    // Only a backup in the write's own folder is moved; any other stays where it is.
    if (QFileInfo(folder).fileName() != uuidText(entry.id))
        return *entry.localBackupPath;
    const QDir backups(QFileInfo(folder).path());
    return QDir(backups.filePath(QStringLiteral("Kept/") + uuidText(entry.id))).filePath(backup.fileName());
}

QString SafeWriteSettler::keepBackup(const SafeWriteTransaction& entry)
{
    const QString kept = keptBackupPath(entry);
    // Nothing is moved when the backup already lies where it stays or is no longer at its recorded
    // path, so calling this again after a successful move just returns the same path.
    if (entry.localBackupPath && kept != *entry.localBackupPath && QFileInfo::exists(*entry.localBackupPath)) {
        const QString from = QFileInfo(*entry.localBackupPath).path();
        const QString to = QFileInfo(kept).path();
        std::error_code error;
        // Only the old file is kept: the copy of the new bytes has no use any more.
        if (const std::optional<QString> copy = newFileCopyPath(entry))
            std::filesystem::remove(fsPath(*copy), error);
        // Failing to delete the copy of the new bytes is harmless; without the clear its error
        // would be taken for a failure of the steps below.
        error.clear();
        // Only the parent is created, because the rename moves the whole folder of the write and
        // creates the last part of the path itself.
        std::filesystem::create_directories(fsPath(QFileInfo(to).path()), error);
        if (!error)
            std::filesystem::rename(fsPath(from), fsPath(to), error);
        // Throws before the callers remove the journal entry, so the entry goes on naming the
        // backup at its old place.
        if (error)
            throw failure(QStringLiteral("The backup of the old %1 could not be moved to %2: %3")
                              .arg(entry.replacedName(), to, QString::fromStdString(error.message())));
    }
    return kept;
}

// The backup is moved first: when that throws, the entry stays in the journal and the old file is
// not given up. Nothing on the navigator is touched.
void SafeWriteSettler::giveUp(TransactionJournal& journal, const SafeWriteTransaction& entry)
{
    const QString kept = keepBackup(entry);
    journal.remove(entry.id);
    log(QStringLiteral("Gave up the old ") + entry.replacedName() + QStringLiteral("; its backup stays at ") + kept);
}

// The copy of the new bytes lies in the backup's own folder, for "Track.fit" as "Track.fit.new",
// so moving or deleting that folder takes both along. Without a backup path there is no place for
// it.
std::optional<QString> SafeWriteSettler::newFileCopyPath(const SafeWriteTransaction& entry)
{
    if (!entry.localBackupPath)
        return std::nullopt;
    // The backup's name differs from the file's in letter case at most: ".new" never meets it.
    return QDir(QFileInfo(*entry.localBackupPath).path()).filePath(entry.filename + QStringLiteral(".new"));
}

// Keeps the new bytes and both digests so that whatStands can later recognise the new file, the
// old file, or the start of either, even if the source file has changed or gone by then. The
// digests are only set in the caller's entry; writing that to the journal is left to the caller.
void SafeWriteSettler::recordContents(SafeWriteTransaction& entry, const QString& newFilePath)
{
    const QString copy = newFileCopyPath(entry).value_or(QString());
    if (copy.isEmpty())
        throw failure(QStringLiteral("No backup of %1 was made.").arg(entry.filename));
    std::filesystem::copy_file(fsPath(newFilePath), fsPath(copy), std::filesystem::copy_options::overwrite_existing);
    // The digest is taken of the copy and not of the source, so it describes the very bytes a
    // later settling compares with.
    entry.newFileDigest = contentDigest(copy);
    entry.backupDigest = contentDigest(*entry.localBackupPath);
    if (!entry.newFileDigest || !entry.backupDigest)
        throw failure(QStringLiteral("The copies of %1 could not be read back.").arg(entry.filename));
}

// The SHA-256 as lower-case hex, or nothing when the file cannot be opened or read. Two empty
// optionals compare equal, so a caller has to check for a value before it takes equality as a
// match.
std::optional<QString> SafeWriteSettler::contentDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

SafeWriteSettler::InFlight::~InFlight()
{
    // Erases one occurrence through its iterator; erasing by value would also remove the ids that
    // other InFlight objects still hold.
    for (const QUuid& id : m_ids)
        inFlight().erase(inFlight().find(id));
}

// Remembered in the object as well, so that its destructor takes out of the shared set just what
// it put in, on every way out of the write.
void SafeWriteSettler::InFlight::add(const QUuid& id)
{
    m_ids.push_back(id);
    inFlight().insert(id);
}

// Settling asks this to leave alone the entries of writes still running in this process, whose
// canary and backup are in use and not left over.
bool SafeWriteSettler::isInFlight(const QUuid& id)
{
    return inFlight().count(id) > 0;
}

void SafeWriteSettlement::append(const SafeWriteSettlement& other)
{
    restored.append(other.restored);
    unsettled.insert(unsettled.end(), other.unsettled.begin(), other.unsettled.end());
    kept.insert(kept.end(), other.kept.begin(), other.kept.end());
    unclaimed.insert(unclaimed.end(), other.unclaimed.begin(), other.unclaimed.end());
    journalsSetAside.append(other.journalsSetAside);
}

// Restored files share one sentence, while each kept, unfinished and unclaimed one gets its own
// with its path. Nothing is returned when there is nothing to tell, which callers use to stay
// silent.
std::optional<QString> SafeWriteSettlement::message() const
{
    QStringList sentences;
    if (!restored.isEmpty())
        sentences.append(QStringLiteral("An earlier write to the navigator was interrupted. Put back from its backup: ")
            + restored.join(QStringLiteral(", ")) + QStringLiteral("."));
    for (const KeptBackup& backup : kept)
        sentences.append(QStringLiteral("An earlier write of %1 to the navigator was interrupted, and the %1 there now "
                                        "was written by something else since: it stays on the navigator, and the old "
                                        "%1 is kept on this computer at %2.")
                             .arg(backup.fileName, backup.backupPath));
    for (const Unsettled& write : unsettled) {
        QString sentence
            = QStringLiteral("A write of %1 to the navigator is still unfinished; it is tried again at the "
                             "next connect.")
                  .arg(write.fileName);
        // The path is set only when the backup was still a file at the time of settling, so the
        // sentence does not promise a backup that is gone.
        if (write.backupPath)
            sentence += QStringLiteral(" Until then the old %1 is kept on this computer at %2.")
                            .arg(write.fileName, *write.backupPath);
        sentences.append(sentence);
    }
    if (!journalsSetAside.isEmpty())
        sentences.append(QStringLiteral("The record of unfinished writes to navigators could not be read. It is set "
                                        "aside unchanged in this app's settings (%1), and no backup it may name is "
                                        "deleted.")
                             .arg(journalsSetAside.join(QStringLiteral(", "))));
    for (const KeptBackup& backup : unclaimed)
        sentences.append(QStringLiteral("A backup of %1 from an interrupted write to a navigator, which no record of "
                                        "unfinished writes names, is kept on this computer at %2.")
                             .arg(backup.fileName, backup.backupPath));
    if (sentences.isEmpty())
        return std::nullopt;
    return sentences.join(QLatin1Char(' '));
}

SafeWriteSettler::SafeWriteSettler(std::shared_ptr<dravon::MTPSession> session,
    std::shared_ptr<TransactionJournal> journal, std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFiles)
    : m_session(std::move(session))
    , m_journal(std::move(journal))
    , m_temporaryFiles(std::move(temporaryFiles))
{
}

// Walks from the storage root by names, since object ids recorded in an earlier session cannot be
// relied on. An empty path gives the root; a folder missing on the way gives nothing, and none is
// created.
QCoro::Task<std::optional<quint32>> SafeWriteSettler::resolveFolder(
    std::shared_ptr<dravon::MTPSession> session, quint32 storageId, QStringList path)
{
    quint32 folder = dravon::MTPConfiguration::rootDirectoryId;
    for (const QString& name : path) {
        const std::vector<MTPFile> entries = co_await session->listFilesFresh(storageId, folder);
        std::optional<quint32> next;
        for (const MTPFile& entry : entries) {
            if (entry.isDirectory() && entry.name() == name) {
                next = entry.objectId();
                break;
            }
        }
        // Other spellings are tried only after the whole listing held no exact one, so "gps"
        // standing earlier in the list is not taken for "GPS".
        for (const MTPFile& entry : entries) {
            if (!next && entry.isDirectory() && entry.name().compare(name, Qt::CaseInsensitive) == 0)
                next = entry.objectId();
        }
        if (!next)
            co_return std::nullopt;
        folder = *next;
    }
    co_return folder;
}

// The reverse of resolveFolder: searches breadth first from the root for the folder with this id.
// An empty list means the root itself, while no value means the id was not found within the depth
// searched.
QCoro::Task<std::optional<QStringList>> SafeWriteSettler::folderPathOf(
    std::shared_ptr<dravon::MTPSession> session, quint32 storageId, quint32 folderId)
{
    if (folderId == dravon::MTPConfiguration::rootDirectoryId)
        co_return QStringList {};
    struct Pending {
        quint32 id;
        QStringList path;
    };
    std::deque<Pending> queue { { dravon::MTPConfiguration::rootDirectoryId, {} } };
    while (!queue.empty()) {
        const Pending folder = queue.front();
        queue.pop_front();
        const std::vector<MTPFile> entries = co_await session->listFiles(storageId, folder.id);
        for (const MTPFile& entry : entries) {
            if (!entry.isDirectory())
                continue;
            QStringList path = folder.path;
            path.append(entry.name());
            if (entry.objectId() == folderId)
                co_return path;
            // Limits the search to three levels: a folder a/b/c can still be found, but it is not
            // listed, so a/b/c/d is not.
            if (path.size() < 3)
                queue.push_back({ entry.objectId(), path });
        }
    }
    co_return std::nullopt;
}

// Errors are ignored, as a backup that cannot be deleted must not keep the write unsettled.
// Removing the folder also takes the copy of the new bytes with it. Callers must be done with the
// old file: there is no way back from here.
void SafeWriteSettler::removeLocalBackup(const SafeWriteTransaction& entry)
{
    if (!entry.localBackupPath)
        return;
    std::error_code ignored;
    std::filesystem::remove(fsPath(*entry.localBackupPath), ignored);
    // The folder is the write's own (named after its id); anything else is left alone.
    const QString folder = QFileInfo(*entry.localBackupPath).path();
    if (QFileInfo(folder).fileName() == uuidText(entry.id))
        std::filesystem::remove_all(fsPath(folder), ignored);
}

// Uploads a copy of the backup under the old file's name and then checks the folder for it. The
// name has to be free before the call. Throws when the copy, the upload or the check fails, and
// leaves the backup itself untouched in each case.
QCoro::Task<> SafeWriteSettler::restore(SafeWriteTransaction entry, quint32 folderId)
{
    const QString name = entry.replacedName();
    const QString backup = entry.localBackupPath.value_or(QString());
    const qint64 size = QFileInfo(backup).size();
    // Uploads go from the download folder, under the name the object gets.
    const QString staged = co_await m_temporaryFiles->createTemporaryFile(name);
    // The error is held back because co_await is not allowed inside a catch block; this way the
    // staged copy is cleaned up after a failure as well as after success.
    std::exception_ptr error;
    try {
        std::filesystem::copy_file(fsPath(backup), fsPath(staged), std::filesystem::copy_options::overwrite_existing);
        co_await m_session->upload(staged, folderId, entry.storageId);
    } catch (...) {
        error = std::current_exception();
    }
    co_await m_temporaryFiles->cleanup(staged);
    if (error)
        std::rethrow_exception(error);
    // An upload that returns without an error is not enough: a backup of 5000 bytes listed
    // afterwards with 4096, or not listed at all, is a failed restore.
    const std::optional<MTPFile> back
        = fileNamed(co_await m_session->listFilesFresh(entry.storageId, folderId), name);
    if (!back || back->size() != quint64(size))
        throw failure(QStringLiteral("%1 is not on the navigator with its %2 bytes after the upload of its backup.")
                          .arg(name, QString::number(size)));
}

// From here on whatStands no longer takes a file under the name for a cut upload of this write, so
// settling will not delete it. Written to the journal at once, so it also holds after a restart; a
// second call writes nothing.
void SafeWriteSettler::release(SafeWriteTransaction& entry)
{
    if (entry.nameReleased)
        return;
    entry.nameReleased = true;
    m_journal->upsert(entry);
}

QCoro::Task<> SafeWriteSettler::restoreOrRelease(SafeWriteTransaction entry, quint32 folderId)
{
    // Recorded before the upload starts: if the process ends in the middle of it, the next
    // settling knows that a partial old file under the name came from this restore and may remove
    // it.
    if (!entry.restoreStarted) {
        entry.restoreStarted = true;
        m_journal->upsert(entry);
    }
    std::exception_ptr error;
    try {
        co_await restore(entry, folderId);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    // The name was empty before the restore, so whatever it left there is its own and goes;
    // once that is known, a file found under the name later belongs to a later write.
    try {
        const std::vector<MTPFile> after = co_await m_session->listFilesFresh(entry.storageId, folderId);
        if (const std::optional<MTPFile> partial = fileUnderName(after, entry)) {
            log(QStringLiteral("Removing what the failed restore left of ") + partial->name());
            co_await m_session->deleteObject(partial->objectId());
        }
        // Reached only when the listing and any deletion succeeded. If either threw, the name is
        // not released, and the next settling can still recognise and remove the partial file.
        release(entry);
    } catch (...) {
        log(QStringLiteral("Could not check what the failed restore left of ") + entry.replacedName());
    }
    // The caller gets the error of the restore itself; a failure of the check after it is only
    // logged.
    std::rethrow_exception(error);
}

// Downloads the file under the name and classifies it by content, since name and size do not tell
// who wrote it. The result starts as elsewhere, so whatever cannot be matched is kept and not
// deleted. A failed download throws instead of giving a verdict.
QCoro::Task<SafeWriteSettler::Standing> SafeWriteSettler::whatStands(SafeWriteTransaction entry, MTPFile found)
{
    const QString copy = co_await m_temporaryFiles->createTemporaryFile(found.name());
    std::exception_ptr error;
    Standing standing = Standing::elsewhere;
    // What stands there is compared with the new file and the backup: a file larger than both
    // is neither of them, nor the start of one, and is not fetched.
    std::optional<quint64> largest = entry.newFileSize;
    // The larger of the two sizes sets the limit: with 8000 new bytes and a backup of 12000, it is
    // 12000. When neither size is known, there is no limit.
    if (entry.localBackupPath && QFileInfo(*entry.localBackupPath).isFile())
        largest = std::max<quint64>(largest.value_or(0), quint64(QFileInfo(*entry.localBackupPath).size()));
    const MTPDownloadLimit limit = largest
        ? MTPDownloadLimit::of(QStringLiteral("file"), QStringLiteral("files"), *largest).forFile(found)
        : MTPDownloadLimit::none();
    try {
        co_await m_session->download(found.objectId(), copy, true, limit);
        const std::optional<QString> digest = contentDigest(copy);
        const std::optional<QString> newBytes = recordedBytes(newFileCopyPath(entry), entry.newFileDigest);
        const std::optional<QString> oldBytes = recordedBytes(entry.localBackupPath, entry.backupDigest);
        // A digest must exist before it is compared, or an unreadable copy would equal an entry
        // without digests. Whole files are matched first. A cut one needs more than its bytes: the
        // name must not be released, and the start of the new file counts only once the old one
        // was deleted, the start of the old one only once a restore had begun. Before that, this
        // write cannot have left such a file there.
        if (digest && digest == entry.newFileDigest)
            standing = Standing::newFile;
        else if (digest && digest == entry.backupDigest)
            standing = Standing::oldFile;
        else if (!entry.nameReleased
            && ((entry.stage >= Stage::originalDeleted && newBytes && isCutCopyOf(copy, *newBytes))
                || (entry.restoreStarted && oldBytes && isCutCopyOf(copy, *oldBytes))))
            standing = Standing::cutShort;
    } catch (const MTPDownloadTooLarge&) {
        standing = Standing::elsewhere;
    } catch (...) {
        error = std::current_exception();
    }
    co_await m_temporaryFiles->cleanup(copy);
    if (error)
        std::rethrow_exception(error);
    co_return standing;
}

// Returning means the entry is gone from the journal; throwing leaves it there for a later try. A
// caller that knows the folder in the current session passes its id, otherwise it is looked up by
// the recorded path.
QCoro::Task<SafeWriteSettlement> SafeWriteSettler::settle(SafeWriteTransaction entry, std::optional<quint32> folderId)
{
    SafeWriteSettlement settled;
    // The stage alone is not enough, because the file may have been deleted since; the file alone
    // is not enough either, because before that stage it may be only partly downloaded.
    const bool backupReady = entry.stage >= Stage::localBackupCreated && entry.localBackupPath
        && QFileInfo(*entry.localBackupPath).isFile();
    if (!folderId && entry.folderPath.isEmpty()) {
        // An entry of an older version: its folder is known only by an id that no longer holds.
        if (backupReady)
            throw failure(QStringLiteral("The folder of %1 is not recorded; its backup stays at %2.")
                              .arg(entry.filename, *entry.localBackupPath));
        // With neither a folder nor a usable backup there is nothing to put back, so the entry is
        // dropped without touching the navigator.
        removeLocalBackup(entry);
        m_journal->remove(entry.id);
        co_return settled;
    }
    if (!folderId)
        folderId = co_await resolveFolder(m_session, entry.storageId, entry.folderPath);
    if (!folderId)
        throw failure(QStringLiteral("The folder %1 is not on the navigator.").arg(entry.folderPath.join(u'/')));

    std::vector<MTPFile> entries = co_await m_session->listFilesFresh(entry.storageId, *folderId);

    // Leftovers first: their names are this write's alone.
    bool deleted = false;
    for (const QString& name : leftoverNames(entry)) {
        if (const std::optional<MTPFile> leftover = fileNamed(entries, name)) {
            log(QStringLiteral("Removing ") + name + QStringLiteral(" left by an earlier write"));
            co_await m_session->deleteObject(leftover->objectId());
            deleted = true;
        }
    }
    // The listing from before the deletions is out of date, and the decision about the file's name
    // below rests on it.
    if (deleted)
        entries = co_await m_session->listFilesFresh(entry.storageId, *folderId);

    std::optional<QString> restored;
    std::optional<MTPFile> current = fileUnderName(entries, entry);
    // Before originalDeleted the delete may still have happened (it failed on the way back, or
    // the process ended during it), and anything may have been put under the name since: what
    // stands there is looked at as at every later stage before the backup goes.
    if (entry.stage < Stage::completed && backupReady) {
        if (current) {
            // A whole new or old file is a good end either way: it stays, and the clean-up at the
            // bottom drops the backup.
            switch (co_await whatStands(entry, *current)) {
            case Standing::newFile:
            case Standing::oldFile:
                break;
            case Standing::cutShort:
                log(QStringLiteral("Removing what an interrupted upload left of ") + current->name());
                co_await m_session->deleteObject(current->objectId());
                // Emptied so that the restore below runs, just as if nothing had stood under the
                // name.
                current.reset();
                break;
            case Standing::elsewhere: {
                // The file of another writer stays on the navigator, and the old one is moved out
                // of the write's folder before the entry goes. The early return matters: the
                // clean-up at the bottom would delete the backup.
                const QString kept = keepBackup(entry);
                log(QStringLiteral("Keeping ") + current->name()
                    + QStringLiteral(", written by something else; the old file's backup stays at ") + kept);
                m_journal->remove(entry.id);
                settled.kept.push_back({ entry.replacedName(), kept });
                co_return settled;
            }
            }
        }
        if (!current) {
            // Throws when the old file could not be put back, so the backup and the entry below
            // are not removed.
            co_await restoreOrRelease(entry, *folderId);
            restored = entry.replacedName();
        }
    } else if (entry.stage >= Stage::originalDeleted && entry.stage < Stage::completed && !current) {
        // Without a backup nothing can be put back: whatever stands under the name stays.
        release(entry);
        // The entry stays after this. settleDevice reports it as unfinished, and
        // settleEarlierWrites retires it when the same name is written again.
        throw failure(
            QStringLiteral("%1 is missing on the navigator and its backup is gone.").arg(entry.replacedName()));
    }
    if (restored) {
        log(QStringLiteral("Restored ") + *restored + QStringLiteral(" from its backup"));
        settled.restored.append(*restored);
    }

    // The backup goes before the entry: if the process ends between the two, the entry is still
    // there to finish the clean-up from.
    removeLocalBackup(entry);
    m_journal->remove(entry.id);
    co_return settled;
}

// Clears the way for a new write of one file. Each earlier entry for the name in this folder is
// settled, retired when it has no backup left, or given up with the rider's consent; otherwise
// EarlierWriteBlocked is thrown. Entries settled before the throw stay settled.
QCoro::Task<SafeWriteSettlement> SafeWriteSettler::settleEarlierWrites(
    QString deviceSerial, quint32 storageId, quint32 folderId, QStringList folderPath, QString fileName)
{
    SafeWriteSettlement settlement;
    for (const SafeWriteTransaction& entry : m_journal->load()) {
        // Either name of an entry may match, in any letter case: an entry that wrote "Track.fit"
        // over "TRACK.FIT" also concerns a new write of "track.fit".
        if (entry.deviceId != deviceSerial || entry.storageId != storageId || isInFlight(entry.id)
            || !samePath(entry.folderPath, folderPath)
            || (entry.filename.compare(fileName, Qt::CaseInsensitive) != 0
                && entry.replacedName().compare(fileName, Qt::CaseInsensitive) != 0))
            continue;
        // Kept outside the catch block because the question below is awaited, which a catch block
        // does not allow.
        std::exception_ptr error;
        try {
            settlement.append(co_await settle(entry, folderId));
        } catch (...) {
            error = std::current_exception();
        }
        if (!error)
            continue;
        const bool backupKept = entry.localBackupPath && QFileInfo(*entry.localBackupPath).isFile();
        if (!backupKept) {
            // Nothing is left to put back: the new write takes the name.
            log(QStringLiteral("Retiring the earlier write of ") + entry.filename + QStringLiteral(": ")
                + deviceErrorText(error));
            removeLocalBackup(entry);
            m_journal->remove(entry.id);
            continue;
        }
        // Made once for both uses: the question gets it to show the reason and the paths, and it
        // is thrown as it is when the rider refuses or no question is set.
        const EarlierWriteBlocked blocked(fileName, deviceErrorReason(error), entry.id, *entry.localBackupPath,
            keptBackupPath(entry), reconnectingMayHelp(error));
        // A copy: the question may be replaced while the rider thinks.
        const EarlierWriteQuestion question = earlierWriteQuestion();
        bool givenUp = false;
        if (question)
            givenUp = co_await question(blocked);
        if (!givenUp)
            throw blocked;
        // May throw when the backup cannot be moved; the new write is then stopped too, with the
        // entry still in place.
        giveUp(*m_journal, entry);
    }
    if (const std::optional<QString> message = settlement.message()) {
        log(*message);
        // A copy: the notice may be replaced by what it runs.
        if (const EarlierWriteNotice notice = earlierWriteNotice())
            notice(*message);
    }
    co_return settlement;
}

// Settles everything the journal holds for one device. A failed entry does not stop the others: it
// is logged, stays in the journal and is returned as unsettled. No folder id is passed, so each
// folder is looked up by its recorded path.
QCoro::Task<SafeWriteSettlement> SafeWriteSettler::settleDevice(QString deviceSerial)
{
    SafeWriteSettlement settlement;
    for (const SafeWriteTransaction& entry : m_journal->load()) {
        if (entry.deviceId != deviceSerial || isInFlight(entry.id))
            continue;
        std::exception_ptr error;
        try {
            settlement.append(co_await settle(entry, std::nullopt));
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            log(QStringLiteral("Could not settle the write of ") + entry.filename + QStringLiteral(": ")
                + deviceErrorText(error));
            std::optional<QString> backup;
            if (entry.localBackupPath && QFileInfo(*entry.localBackupPath).isFile())
                backup = *entry.localBackupPath;
            settlement.unsettled.push_back({ entry.replacedName(), backup });
        }
    }
    co_return settlement;
}

// Moves write folders that no journal entry names into "Kept" and reports them, so that an old
// file is not lost along with its entry. Works on the local disk only.
SafeWriteSettlement SafeWriteSettler::keepUnclaimedBackups(TransactionJournal& journal, const QString& backupDirectory)
{
    SafeWriteSettlement settlement;
    // Loaded first: a journal that cannot be read is set aside here and reported below.
    std::set<QString> named;
    for (const SafeWriteTransaction& entry : journal.load())
        named.insert(uuidText(entry.id));
    const QDir backups(backupDirectory);
    // "Kept" itself is listed here too, but its name is not an id, so the loop passes over it and
    // what was moved there earlier is not moved again.
    const QFileInfoList folders = backups.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        // Only the folders the writes make (named after their ids) are looked at.
        if (!parseUuid(folder.fileName()) || named.count(folder.fileName()) || folder.isSymLink())
            continue;
        const QDir contents(folder.absoluteFilePath());
        // Hidden and system files count as contents, so a folder is only removed as empty when it
        // really holds nothing.
        if (contents.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            backups.rmdir(folder.fileName());
            continue;
        }
        QString to = backups.filePath(QStringLiteral("Kept/") + folder.fileName());
        // If "Kept/<id>" is taken, "Kept/<id>-2" is tried, then "-3", so nothing kept earlier is
        // replaced. Links are tested separately because exists() follows them and reports a
        // dangling one as missing.
        for (int n = 2; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++n)
            to = backups.filePath(QStringLiteral("Kept/%1-%2").arg(folder.fileName()).arg(n));
        std::error_code error;
        std::filesystem::create_directories(fsPath(QFileInfo(to).path()), error);
        if (!error)
            std::filesystem::rename(fsPath(folder.absoluteFilePath()), fsPath(to), error);
        if (error) {
            // It stays where it is, and is told again at the next connect.
            log(QStringLiteral("Could not move the unclaimed backup folder %1 to %2: %3")
                    .arg(folder.absoluteFilePath(), to, QString::fromStdString(error.message())));
            // Set back so that the search below looks where the folder really is and the reported
            // path exists.
            to = folder.absoluteFilePath();
        } else {
            log(QStringLiteral("Kept the backup folder no journal entry names at ") + to);
        }
        // The old file goes by its own name; the copy of a write's new bytes ends in ".new".
        const QFileInfoList files = QDir(to).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        auto backup = std::find_if(files.begin(), files.end(),
            [](const QFileInfo& file) { return !file.fileName().endsWith(QStringLiteral(".new")); });
        // Falls back to the copy of the new bytes when it is the only file. In a folder without
        // files, begin is also the end, and the folder itself is reported instead.
        if (backup == files.end())
            backup = files.begin();
        if (backup == files.end())
            settlement.unclaimed.push_back({ folder.fileName(), to });
        else
            settlement.unclaimed.push_back({ backup->fileName(), backup->absoluteFilePath() });
    }
    settlement.journalsSetAside = journal.takeSetAside();
    return settlement;
}

// For a write that ended before its backup was whole. From localBackupCreated on it refuses by
// throwing, since the backup may then be the only copy of the old file. Otherwise the partial
// backup and the entry go, and the navigator is not touched.
void SafeWriteSettler::dropIncompleteBackup(TransactionJournal& journal, const SafeWriteTransaction& entry)
{
    if (entry.stage >= Stage::localBackupCreated)
        throw failure(QStringLiteral("The backup of %1 is whole and stays at %2.")
                          .arg(entry.replacedName(), entry.localBackupPath.value_or(QString())));
    removeLocalBackup(entry);
    journal.remove(entry.id);
}

} // namespace wl
