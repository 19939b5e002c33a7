/*
 * Pins the rule that turns free text into the base of a file name, one input and one expected
 * result per table row. The rows come from rule_data() and Qt Test hands them one by one to
 * rule(), which applies baseFileName() and then applies it again to its own result.
 */
#include "platform/SafeFileName.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class BaseFileNameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void rule_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString a62(62, u'a');
        QTest::newRow("separators and colon removed, blanks trimmed")
            << QStringLiteral("  Alps: Day 1/2  ") << QStringLiteral("Alps Day 12");
        // When nothing of the input survives, a fixed name takes its place, so a caller always has
        // something to put before an extension.
        QTest::newRow("only removed characters") << QStringLiteral("???") << QStringLiteral("GPXImport");
        QTest::newRow("angle brackets and bar") << QStringLiteral("<>|") << QStringLiteral("GPXImport");
        QTest::newRow("empty") << QString() << QStringLiteral("GPXImport");
        QTest::newRow("all nine removed") << QStringLiteral("a/b\\c:d*e?f\"g<h>i|j") << QStringLiteral("abcdefghij");
        // A navigator's FAT storage refuses control characters in a name.
        QTest::newRow("tab and newline at the ends go, inside become _")
            << QStringLiteral("\tRide\tOne\nTwo\n") << QStringLiteral("Ride_One_Two");
        QTest::newRow("tab from a GPX name") << QStringLiteral("Rider's \ttab tour") << QStringLiteral("Rider's _tab tour");
        // Invisible format characters go without a trace, while an inner tab leaves a _ behind.
        QTest::newRow("right-to-left override removed") << QStringLiteral("Tour\u202Expg.exe") << QStringLiteral("Tourxpg.exe");
        QTest::newRow("zero-width space removed") << QStringLiteral("Al\u200Bps") << QStringLiteral("Alps");
        QTest::newRow("emoji stay") << QStringLiteral("\U0001F3CD\uFE0F Alps") << QStringLiteral("\U0001F3CD\uFE0F Alps");
        // 63 scalars of four bytes each would leave no room for "-waypoints.gpx" in 240 bytes.
        QTest::newRow("63 emoji cut to fit in bytes")
            << QStringLiteral("\U0001F3CD").repeated(63) << QStringLiteral("\U0001F3CD").repeated(56);
        // 63 letters of three bytes make 189 bytes, within the 226 that 240 less the 14 of the
        // suffix leaves, so here the limit of 63 characters decides.
        QTest::newRow("63 letters of three bytes stay") << QStringLiteral("\u5C71").repeated(70)
                                                        << QStringLiteral("\u5C71").repeated(63);
        QTest::newRow("letters outside ASCII stay")
            << QStringLiteral("Col de l'Iséran – Rīga ū") << QStringLiteral("Col de l'Iséran – Rīga ū");
        QTest::newRow("70 characters cut to 63") << QString(70, u'x') << QString(63, u'x');
        // The first 63 characters are 62 letters and a blank, so trimming has to happen after the
        // cut too.
        QTest::newRow("cut leaving a blank is trimmed") << a62 + u' ' + QString(7, u'b') << a62;
        QTest::newRow("cut counts scalars, not UTF-16 units") << QString(62, u'a')
                + QStringLiteral("\U0001F3CD\U0001F3CD") << QString(62, u'a') + QStringLiteral("\U0001F3CD");
        QTest::newRow("a combining mark is a scalar of its own") << a62 + QStringLiteral("e\u0301") << a62 + u'e';
        QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("GPXImport");
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("GPXImport");
        QTest::newRow("dot dot with blanks") << QStringLiteral(" .. ") << QStringLiteral("GPXImport");
        QTest::newRow("leading dots removed") << QStringLiteral("..hidden") << QStringLiteral("hidden");
        // Dots and blanks alternate here, so both must be stripped together until neither leads.
        QTest::newRow("dots and blanks at the start") << QStringLiteral(". . x") << QStringLiteral("x");
        // Without its slashes the text is "....etcpasswd", and then the leading dots go.
        QTest::newRow("parent path becomes one component")
            << QStringLiteral("../../etc/passwd") << QStringLiteral("etcpasswd");
        QTest::newRow("inner and trailing dots stay") << QStringLiteral("v1.2.") << QStringLiteral("v1.2.");
        QTest::newRow("NUL removed") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("ab");
    }

    void rule()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString result = baseFileName(input);
        QCOMPARE(result, expected);
        // A name already made must pass unchanged, so applying the rule twice does no harm.
        QCOMPARE(baseFileName(result), result);
    }
};

WL_TEST_MAIN(BaseFileNameTest)
#include "tst_BaseFileName.moc"
