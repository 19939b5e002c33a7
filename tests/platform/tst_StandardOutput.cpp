/*
 * Captures what printLine sends to standard output and compares it byte by byte, which covers both
 * the encoding and the line ends.
 */
#include "platform/StandardOutput.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class StandardOutputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void linesAreWrittenWholeInUtf8()
    {
        const QByteArray written = wl::test::captureStandardOutput([] {
            printLine(QStringLiteral("[Component] zūmo ready"));
            // A null string still makes a line, seen below as two newlines in a row.
            printLine(QString());
            printLine(QStringLiteral("[Component] second"));
        });
        // The "ū" must arrive as its two UTF-8 bytes, c5 ab, whatever encoding the system uses.
        QCOMPARE(written, QByteArray("[Component] z\xc5\xabmo ready\n\n[Component] second\n"));
    }
};

WL_TEST_MAIN(StandardOutputTest)
#include "tst_StandardOutput.moc"
