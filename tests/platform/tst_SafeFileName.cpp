/*
 * Checks how free text becomes a file name: cleaning by a writer's rule, cutting to a byte budget,
 * naming temporary items beside a file, and refusing a typed name instead of changing it. The
 * first tests pin exact results and then feed a wider set of awkward texts to the writers,
 * checking general properties. Names made by a writer are also put through the same writer again
 * and through safeComponent, and both must leave them unchanged. Lengths are measured in UTF-8
 * bytes, with room kept for the suffix.
 */
#include "platform/SafeFileName.h"
#include "platform/SafePath.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <functional>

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
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void rule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("poi");
        QTest::addColumn<QString>("import");
        const QString emoji = QStringLiteral("\U0001F3CD\uFE0F");
        QTest::newRow("plain") << "Rider's tour" << "Rider's tour" << "Rider's tour";
        QTest::newRow("letters outside ASCII") << "Col de l'Iséran – Rīga" << "Col de l'Iséran – Rīga"
                                               << "Col de l'Iséran – Rīga";
        // A control character becomes "_" even under the import rule, whose own replacement is
        // empty, so words on either side of a tab or newline don't run together.
        QTest::newRow("tab") << "Rider's \ttab tour" << "Rider's _tab tour" << "Rider's _tab tour";
        QTest::newRow("newline") << "Alps\nNorth" << "Alps_North" << "Alps_North";
        QTest::newRow("leading dot") << ".Fuel" << "Fuel" << "Fuel";
        QTest::newRow("dots and blanks at the start") << ". . Fuel" << "Fuel" << "Fuel";
        // Nothing is left once the leading dots go, so the rule's fallback name is used.
        QTest::newRow("dots only") << ".." << "POI" << "GPXImport";
        // Invisible formatting characters are dropped outright, with no "_" in their place, unlike
        // control characters.
        QTest::newRow("right-to-left override") << QStringLiteral("Tour\u202Expg.exe") << "Tourxpg.exe"
                                                << "Tourxpg.exe";
        QTest::newRow("zero-width space") << QStringLiteral("Fu\u200Bel") << "Fuel" << "Fuel";
        // The joiner is a formatting character as well, but it holds the emoji sequence together,
        // so removing it would split one picture into two.
        QTest::newRow("zero-width joiner of an emoji sequence stays")
            << QStringLiteral("\U0001F469\u200D\U0001F3CD Ride") << QStringLiteral("\U0001F469\u200D\U0001F3CD Ride")
            << QStringLiteral("\U0001F469\u200D\U0001F3CD Ride");
        QTest::newRow("emoji") << emoji + QStringLiteral(" Alps") << emoji + QStringLiteral(" Alps")
                               << emoji + QStringLiteral(" Alps");
        // The colon and the slash are each replaced under the first rule and removed under the
        // second, which turns "1/2" into "12".
        QTest::newRow("refused characters") << "Alps: Day 1/2" << "Alps_ Day 1_2" << "Alps Day 12";
        // 300 characters: cut to what leaves room for the suffix.
        QTest::newRow("300 characters") << QString(300, u'x') << QString(234, u'x') << QString(63, u'x');
        // 63 emoji scalars would be 252 bytes: cut by bytes as well, between two emoji.
        const QString motorcycle = QStringLiteral("\U0001F3CD");
        // With 6 bytes of suffix, 234 are left: 58 emoji take 232 and a 59th would need 236. With
        // 14 bytes of suffix, 226 are left: 56 emoji take 224. The 63-scalar cap alone would let
        // all 63 through.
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
        // Each entry pairs a rule with the suffix whose bytes are reserved and with the column
        // holding its result.
        const Writer writers[] { { poiRule, QStringLiteral(".wlpoi"), poi },
            { importRule, QStringLiteral("-waypoints.gpx"), import } };
        for (const auto& [rule, suffix, expected] : writers) {
            const QString name = safeFileBaseName(text, rule, suffix.toUtf8().size());
            QCOMPARE(name, expected);
            // Cleaning a finished name must change nothing, or a name saved and read back would
            // drift.
            QCOMPARE(safeFileBaseName(name, rule, suffix.toUtf8().size()), name);
            const QByteArray file = (name + suffix).toUtf8();
            QVERIFY2(file.size() <= maxSafeFileNameBytes, file.constData());
            // The path check takes the whole name, suffix included, and must return it unaltered.
            QCOMPARE(safeComponent(name + suffix), std::optional<QString>(name + suffix));
        }
    }

    // Whatever the text, every writer's name is one a store takes: valid text, not hidden,
    // nothing invisible in it, and within the byte cap with its suffix.
    void everyNameIsOneAStoreTakes_data()
    {
        QTest::addColumn<QString>("text");
        // The two halves of one emoji, used apart below so that neither forms a valid pair.
        const QChar highSurrogate = QChar::highSurrogate(0x1F3CD);
        const QChar lowSurrogate = QChar::lowSurrogate(0x1F3CD);
        QTest::newRow("leading dot") << ".Rides";
        QTest::newRow("tabs") << "\tRides\t2024\t";
        QTest::newRow("line breaks") << "Rides\r\n2024\u2028North\u2029";
        QTest::newRow("right-to-left override") << QStringLiteral("Rides\u202Expg.exe");
        QTest::newRow("zero-width space") << QStringLiteral("\u200BRi\u200Bdes");
        QTest::newRow("dot dot") << "..";
        QTest::newRow("lone surrogates") << QStringLiteral("Ri") + highSurrogate + QStringLiteral("des") + lowSurrogate;
        // The surrogate follows 232 bytes, just short of the 234 left by the six-byte suffix, so
        // cleaning and cutting meet at the same spot.
        QTest::newRow("lone surrogate at the cut") << QString(232, u'a') + highSurrogate + QString(20, u'b');
        // Qt's grapheme boundaries fall inside the emoji after Devanagari.
        QTest::newRow("prayer and Devanagari") << QStringLiteral("\U0001F64F\u0928\u092E\u0938\u094D\u0924\u0947 ")
                                                      .repeated(25);
        QTest::newRow("no-break spaces after 240 bytes") << QString(240, u'x') + QString(10, QChar(0xA0));
        QTest::newRow("63 emoji") << QStringLiteral("\U0001F3CD").repeated(63);
    }

    void everyNameIsOneAStoreTakes()
    {
        QFETCH(QString, text);
        // Unlike the table in rule(), a writer here is a plain function of the text, so one that
        // builds its rule internally can be checked alongside one given its rule.
        struct Writer {
            const char* name;
            std::function<QString(const QString&)> make;
            qsizetype suffixBytes;
        };
        // The last number is the suffix room checked below; in the first entry it must match the 6
        // passed to safeFileBaseName.
        const Writer writers[] {
            { "POI export", [](const QString& t) { return safeFileBaseName(t, poiRule, 6); }, 6 },
            { "import and navigator folders", [](const QString& t) { return baseFileName(t); }, 16 },
        };
        for (const Writer& writer : writers) {
            const QString name = writer.make(text);
            const QByteArray what = QByteArray(writer.name) + ": " + name.toUtf8();
            QVERIFY2(!name.isEmpty(), what.constData());
            // Checked on the UTF-16 text because toUcs4() puts replacement characters where lone
            // surrogates stood and would hide them.
            QVERIFY2(name.isValidUtf16(), what.constData());
            QVERIFY2(!name.startsWith(u'.'), what.constData());
            // Trimming comes into play after a cut too, since a cut can leave a blank at the end.
            QVERIFY2(name.trimmed() == name, what.constData());
            QVERIFY2(name.toUtf8().size() + writer.suffixBytes <= maxSafeFileNameBytes, what.constData());
            for (const uint scalar : name.toUcs4()) {
                const QChar::Category category = QChar::category(char32_t(scalar));
                // A joiner kept inside an emoji sequence is Other_Format as well, so a row with
                // one would fail here; rule_data covers that case.
                QVERIFY2(category != QChar::Other_Control && category != QChar::Other_Format
                        && category != QChar::Separator_Line && category != QChar::Separator_Paragraph,
                    what.constData());
            }
            QCOMPARE(writer.make(name), name);
            QCOMPARE(safeComponent(name), std::optional<QString>(name));
        }
    }

    // A cut counts the bytes of whole code points and ends at the end of a whole character.
    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("expected");
        const QString prayer = QStringLiteral("\U0001F64F");
        // Six code points of three bytes each, 18 bytes in all, which the budgets below build on.
        const QString namaste = QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947");
        QTest::newRow("fits") << "Alps" << 4 << "Alps";
        QTest::newRow("ASCII") << "Alps" << 3 << "Alp";
        QTest::newRow("not inside a two-byte letter") << QStringLiteral("R\u012Bga") << 2 << "R";
        QTest::newRow("not inside an emoji") << QStringLiteral("a\U0001F3CD") << 4 << "a";
        // 18 + 4 = 22, so the emoji just fits. With 20 in the next row only two bytes remain, and
        // the whole emoji goes.
        QTest::newRow("emoji after Devanagari") << namaste + prayer + namaste << 22 << namaste + prayer;
        QTest::newRow("not inside an emoji after Devanagari") << namaste + prayer + namaste << 20 << namaste;
        // "n" and "e" fit in two bytes, but the combining accent needs two more, so the "e" is
        // dropped with it instead of losing its accent.
        QTest::newRow("not between a letter and its accent") << QStringLiteral("ne\u0301e") << 3 << "n";
        // A flag is two scalars of four bytes. The budget would hold "a" and the first of them,
        // but half a flag is not kept.
        QTest::newRow("flag") << QStringLiteral("a\U0001F1E8\U0001F1ED") << 5 << "a";
        QTest::newRow("a lone surrogate counts as three bytes") << QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b") << 3
                                                                 << "a";
        // The sequence takes 4 + 3 + 4 = 11 bytes and nothing comes before it. Cutting at a whole
        // character would leave an empty name, so the cut falls back to whole code points: 4 + 3 =
        // 7 bytes.
        QTest::newRow("one character longer than the budget") << QStringLiteral("\U0001F469\u200D\U0001F3CD") << 8
                                                               << QStringLiteral("\U0001F469\u200D");
    }

    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, budget);
        QFETCH(QString, expected);
        QCOMPARE(cutToUtf8Bytes(text, budget), expected);
    }

    // Names made beside a file always fit the file system, however long the file's name.
    void besideNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<int>("keptEnd");
        QTest::addColumn<QString>("expected");
        const QString hex = QString(32, u'f');
        const QString save = QStringLiteral(".save-") + hex;
        const QString generate = QStringLiteral(".generate-") + hex;
        const QString category = QString(168, u'c');
        // The 6 is the length of ".wlpoi", the end of the file name that must survive any
        // shortening.
        QTest::newRow("short") << "Alps.wlpoi" << save << 6 << QStringLiteral(".Alps.wlpoi") + save;
        // The tail takes 38 bytes, so 1 + 210 + 6 + 38 = 255. The loss falls on the middle, and
        // both the extension and the tail stay whole.
        QTest::newRow("240 bytes") << QString(234, u'a') + QStringLiteral(".wlpoi") << save << 6
                                   << QStringLiteral(".") + QString(210, u'a') + QStringLiteral(".wlpoi") + save;
        // The file name is 217 bytes; with the dot and the 38-byte tail it would be 256, so
        // exactly one "c" goes. The kept end covers the extension and the earlier tail together.
        QTest::newRow("staging beside staging")
            << QStringLiteral(".") + category + QStringLiteral(".wlpoi") + generate << save
            << int(QStringLiteral(".wlpoi").size() + generate.size())
            << QStringLiteral("..") + QString(167, u'c') + QStringLiteral(".wlpoi") + generate + save;
        // The dot and the tail take 8 bytes, leaving 247: 61 emoji use 244 and a 62nd would need
        // 248.
        QTest::newRow("emoji are not cut") << QStringLiteral("\U0001F3CD").repeated(63) << QStringLiteral(".XXXXXX") << 0
                                           << QStringLiteral(".") + QStringLiteral("\U0001F3CD").repeated(61)
                + QStringLiteral(".XXXXXX");
    }

    void besideNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, tail);
        QFETCH(int, keptEnd);
        QFETCH(QString, expected);
        const QString name = besideName(u".", fileName, tail, keptEnd);
        QCOMPARE(name, expected);
        QVERIFY(name.toUtf8().size() <= maxFileNameBytes);
    }

    // A name the rider sees as typed is refused, with the reason, where the rule would change it.
    void refusal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain") << "Night Ride" << "";
        // A colon is replaced or removed by the writers' rules, but this check lets it pass.
        QTest::newRow("colon is the caller's business") << "Night: Alps" << "";
        QTest::newRow("emoji") << QStringLiteral("\U0001F3CD Night") << "";
        QTest::newRow("tab") << "Night\tRide" << "control characters";
        // A line separator isn't a control character by Unicode category, yet it is reported with
        // them.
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
        // Only the telling phrase is compared, so the rest of the message can be reworded.
        QVERIFY2(refusal->contains(reason), qPrintable(*refusal));
    }
};

WL_TEST_MAIN(SafeFileNameTest)
#include "tst_SafeFileName.moc"
