// `cmake --install` into a temporary prefix gives bin/wanderloom, lib/libdravon.so* and
// lib/wanderloom/libdazudoda.so, and a program installed there (the probe) reaches Dravon
// through its run path and the engine through Dravon's default place, with no help from the
// environment or the build tree.
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using wl::test::SimulatedNavigator;

namespace {

// The defaults describe a process that never finished: an exit code of -1 without a crash still
// fails each check for exit code 0.
struct Run {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Blocks until the program ends, for at most 240000 ms (four minutes). A program that cannot be
// started takes the same early return as one that hangs, so callers find the reason in err.
Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(240000)) {
        // The error text is read before kill(), since killing the process would replace it with a
        // crash report.
        result.err = "did not finish: " + process.errorString().toUtf8();
        process.kill();
        // Waits for the killed child to go, so that the QProcess is not destroyed while it still
        // runs.
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    // An exit code means something only after a normal exit, so callers test both values.
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The run path entries the dynamic section holds (RUNPATH, or the older RPATH), or none.
QStringList runPathOf(const QString& file, QString* kind)
{
    const Run readelf = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    // A line such as "(RUNPATH) Library runpath: [$ORIGIN/../lib]" gives RUNPATH as the first
    // capture and $ORIGIN/../lib as the second; the loose r\w+ takes the wording for either tag.
    static const QRegularExpression entry(QStringLiteral(R"(\((RUNPATH|RPATH)\)\s+Library r\w+: \[([^\]]*)\])"));
    const QRegularExpressionMatch match = entry.match(QString::fromUtf8(readelf.out));
    if (!match.hasMatch())
        return {};
    if (kind)
        *kind = match.captured(1);
    // The loader separates directories with colons, so "a:b" gives two entries in search order. An
    // empty pair of brackets gives one empty entry, which does not equal the empty list.
    return match.captured(2).split(u':');
}

} // namespace

// The slots share one installed tree, filled once by initTestCase. Qt Test runs them in the order
// of declaration, so a slot that changes the tree affects those after it.
class InstalledLayoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix;
    QTemporaryDir m_scratch;

    QString installed(const QString& relative) const { return QDir(m_prefix.path()).filePath(relative); }

