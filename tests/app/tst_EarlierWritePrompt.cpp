// The window's question for a navigator write blocked by an earlier interrupted write of the
// same file whose old file could not be put back: it names the file, why, what giving it up
// does and where the backup stays; the write waits for the answer, goes on after "Give Up Old
// File" and is refused after "Cancel" or when the window goes.
#include "app/EarlierWritePrompt.h"
#include "device/SafeWriteCoordinator.h"
#include "platform/UuidText.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/device/InterruptedWrite.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>

using namespace wl;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;

namespace {

const QByteArray kOldPOI = QByteArray("OLD POI ") + QByteArray(5000, 'p');
const QByteArray kNewPOI = QByteArray("NEW POI ") + QByteArray(192, 'q');
const QString kSerial = QStringLiteral("3400000001");

} // namespace

class EarlierWritePromptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> f;
    SafeWriteTransaction m_entry;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The old POI/Alps.gpi was deleted by a write that cannot put it back: its backup does
    // not fit into the navigator's free space, the new file does.
    void init()
    {
        f = std::make_unique<DeviceServiceFixture>();
        f->navigator.addFolder(QStringLiteral("POI"));
        QJsonObject storage = f->navigator.description()["storages"].toArray()[0].toObject();
        storage["freeSpace"] = 3000;
        f->navigator.description()["storages"] = QJsonArray { storage };
        f->navigator.activate();
        m_entry = wl::test::recordInterruptedWrite(*f->journal, kSerial, { QStringLiteral("POI") },
            QStringLiteral("Alps.gpi"), f->backupDirectory(), kOldPOI);
    }
    void cleanup() { f.reset(); }

    void theWriteWaitsForTheAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Give Up Old File") << QStringLiteral("give up");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("window closed") << QStringLiteral("closed");
    }
    void theWriteWaitsForTheAnswer()
    {
        QFETCH(QString, answer);
        auto prompt = std::make_unique<EarlierWritePrompt>();
        QSignalSpy shown(prompt.get(), &EarlierWritePrompt::shownChanged);
        const QString kept
            = f->backupDirectory() + QStringLiteral("/Kept/") + uuidText(m_entry.id) + QStringLiteral("/Alps.gpi");

        QCoro::Task<> write = f->service->uploadPOIFile(f->stage(QStringLiteral("Alps.gpi"), kNewPOI),
            POIStorageLocation::internalStorage, f->downloadDirectory(), kSerial);
        QTRY_VERIFY_WITH_TIMEOUT(prompt->isShown(), 20000);
        const QString message = prompt->message();
        QVERIFY2(message.startsWith(QStringLiteral("An earlier write of Alps.gpi to the navigator was interrupted, "
                                                   "and the old Alps.gpi could not be put back because the "
                                                   "navigator is full: ")),
            qPrintable(message));
        QVERIFY2(!message.contains(QLatin1Char('(')), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Give the old file up to write the new Alps.gpi? The old file is then "
                                                 "no longer put back on the navigator. Its backup is not deleted: it "
                                                 "stays on this computer at ")
                     + kept),
            qPrintable(message));
        // Nothing has changed yet while the rider thinks.
        QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), QByteArray("<missing>"));
        QCOMPARE(f->journal->load().size(), 1);

        if (answer == QStringLiteral("give up"))
            prompt->giveUp();
        else if (answer == QStringLiteral("cancel"))
            prompt->keep();
        else
            prompt.reset();
        if (prompt)
            QVERIFY(!prompt->isShown());

        std::optional<QString> refusal;
        try {
            awaitTask(std::move(write));
        } catch (const EarlierWriteBlocked& e) {
            refusal = QString::fromStdString(e.what());
        }
        if (answer == QStringLiteral("give up")) {
            QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
            QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), kNewPOI);
            QCOMPARE(f->journal->load().size(), 0);
            QCOMPARE(wl::test::readFile(kept), kOldPOI);
            QVERIFY(!QFileInfo::exists(*m_entry.localBackupPath));
        } else {
            QVERIFY(refusal);
            QVERIFY2(refusal->contains(QStringLiteral("write it again and give the old file up when asked")),
                qPrintable(*refusal));
            QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), QByteArray("<missing>"));
            QCOMPARE(f->journal->load().size(), 1);
            QCOMPARE(wl::test::readFile(*m_entry.localBackupPath), kOldPOI);
            QVERIFY(!QFileInfo::exists(kept));
        }
        QCOMPARE(shown.count(), answer == QStringLiteral("closed") ? 1 : 2);
    }

    // The earlier write's name now holds a file another writer put there: the write keeps
    // the old file's backup on this computer and goes on without a question, and the window's
    // notice tells where the backup is kept until the rider closes it.
    void aBackupKeptBeforeTheWriteIsTold()
    {
        auto prompt = std::make_unique<EarlierWritePrompt>();
        QSignalSpy told(prompt.get(), &EarlierWritePrompt::noticeChanged);
        f->navigator.addFile("POI/Alps.gpi", QByteArray("ANOTHER ") + QByteArray(40, 'a'));
        const QString kept
            = f->backupDirectory() + QStringLiteral("/Kept/") + uuidText(m_entry.id) + QStringLiteral("/Alps.gpi");

        awaitTask(f->service->uploadPOIFile(f->stage(QStringLiteral("Alps.gpi"), kNewPOI),
            POIStorageLocation::internalStorage, f->downloadDirectory(), kSerial));
        QVERIFY(!prompt->isShown());
        QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), kNewPOI);
        QCOMPARE(f->journal->load().size(), 0);
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        QCOMPARE(wl::test::readFile(kept), kOldPOI);
        QCOMPARE(told.count(), 1);
        QVERIFY2(prompt->notice().contains(kept), qPrintable(prompt->notice()));

        prompt->clearNotice();
        QCOMPARE(prompt->notice(), QString());
        QCOMPARE(told.count(), 2);
    }

    // Without a window nothing is asked: the write is refused at once.
    void noWindowNoQuestion()
    {
        {
            EarlierWritePrompt gone;
        }
        QVERIFY_THROWS_EXCEPTION(EarlierWriteBlocked,
            awaitTask(f->service->uploadPOIFile(f->stage(QStringLiteral("Alps.gpi"), kNewPOI),
                POIStorageLocation::internalStorage, f->downloadDirectory(), kSerial)));
    }
};

QTEST_MAIN(EarlierWritePromptTest)
#include "tst_EarlierWritePrompt.moc"
