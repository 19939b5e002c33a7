// The whole-file buffer of the GPI reader: what it reads, and what letting go of its front
// leaves intact.

#include "formats/gpi/GPIFileBuffer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace wl;

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = char(generator.bounded(1, 256)); // never 0, so that a released byte shows
    return bytes;
}

} // namespace

class GPIFileBufferTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void readsTheWholeFile_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one byte") << qsizetype(1);
        QTest::newRow("one page and one byte") << qsizetype(4097);
        QTest::newRow("a megabyte and a bit") << qsizetype(1024 * 1024 + 3);
    }

    void readsTheWholeFile()
    {
        QFETCH(qsizetype, size);
        const QByteArray bytes = randomBytes(size);
        const QString path = m_dir.filePath(QStringLiteral("whole.gpi"));
        test::writeFile(path, bytes);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(size / 2)); // read from the start wherever the file stands
        const std::unique_ptr<GPIFileBuffer> buffer = GPIFileBuffer::read(file);
        QVERIFY(buffer);
        QCOMPARE(buffer->bytes().size(), size);
        QVERIFY(buffer->bytes() == bytes);
    }

    // A device without a size of its own is read only one byte past the limit: the caller
    // tells it is too large instead of reading without end.
    void aDeviceIsReadOneBytePastTheLimitOnly()
    {
        QFile zeros(QStringLiteral("/dev/zero"));
        QVERIFY(zeros.open(QIODevice::ReadOnly));
        const std::unique_ptr<GPIFileBuffer> buffer = GPIFileBuffer::read(zeros, 3 * 1024 * 1024);
        QVERIFY(buffer);
        QCOMPARE(buffer->bytes().size(), 3 * 1024 * 1024 + 1);
    }

    // Letting go below an offset keeps every byte from the offset on, at any offset, in
    // any order of calls.
    void releasingKeepsWhatFollows_data()
    {
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::newRow("one large step") << QList<qint64> { 700001 };
        QTest::newRow("small steps") << QList<qint64> { 1000, 5000, 9000, 300000, 300001, 600000 };
        QTest::newRow("to the end") << QList<qint64> { 500000, 1048576 };
        QTest::newRow("back and past the end") << QList<qint64> { 600000, 100, 5000000 };
    }

    void releasingKeepsWhatFollows()
    {
        QFETCH(QList<qint64>, offsets);
        const QByteArray bytes = randomBytes(1024 * 1024);
        const QString path = m_dir.filePath(QStringLiteral("release.gpi"));
        test::writeFile(path, bytes);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::unique_ptr<GPIFileBuffer> buffer = GPIFileBuffer::read(file);
        QVERIFY(buffer);
        qint64 furthest = 0;
        for (const qint64 offset : offsets) {
            buffer->releaseBefore(offset);
            furthest = std::max(furthest, std::min<qint64>(offset, bytes.size()));
            QVERIFY(buffer->bytes().mid(furthest) == bytes.mid(furthest));
        }
    }
};

WL_TEST_MAIN(GPIFileBufferTest)
#include "tst_GPIFileBuffer.moc"
