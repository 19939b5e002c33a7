// The library's outside: exactly the thirteen engine functions, and no Qt behind them.
#include "KalamLibrary.h"
#include "tests/support/WarningGuard.h"

#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>

// Checks the engine library from outside, by running nm and readelf on the built library and then
// by loading it. The first two tests read only what the tools print; both go through run(), which
// returns a tool's output or ends the program. The last test shows that the library can be loaded
// by its path.
class tst_EngineLibrary : public QObject {
    Q_OBJECT

private:
    // Blocks until the tool ends, for at most 60 seconds. A failed start, a timeout, a crash or a
    // non-zero exit code ends the whole test program through qFatal, so callers can parse the
    // result without checking it first.
    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void exportsExactlyTheEngineFunctions()
    {
        const QString output = run("nm", {"-D", "--defined-only", wl::test::KalamLibrary::path()});
        QStringList exported;
        // A line such as "0000000000001140 T Kalam_Init" gives Kalam_Init as the second capture;
        // the type letter must be there but isn't compared.
        static const QRegularExpression line(R"(^\S+\s+([A-Za-z])\s+(\S+)$)");
        for (const QString& text : output.split('\n', Qt::SkipEmptyParts)) {
            const auto match = line.match(text.trimmed());
            QVERIFY2(match.hasMatch(), qPrintable(text));
            exported.append(match.captured(2));
        }
        exported.sort();
        QStringList expected{"Kalam_Init",         "Kalam_Scan",           "Kalam_ListFiles",
                             "Kalam_FreeString",   "Kalam_CreateFolder",   "Kalam_DeleteObject",
                             "Kalam_DownloadFile", "Kalam_CancelTask",     "Kalam_UploadFile",
                             "Kalam_RefreshStorage", "Kalam_ResetDeviceCache", "Kalam_CleanupLeakedStrings",
                             "Kalam_CleanupDevicePool"};
        expected.sort();
        QCOMPARE(exported, expected);
    }

    void needsNoQt()
    {
        const QString output = run("readelf", {"-d", wl::test::KalamLibrary::path()});
        QVERIFY(output.contains("libmtp.so"));
        // Case is ignored and the whole dynamic section is searched, so libQt6Core.so fails here
        // and so does a run path with "qt" in it.
        QVERIFY2(!output.contains("Qt", Qt::CaseInsensitive), qPrintable(output));
    }

    void loadsByPath()
    {
        QString error;
        QVERIFY2(wl::test::KalamLibrary::load(&error), qPrintable(error));
    }
};

WL_TEST_MAIN(tst_EngineLibrary)
#include "tst_EngineLibrary.moc"
