#pragma once

#include "device/SafeWriteTransaction.h"
#include "device/TransactionJournal.h"
#include "mtp/MTPFile.h"
#include "mtp/MTPSession.h"
#include "mtp/MTPTemporaryFileManager.h"

#include <QString>
#include <QStringList>

#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

#include <memory>
#include <optional>
#include <vector>

namespace wl {

// What settling the unfinished writes of one navigator did.
struct SafeWriteSettlement {
    // The files put back from their backups, in journal order.
    QStringList restored;
    // A write that still needs something (the navigator could not be reached, a restore or a
    // clean-up failed): its entry and backup stay for the next connect.
    struct Unsettled {
        QString fileName;
        // Where the old file's backup stays meanwhile; nothing when the write holds none.
        std::optional<QString> backupPath;
    };
    std::vector<Unsettled> unsettled;
    // A file found under the name of an interrupted write that is not proven to be its new
    // file, nor its old one, nor an upload of the write cut short: it stays on the navigator,
    // and the old file's backup stays on this computer.
    struct KeptBackup {
        QString fileName;
        QString backupPath;
    };
    std::vector<KeptBackup> kept;
    // Backups that no readable journal entry names (their entry lost with a journal that could
    // not be read, or never written by this version): kept on this computer, where they went.
    std::vector<KeptBackup> unclaimed;
    // The settings keys under which journals that could not be read were set aside.
    QStringList journalsSetAside;

    void append(const SafeWriteSettlement& other);
    // The text for the user, or nothing when nothing was put back, kept, set aside or left.
    std::optional<QString> message() const;
};

// A write refused because an earlier interrupted write of the same name still holds the old
// file's backup and could not put it back. The rider may give that old file up
// (SafeWriteSettler::giveUp): its backup then stays at `keptBackupPath` and the write goes on.
class EarlierWriteBlocked : public std::runtime_error {
public:
    // `reason` is one plain clause (deviceErrorReason); `reconnectingMayHelp` says whether
    // connecting the navigator again may put the old file back.
    EarlierWriteBlocked(QString fileName, QString reason, QUuid entryId, QString backupPath, QString keptBackupPath,
        bool reconnectingMayHelp = true);

    const QString& fileName() const { return m_fileName; }
    // Why the old file could not be put back.
    const QString& reason() const { return m_reason; }
    const QUuid& entryId() const { return m_entryId; }
    const QString& backupPath() const { return m_backupPath; }
    const QString& keptBackupPath() const { return m_keptBackupPath; }
    bool reconnectingMayHelp() const { return m_reconnectingMayHelp; }

private:
    QString m_fileName;
    QString m_reason;
    QUuid m_entryId;
    QString m_backupPath;
    QString m_keptBackupPath;
    bool m_reconnectingMayHelp = true;
};

// Asked when a write is blocked by an earlier one (inside the write's session, which waits
// for the answer): true gives the old file up and lets the write go on.
using EarlierWriteQuestion = std::function<QCoro::Task<bool>(EarlierWriteBlocked)>;
// Told, for the rider, what settling the earlier writes of a name did before a write went on
// (an old file put back, or its backup kept on this computer and where).
using EarlierWriteNotice = std::function<void(QString)>;

// Brings one journalled write to its end on a connected session: afterwards the navigator
// holds the old or the new file under its name, the write's canary and device backup are
// gone, and so are its local backup and its journal entry.
//
// Everything is found by name (the folder by its path from the storage root): object ids
// do not outlive the engine that handed them out. Once the old file may have been deleted,
// what stands under the name is told by its content, never by its size alone:
//   - the new file whole, or the old file's bytes → only the clean-up;
//   - while this write's uploads may not have ended: the start of the new file's bytes, or of
//     the backup's once a restore began (an upload cut short, listed at the bytes that
//     arrived, or at its full size with only zero bytes after those) → it goes, and the
//     backup is put back;
//   - nothing → the backup is uploaded under the file's name and checked by a listing;
//   - anything else was written there by something else since → it stays, and the backup is
//     kept (keptBackupPath) and reported: the backup is deleted only once the file under the
//     name is proven to be the new file or the old one.
// The old file never deleted → only the clean-up.
// A failure leaves the entry and the backup as they were and is thrown; the next settle
// starts over.
class SafeWriteSettler {
public:
    SafeWriteSettler(std::shared_ptr<dravon::MTPSession> session, std::shared_ptr<TransactionJournal> journal,
        std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFiles);

    // What settling the entry did: the name put back, or the backup kept, or neither.
    // `folderId`: the folder's id in this session when the caller knows it, else the folder is
    // found by its path.
    QCoro::Task<SafeWriteSettlement> settle(SafeWriteTransaction entry, std::optional<quint32> folderId);

