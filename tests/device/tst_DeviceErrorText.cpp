// The one place where the engine's failures become text for the rider: a plain sentence
// first, the technical code (with the case's details) after it; any other error keeps its
// own message.
#include "device/GarminDeviceServiceError.h"
#include "mtp/MTPErrors.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QtTest/QtTest>

#include <exception>
#include <stdexcept>

using dravon::MTPError;
using dravon::MTPFileSystemError;
using dravon::MTPTransferError;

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

        QTest::newRow("refused upload")
            << std::make_exception_ptr(MTPTransferError(
                   MTPTransferError::UploadFailed { QStringLiteral("/tmp/x/Ride.trip"), QStringLiteral("Upload failed") }))
            << "The navigator refused the file Ride.trip. (MTPTransferError error 3: Upload failed.)";
        QTest::newRow("upload of a file that is gone")
            << std::make_exception_ptr(MTPTransferError(
                   MTPTransferError::UploadFailed { QStringLiteral("/tmp/x/Ride.trip"), QStringLiteral("File not found") }))
            << "The file Ride.trip could not be sent to the navigator. (MTPTransferError error 3: File not found.)";
        QTest::newRow("disconnected") << std::make_exception_ptr(MTPError(MTPError::DeviceDisconnected {}))
                                      << "The navigator was disconnected. (MTPError error 2.)";
        QTest::newRow("failed scan") << std::make_exception_ptr(MTPError(MTPError::ScanFailed {}))
                                     << "The search for connected navigators failed. (MTPError error 6.)";
        QTest::newRow("full") << std::make_exception_ptr(
            MTPTransferError(MTPTransferError::InsufficientStorage { 2048, 100 }))
                              << "The navigator is full. (MTPTransferError error 5: 2048 bytes needed, 100 bytes free.)";
        QTest::newRow("storage full") << std::make_exception_ptr(
            MTPFileSystemError(MTPFileSystemError::StorageFull { 10, 0 }))
                                      << "The navigator is full. (MTPFileSystemError error 7: 10 bytes needed, 0 bytes free.)";
        QTest::newRow("listing refused by the engine")
            << std::make_exception_ptr(MTPFileSystemError(MTPFileSystemError::InvalidPath {
                   QStringLiteral("storageId=65537, parentId=12"), QStringLiteral("Listing \"Trips\" failed.") }))
            << "The navigator could not list the folder. (MTPFileSystemError error 3: Listing \"Trips\" failed.)";
        QTest::newRow("local folder") << std::make_exception_ptr(MTPFileSystemError(MTPFileSystemError::InvalidPath {
            QStringLiteral("/cache/object-1-2"), QStringLiteral("The folder could not be created") }))
                                      << "The folder could not be created: /cache/object-1-2. (MTPFileSystemError error 3.)";
        QTest::newRow("download") << std::make_exception_ptr(
            MTPTransferError(MTPTransferError::DownloadFailed { 42, QStringLiteral("Download failed") }))
                                  << "The navigator could not send the file. (MTPTransferError error 2: object 42, "
                                     "Download failed.)";
        QTest::newRow("not opened, nested")
            << std::make_exception_ptr(MTPError(MTPError::DeviceInitializationFailed {
                   std::make_exception_ptr(MTPError(MTPError::DeviceBusy {})) }))
            << "The navigator could not be opened: the navigator is busy with another transfer. (MTPError error 0.)";
        QTest::newRow("not opened, other cause")
            << std::make_exception_ptr(MTPError(MTPError::DeviceInitializationFailed {
                   std::make_exception_ptr(std::runtime_error("libusb: access denied")) }))
            << "The navigator could not be opened. (MTPError error 0: libusb: access denied.)";
        QTest::newRow("any other error") << std::make_exception_ptr(std::runtime_error("Trips folder not found"))
                                         << "Trips folder not found";
    }
    void wordsEveryFailureForTheRider()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(wl::deviceErrorText(error), text);
        // Screens take the same text through the general description.
        QCOMPARE(wl::errorDescription(error), text);
    }
};

WL_TEST_MAIN(DeviceErrorTextTest)
#include "tst_DeviceErrorText.moc"
