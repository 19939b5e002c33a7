/*
 * Checks that integers are appended low byte first, in one buffer, so each call must also keep
 * what is already there.
 */
#include "platform/LittleEndian.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class LittleEndianTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void appendsLeastSignificantByteFirst()
    {
        QByteArray buffer("BM");
        appendUInt32LE(buffer, 0x12345678u);
        appendUInt16LE(buffer, 0xABCDu);
        appendUInt32LE(buffer, 0xFFFFFFFFu);
        appendUInt16LE(buffer, 0);
        // The explicit 14 (2 + 4 + 2 + 4 + 2) keeps the trailing zero bytes in the comparison.
        QCOMPARE(buffer, QByteArray("BM\x78\x56\x34\x12\xCD\xAB\xFF\xFF\xFF\xFF\x00\x00", 14));
    }
};

WL_TEST_MAIN(LittleEndianTest)
#include "tst_LittleEndian.moc"
