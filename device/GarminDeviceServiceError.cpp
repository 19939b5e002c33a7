/*
 * Turns a failed navigator operation into the text a rider reads, the technical line that goes to
 * the log, and yes-or-no answers for callers deciding what to do next. Each of Dravon's three
 * error types is mapped, case by case, to a sentence, an advice and a detail; any other error
 * keeps its own message. deviceErrorText joins sentence and advice and logs the rest,
 * deviceErrorReason gives the sentence alone for use inside another one, and reconnectingMayHelp
 * reads the advice. Functions that take an exception_ptr rethrow it to regain its type, so it must
 * not be null. The GarminDeviceServiceError factories compose their full message at once.
 */
#include "device/GarminDeviceServiceError.h"

#include "device/DeviceErrorReason.h"
#include "device/DisconnectedDuringWrite.h"
#include "mtp/MTPErrors.h"
#include "platform/GuardedFileRead.h"
#include "platform/ReasonText.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <optional>
#include <variant>

namespace wl {

// The technical side of every navigator failure a rider is told of: its code and details.
Q_LOGGING_CATEGORY(lcDeviceErrors, "wanderloom.device.errors", QtInfoMsg)

GarminDeviceServiceError::GarminDeviceServiceError(Kind kind, QString detail, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_detail(std::move(detail))
{
}

// Like the factories below, keeps two texts: the bare argument as the detail, and the finished
// sentence as the exception's message, which errorDescription later hands out unchanged.
GarminDeviceServiceError GarminDeviceServiceError::notImplemented(const QString& feature)
{
    return { Kind::notImplemented, feature, feature + QStringLiteral(" is not yet implemented") };
}

GarminDeviceServiceError GarminDeviceServiceError::fileNotFound(const QString& path)
{
    return { Kind::fileNotFound, path, QStringLiteral("File not found: ") + path };
}

// Only the opening words depend on the file kind; any kind other than vehicle or POI file reads as
// a trip. The detail holds the reason without that opening, so a caller can quote it without
// repeating the lead.
GarminDeviceServiceError GarminDeviceServiceError::uploadFailed(const QString& reason, UploadedFile file)
{
    const QString lead = file == UploadedFile::vehicle ? QStringLiteral("Failed to upload vehicle file to device: ")
        : file == UploadedFile::poiFile                    ? QStringLiteral("Failed to upload POI file to device: ")
                                                           : QStringLiteral("Failed to upload trip to device: ");
    return { Kind::uploadFailed, reason, lead + reason };
}

// The message promises that the file on the device was not modified, so this error fits only a
// failure that happens before the old file is touched. The reason is followed by a full stop here
// and should come without one.
GarminDeviceServiceError GarminDeviceServiceError::backupFailed(const QString& reason)
{
    return { Kind::backupFailed, reason,
        QStringLiteral("Safety backup failed: ") + reason
            + QStringLiteral(". The device valid file was NOT modified.") };
}

GarminDeviceServiceError GarminDeviceServiceError::criticalSwapFailed(const QString& reason)
{
    return { Kind::criticalSwapFailed, reason, QStringLiteral("Critical update failed: ") + reason };
}

// The detail is the path of the backup, not the error: that path is what is needed to get the
// original file back. The error that started it appears only in the message.
GarminDeviceServiceError GarminDeviceServiceError::restoreFailed(
    const QString& backupPath, const QString& originalError)
{
    return { Kind::restoreFailed, backupPath,
        QStringLiteral("CRITICAL FAILURE: Update failed and restore failed. Original file backup saved at: ")
            + backupPath + QStringLiteral(". Error: ") + originalError };
}

// tellsNavigatorGone recognises this kind and treats it like a disconnection. The detail is empty
// because there is nothing to name.
GarminDeviceServiceError GarminDeviceServiceError::deviceNotFound()
{
    return { Kind::deviceNotFound, {}, QStringLiteral("No Garmin device found") };
}

GarminDeviceServiceError GarminDeviceServiceError::tripsNotFound()
{
    return { Kind::tripsNotFound, {}, QStringLiteral("Trips folder not found on device") };
}

namespace {

// Merges several lambdas into one visitor for std::visit by inheriting the call operator of each.
// The visitors below have no catch-all lambda, so a case added to one of Dravon's errors stops the
// build until it gets its own wording.
template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the template arguments be deduced from the lambdas in the braces, whose types cannot be
// written out.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// What a rider reads about a failure of the navigator: what happened, in one plain sentence,
// and what to do about it. The technical detail (case, ids, sizes, the engine's own words)
// goes to the log only, with the error's code.
struct Wording {
    // Carries no final stop: deviceErrorText adds one, and deviceErrorReason places the sentence
    // inside another.
    QString sentence;
    // A complete sentence with its own stop, or empty when the rider can do nothing.
    // reconnectingMayHelp compares it with the constants below.
    QString advice;
    // May be empty; the log line then shows the code alone.
    QString detail;
};

// Removes every trailing stop, so "Failed..." becomes "Failed" and a text made only of stops
// becomes empty.
QString withoutFinalStop(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// These advices are also data: reconnectingMayHelp decides by comparing them. Giving a case
// another constant can therefore change its answer as well as the text shown.
const QString tryAgain = QStringLiteral("Try again.");
const QString checkConnection = QStringLiteral("Check the navigator's cable and try again.");
const QString connectAgain = QStringLiteral("Connect the navigator again and try again.");
const QString refreshNavigator = QStringLiteral("Refresh the navigator's files and try again.");
const QString otherName = QStringLiteral("Choose another name.");
const QString makeRoom = QStringLiteral("Delete files on the navigator to make room, then try again.");
const QString connectIt = QStringLiteral("Connect it and try again.");
const QString refusedAgain = QStringLiteral("Try again; if it is refused again, connect the navigator again first.");

// For "/tmp/Tour.trip" this gives "Tour.trip". A path ending in a slash has no file name, so the
// whole path is returned rather than leaving a gap in the sentence.
QString fileNameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString bytesDetail(quint64 required, quint64 available)
{
    return QStringLiteral("%1 bytes needed, %2 bytes free").arg(required).arg(available);
}

// Shared by the transfer error for insufficient storage and the file system error for a full
// storage, so both read the same. With 500 bytes required and 200 available it says that 500 bytes
// are needed and 200 are free.
Wording full(quint64 required, quint64 available)
{
    return { QStringLiteral("The navigator is full: %1 bytes are needed and %2 are free").arg(required).arg(available),
        makeRoom, bytesDetail(required, available) };
}

// Why a chosen file never reached the navigator, for Dravon's own reason texts (MTPSession)
// and the guarded read's for an entry that is no regular file or cannot be read; none for a
// reason that comes from the navigator.
std::optional<QString> localUploadReason(const QString& reason)
{
    // These comparisons need the exact text that the sending side produces. If such a text
    // changes, the reason is no longer recognised and the failure is worded as a refusal by the
    // navigator.
    if (reason == QLatin1String("File not found"))
        return QStringLiteral("it is no longer there");
    if (reason == QLatin1String("Directories are not supported"))
        return QStringLiteral("it is a folder");
    if (reason == QLatin1String("File size unavailable"))
        return QStringLiteral("its size could not be read");
    if (reason == notRegularFileReason)
        return QStringLiteral("it is not a regular file");
    if (reason == qt_error_string(EACCES))
        return QStringLiteral("it cannot be read");
    return std::nullopt;
}

// Object ids and the engine's reasons go into the detail. The one exception is an upload reason
// that localUploadReason recognises, which enters the sentence in plain words.
Wording wordingOf(const dravon::MTPTransferError& e)
{
    using E = dravon::MTPTransferError;
    return std::visit(
        Overloaded {
            [](const E::TransferCancelled&) { return Wording { QStringLiteral("The transfer was cancelled"), {}, {} }; },
            [](const E::TransferFailed& c) {
                return Wording {
                    QStringLiteral("The transfer of %1 failed").arg(fileNameOf(c.fileName)), checkConnection, c.reason
                };
            },
            [](const E::DownloadFailed& c) {
                // Object 42 with the reason "no answer" gives the detail "object 42, no answer";
                // with an empty reason it is just "object 42", without a dangling comma.
                return Wording { QStringLiteral("The navigator could not send the file"), checkConnection,
                    QStringLiteral("object %1").arg(c.objectId)
                        + (c.reason.isEmpty() ? QString() : QStringLiteral(", ") + c.reason) };
            },
            [](const E::UploadFailed& c) {
                // A local cause is looked for first, because advice to retry or reconnect would
                // not help with a file that is missing or unreadable on this computer. Both values
                // go through a single arg call, so a file name that itself contains "%2" is not
                // filled in by the second one.
                if (const std::optional<QString> why = localUploadReason(c.reason)) {
                    return Wording { QStringLiteral("The file %1 could not be sent to the navigator: %2")
                                         .arg(fileNameOf(c.sourcePath), *why),
                        QStringLiteral("Choose another file."), c.reason };
                }
                // Any reason not recognised above ends here and is put down to the navigator; the
                // reason itself is kept for the log.
                return Wording { QStringLiteral("The navigator refused the file %1").arg(fileNameOf(c.sourcePath)),
                    refusedAgain, c.reason };
            },
            [](const E::FileTooLarge& c) {
                return Wording {
                    QStringLiteral("The file is too large for the navigator: it has %1 bytes, at most %2 can be sent")
                        .arg(c.size)
                        .arg(c.maxSize),
                    {}, {} };
            },
            [](const E::InsufficientStorage& c) { return full(c.required, c.available); },
            [](const E::DestinationDirectoryDoesNotExist& c) {
                return Wording { QStringLiteral("The folder %1 does not exist").arg(c.path), refreshNavigator, {} };
            },
            [](const E::FileAlreadyExistsAtDestination& c) {
                return Wording { QStringLiteral("%1 already exists").arg(c.path), otherName, {} };
            },
            [](const E::CorruptedFile& c) {
                return Wording { QStringLiteral("%1 arrived damaged").arg(fileNameOf(c.path)), tryAgain, {} };
            },
            [](const E::Timeout&) { return Wording { QStringLiteral("The transfer timed out"), checkConnection, {} }; },
        },
        e.value());
}

// The order of the tests in the InvalidPath case matters: a refused listing first, then an
// absolute local path, then any other path with a reason, and last a path without one. The first
// two keep the path out of the rider's sentence; the last two show it.
Wording wordingOf(const dravon::MTPFileSystemError& e)
{
    using E = dravon::MTPFileSystemError;
    return std::visit(
        Overloaded {
            [](const E::FileNotFound& c) {
                return Wording { QStringLiteral("The file is no longer on the navigator"), refreshNavigator,
                    QStringLiteral("object %1").arg(c.objectId) };
            },
            [](const E::FolderNotFound& c) {
                return Wording { QStringLiteral("The folder is no longer on the navigator"), refreshNavigator,
                    QStringLiteral("object %1").arg(c.objectId) };
            },
            [](const E::FileAlreadyExists& c) {
                return Wording { QStringLiteral("%1 already exists on the navigator").arg(c.name), otherName, {} };
            },
            [](const E::InvalidPath& c) {
                // The engine's refusal of a listing names the folder by its storage and ids.
                if (c.path.startsWith(QLatin1String("storageId=")))
                    return Wording { QStringLiteral("The navigator could not list the folder"), refreshNavigator,
                        c.reason + QStringLiteral(" ") + c.path };
                // A path on this computer is one of the app's own working folders: it means
                // nothing to the rider and stays in the log.
                if (!c.reason.isEmpty() && QDir::isAbsolutePath(c.path))
                    return Wording { withoutFinalStop(c.reason), tryAgain, c.path };
                // Only paths that are not absolute get here, so the path may be shown. The stop is
                // removed before the colon: the reason "Not a folder." with the path "Trips"
                // becomes "Not a folder: Trips".
                if (!c.reason.isEmpty())
                    return Wording { withoutFinalStop(c.reason) + QStringLiteral(": ") + c.path, tryAgain, {} };
                return Wording { QStringLiteral("The path %1 cannot be used").arg(c.path), otherName, {} };
            },
            [](const E::PathTooLong& c) {
                return Wording { QStringLiteral("The path is too long for the navigator"),
                    QStringLiteral("Choose a shorter name."),
                    QStringLiteral("%1 characters, at most %2").arg(c.length).arg(c.maxLength) };
            },
            [](const E::InvalidFileName& c) {
                return Wording { QStringLiteral("The name %1 cannot be used on the navigator").arg(c.name), otherName,
                    c.reason };
            },
            [](const E::StorageNotFound& c) {
                return Wording { QStringLiteral("The navigator's storage is not available"), connectAgain,
                    QStringLiteral("storage %1").arg(c.storageId) };
            },
            [](const E::StorageFull& c) { return full(c.required, c.available); },
            [](const E::PermissionDenied&) {
                return Wording { QStringLiteral("The navigator refused access"), connectAgain, {} };
            },
        },
        e.value());
}

// Declared ahead because the two overloads call each other: an MTPError may wrap another error as
// its cause, and that cause is worded by the same rules.
std::optional<Wording> wordingOf(const std::exception_ptr& error);

Wording wordingOf(const dravon::MTPError& e)
{
    using E = dravon::MTPError;
    return std::visit(
        Overloaded {
            [](const E::DeviceInitializationFailed& c) {
                // Stands as it is when there is no cause; otherwise the cause extends the sentence
                // and may replace the advice.
                Wording wording { QStringLiteral("The navigator could not be opened"), connectAgain, {} };
                // A null cause has to stop here, since wordingOf would rethrow it.
                if (!c.underlying)
                    return wording;
                if (const std::optional<Wording> inner = wordingOf(c.underlying)) {
                    // Only the first letter is lowered so that the cause reads on after the colon.
                    // A busy navigator gives "The navigator could not be opened: the navigator is
                    // busy with another transfer", and the advice becomes to wait. A cause without
                    // advice leaves the advice to connect again in place.
                    wording.sentence += QStringLiteral(": ") + inner->sentence.left(1).toLower() + inner->sentence.mid(1);
                    if (!inner->advice.isEmpty())
                        wording.advice = inner->advice;
                    wording.detail = inner->detail;
                } else {
                    // The cause is not one of Dravon's errors, so its own message goes to the log
                    // only. errorDescription does not come back into this function for such an
                    // error.
                    wording.detail = errorDescription(c.underlying);
                }
                return wording;
            },
            [](const E::DeviceNotFound&) {
                return Wording { QStringLiteral("The navigator is not connected"), connectIt, {} };
            },
            [](const E::DeviceDisconnected&) {
                return Wording { QStringLiteral("The navigator was disconnected"), connectAgain, {} };
            },
            [](const E::DeviceBusy&) {
                return Wording { QStringLiteral("The navigator is busy with another transfer"),
                    QStringLiteral("Wait until it has ended, then try again."), {} };
            },
            [](const E::DeviceTimeout&) {
                return Wording { QStringLiteral("The navigator did not answer in time"), checkConnection, {} };
            },
            [](const E::DeviceNotSupported&) {
                return Wording { QStringLiteral("This device is not supported"), {}, {} };
            },
            [](const E::ScanFailed&) {
                return Wording { QStringLiteral("The search for connected navigators failed"), tryAgain, {} };
            },
        },
        e.value());
}

// Dravon's errors, worded; nothing for any other error.
std::optional<Wording> wordingOf(const std::exception_ptr& error)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. DisconnectedDuringWrite
    // derives from MTPError, so it gets the wording of a plain disconnection here; deviceErrorText
    // puts its own words in place afterwards.
    try {
        std::rethrow_exception(error);
    } catch (const dravon::MTPTransferError& e) {
        return wordingOf(e);
    } catch (const dravon::MTPFileSystemError& e) {
        return wordingOf(e);
    } catch (const dravon::MTPError& e) {
        return wordingOf(e);
    } catch (...) {
        return std::nullopt;
    }
}

// "MTPFileSystemError error 3" out of Dravon's generic "… (MTPFileSystemError error 3.)".
QString technicalCode(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what());
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !text.endsWith(QLatin1String(".)")))
        return text;
    // Skips the opening bracket and drops the closing ".)", which is why three is taken off. In "X
    // (E error 3.)" the bracket is at 2 and the length is 14, so 9 characters remain: "E error 3".
    // A text of any other shape was already returned whole.
    return text.mid(open + 1, text.size() - open - 3);
}

} // namespace

