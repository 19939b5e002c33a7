/*
 * Checks the list of tracks that TrackStepViewModel builds from an import session: the names
 * shown, the route each track supplies road shapes for, and the import mark. Each test fills a
 * session first and builds the model from it afterwards, then reads the result through tracks().
 * Two tests are tables: the function ending in _data supplies the rows, and its partner runs once
 * for each row with a session of its own. The last test edits a built model and counts the signals
 * it sends.
 */
#include "model/GPXImportSession.h"
#include "screens/import/TrackStepViewModel.h"
#include "tests/screens/import/ImportSessionBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>

using namespace wl;
using namespace Qt::StringLiterals;

using OptionalNames = QList<std::optional<QString>>;
// Makes the list type known to the meta-object system, since table columns carry their values as
// QVariants.
Q_DECLARE_METATYPE(OptionalNames)

class tst_TrackStepViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test calls initTestCase once before the first test, so the guard is set before a
        // model exists.
        wl::test::failOnWarnings();
    }

    void displayNamesAndRoadShapeSources_data();
    void displayNamesAndRoadShapeSources();
    void savedConfigurationTakesPrecedence_data();
    void savedConfigurationTakesPrecedence();
    void importMarkByID();
};

void tst_TrackStepViewModel::displayNamesAndRoadShapeSources_data()
{
    // names and parserSources need equal lengths, because the test reads both with one index;
    // descriptorSources may differ in length, and one row relies on that.
    QTest::addColumn<OptionalNames>("names");
    QTest::addColumn<OptionalNames>("parserSources");
    QTest::addColumn<OptionalNames>("descriptorSources");
    QTest::addColumn<bool>("withAnalysis");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<OptionalNames>("expectedSources");

    const std::optional<QString> none;
    // An empty name counts as no name. The number is the track's position counted from 1, so the
    // third track becomes "Track 3".
    QTest::newRow("three unnamed tracks")
        << OptionalNames { none, none, u""_s } << OptionalNames { none, none, none } << OptionalNames {} << false
        << QStringList { u"Track 1"_s, u"Track 2"_s, u"Track 3"_s } << OptionalNames { none, none, none };
    // The first track keeps the name as it is; only the second gets a number, starting at 2.
    QTest::newRow("equal names numbered")
        << OptionalNames { u"Alps"_s, u"Alps"_s } << OptionalNames { none, none } << OptionalNames {} << false
        << QStringList { u"Alps"_s, u"Alps 2"_s } << OptionalNames { none, none };
    // Generated names take part in the numbering: the unnamed track takes "Track 1" first, so the
    // track really called that becomes "Track 1 2".
    QTest::newRow("unnamed first meets a track named like it")
        << OptionalNames { none, u"Track 1"_s } << OptionalNames { none, none } << OptionalNames {} << false
        << QStringList { u"Track 1"_s, u"Track 1 2"_s } << OptionalNames { none, none };
    // The analysis reads the tracks the parser reads, in the same order: descriptors are
    // matched by position, and an absent source replaces the parser's value. Descriptors of
    // another number of tracks belong to none of them.
    QTest::newRow("a descriptor for each track")
        << OptionalNames { u"A"_s, u"B"_s, u"C"_s } << OptionalNames { u"p1"_s, u"p2"_s, u"p3"_s }
        << OptionalNames { u"Route X"_s, none, u"Route Y"_s } << true << QStringList { u"A"_s, u"B"_s, u"C"_s }
        << OptionalNames { u"Route X"_s, none, u"Route Y"_s };
    // Not even the two tracks that have a descriptor at their position use it: with 2 descriptors
    // for 3 tracks, p1 to p3 all stay.
    QTest::newRow("two descriptors for three tracks")
        << OptionalNames { u"A"_s, u"B"_s, u"C"_s } << OptionalNames { u"p1"_s, u"p2"_s, u"p3"_s }
        << OptionalNames { u"Route X"_s, none } << true << QStringList { u"A"_s, u"B"_s, u"C"_s }
        << OptionalNames { u"p1"_s, u"p2"_s, u"p3"_s };
    QTest::newRow("no analysis keeps the parser's sources")
        << OptionalNames { u"A"_s } << OptionalNames { u"p1"_s } << OptionalNames {} << false << QStringList { u"A"_s }
        << OptionalNames { u"p1"_s };
}

