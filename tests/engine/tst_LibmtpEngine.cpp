// The libmtp back end on a machine with no MTP device attached: the build and CI machines.
#include "KalamLibrary.h"
#include "tests/support/WarningGuard.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// USB devices that could answer as MTP devices, read from sysfs without libmtp: interfaces of
// the still-image class (PTP and MTP), vendor-specific interfaces that call themselves MTP,
// and any device of the navigators' maker.
QStringList attachedMtpCandidates()
{
    const QString root = QStringLiteral("/sys/bus/usb/devices");
    // An attribute that can't be opened reads as empty text, which matches none of the checks
    // below.
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
    };
    QStringList found;
    for (const QString& entry : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = root + "/" + entry;
        // In sysfs a name with a colon, such as 1-4:1.0, is an interface, while 1-4 is the device
        // itself; the class is read from the first kind and the vendor id from the second.
        if (entry.contains(':')) {
            const QString interfaceClass = read(folder + "/bInterfaceClass");
            if (interfaceClass == "06" || (interfaceClass == "ff" && read(folder + "/interface").contains("MTP")))
                found.append(entry);
        } else if (read(folder + "/idVendor").compare("091e", Qt::CaseInsensitive) == 0) {
            found.append(entry);
        }
    }
    return found;
}

} // namespace

using wl::test::KalamLibrary;
using wl::test::kRoot;

// Calls the engine's C functions with no device to answer them. initTestCase() loads and
// initialises the library once, and both tests then use the shared pointer k. One test expects a
// scan to succeed with an empty list; the other expects the calls that need a device to report
// failure and to leave no file at the download destination.
class tst_LibmtpEngine : public QObject {
    Q_OBJECT

private:
    const KalamLibrary* k = nullptr;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // Done before load() and init(), so a value inherited from the environment can't direct
        // the engine to a simulated device.
        qunsetenv("DAZUDODA_SIMULATED_DEVICE");
        QString error;
        k = KalamLibrary::load(&error);
        QVERIFY2(k, qPrintable(error));
        k->init();
    }

    void scanWithoutDeviceIsAnEmptyList()
    {
        const QStringList attached = attachedMtpCandidates();
        if (!attached.isEmpty())
            QSKIP(qPrintable("an MTP-capable USB device is attached (" + attached.join(", ")
                + "); this test needs a machine without one"));
        // Finding no device is a result and not an error: the text must be present and hold "[]",
        // whereas a missing text would mean that the scan failed.
        const auto text = k->scanText();
        QVERIFY2(text, "a scan without a device must not fail");
        QCOMPARE(*text, QByteArray("[]"));
        k->cleanupLeakedStrings();
        k->cleanupDevicePool();
        QCOMPARE(k->scanText(), std::optional<QByteArray>("[]"));
    }

    void everyFunctionFailsCleanlyWithoutADevice()
    {
        QVERIFY(k->scanText());
        QTemporaryDir dir;
        const QByteArray destination = (dir.path() + "/out.trip").toUtf8();
        const QByteArray source = (dir.path() + "/in.trip").toUtf8();
        // The upload source really exists, so a missing file can't be the reason for the 0
        // expected from uploadFile() below.
        wl::test::writeFile(QString::fromUtf8(source), "TRIP");
        QVERIFY(!k->listText(65537, kRoot));
        QCOMPARE(k->createFolder(65537, kRoot, "New"), 0u);
        QCOMPARE(k->deleteObject(12), 0);
        QCOMPARE(k->downloadFile(12, destination.constData(), "0F8FAD5B-D9CB-469F-A165-70867728950E"), 0);
        QCOMPARE(k->uploadFile(65537, kRoot, source.constData(), "0F8FAD5B-D9CB-469F-A165-70867728950E"), 0);
        QCOMPARE(k->refreshStorage(65537), 0);
        QCOMPARE(k->resetDeviceCache(), 0);
        // No transfer runs under this id and the call returns nothing, so the test shows only that
        // it comes back.
        k->cancelTask("0F8FAD5B-D9CB-469F-A165-70867728950E");
        k->cleanupDevicePool();
        QVERIFY(!QFile::exists(QString::fromUtf8(destination)));
    }
};

WL_TEST_MAIN(tst_LibmtpEngine)
#include "tst_LibmtpEngine.moc"
