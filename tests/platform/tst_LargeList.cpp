#include "platform/LargeList.h"
#include "tests/support/TestSupport.h"

#include <QString>

using namespace wl;

namespace {

struct Sample {
    double a = 0;
    double b = 0;
    qint64 n = 0;
};

} // namespace

Q_DECLARE_TYPEINFO(Sample, Q_RELOCATABLE_TYPE);

class LargeListTest : public QObject {
    Q_OBJECT

private slots:
    // Past the size from which the block is advised to use large pages, and through
    // several reallocations after it: every element keeps its value and its place.
    void growsPastTheAdviceSizeKeepingEveryElement()
    {
        QList<Sample> list;
        constexpr qint64 count = 600'000; // about 14 MB
        for (qint64 i = 0; i < count; ++i)
            appendToLargeList(list, Sample { double(i) * 0.5, -double(i), i });
        QCOMPARE(list.size(), count);
        qint64 wrong = 0;
        for (qint64 i = 0; i < count; ++i) {
            const Sample& s = list[i];
            if (s.a != double(i) * 0.5 || s.b != -double(i) || s.n != i)
                ++wrong;
        }
        QCOMPARE(wrong, 0);
    }

    // Elements that own memory (not moved by their bytes) survive the growth too.
    void ownedElementsSurviveGrowth()
    {
        QList<QString> list;
        constexpr qsizetype count = 200'000;
        for (qsizetype i = 0; i < count; ++i)
            appendToLargeList(list, QString::number(i));
        QCOMPARE(list.size(), count);
        QCOMPARE(list.front(), QStringLiteral("0"));
        QCOMPARE(list[123'456], QStringLiteral("123456"));
        QCOMPARE(list.back(), QString::number(count - 1));
    }

    // Room made up front: at least what was asked, the elements kept, a copy that shared
    // them left as it was, and the room used without another move.
    void reserveKeepsElementsAndCopies_data()
    {
        QTest::addColumn<qsizetype>("before");
        QTest::addColumn<qsizetype>("asked");
        QTest::newRow("small") << qsizetype(10) << qsizetype(1'000);
        QTest::newRow("large from empty") << qsizetype(0) << qsizetype(300'000);
        QTest::newRow("large with elements") << qsizetype(50'000) << qsizetype(300'000);
        QTest::newRow("less than held") << qsizetype(50'000) << qsizetype(20);
    }
    void reserveKeepsElementsAndCopies()
    {
        QFETCH(qsizetype, before);
        QFETCH(qsizetype, asked);
        QList<QString> list;
        for (qsizetype i = 0; i < before; ++i)
            list.append(QString::number(i));
        const QList<QString> copy = list;
        reserveLargeList(list, asked);
        QVERIFY(list.capacity() >= asked);
        QCOMPARE(list, copy);
        const QString* const block = list.constData();
        while (list.size() < asked)
            list.append(QStringLiteral("more"));
        if (asked > before)
            QCOMPARE(list.constData(), block);
        QCOMPARE(copy.size(), before);
        QCOMPARE(list.mid(0, before), copy);
    }

    // A list that shares its elements with a copy detaches: the copy stays as it was.
    void sharedListDetaches()
    {
        QList<Sample> list;
        for (qint64 i = 0; i < 300'000; ++i)
            appendToLargeList(list, Sample { 1, 2, i });
        const QList<Sample> copy = list;
        appendToLargeList(list, Sample { 3, 4, -1 });
        QCOMPARE(copy.size(), 300'000);
        QCOMPARE(list.size(), 300'001);
        QCOMPARE(list.back().n, -1);
        QCOMPARE(copy.back().n, 299'999);
    }
};

WL_TEST_MAIN(LargeListTest)
#include "tst_LargeList.moc"
