/*
 * Checks the text formatDateTime gives for a moment, depending on date style, time style, locale
 * and time zone. The table in styles_data feeds styles(), which formats one fixed UTC moment for
 * each row, so the rows differ only in how that moment is shown. Two further tests cover the call
 * without locale and zone, and an invalid moment.
 */
#include "platform/DateStyleText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class DateStyleTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void styles_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("zone");
        // The styles travel through the table as plain ints and are cast back to DateStyle in
        // styles().
        QTest::addColumn<int>("dateStyle");
        QTest::addColumn<int>("timeStyle");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        const int none = int(DateStyle::none), shortStyle = int(DateStyle::shortStyle),
                  medium = int(DateStyle::mediumStyle);
        // CLDR puts a narrow no-break space before the day period in English times.
        QTest::newRow("en_US medium, UTC")
            << us << QByteArray("UTC") << medium << medium << QStringLiteral("Dec 13, 2026, 1:37:05\u202FPM");
        // New York is five hours behind UTC in December, so 13:37:05 becomes 8:37:05 AM.
        QTest::newRow("en_US medium, New York") << us << QByteArray("America/New_York") << medium << medium
                                                << QStringLiteral("Dec 13, 2026, 8:37:05\u202FAM");
        // Berlin is one hour ahead in winter, giving 14:37:05 on a 24-hour clock.
        QTest::newRow("de_DE medium, Berlin")
            << de << QByteArray("Europe/Berlin") << medium << medium << QStringLiteral("13.12.2026, 14:37:05");
        QTest::newRow("en_US medium date, short time")
            << us << QByteArray("UTC") << medium << shortStyle << QStringLiteral("Dec 13, 2026, 1:37\u202FPM");
        // 13:37 plus 14 hours is 03:37 on the 14th, so the zone must be applied even when no time
        // is shown.
        QTest::newRow("date only, already the next day at UTC+14")
            << us << QByteArray("Pacific/Kiritimati") << medium << none << QStringLiteral("Dec 14, 2026");
    }
    void styles()
    {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, zone);
        QFETCH(int, dateStyle);
        QFETCH(int, timeStyle);
        QFETCH(QString, expected);
        const QDateTime moment(QDate(2026, 12, 13), QTime(13, 37, 5), QTimeZone::utc());
        QCOMPARE(formatDateTime(moment, DateStyle(dateStyle), DateStyle(timeStyle), locale, QTimeZone(zone)), expected);
    }

    void defaultsAreTheUsersLocaleAndZone()
    {
        // The test environment pins en_US and UTC.
        const QDateTime moment(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
        // With locale and zone left out, the expected text holds only under the pinned
        // environment.
        QCOMPARE(formatDateTime(moment, DateStyle::mediumStyle, DateStyle::mediumStyle),
            QStringLiteral("Jan 2, 2026, 3:04:05\u202FAM"));
    }

    void invalidMomentGivesEmptyText()
    {
        // A default-constructed QDateTime is invalid. Null and empty QStrings compare equal, so
        // either result passes.
        QCOMPARE(formatDateTime(QDateTime(), DateStyle::mediumStyle, DateStyle::mediumStyle), QString());
    }
};

WL_TEST_MAIN(DateStyleTextTest)
#include "tst_DateStyleText.moc"
