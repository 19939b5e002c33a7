#include "platform/SafeFileName.h"
#include "platform/SafePath.h"
#include "tests/support/TestSupport.h"

using namespace wl;

namespace {

// The writers' rules: the POI export's (refused characters made "_", ".wlpoi" after it) and
// the import's (refused characters removed, 63 scalars, "-waypoints.gpx" after it).
const SafeFileNameRule poiRule { QStringLiteral("_"), 0, QStringLiteral("POI") };
const SafeFileNameRule importRule { QString(), 63, QStringLiteral("GPXImport") };

} // namespace

class SafeFileNameTest : public QObject {
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("poi");
        QTest::addColumn<QString>("import");
        const QString emoji = QStringLiteral("\U0001F3CD\uFE0F");
        QTest::newRow("plain") << "Rider's tour" << "Rider's tour" << "Rider's tour";
        QTest::newRow("letters outside ASCII") << "Col de l'Iséran – Rīga" << "Col de l'Iséran – Rīga"
                                               << "Col de l'Iséran – Rīga";
        QTest::newRow("tab") << "Rider's \ttab tour" << "Rider's _tab tour" << "Rider's _tab tour";
        QTest::newRow("newline") << "Alps\nNorth" << "Alps_North" << "Alps_North";
        QTest::newRow("leading dot") << ".Fuel" << "Fuel" << "Fuel";
        QTest::newRow("dots and blanks at the start") << ". . Fuel" << "Fuel" << "Fuel";
        QTest::newRow("dots only") << ".." << "POI" << "GPXImport";
        QTest::newRow("right-to-left override") << QStringLiteral("Tour\u202Expg.exe") << "Tourxpg.exe"
                                                << "Tourxpg.exe";
        QTest::newRow("zero-width space") << QStringLiteral("Fu\u200Bel") << "Fuel" << "Fuel";
        QTest::newRow("zero-width joiner of an emoji sequence stays")
            << QStringLiteral("\U0001F469\u200D\U0001F3CD Ride") << QStringLiteral("\U0001F469\u200D\U0001F3CD Ride")
            << QStringLiteral("\U0001F469\u200D\U0001F3CD Ride");
        QTest::newRow("emoji") << emoji + QStringLiteral(" Alps") << emoji + QStringLiteral(" Alps")
                               << emoji + QStringLiteral(" Alps");
        QTest::newRow("refused characters") << "Alps: Day 1/2" << "Alps_ Day 1_2" << "Alps Day 12";
        // 300 characters: cut to what leaves room for the suffix.
        QTest::newRow("300 characters") << QString(300, u'x') << QString(234, u'x') << QString(63, u'x');
        // 63 emoji scalars would be 252 bytes: cut by bytes as well, between two emoji.
        const QString motorcycle = QStringLiteral("\U0001F3CD");
        QTest::newRow("63 emoji") << motorcycle.repeated(63) << motorcycle.repeated(58) << motorcycle.repeated(56);
        // Never inside a character made of several scalars.
        QTest::newRow("cut between whole characters") << QString(232, u'a') + emoji + QStringLiteral("b")
                                                       << QString(232, u'a') << QString(63, u'a');
    }

    void rule()
    {
        QFETCH(QString, text);
        QFETCH(QString, poi);
        QFETCH(QString, import);
        struct Writer {
            SafeFileNameRule rule;
            QString suffix;
            QString expected;
        };
        const Writer writers[] { { poiRule, QStringLiteral(".wlpoi"), poi },
            { importRule, QStringLiteral("-waypoints.gpx"), import } };
        for (const auto& [rule, suffix, expected] : writers) {
            const QString name = safeFileBaseName(text, rule, suffix.toUtf8().size());
            QCOMPARE(name, expected);
            QCOMPARE(safeFileBaseName(name, rule, suffix.toUtf8().size()), name);
            const QByteArray file = (name + suffix).toUtf8();
            QVERIFY2(file.size() <= maxSafeFileNameBytes, file.constData());
            QCOMPARE(safeComponent(name + suffix), std::optional<QString>(name + suffix));
        }
    }

    // A name the rider sees as typed is refused, with the reason, where the rule would change it.
    void refusal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain") << "Night Ride" << "";
        QTest::newRow("colon is the caller's business") << "Night: Alps" << "";
        QTest::newRow("emoji") << QStringLiteral("\U0001F3CD Night") << "";
        QTest::newRow("tab") << "Night\tRide" << "control characters";
        QTest::newRow("line separator") << QStringLiteral("Night\u2028Ride") << "control characters";
        QTest::newRow("right-to-left override") << QStringLiteral("Night\u202ERide") << "invisible formatting";
        QTest::newRow("zero-width space") << QStringLiteral("Night\u200B") << "invisible formatting";
        QTest::newRow("leading dot") << ".Night" << "begin with a dot";
        QTest::newRow("trailing blank") << "Night " << "blank";
        QTest::newRow("300 characters") << QString(300, u'n') << "too long";
    }

    void refusal()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const std::optional<QString> refusal = safeFileNameRefusal(name, 5);
        if (reason.isEmpty()) {
            QCOMPARE(refusal, std::nullopt);
            return;
        }
        QVERIFY(refusal);
        QVERIFY2(refusal->contains(reason), qPrintable(*refusal));
    }
};

WL_TEST_MAIN(SafeFileNameTest)
#include "tst_SafeFileName.moc"
