// The libmtp back end on a machine with no MTP device attached: the build and CI machines.
#include "KalamLibrary.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using wl::test::KalamLibrary;
using wl::test::kRoot;

class tst_LibmtpEngine : public QObject {
    Q_OBJECT

private:
    const KalamLibrary* k = nullptr;

private slots:
    void initTestCase()
    {
        qunsetenv("DAZUDODA_SIMULATED_DEVICE");
        QString error;
        k = KalamLibrary::load(&error);
        QVERIFY2(k, qPrintable(error));
        k->init();
    }

    void scanWithoutDeviceIsAnEmptyList()
    {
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
        wl::test::writeFile(QString::fromUtf8(source), "TRIP");
        QVERIFY(!k->listText(65537, kRoot));
        QCOMPARE(k->createFolder(65537, kRoot, "New"), 0u);
        QCOMPARE(k->deleteObject(12), 0);
        QCOMPARE(k->downloadFile(12, destination.constData(), "0F8FAD5B-D9CB-469F-A165-70867728950E"), 0);
        QCOMPARE(k->uploadFile(65537, kRoot, source.constData(), "0F8FAD5B-D9CB-469F-A165-70867728950E"), 0);
        QCOMPARE(k->refreshStorage(65537), 0);
        QCOMPARE(k->resetDeviceCache(), 0);
        k->cancelTask("0F8FAD5B-D9CB-469F-A165-70867728950E");
        k->cleanupDevicePool();
        QVERIFY(!QFile::exists(QString::fromUtf8(destination)));
    }
};

WL_TEST_MAIN(tst_LibmtpEngine)
#include "tst_LibmtpEngine.moc"