void tst_TrackStepViewModel::displayNamesAndRoadShapeSources()
{
    QFETCH(OptionalNames, names);
    QFETCH(OptionalNames, parserSources);
    QFETCH(OptionalNames, descriptorSources);
    QFETCH(bool, withAnalysis);
    QFETCH(QStringList, expectedNames);
    QFETCH(OptionalNames, expectedSources);

    auto session = test::makeSession();
    GPXImportDocument document;
    for (qsizetype i = 0; i < names.size(); ++i)
        document.tracks.append(test::track(names.at(i), parserSources.at(i)));
    session->setParsedDocument(document);
    // Without this the session has no analysis at all, which is a different input from an analysis
    // with no or too few descriptors.
    if (withAnalysis) {
        GPXAnalysisResult analysis;
        for (const auto& source : descriptorSources)
            analysis.tracks.append(GPXTrackDescriptor { std::nullopt, 1, 2, source });
        session->setAnalysisResult(analysis);
    }

    // Built last, since the names and sources are expected to be complete right after
    // construction.
    TrackStepViewModel model(session);
    QCOMPARE(model.tracks().size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(model.tracks().at(i).disambiguatedName, expectedNames.at(i));
        QCOMPARE(model.tracks().at(i).rpxSourceForRouteName, expectedSources.at(i));
        // The file's own name stays as read.
        QCOMPARE(model.tracks().at(i).name, names.at(i));
    }
    QCOMPARE(model.selectedTabIndex(), 0);
}

void tst_TrackStepViewModel::savedConfigurationTakesPrecedence_data()
{
    QTest::addColumn<bool>("hasDocument");
    QTest::addColumn<int>("savedCount");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("saved tracks win over the document") << true << 1 << QStringList { u"Saved"_s };
    // A configuration is stored here too, but it lists no tracks, so the document's two tracks are
    // shown.
    QTest::newRow("an empty saved list is rebuilt") << true << 0 << QStringList { u"Doc 1"_s, u"Doc 2"_s };
    QTest::newRow("no document, saved tracks") << false << 1 << QStringList { u"Saved"_s };
    QTest::newRow("no document, nothing saved") << false << 0 << QStringList {};
}

void tst_TrackStepViewModel::savedConfigurationTakesPrecedence()
{
    QFETCH(bool, hasDocument);
    QFETCH(int, savedCount);
    QFETCH(QStringList, expected);

    auto session = test::makeSession();
    if (hasDocument)
        session->setParsedDocument(GPXImportDocument { {}, {}, { test::track(u"Doc 1"_s), test::track(u"Doc 2"_s) } });
    GPXTrackImportConfig saved;
    for (int i = 0; i < savedCount; ++i) {
        GPXImportTrack t = test::track(u"Saved"_s);
        t.disambiguatedName = u"Saved"_s;
        // Tracks built from a document start switched on, so a mark that is off can only come from
        // the saved list.
        t.shouldImport = false;
        saved.tracks.append(t);
    }
    // Stored in every row, even with savedCount 0: those rows cover a configuration with an empty
    // list, not a missing one.
    session->setTrackConfiguration(saved);

    TrackStepViewModel model(session);
    QStringList shown;
    for (const auto& t : model.tracks())
        shown.append(t.disambiguatedName);
    QCOMPARE(shown, expected);
    if (savedCount > 0)
        QCOMPARE(model.tracks().at(0).shouldImport, false);
}

void tst_TrackStepViewModel::importMarkByID()
{
    auto session = test::makeSession();
    GPXImportDocument document;
    for (int i = 1; i <= 2; ++i) {
        GPXImportTrack t = test::track(u"T%1"_s.arg(i));
        // Known ids let the test address a track without reading the id back from the model.
        t.id = test::fixedID(i);
        document.tracks.append(t);
    }
    session->setParsedDocument(document);
    TrackStepViewModel model(session);
    // Attached after construction, so only signals from the edits below are counted.
    QSignalSpy changes(&model, &TrackStepViewModel::tracksChanged);

    model.setShouldImport(test::fixedID(2), false);
    QCOMPARE(model.tracks().at(0).shouldImport, true);
    QCOMPARE(model.tracks().at(1).shouldImport, false);
    QCOMPARE(changes.size(), 1);

    // No track has this id: no mark changes and no signal is sent, so the count stays at 1.
    model.setShouldImport(test::fixedID(9), false);
    QCOMPARE(model.tracks().at(0).shouldImport, true);
    QCOMPARE(changes.size(), 1);

    // The tab index is the screen's: the model neither bounds nor moves it.
    model.setSelectedTabIndex(5);
    model.setTracks({});
    QCOMPARE(model.selectedTabIndex(), 5);
    // The model never writes into the session.
    QVERIFY(!session->trackConfiguration());
}

// The test class is declared in this .cpp file, so the code moc generates for it has to be
// included here, after the class.
WL_TEST_MAIN(tst_TrackStepViewModel)
#include "tst_TrackStepViewModel.moc"
