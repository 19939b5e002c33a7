/*
 * Checks a store of typed values kept in a settings file: a getter answers only for a value of its
 * own type, values outlive the object that wrote them, and changes are signalled with their key.
 * Each test opens its store in a fresh temporary folder, so the tests share no values and leave
 * the user's settings alone.
 */
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace wl;

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void typedGettersRefuseOtherTypes()
    {
        QTemporaryDir dir;
        // The folder is declared before the store, so it is destroyed after it.
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        QVERIFY(!settings.string(QStringLiteral("missing")));
        settings.setValue(QStringLiteral("name"), QStringLiteral("curvature"));
        settings.setValue(QStringLiteral("flag"), true);
        settings.setValue(QStringLiteral("ratio"), 0.4);
        // Larger than the 32-bit maximum of 4294967295, so a getter that narrowed the value would
        // be caught.
        settings.setValue(QStringLiteral("count"), qint64(5000000000));
        settings.setValue(QStringLiteral("blob"), QByteArray("\x01\x02", 2));

        QCOMPARE(settings.string(QStringLiteral("name")), QStringLiteral("curvature"));
        QCOMPARE(settings.boolean(QStringLiteral("flag")), true);
        QCOMPARE(settings.number(QStringLiteral("ratio")), 0.4);
        QCOMPARE(settings.integer(QStringLiteral("count")), qint64(5000000000));
        QCOMPARE(settings.data(QStringLiteral("blob")), QByteArray("\x01\x02", 2));

        // A mismatch gives no value instead of a conversion: the flag is not read as the text
        // "true", and 0.4 is not cut down to 0.
        QVERIFY(!settings.string(QStringLiteral("flag")));
        QVERIFY(!settings.boolean(QStringLiteral("name")));
        QVERIFY(!settings.number(QStringLiteral("name")));
        QVERIFY(!settings.integer(QStringLiteral("ratio")));
    }

    void valuesSurviveAReopenedStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        {
            // The inner scope destroys this store before the next one opens, so the values read
            // below must come from the file and not from a live object.
            Settings settings(path);
            settings.setValue(QStringLiteral("kurviger.defaultWeight"), QStringLiteral("fastest"));
            settings.setValue(QStringLiteral("splitRatio.routes"), 0.25);
            settings.setValue(QStringLiteral("flag"), false);
            settings.setValue(QStringLiteral("count"), 42);
            settings.sync();
        }
        Settings reopened(path);
        QCOMPARE(reopened.string(QStringLiteral("kurviger.defaultWeight")), QStringLiteral("fastest"));
        QCOMPARE(reopened.number(QStringLiteral("splitRatio.routes")), 0.25);
        // A stored false must stay distinct from a missing key, so the getter has to return a
        // value here.
        QCOMPARE(reopened.boolean(QStringLiteral("flag")), false);
        // Written as an int and read back as a qint64: the width used when writing does not
        // matter.
        QCOMPARE(reopened.integer(QStringLiteral("count")), qint64(42));
    }

    void changesAreSignalled()
    {
        QTemporaryDir dir;
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        // The spy must be connected before the first change, since it records only what is emitted
        // after that.
        QSignalSpy spy(&settings, &Settings::changed);
        settings.setValue(QStringLiteral("selectedLoadingMode"), QStringLiteral("mtp"));
        settings.remove(QStringLiteral("selectedLoadingMode"));
        settings.remove(QStringLiteral("selectedLoadingMode")); // nothing left to remove: no signal
        // One signal for setting the value and one for the first removal.
        QCOMPARE(spy.count(), 2);
        // The first argument of the signal is the key that changed.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("selectedLoadingMode"));
        QVERIFY(!settings.contains(QStringLiteral("selectedLoadingMode")));
    }
};

WL_TEST_MAIN(SettingsTest)
#include "tst_Settings.moc"
