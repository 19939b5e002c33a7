/*
 * Checks two hex renderings of raw bytes against literal expectations: a list with one string per
 * byte, and a single preview line that stops after 64 bytes. Qt Test calls each slot once per row
 * that its _data twin adds, and QFETCH reads the columns back by name and type.
 */
#include "platform/HexBytes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class HexBytesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void uppercaseHexBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QByteArray() << QStringList();
        // The length 5 is needed because the data starts with a NUL, where a length taken from the
        // C string would stop at once.
        QTest::newRow("edges") << QByteArray("\x00\x0a\x7f\x80\xff", 5) << QStringList { "00", "0A", "7F", "80", "FF" };
        QTest::newRow("letters upper case") << QByteArray("\xab\xcd\xef", 3) << QStringList { "AB", "CD", "EF" };
    }
    void uppercaseHexBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QCOMPARE(wl::uppercaseHexBytes(bytes), expected);
    }

    void hexPreview_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QString groups64;
        QByteArray bytes64;
        for (int i = 0; i < 64; ++i) {
            // The largest value is 63 * 3 = 189 (0xBD), so no byte wraps and each prints as two
            // digits.
            bytes64.append(char(i * 3));
            groups64 += (i ? " " : "") + QString::asprintf("%02X", i * 3);
        }
        QTest::newRow("empty") << QByteArray() << QStringLiteral("(empty)");
        QTest::newRow("one byte") << QByteArray("\x01", 1) << QStringLiteral("01");
        QTest::newRow("exactly 64, no suffix") << bytes64 << groups64;
        // The suffix gives the full length, 65, not the one byte left out.
        QTest::newRow("65 bytes") << bytes64 + QByteArray("\x99", 1) << groups64 + " ... (65 bytes total)";
        QTest::newRow("300 bytes") << bytes64 + QByteArray(236, '\x01') << groups64 + " ... (300 bytes total)";
    }
    void hexPreview()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(wl::hexPreview(bytes), expected);
    }
};

WL_TEST_MAIN(HexBytesTest)
#include "tst_HexBytes.moc"