// Refers to deviceErrorText when the error has a wording, and deviceErrorText refers back here
// when it has none. Both ask wordingOf, so the two cannot call each other endlessly. For one of
// Dravon's errors this call therefore also writes the log line.
QString errorDescription(const std::exception_ptr& error)
{
    // Dravon's errors carry no message: their generic text would stand for the reason.
    if (wordingOf(error))
        return deviceErrorText(error);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

// Each call with one of Dravon's errors writes one log line, so call it once per failure shown and
// keep the text. Other errors pass to errorDescription and are not logged here.
QString deviceErrorText(const std::exception_ptr& error)
{
    const std::optional<Wording> wording = wordingOf(error);
    if (!wording)
        return errorDescription(error);
    QString code;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        code = technicalCode(e);
    } catch (...) {
    }
    const QString detail = withoutFinalStop(wording->detail);
    // Reads "sentence (code: detail)", or "sentence (code)" without a detail. It is written before
    // the check for DisconnectedDuringWrite, so that error is logged too, with the general
    // sentence about a disconnection.
    qCInfo(lcDeviceErrors).noquote() << wording->sentence + QStringLiteral(" (") + code
            + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail) + QStringLiteral(")");
    // The write's own words already tell the disconnection, what became of the old file and
    // what to do: the general advice would only say it a second time.
    try {
        std::rethrow_exception(error);
    } catch (const DisconnectedDuringWrite& e) {
        return e.writeError();
    } catch (...) {
    }
    // The sentence has no stop of its own, so it is added here; an empty advice leaves no trailing
    // space.
    QString text = wording->sentence + QLatin1Char('.');
    if (!wording->advice.isEmpty())
        text += QLatin1Char(' ') + wording->advice;
    return text;
}

