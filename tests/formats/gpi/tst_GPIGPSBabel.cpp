// GPSBabel reads GPI files on its own terms; the points it finds in our files must be the
// points we wrote.

#include "GPITestEnvironment.h"
#include "tests/support/WarningGuard.h"

#include "formats/gpi/GPIFileBuilder.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

using namespace wl;
using namespace wl::test;

namespace {

// One line of GPSBabel's CSV: fields separated by commas, quoted fields with doubled quotes.
QStringList csvFields(const QString& line)
{
    // Characters collect in field until a comma outside quotes closes it. The line a,"b ""c"",
    // d",e therefore gives the three fields a, then b "c", d and then e.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes, two quote characters in a row stand for one. The second is skipped
            // here so that it isn't taken for the closing quote in the next round.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added after the loop. An empty line still yields
    // one empty field.
    fields.append(field);
    return fields;
}

QString gpsbabel()
{
    // CMake's find_program leaves "…-NOTFOUND" when gpsbabel was missing at configure time.
    const QString configured = qEnvironmentVariable("WL_GPSBABEL");
    // An unset variable reads as an empty string and also leads to the search in PATH. If that
    // finds nothing, the result is empty, and the test fails on it instead of skipping.
    if (configured.isEmpty() || configured.endsWith(QLatin1String("-NOTFOUND")))
        return QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    return configured;
}

} // namespace

// Builds a GPI file from five points, has gpsbabel convert it to CSV on standard output, and
// compares the rows with the points one by one.
class GPIGPSBabelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void gpsbabelReadsWhatWasWritten_data()
    {
        // The column names and types must match the QFETCH lines of the test function, which look
        // the values up by name.
        QTest::addColumn<bool>("perSymbolType");
        QTest::addColumn<bool>("withAudio");
        QTest::newRow("categories per symbol") << true << false;
        QTest::newRow("one named category, with audio") << false << true;
    }

    void gpsbabelReadsWhatWasWritten()
    {
        QFETCH(bool, perSymbolType);
        QFETCH(bool, withAudio);
        const QString program = gpsbabel();
        QVERIFY2(!program.isEmpty(), "gpsbabel is not installed (scripts/install-deps.sh installs it)");

        GPITestEnvironment env;
        // The points cover both signs of latitude and longitude, a place next to the 180 degree
        // line and one next to zero. The second name holds a comma, quotes and non-ASCII letters,
        // so it exercises both the text encoding and the CSV quoting.
        QList<POIImportEntry> entries = {
            poi(QStringLiteral("Harbour"), 47.123456789, 8.987654321, QStringLiteral("Anchor")),
            poi(QStringLiteral("Caf\u00E9 Z\u00FCrich, \"Alte Post\""), -12.5, -77.0312, QStringLiteral("Restaurant")),
            poi(QStringLiteral("Pass top"), 46.0001, 179.999999, QStringLiteral("Flag, Blue")),
            poi(QStringLiteral("Own symbol"), 0.000001, -0.000001, customSymbolA),
            poi(QStringLiteral("Far alert"), -45.987654, 12.3456789, QStringLiteral("Anchor")),
        };
        // Points 2 and 3 get no comment on purpose: they take the fallback to the name when the
        // descriptions are compared.
        entries[0].comment = QStringLiteral("Mooring for two bikes");
        entries[0].proximityAlertEnabled = true;
        entries[0].proximityAlertDistanceMeters = 250;
        entries[1].comment = QStringLiteral("Open 7\u201322");
        entries[2].proximityAlertEnabled = true;
        entries[2].proximityAlertDistanceMeters = 1200;
        entries[4].proximityAlertEnabled = true;
        // GPSBabel takes the distance as a signed 16-bit number and drops it from 32768 on,
        // so the largest distance it can confirm is 32767.
        entries[4].proximityAlertDistanceMeters = 32767;
        entries[4].comment = QStringLiteral("Last fuel");
        // The length 10 is given because the literal contains zero bytes; without it QByteArray
        // would stop at the first one and keep only four bytes.
        if (withAudio)
            entries[2].audioData = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10);

        const QString gpi = env.filePath(QStringLiteral("out.gpi"));
        writeFile(gpi, env.builder().buildNow(QStringLiteral("Ride"), entries, perSymbolType));

        QProcess process;
        process.start(program,
            { QStringLiteral("-i"), QStringLiteral("garmin_gpi"), QStringLiteral("-f"), gpi, QStringLiteral("-o"),
                QStringLiteral("unicsv"), QStringLiteral("-F"), QStringLiteral("-") });
        // False comes back both after 60 seconds without an end and when the program could not be
        // started, so this line covers both.
        QVERIFY(process.waitForFinished(60000));
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, errors.constData());
        // Anything on standard error fails the test, even with exit code 0, so a mere warning
        // about the file counts as a failure too.
        QVERIFY2(errors.isEmpty(), errors.constData());

        // Skipping empty parts removes the piece after the final line break. Splitting at line
        // breaks before parsing quotes works only while no name or comment contains a line break.
        QStringList lines
            = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        // Taking the header out of the list makes lines[i] belong to entries[i].
        const QStringList header = csvFields(lines.takeFirst().trimmed());
        QCOMPARE(lines.size(), entries.size());
        // Columns are found by title, so their order doesn't matter. A missing title gives -1,
        // which the next two checks rule out before any index is used.
        const auto column = [&header](const char* name) { return header.indexOf(QLatin1String(name)); };
        QVERIFY(column("Latitude") >= 0 && column("Longitude") >= 0 && column("Name") >= 0);
        QVERIFY(column("Description") >= 0 && column("Proximity") >= 0);

        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QStringList fields = csvFields(lines[i].trimmed());
            // Equal counts keep every column index within range and reveal a name whose comma or
            // quotes split the row wrongly.
            QCOMPARE(fields.size(), header.size());
            const POIImportEntry& entry = entries[i];
            QCOMPARE(fields[column("Name")], entry.name);
            // A coordinate is stored in steps of 360 / 2^32 degrees, about 0.00000008, so rounding
            // stays far below this tolerance.
            QVERIFY2(std::abs(fields[column("Latitude")].toDouble() - entry.coordinate.latitude) <= 1e-6,
                qPrintable(lines[i]));
            QVERIFY2(std::abs(fields[column("Longitude")].toDouble() - entry.coordinate.longitude) <= 1e-6,
                qPrintable(lines[i]));
            // GPSBabel shows the name as description when a point has no comment.
            QCOMPARE(fields[column("Description")], entry.comment.value_or(entry.name));
            const QString proximity = fields[column("Proximity")];
            if (entry.proximityAlertEnabled)
                QCOMPARE(proximity.toDouble(), double(entry.proximityAlertDistanceMeters));
            else
                QVERIFY2(proximity.isEmpty() || proximity.toDouble() == 0, qPrintable(lines[i]));
        }
    }
};

WL_TEST_GUI_MAIN(GPIGPSBabelTest)
#include "tst_GPIGPSBabel.moc"
