// What the wizard's tracks page shows of the track step model (tabs and the chosen track's
// counts and note), its import switch and the hand-back to the session.
#include "model/GPXImportSession.h"
#include "screens/import/ImportTabItemListModel.h"
#include "screens/import/TrackStepViewModel.h"
#include "tests/screens/import/ImportSessionBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

GPXTrackSegment segment(int points)
{
    GPXTrackSegment segment;
    segment.points.resize(points);
    return segment;
}

// "Alps" with two segments of 3 and 4 points supplying the road shapes of "Pass Day", an
// unnamed track without segments.
std::shared_ptr<GPXImportSession> pageSession()
{
    auto session = test::makeSession();
    GPXImportTrack alps = test::track(u"Alps"_s, u"Pass Day"_s);
    alps.segments = { segment(3), segment(4) };
    GPXImportDocument document;
    document.tracks = { alps, test::track(std::nullopt) };
    session->setParsedDocument(document);
    return session;
}

} // namespace

class tst_TrackStepPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void tabsAndCounts();
    void importSwitchByPosition();
    void handsTheTracksBackToTheSession();
};

void tst_TrackStepPage::tabsAndCounts()
{
    TrackStepViewModel model(pageSession());
    QCOMPARE(model.trackCount(), 2);
    QCOMPARE(model.tabItems()->items(), (QList<ImportTabItem> { { u"Alps"_s, true }, { u"Track 2"_s, true } }));

    QVariantMap tab = model.selectedTrack();
    QCOMPARE(tab.value(u"valid"_s).toBool(), true);
    QCOMPARE(tab.value(u"segmentCount"_s).toInt(), 2);
    // Points over all segments.
    QCOMPARE(tab.value(u"pointCount"_s).toInt(), 7);
    QCOMPARE(tab.value(u"routePointExtensionsNote"_s).toString(),
        u"This track is used to generate Route Point Extensions for route \"Pass Day\"."_s);

    QSignalSpy announced(&model, &TrackStepViewModel::selectedTrackChanged);
    model.setSelectedTabIndex(1);
    QCOMPARE(announced.size(), 1);
    tab = model.selectedTrack();
    QCOMPARE(tab.value(u"segmentCount"_s).toInt(), 0);
    QCOMPARE(tab.value(u"pointCount"_s).toInt(), 0);
    QCOMPARE(tab.value(u"routePointExtensionsNote"_s).toString(), QString());

    // An index at or past the end names no track.
    model.setSelectedTabIndex(2);
    QCOMPARE(model.selectedTrack().value(u"valid"_s).toBool(), false);
}

void tst_TrackStepPage::importSwitchByPosition()
{
    TrackStepViewModel model(pageSession());
    QSignalSpy tabChanged(model.tabItems(), &QAbstractItemModel::dataChanged);
    model.setShouldImportAt(1, false);
    QCOMPARE(model.tracks().at(1).shouldImport, false);
    QCOMPARE(model.tracks().at(0).shouldImport, true);
    QCOMPARE(model.tabItems()->items().at(1).isEnabledForImport, false);
    QCOMPARE(tabChanged.size(), 1);

    // Positions outside the list touch no track.
    model.setShouldImportAt(2, false);
    model.setShouldImportAt(-1, false);
    QCOMPARE(model.tracks().at(0).shouldImport, true);
    // The counts and note stay while the track is off, for when it is switched on again.
    model.setShouldImportAt(0, false);
    QCOMPARE(model.selectedTrack().value(u"shouldImport"_s).toBool(), false);
    QCOMPARE(model.selectedTrack().value(u"pointCount"_s).toInt(), 7);
}

void tst_TrackStepPage::handsTheTracksBackToTheSession()
{
    auto session = pageSession();
    {
        TrackStepViewModel model(session);
        model.setSelectedTabIndex(1);
        model.setShouldImportAt(0, false);
        model.writeToSession();
    }
    QVERIFY(session->trackConfiguration());
    TrackStepViewModel again(session);
    QCOMPARE(again.selectedTabIndex(), 0);
    QCOMPARE(again.tracks().at(0).shouldImport, false);
    QCOMPARE(again.tabItems()->items().at(0).isEnabledForImport, false);

    auto empty = test::makeSession();
    empty->setParsedDocument(GPXImportDocument {});
    TrackStepViewModel none(empty);
    none.writeToSession();
    QVERIFY(!empty->trackConfiguration());
}

WL_TEST_MAIN(tst_TrackStepPage)
#include "tst_TrackStepPage.moc"