// Leaves out the advice and writes no log line, so it can be used while composing a longer
// message.
QString deviceErrorReason(const std::exception_ptr& error)
{
    const std::optional<Wording> wording = wordingOf(error);
    // "The navigator …" goes on inside another sentence; a name or an acronym keeps its case.
    return reasonWithinSentence(withoutFinalStop(wording ? wording->sentence : errorDescription(error)));
}

// Judges by the advice the rider would read, so text and answer cannot contradict each other. An
// error without a wording counts as yes, because nothing is known that speaks against it. A full
// navigator or a refused name gives no, and so does a failed opening whose cause is a busy
// navigator.
bool reconnectingMayHelp(const std::exception_ptr& error)
{
    const std::optional<Wording> wording = wordingOf(error);
    if (!wording)
        return true;
    return wording->advice == connectAgain || wording->advice == checkConnection || wording->advice == connectIt
        || wording->advice == refusedAgain;
}

// Fixes the base to the DeviceDisconnected case, so isDisconnection and handlers for MTPError
// treat it as any lost connection. The write's own words travel beside it and are reached only by
// catching this type by reference.
DisconnectedDuringWrite::DisconnectedDuringWrite(QString writeError)
    : dravon::MTPError(dravon::MTPError::DeviceDisconnected {})
    , m_writeError(std::move(writeError))
{
}

// Looks only at the outermost error: a disconnection wrapped as the cause of a failed opening does
// not count. DisconnectedDuringWrite does, through its base.
bool isDisconnection(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const dravon::MTPError& e) {
        return e.as<dravon::MTPError::DeviceDisconnected>() != nullptr;
    } catch (...) {
        return false;
    }
}

// Wider than isDisconnection: it also accepts the service's deviceNotFound, which means that a
// scan found no matching navigator. Other kinds of the service's error, such as a missing trips
// folder, give false.
bool tellsNavigatorGone(const std::exception_ptr& error)
{
    if (isDisconnection(error))
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const GarminDeviceServiceError& e) {
        return e.kind() == GarminDeviceServiceError::Kind::deviceNotFound;
    } catch (...) {
        return false;
    }
}

} // namespace wl