    // The navigator belongs to the caller, who can read its recorded operations after the probe
    // has ended. The changes below go into a copy of the environment, so the test process keeps
    // its own.
    Run runProbe(SimulatedNavigator& navigator)
    {
        navigator.activate();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only the installed layout may lead to the libraries.
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.remove(QStringLiteral("DAZUDODA_LIBRARY"));
        environment.insert(QStringLiteral("DAZUDODA_SIMULATED_DEVICE"), navigator.root());
        return run(installed("bin/wl_install_probe"), {m_scratch.filePath("downloads")}, environment);
    }

private slots:
    // A failure here makes Qt Test skip the other slots, which would have no tree to look at.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QVERIFY(m_prefix.isValid() && m_scratch.isValid());
        const QString cmake = qEnvironmentVariable("WL_CMAKE");
        const QString build = qEnvironmentVariable("WL_BUILD_DIR");
        QVERIFY2(!cmake.isEmpty() && !build.isEmpty(), "WL_CMAKE and WL_BUILD_DIR name cmake and the build tree");
        const Run everything = run(cmake, {"--install", build, "--prefix", m_prefix.path()});
        QVERIFY2(everything.exitCode == 0 && !everything.crashed, everything.err.constData());
        // This second install names a single component and goes to the same prefix, which puts the
        // probe in bin beside the app.
        const Run probe =
            run(cmake, {"--install", build, "--prefix", m_prefix.path(), "--component", "wl_install_probe"});
        QVERIFY2(probe.exitCode == 0 && !probe.crashed, probe.err.constData());
    }

    void layout()
    {
        QVERIFY(QFileInfo(installed("bin/wanderloom")).isExecutable());
        QVERIFY(QFileInfo(installed("lib/wanderloom/libdazudoda.so")).isFile());
        // The development link, the link the loader asks for, and the library itself.
        QVERIFY(QFileInfo(installed("lib/libdravon.so")).isSymLink());
        QVERIFY(QFileInfo(installed("lib/libdravon.so.0")).isSymLink());
        // canonicalFilePath() follows the whole chain of links and is empty if the target is
        // missing, so a dangling link fails here.
        QVERIFY(QFileInfo(QFileInfo(installed("lib/libdravon.so")).canonicalFilePath()).isFile());
        // The final dot matters: a file named libdravon.so.0.1 would pass, while libdravon.so.0
        // itself would not.
        QVERIFY(QFileInfo(installed("lib/libdravon.so")).canonicalFilePath().startsWith(installed("lib/libdravon.so.0.")));
        // The engine is the app's own, not on the loader's search path.
        QVERIFY(!QFileInfo::exists(installed("lib/libdazudoda.so")));
    }

    void runPaths_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        // The loader replaces $ORIGIN with the directory of the binary, so from bin this leads to
        // lib under the same prefix, wherever that prefix is.
        QTest::newRow("app") << "bin/wanderloom" << QStringList{"$ORIGIN/../lib"};
        QTest::newRow("probe") << "bin/wl_install_probe" << QStringList{"$ORIGIN/../lib"};
        // Nothing but system libraries behind these two: the build tree's path must be gone.
        QTest::newRow("dravon") << "lib/libdravon.so" << QStringList{};
        QTest::newRow("engine") << "lib/wanderloom/libdazudoda.so" << QStringList{};
    }

    void runPaths()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QString kind;
        // The whole list is compared, so one additional directory left in the binary is enough to
        // fail.
        QCOMPARE(runPathOf(installed(file), &kind), expected);
        // The kind stays empty if there is no entry. RUNPATH is searched after LD_LIBRARY_PATH,
        // the older RPATH before it.
        if (!expected.isEmpty())
            QCOMPARE(kind, QStringLiteral("RUNPATH"));
    }

    void installedProbeLoadsTheInstalledEngine()
    {
        SimulatedNavigator navigator;
        navigator.addFolder("GPX");
        navigator.addFile("notes.txt", "hello");
        const Run probe = runProbe(navigator);
        QVERIFY2(probe.exitCode == 0 && !probe.crashed, probe.err.constData());

        QJsonObject result;
        // Other output may surround the JSON; if several lines start with a brace, the last one
        // counts. A line that does not parse gives an empty object, which the next check reports
        // along with the full output.
        for (const QByteArray& line : probe.out.split('\n')) {
            if (line.startsWith('{'))
                result = QJsonDocument::fromJson(line).object();
        }
        QVERIFY2(!result.isEmpty(), probe.out.constData());
        // The temporary directory may itself be reached through a link, so both sides are resolved
        // before the comparison.
        const QString prefix = QFileInfo(m_prefix.path()).canonicalFilePath();
        QCOMPARE(QFileInfo(result["engine"].toString()).canonicalFilePath(),
                 prefix + "/lib/wanderloom/libdazudoda.so");
        QVERIFY2(QFileInfo(result["dravon"].toString()).canonicalFilePath().startsWith(prefix + "/lib/libdravon.so."),
                 qPrintable(result["dravon"].toString()));
        QCOMPARE(result["devices"].toArray(), QJsonArray{"zumo XT2"});
        QCOMPARE(result["root"].toArray(), QJsonArray({"GPX", "notes.txt"}));

        // The exact sequence is compared: an operation too many, too few or out of order fails.
        QStringList ops;
        for (const QJsonObject& entry : navigator.operations())
            ops.append(entry["op"].toString());
        QCOMPARE(ops, QStringList({"scan", "cleanupDevicePool", "list", "cleanupDevicePool"}));
    }

    // Last: takes the engine out of the installed tree.
    void withoutTheEngineTheProbeEndsWithTheLoadError()
    {
        QVERIFY(QFile::rename(installed("lib/wanderloom/libdazudoda.so"), installed("lib/wanderloom/moved.so")));
        SimulatedNavigator navigator;
        const Run probe = runProbe(navigator);
        // Either ending is accepted, a crash or a nonzero code. A timeout also passes this line
        // with its -1, but then lacks the message required next.
        QVERIFY(probe.crashed || probe.exitCode != 0);
        QVERIFY2(probe.err.contains("Failed to load Kalam library: "), probe.err.constData());
        // No recorded operation means that the probe stopped before it touched the simulated
        // device.
        QVERIFY(navigator.operations().isEmpty());
    }
};

WL_TEST_MAIN(InstalledLayoutTest)

#include "tst_InstalledLayout.moc"
