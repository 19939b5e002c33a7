// The one place where the engine's failures become text for the rider: what happened in a
// plain sentence, then what to do; the technical code (with the case's details) goes to the
// log only. Any other error keeps its own message.
#include "device/DisconnectedDuringWrite.h"
#include "device/GarminDeviceServiceError.h"
#include "mtp/MTPErrors.h"
#include "platform/GuardedFileRead.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QtTest/QtTest>

#include <exception>
#include <stdexcept>

using dravon::MTPError;
using dravon::MTPFileSystemError;
using dravon::MTPTransferError;

// An exception_ptr lets one column carry errors of different classes without losing their types.
// The function under test can then tell them apart as it would for a caught error.
Q_DECLARE_METATYPE(std::exception_ptr)

class DeviceErrorTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void wordsEveryFailureForTheRider_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // What the log keeps of it: the code with the case's details; nothing for an error
        // that is not the navigator's.
        QTest::addColumn<QString>("logged");

        // The rider sees only the file name, never the folder /tmp/x. The reason "Upload failed"
        // goes to the log.
        QTest::newRow("refused upload")
            << std::make_exception_ptr(MTPTransferError(
                   MTPTransferError::UploadFailed { QStringLiteral("/tmp/x/Ride.trip"), QStringLiteral("Upload failed") }))
            << "The navigator refused the file Ride.trip. Try again; if it is refused again, connect the navigator "
               "again first."
            << "MTPTransferError error 3: Upload failed";
        // Same error case and same code 3 as the row above: the reason text alone selects this
        // other sentence. Changing the wording of that reason would therefore change what the
        // rider is told.
        QTest::newRow("upload of a file that is gone")
            << std::make_exception_ptr(MTPTransferError(
                   MTPTransferError::UploadFailed { QStringLiteral("/tmp/x/Ride.trip"), QStringLiteral("File not found") }))
            << "The file Ride.trip could not be sent to the navigator: it is no longer there. Choose another file."
            << "MTPTransferError error 3: File not found";
        // The reason comes from the shared constant, so the place that reports it and the place
        // that words it cannot drift apart.
        QTest::newRow("upload of an entry that is no file")
            << std::make_exception_ptr(MTPTransferError(
                   MTPTransferError::UploadFailed { QStringLiteral("/tmp/x/pipe.gpx"), wl::notRegularFileReason }))
            << "The file pipe.gpx could not be sent to the navigator: it is not a regular file. Choose another file."
            << "MTPTransferError error 3: Not a regular file";
        QTest::newRow("disconnected") << std::make_exception_ptr(MTPError(MTPError::DeviceDisconnected {}))
                                      << "The navigator was disconnected. Connect the navigator again and try again."
                                      << "MTPError error 2";
        // The error's own sentence has to reach the rider unchanged, because it says where the
        // backup is. The log still shows the code of a plain disconnection, MTPError error 2.
        QTest::newRow("disconnected during a write that kept a backup")
            << std::make_exception_ptr(wl::DisconnectedDuringWrite(
                   QStringLiteral("The navigator was disconnected during the write. Its backup stays at /b/Ride.trip.")))
            << "The navigator was disconnected during the write. Its backup stays at /b/Ride.trip."
            << "MTPError error 2";
        QTest::newRow("failed scan") << std::make_exception_ptr(MTPError(MTPError::ScanFailed {}))
                                     << "The search for connected navigators failed. Try again." << "MTPError error 6";
        // The first number is what is needed, the second what is free. StorageFull in the next row
        // is a different class but gives the same sentence; only the logged code differs, 5 here
        // and 7 there.
        QTest::newRow("full") << std::make_exception_ptr(
            MTPTransferError(MTPTransferError::InsufficientStorage { 2048, 100 }))
                              << "The navigator is full: 2048 bytes are needed and 100 are free. Delete files on the "
                                 "navigator to make room, then try again."
                              << "MTPTransferError error 5: 2048 bytes needed, 100 bytes free";
        QTest::newRow("storage full") << std::make_exception_ptr(
            MTPFileSystemError(MTPFileSystemError::StorageFull { 10, 0 }))
                                      << "The navigator is full: 10 bytes are needed and 0 are free. Delete files on "
                                         "the navigator to make room, then try again."
                                      << "MTPFileSystemError error 7: 10 bytes needed, 0 bytes free";
        QTest::newRow("name refused")
            << std::make_exception_ptr(MTPFileSystemError(
                   MTPFileSystemError::InvalidFileName { QStringLiteral(".Rides"), QStringLiteral("Invalid file name") }))
            << "The name .Rides cannot be used on the navigator. Choose another name."
            << "MTPFileSystemError error 5: Invalid file name";
        // The storage and parent ids mean nothing to a rider, so the text stays general, while the
        // log gets the reason followed by the ids.
        QTest::newRow("listing refused by the engine")
            << std::make_exception_ptr(MTPFileSystemError(MTPFileSystemError::InvalidPath {
                   QStringLiteral("storageId=65537, parentId=12"), QStringLiteral("Listing \"Trips\" failed.") }))
            << "The navigator could not list the folder. Refresh the navigator's files and try again."
            << "MTPFileSystemError error 3: Listing \"Trips\" failed. storageId=65537, parentId=12";
        // The same error case as above, but here the reason itself becomes the rider's sentence,
        // with a full stop added, and only the path is logged.
        QTest::newRow("local folder") << std::make_exception_ptr(MTPFileSystemError(MTPFileSystemError::InvalidPath {
            QStringLiteral("/cache/object-1-2"), QStringLiteral("The folder could not be created") }))
                                      << "The folder could not be created. Try again."
                                      << "MTPFileSystemError error 3: /cache/object-1-2";
        // The object number 42 appears in the log only.
        QTest::newRow("download") << std::make_exception_ptr(
            MTPTransferError(MTPTransferError::DownloadFailed { 42, QStringLiteral("Download failed") }))
                                  << "The navigator could not send the file. Check the navigator's cable and try again."
                                  << "MTPTransferError error 2: object 42, Download failed";
        // The wrapped cause decides the sentence: a busy navigator calls for waiting, not for
        // connecting again. The logged code is that of the outer error, 0, without the cause.
        QTest::newRow("not opened, nested")
            << std::make_exception_ptr(MTPError(MTPError::DeviceInitializationFailed {
                   std::make_exception_ptr(MTPError(MTPError::DeviceBusy {})) }))
            << "The navigator could not be opened: the navigator is busy with another transfer. Wait until it has "
               "ended, then try again."
            << "MTPError error 0";
        // A cause that is not one of the navigator's errors leaves the general sentence. Its
        // message is added to the log, so the libusb text is not lost.
        QTest::newRow("not opened, other cause")
            << std::make_exception_ptr(MTPError(MTPError::DeviceInitializationFailed {
                   std::make_exception_ptr(std::runtime_error("libusb: access denied")) }))
            << "The navigator could not be opened. Connect the navigator again and try again."
            << "MTPError error 0: libusb: access denied";
        // The empty third cell means that no log line is announced for this error.
        QTest::newRow("any other error") << std::make_exception_ptr(std::runtime_error("Trips folder not found"))
                                         << "Trips folder not found" << QString();
    }
    void wordsEveryFailureForTheRider()
    {
        // The messages must be announced before the calls that log them, and Qt Test fails the
        // case if an announced one never arrives. The pattern ends in a closing bracket and $, so
        // the code with its details has to be the last thing on the log line. Escaping keeps dots
        // and slashes in the details literal.
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        // Once for each of the two texts below.
        for (int told = 0; !logged.isEmpty() && told < 2; ++told)
            QTest::ignoreMessage(QtInfoMsg,
                QRegularExpression(QStringLiteral("\\(") + QRegularExpression::escape(logged) + QStringLiteral("\\)$")));
        // Uses up the first of the two announced messages; the comparison below uses up the
        // second. Another call added here would need the loop count raised as well.
        QCOMPARE(wl::deviceErrorText(error), text);
        // Screens take the same text through the general description.
        QCOMPARE(wl::errorDescription(error), text);
    }
};

WL_TEST_MAIN(DeviceErrorTextTest)
#include "tst_DeviceErrorText.moc"