    // Before a write of `fileName` into the folder `folderId` (at `folderPath`): settles the
    // unfinished entries of earlier writes of that name, in any letter case, in that folder of
    // this navigator, so that none of them later takes the new file for an incomplete upload of
    // its own. An entry with nothing left to put back is retired; one whose old file could not
    // be put back stops the write (EarlierWriteBlocked), the navigator unchanged by it, unless
    // the rider, asked, gives that old file up. What was put back or kept goes to the notice
    // (setEarlierWriteNotice) and is handed back.
    QCoro::Task<SafeWriteSettlement> settleEarlierWrites(
        QString deviceSerial, quint32 storageId, quint32 folderId, QStringList folderPath, QString fileName);

    // The question asked of the rider when a write is blocked by an earlier one; none (the
    // default) refuses the write with EarlierWriteBlocked. GUI thread.
    static void setEarlierWriteQuestion(EarlierWriteQuestion question);
    // Where settleEarlierWrites tells what it put back or kept; none (the default) only logs
    // it. GUI thread.
    static void setEarlierWriteNotice(EarlierWriteNotice notice);
    // Where the backup of a given-up write stays: outside the writes' own folders, which go
    // once no entry refers to them.
    static QString keptBackupPath(const SafeWriteTransaction& entry);
    // Gives the old file of the entry up: its backup is moved to keptBackupPath (kept, never
    // deleted) and the entry leaves the journal, so nothing puts the old file back any more.
    // Throws when the backup cannot be moved; the entry then stays as it was.
    static void giveUp(TransactionJournal& journal, const SafeWriteTransaction& entry);
    // Where the write keeps a copy of its new file's bytes, beside the backup ("<name>.new"):
    // the start of them under the name is the write's own upload cut short. Nothing without a
    // backup path.
    static std::optional<QString> newFileCopyPath(const SafeWriteTransaction& entry);
    // SHA-256 of the file's bytes in lower-case hexadecimal; nothing when it cannot be read.
    static std::optional<QString> contentDigest(const QString& path);
    // Once the entry's local backup is made, before the old file goes: records the digests
    // of the new file at `newFilePath` and of the backup, and copies the new bytes beside the
    // backup. Throws when the copy cannot be made.
    static void recordContents(SafeWriteTransaction& entry, const QString& newFilePath);

    // Settles every entry of the device with this serial, one after the other.
    QCoro::Task<SafeWriteSettlement> settleDevice(QString deviceSerial);
    // On this computer alone, at every connect: moves every backup folder of `backupDirectory`
    // that no readable journal entry names to its "Kept" folder (a folder with nothing in it
    // goes), and reports those and the journals set aside since the last call. A backup is
    // deleted only by the settling of the entry that names it; without one nothing proves
    // that the navigator still holds the file.
    static SafeWriteSettlement keepUnclaimedBackups(TransactionJournal& journal, const QString& backupDirectory);
    // An entry whose local backup never became whole (its stage is before
    // localBackupCreated, so the old file was never touched): what the backup download left
    // goes, and so does the entry.
    static void dropIncompleteBackup(TransactionJournal& journal, const SafeWriteTransaction& entry);

    // The folder at `path` (names from the storage root; the exact name first, then the same
    // name in another letter case); nothing when a step is missing.
    static QCoro::Task<std::optional<quint32>> resolveFolder(
        std::shared_ptr<dravon::MTPSession> session, quint32 storageId, QStringList path);
    // The names from the storage root down to the folder `folderId`, searched among the
    // folders at most three levels deep; nothing when it is not found there.
    static QCoro::Task<std::optional<QStringList>> folderPathOf(
        std::shared_ptr<dravon::MTPSession> session, quint32 storageId, quint32 folderId);

    // Marks the entries of a write still running in this process for as long as it lives:
    // a connect meanwhile leaves them (and their backups) to the write. GUI thread.
    class InFlight {
    public:
        InFlight() = default;
        ~InFlight();
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
        void add(const QUuid& id);

    private:
        std::vector<QUuid> m_ids;
    };
    static bool isInFlight(const QUuid& id);

private:
    // Removes the local backup of the entry with the folder the write made for it: the one
    // place a backup is deleted, called once the file under the name is proven to be the new
    // or the old file, or when the entry holds no whole backup.
    static void removeLocalBackup(const SafeWriteTransaction& entry);

    enum class Standing { newFile, oldFile, cutShort, elsewhere };
    // What the file `found` under the entry's name is, read from the navigator.
    QCoro::Task<Standing> whatStands(SafeWriteTransaction entry, dravon::MTPFile found);
    // Moves the backup (and its folder) to keptBackupPath; the path it is kept at.
    static QString keepBackup(const SafeWriteTransaction& entry);
    QCoro::Task<> restore(SafeWriteTransaction entry, quint32 folderId);
    // A failed restore removes what it left under the name and marks the name released.
    QCoro::Task<> restoreOrRelease(SafeWriteTransaction entry, quint32 folderId);
    void release(SafeWriteTransaction& entry);

    std::shared_ptr<dravon::MTPSession> m_session;
    std::shared_ptr<TransactionJournal> m_journal;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_temporaryFiles;
};

} // namespace wl
