/*
 * Checks the wording of distances, durations, session rows and single readouts as exact strings.
 * The plain formatters are tested on their own first; the row texts then show where a session's
 * texts differ from them, such as leaving out a zero. Missing or unusable input has to end in an
 * empty text, a dash or a fallback title, depending on where it is shown.
 */
#include "screens/tracklogs/TrackLogTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QtTest/QtTest>

#include <limits>

using namespace wl;

class TrackLogTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::prepareEnvironment();
        // Pins the default locale, so that a text formatted through it does not change with the
        // machine's language settings.
        QLocale::setDefault(QLocale::c());
    }

    void distance_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0 m";
        QTest::newRow("999.4") << 999.4 << "999 m";
        // The unit is chosen from the unrounded value: 999.6 is below 1000, so it stays in metres
        // and only then rounds up to 1000.
        QTest::newRow("999.6 stays in metres") << 999.6 << "1000 m";
        QTest::newRow("one kilometre") << 1000.0 << "1.0 km";
        QTest::newRow("950") << 950.0 << "950 m";
        QTest::newRow("12345") << 12345.0 << "12.3 km";
    }
    void distance()
    {
        QFETCH(double, metres);
        QFETCH(QString, text);
        QCOMPARE(TrackLogTexts::formatDistance(metres), text);
    }

    void duration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Seconds are cut off and not rounded, so 59 s is still 0 minutes and 3599 s is 59
        // minutes.
        QTest::newRow("59 s") << 59.0 << "0 min";
        QTest::newRow("3599 s") << 3599.0 << "59 min";
        QTest::newRow("3600 s") << 3600.0 << "1:00 h";
        // 3725 s is 1 h, 2 min and 5 s; the minutes are padded to two digits.
        QTest::newRow("3725 s") << 3725.0 << "1:02 h";
        QTest::newRow("5430 s") << 5430.0 << "1:30 h";
        // Hours run on past a day: 180000 / 3600 = 50.
        QTest::newRow("two days") << 180000.0 << "50:00 h";
        // NaN, infinity and negative lengths have no sensible reading and give an empty text.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("negative") << -5.0 << "";
    }
    void duration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(TrackLogTexts::formatDuration(seconds), text);
    }

    void rowTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QDateTime>>("start");
        QTest::addColumn<double>("distance");
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("distanceText");
        QTest::addColumn<QString>("durationText");

        const QDateTime start(QDate(2026, 6, 1), QTime(8, 5), Qt::UTC);
        QTest::newRow("named") << std::optional<QString>(QStringLiteral("Alps")) << std::optional<QDateTime>(start)
                               << 12345.0 << std::optional<double>(5430) << "Alps"
                               << "12.3 km"
                               << "1:30 h";
        // An empty name counts as no name, so the start date becomes the title. A distance of 0
        // leaves the row's text empty, while the plain formatter would give "0 m".
        QTest::newRow("empty name, start date") << std::optional<QString>(QString()) << std::optional<QDateTime>(start)
                                                << 0.0 << std::optional<double>(0) << "1 Jun 2026 08:05"
                                                << ""
                                                << "";
        // With neither name nor date the title falls back to a fixed text, and an unset duration
        // gives an empty one.
        QTest::newRow("neither name nor date") << std::optional<QString>() << std::optional<QDateTime>() << 999.4
                                               << std::optional<double>() << "Track Session"
                                               << "999 m"
                                               << "";
    }
    void rowTexts()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QDateTime>, start);
        QFETCH(double, distance);
        QFETCH(std::optional<double>, duration);
        TrackLogSession session;
        session.name = name;
        session.startDate = start;
        session.totalDistance = distance;
        session.duration = duration;
        // QTEST looks up the expected value in the named column itself, which is why the three
        // text columns are not fetched above.
        QTEST(TrackLogTexts::sessionTitle(session), "title");
        QTEST(TrackLogTexts::rowDistanceText(session), "distanceText");
        QTEST(TrackLogTexts::durationText(session), "durationText");
    }

    void readouts()
    {
        // The input is in metres per second: 10 × 3.6 = 36.
        QCOMPARE(TrackLogTexts::speedText(10.0), QStringLiteral("36 km/h"));
        QCOMPARE(TrackLogTexts::speedText(std::nullopt), QStringLiteral("\u2014"));
        // Left leans are negative, and the text drops the sign; the direction has to be shown by
        // other means.
        QCOMPARE(TrackLogTexts::leanText(-47.26), QStringLiteral("47.3\u00B0"));
        QCOMPARE(TrackLogTexts::leanText(39.94), QStringLiteral("39.9\u00B0"));
        QCOMPARE(TrackLogTexts::leanText(0.0), QStringLiteral("0.0\u00B0"));
        // An infinite lean is treated like a missing one and shows the dash.
        QCOMPARE(TrackLogTexts::leanText(std::numeric_limits<double>::infinity()), QStringLiteral("\u2014"));
        QCOMPARE(TrackLogTexts::elevationText(1234.4), QStringLiteral("1234 m"));
        QCOMPARE(TrackLogTexts::elevationText(std::nullopt), QStringLiteral("\u2014"));
    }
};

QTEST_GUILESS_MAIN(TrackLogTextsTest)
#include "tst_TrackLogTexts.moc"
