#include "screens/map/MapAnnotationModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>

#include <memory>
#include <vector>

using wl::MapAnnotation;
using wl::MapAnnotationModel;
using wl::MapCamera;

namespace {

const QSizeF viewport(400, 300);
const wl::GeoPoint centre { 46.5, 9.0 };
constexpr double zoom = 10;

// Stands in for the map view's Repeater: one numbered delegate per row, made when a row is
// inserted, dropped when it is removed, and all made anew on a reset; a change of a row's
// roles hands its delegate (and number) to whatever the row shows now. Where a delegate puts
// its title is followed apart from the other roles: titles move with every layout.
struct Delegates {
    struct Delegate {
        QString key;
        int serial;
        QString side;
    };

    explicit Delegates(MapAnnotationModel& model)
        : model(model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                rows.insert(rows.begin() + row, make(row));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [this](const QModelIndex&, int first, int last) {
            rows.erase(rows.begin() + first, rows.begin() + last + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] {
            ++resets;
            rows.clear();
            for (int row = 0; row < this->model.rowCount(); ++row)
                rows.push_back(make(row));
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                for (int row = first.row(); row <= last.row(); ++row) {
                    Delegate& d = rows[static_cast<std::size_t>(row)];
                    d.key = this->model.data(this->model.index(row), MapAnnotationModel::KeyRole).toString();
                    if (roles.isEmpty() || roles.contains(MapAnnotationModel::LabelSideRole))
                        d.side = this->model.data(this->model.index(row), MapAnnotationModel::LabelSideRole).toString();
                    if (roles != QList<int> { MapAnnotationModel::LabelSideRole })
                        changed.insert(d.key, roles);
                }
            });
    }

    Delegate make(int row)
    {
        return { model.data(model.index(row), MapAnnotationModel::KeyRole).toString(), ++serial,
            model.data(model.index(row), MapAnnotationModel::LabelSideRole).toString() };
    }

    // Whether every delegate puts its title where the model says, as told by the model's
    // announcements.
    bool titlesFollowTheModel() const
    {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].side
                != model.data(model.index(static_cast<int>(row)), MapAnnotationModel::LabelSideRole).toString())
                return false;
        }
        return true;
    }

    QHash<QString, int> serials() const
    {
        QHash<QString, int> result;
        for (const Delegate& d : rows)
            result.insert(d.key, d.serial);
        return result;
    }

    QStringList keys() const
    {
        QStringList result;
        for (const Delegate& d : rows)
            result.append(d.key);
        return result;
    }

    void forgetChanges() { changed.clear(); }

    // The keys whose roles were announced as changed, sorted; with `positionOnly` only those
    // of which just the position roles were.
    QStringList changedKeys(bool positionOnly) const
    {
        QStringList keys;
        for (auto at = changed.begin(); at != changed.end(); ++at) {
            if (at.value() == QList<int> { MapAnnotationModel::XRole, MapAnnotationModel::YRole } || !positionOnly)
                keys.append(at.key());
        }
        keys.sort();
        return keys;
    }

    MapAnnotationModel& model;
    std::vector<Delegate> rows;
    int serial = 0;
    int resets = 0;
    QHash<QString, QList<int>> changed;
};

QStringList modelKeys(const MapAnnotationModel& model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys.append(model.data(model.index(row), MapAnnotationModel::KeyRole).toString());
    return keys;
}

// The keys as the delegates lie on one another, lowest first: the map's order.
QStringList keysInStackOrder(const MapAnnotationModel& model)
{
    QList<std::pair<double, QString>> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows.append({ model.data(index, MapAnnotationModel::StackOrderRole).toDouble(),
            model.data(index, MapAnnotationModel::KeyRole).toString() });
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList keys;
    for (const auto& row : rows)
        keys.append(row.second);
    return keys;
}

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

MapAnnotation marker(const MapCamera& camera, const QString& key, QPointF screen)
{
    MapAnnotation a;
    a.key = key;
    a.kind = QStringLiteral("explore");
    a.title = key;
    a.position = *camera.toCoordinate(screen);
    return a;
}

// Markers on the view's middle line at the given x positions, keyed "m<x>".
std::vector<MapAnnotation> row(const MapCamera& camera, const QList<int>& xs)
{
    std::vector<MapAnnotation> markers;
    for (int x : xs)
        markers.push_back(marker(camera, QStringLiteral("m%1").arg(x), QPointF(x, 150)));
    return markers;
}

// The camera moved so that the map slides `dx` pixels to the left (a pan east).
MapCamera panned(const MapCamera& camera, double dx)
{
    MapCamera moved = camera;
    moved.setCentre(*camera.toCoordinate(QPointF(viewport.width() / 2 + dx, viewport.height() / 2)));
    return moved;
}

// Every row shows its marker where the camera puts it.
void verifyPositions(const MapAnnotationModel& model, const MapCamera& camera)
{
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r);
        const QPointF expected = camera.toScreen({ model.data(index, MapAnnotationModel::LatitudeRole).toDouble(),
            model.data(index, MapAnnotationModel::LongitudeRole).toDouble() });
        QVERIFY(std::abs(model.data(index, MapAnnotationModel::XRole).toDouble() - expected.x()) < 1e-6);
        QVERIFY(std::abs(model.data(index, MapAnnotationModel::YRole).toDouble() - expected.y()) < 1e-6);
    }
}

} // namespace

class TestMapAnnotationModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init();
    void cleanup();
    void aPanKeepsTheDelegatesOfMarkersThatStayInView_data();
    void aPanKeepsTheDelegatesOfMarkersThatStayInView();
    void pastTheLimitTheFirstMarkersInViewHaveRows();
    void titlesKeepOffTheEdgesAndWhatCoversTheMap();
    void newContentKeepsTheDelegatesOfMarkersStillShown_data();
    void newContentKeepsTheDelegatesOfMarkersStillShown();
    void withABudgetRowsReachASlowViewInSlices_data();
    void withABudgetRowsReachASlowViewInSlices();
    void rowsWorkedOutPastTheBudgetReachTheViewsInTheNextTurns_data();
    void rowsWorkedOutPastTheBudgetReachTheViewsInTheNextTurns();

private:
    MapCamera m_camera { viewport, centre, zoom };
    std::unique_ptr<MapAnnotationModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<Delegates> m_delegates;
};

void TestMapAnnotationModel::init()
{
    m_model = std::make_unique<MapAnnotationModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_delegates = std::make_unique<Delegates>(*m_model);
}

void TestMapAnnotationModel::cleanup()
{
    m_delegates.reset();
    m_tester.reset();
    m_model.reset();
}

void TestMapAnnotationModel::aPanKeepsTheDelegatesOfMarkersThatStayInView_data()
{
    // Markers at x = -100 ... 500 on a 400-pixel view; those up to 64 pixels outside keep rows.
    QTest::addColumn<double>("dx");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("a short pan moves them all")
        << 10.0 << QStringList { "m0", "m100", "m200", "m300", "m400" };
    QTest::newRow("east: the first goes, one comes at the end")
        << 150.0 << QStringList { "m100", "m200", "m300", "m400", "m500" };
    QTest::newRow("west: one comes first, the last goes")
        << -150.0 << QStringList { "m-100", "m0", "m100", "m200", "m300" };
    QTest::newRow("far away: all go") << 1000.0 << QStringList {};
}

void TestMapAnnotationModel::aPanKeepsTheDelegatesOfMarkersThatStayInView()
{
    QFETCH(double, dx);
    QFETCH(QStringList, after);
    const QStringList first { "m0", "m100", "m200", "m300", "m400" };
    m_model->setAnnotations(row(m_camera, { -100, 0, 100, 200, 300, 400, 500 }), m_camera);
    QCOMPARE(keysInStackOrder(*m_model), first);
    const QHash<QString, int> before = m_delegates->serials();
    const int resets = m_delegates->resets;
    const int lastSerial = m_delegates->serial;
    m_delegates->forgetChanges();

    const MapCamera moved = panned(m_camera, dx);
    m_model->cameraMoved(moved);

    QCOMPARE(m_delegates->resets, resets);
    QCOMPARE(keysInStackOrder(*m_model), after);
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    // Markers that stayed kept their delegates, which moved (only their position roles
    // changed); markers that came took over the delegates of those that left, and a delegate
    // was made only for a marker that found none free.
    QStringList kept;
    QStringList came;
    for (const QString& key : after) {
        if (before.contains(key)) {
            QCOMPARE(m_delegates->serials().value(key), before.value(key));
            kept.append(key);
        } else {
            came.append(key);
        }
    }
    QCOMPARE(m_delegates->changedKeys(true), sorted(kept));
    QCOMPARE(m_delegates->changedKeys(false), sorted(kept + came.mid(0, first.size() - kept.size())));
    QCOMPARE(m_delegates->serial - lastSerial, std::max<qsizetype>(0, after.size() - first.size()));
    QVERIFY(m_delegates->titlesFollowTheModel());
    verifyPositions(*m_model, moved);

    // Moving back brings back the first state, with the delegates of the markers that stayed.
    m_model->cameraMoved(m_camera);
    QCOMPARE(keysInStackOrder(*m_model), first);
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    for (const QString& key : kept)
        QCOMPARE(m_delegates->serials().value(key), before.value(key));
    verifyPositions(*m_model, m_camera);
}

// A title that would stick out of the view or lie under what covers the map goes to another
// side of its marker, or is hidden; the delegates are told.
void TestMapAnnotationModel::titlesKeepOffTheEdgesAndWhatCoversTheMap()
{
    m_model->setAnnotations({ marker(m_camera, QStringLiteral("middle"), QPointF(viewport.width() / 2, 150)),
                                marker(m_camera, QStringLiteral("edge"), QPointF(viewport.width() - 5, 150)) },
        m_camera);
    QCOMPARE(m_model->labelSideOf(QStringLiteral("middle")), wl::LabelSide::right);
    QCOMPARE(m_model->labelSideOf(QStringLiteral("edge")), wl::LabelSide::left);
    QVERIFY(m_delegates->titlesFollowTheModel());

    // Something over the right half of the map, from just right of the middle marker.
    m_model->setCoveredAreas({ QRectF(viewport.width() / 2 + 5, 0, viewport.width(), viewport.height()) });
    QCOMPARE(m_model->labelSideOf(QStringLiteral("middle")), wl::LabelSide::left);
    QCOMPARE(m_model->labelSideOf(QStringLiteral("edge")), wl::LabelSide::hidden);
    QVERIFY(m_delegates->titlesFollowTheModel());

    m_model->setCoveredAreas({});
    QCOMPARE(m_model->labelSideOf(QStringLiteral("middle")), wl::LabelSide::right);
    QCOMPARE(m_model->labelSideOf(QStringLiteral("edge")), wl::LabelSide::left);
    QVERIFY(m_delegates->titlesFollowTheModel());
}

void TestMapAnnotationModel::pastTheLimitTheFirstMarkersInViewHaveRows()
{
    // One marker more than there are rows, one pixel apart; a pan of 70 pixels east takes
    // the first past the margin, so the one after the limit gets its row.
    QList<int> xs;
    for (int i = 0; i <= MapAnnotationModel::maximumRows; ++i)
        xs.append(-60 + i);
    m_model->setAnnotations(row(m_camera, xs), m_camera);
    QCOMPARE(m_model->rowCount(), MapAnnotationModel::maximumRows);
    const QString first = QStringLiteral("m-60");
    const QString second = QStringLiteral("m-59");
    const QString beyond = QStringLiteral("m%1").arg(-60 + MapAnnotationModel::maximumRows);
    QCOMPARE(keysInStackOrder(*m_model).first(), first);
    QVERIFY(!modelKeys(*m_model).contains(beyond));
    const int firstSerial = m_delegates->serials().value(first);
    const int secondSerial = m_delegates->serials().value(second);
    const int lastSerial = m_delegates->serial;

    m_model->cameraMoved(panned(m_camera, 4.5));

    QCOMPARE(m_model->rowCount(), MapAnnotationModel::maximumRows);
    QCOMPARE(keysInStackOrder(*m_model).first(), second);
    QCOMPARE(keysInStackOrder(*m_model).last(), beyond);
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    QCOMPARE(m_delegates->serials().value(second), secondSerial);
    // The marker that came in shows in the delegate of the one that left.
    QCOMPARE(m_delegates->serials().value(beyond), firstSerial);
    QCOMPARE(m_delegates->serial, lastSerial);
}

void TestMapAnnotationModel::newContentKeepsTheDelegatesOfMarkersStillShown_data()
{
    // The map shows m0 ... m300. Each row gives the new list as x positions, one marker of it
    // edited (a new title, moved 20 pixels, moved out of view), the keys shown after it in
    // the map's order, how many delegates are made, and the keys whose roles are announced as
    // changed (a marker moved up or down the list lies differently on the others).
    QTest::addColumn<QList<int>>("xs");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("made");
    QTest::addColumn<QStringList>("changed");
    const QList<int> same { 0, 100, 200, 300 };
    const QStringList all { "m0", "m100", "m200", "m300" };
    const QStringList none;
    QTest::newRow("the same content") << same << QString() << QString() << all << 0 << none;
    QTest::newRow("a new title") << same << "m200" << "title" << all << 0 << QStringList { "m200" };
    QTest::newRow("moved in view") << same << "m100" << "move" << all << 0 << QStringList { "m100" };
    QTest::newRow("moved out of view") << same << "m100" << "away" << QStringList { "m0", "m200", "m300" } << 0
                                       << none;
    QTest::newRow("one comes in the middle")
        << QList<int> { 0, 100, 150, 200, 300 } << QString() << QString()
        << QStringList { "m0", "m100", "m150", "m200", "m300" } << 1 << QStringList { "m100", "m200", "m300" };
    QTest::newRow("one goes") << QList<int> { 0, 200, 300 } << QString() << QString()
                              << QStringList { "m0", "m200", "m300" } << 0 << QStringList { "m200", "m300" };
    QTest::newRow("one goes, another comes")
        << QList<int> { 0, 100, 250, 300 } << QString() << QString() << QStringList { "m0", "m100", "m250", "m300" }
        << 0 << QStringList { "m250" };
    QTest::newRow("the last moves to the front")
        << QList<int> { 300, 0, 100, 200 } << QString() << QString() << QStringList { "m300", "m0", "m100", "m200" }
        << 0 << all;
    QTest::newRow("a key twice: the first keeps its delegate")
        << QList<int> { 0, 100, 200, 300, 300 } << QString() << QString()
        << QStringList { "m0", "m100", "m200", "m300", "m300" } << 1 << QStringList { "m100", "m200", "m300" };
    QTest::newRow("nothing left") << QList<int> {} << QString() << QString() << none << 0 << none;
}

void TestMapAnnotationModel::newContentKeepsTheDelegatesOfMarkersStillShown()
{
    QFETCH(QList<int>, xs);
    QFETCH(QString, edited);
    QFETCH(QString, edit);
    QFETCH(QStringList, after);
    QFETCH(int, made);
    QFETCH(QStringList, changed);
    m_model->setAnnotations(row(m_camera, { 0, 100, 200, 300 }), m_camera);
    const QHash<QString, int> before = m_delegates->serials();
    const int resets = m_delegates->resets;
    const int lastSerial = m_delegates->serial;
    m_delegates->forgetChanges();

    std::vector<MapAnnotation> next = row(m_camera, xs);
    for (MapAnnotation& a : next) {
        if (a.key != edited)
            continue;
        const QPointF at = m_camera.toScreen(a.position);
        if (edit == QLatin1String("title"))
            a.title = QStringLiteral("Renamed");
        else
            a.position = *m_camera.toCoordinate(at + QPointF(edit == QLatin1String("move") ? 20 : 2000, 0));
    }
    m_model->setAnnotations(std::move(next), m_camera);

    QCOMPARE(m_delegates->resets, resets);
    QCOMPARE(keysInStackOrder(*m_model), after);
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    QCOMPARE(m_delegates->serial - lastSerial, made);
    // Every marker still shown kept its delegate (of a key twice, the first).
    for (const QString& key : after) {
        if (before.contains(key))
            QVERIFY(std::count_if(m_delegates->rows.begin(), m_delegates->rows.end(),
                [&](const Delegates::Delegate& d) { return d.key == key && d.serial == before.value(key); }));
    }
    QCOMPARE(m_delegates->changedKeys(false), changed);
    QVERIFY(m_delegates->titlesFollowTheModel());
    if (edit == QLatin1String("title")) {
        QCOMPARE(m_model->data(m_model->index(static_cast<int>(modelKeys(*m_model).indexOf(edited))),
                     MapAnnotationModel::TitleRole)
                     .toString(),
            QStringLiteral("Renamed"));
    }
    verifyPositions(*m_model, m_camera);
}

void TestMapAnnotationModel::withABudgetRowsReachASlowViewInSlices_data()
{
    // What happens while rows are still to come: nothing, a pan east (the first markers
    // leave, new ones come), or new content (half the markers gone, others new).
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("left alone") << QString();
    QTest::newRow("a pan") << QStringLiteral("pan");
    QTest::newRow("new content") << QStringLiteral("content");
}

// A view that takes 16 ms to make each delegate, and a budget of 40 ms (well above what working
// the rows out takes, even on a loaded machine under the sanitizers): the rows reach it a
// few at a time, one slice per turn of the event loop, and in the end it has every row, in
// the model's order, with its title where the model says; a pan or new content on the way
// keeps the view and the model in step.
void TestMapAnnotationModel::withABudgetRowsReachASlowViewInSlices()
{
    QFETCH(QString, meanwhile);
    const auto slowDelegate = [](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            QElapsedTimer clock;
            clock.start();
            while (clock.nsecsElapsed() < 16'000'000) {
            }
        }
    };
    QObject::connect(m_model.get(), &QAbstractItemModel::rowsInserted, m_model.get(), slowDelegate);
    QSignalSpy completeness(m_model.get(), &MapAnnotationModel::completeChanged);
    m_model->setSliceBudget(std::chrono::milliseconds(40));
    QList<int> xs;
    for (int x = 0; x < 300; x += 5)
        xs.append(x);
    m_model->setAnnotations(row(m_camera, xs), m_camera);

    // The first slice of four rows already spends more than the budget.
    QCOMPARE(m_model->rowCount(), 4);
    QVERIFY(!m_model->isComplete());
    QCOMPARE(completeness.count(), 1);
    QCOMPARE(m_model->rowOf(QStringLiteral("m0")), 0);
    QCOMPARE(m_model->rowOf(QStringLiteral("m100")), -1);
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    QCoreApplication::processEvents();
    QVERIFY(m_model->rowCount() > 4);
    QVERIFY(m_model->rowCount() < xs.size());

    MapCamera camera = m_camera;
    QStringList expected;
    for (int x : xs)
        expected.append(QStringLiteral("m%1").arg(x));
    if (meanwhile == QLatin1String("pan")) {
        camera = panned(m_camera, 150);
        m_model->cameraMoved(camera);
        expected.clear();
        for (int x : xs) {
            if (x - 150 >= -64)
                expected.append(QStringLiteral("m%1").arg(x));
        }
    } else if (meanwhile == QLatin1String("content")) {
        QList<int> next;
        for (int x = 150; x < 400; x += 5)
            next.append(x);
        m_model->setAnnotations(row(m_camera, next), m_camera);
        expected.clear();
        for (int x : next)
            expected.append(QStringLiteral("m%1").arg(x));
    }
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    QVERIFY(m_delegates->titlesFollowTheModel());

    QTRY_VERIFY(m_model->isComplete());
    QCOMPARE(completeness.count(), 2);
    QCOMPARE(keysInStackOrder(*m_model), expected);
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    QVERIFY(m_delegates->titlesFollowTheModel());
    verifyPositions(*m_model, camera);
}

void TestMapAnnotationModel::rowsWorkedOutPastTheBudgetReachTheViewsInTheNextTurns_data()
{
    // The markers shown before (their rows made at once), and those of the new content.
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QList<int> many;
    for (int x = 0; x < 300; x += 5)
        many.append(x);
    QTest::newRow("onto an empty map") << QList<int> {} << many;
    QTest::newRow("beside markers still shown") << QList<int> { 0, 100, 200 } << many;
    // So many that their titles are laid out in the turn that first shows them.
    QList<int> crowd;
    for (int x = 0; x < 300; x += 2)
        crowd.append(x);
    QTest::newRow("a crowd onto an empty map") << QList<int> {} << crowd;
}

// Working out which of thousands of markers are in view can take a turn's whole budget: then
// the rows that are new to the views reach them from the next turn on, a slice a turn, while
// the rows the views know already follow the new content at once. In the end the views have
// every row, in the map's order, each where the camera puts it.
void TestMapAnnotationModel::rowsWorkedOutPastTheBudgetReachTheViewsInTheNextTurns()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    m_model->setAnnotations(row(m_camera, before), m_camera);
    QCOMPARE(m_model->rowCount(), before.size());
    QSignalSpy completeness(m_model.get(), &MapAnnotationModel::completeChanged);
    // A budget any work spends.
    m_model->setSliceBudget(std::chrono::nanoseconds(1));
    m_model->setAnnotations(row(m_camera, after), m_camera);

    QCOMPARE(m_model->rowCount(), before.size());
    QVERIFY(!m_model->isComplete());
    QCOMPARE(completeness.count(), 1);
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    for (int x : before)
        QCOMPARE(m_model->rowOf(QStringLiteral("m%1").arg(x)), before.indexOf(x));
    QCOMPARE(m_model->rowOf(QStringLiteral("m5")), -1);
    verifyPositions(*m_model, m_camera);

    QTRY_VERIFY(m_model->isComplete());
    QCOMPARE(completeness.count(), 2);
    QStringList expected;
    for (int x : after)
        expected.append(QStringLiteral("m%1").arg(x));
    QCOMPARE(keysInStackOrder(*m_model), expected);
    QCOMPARE(m_delegates->keys(), modelKeys(*m_model));
    QVERIFY(m_delegates->titlesFollowTheModel());
    verifyPositions(*m_model, m_camera);
}

WL_TEST_MAIN(TestMapAnnotationModel)

#include "tst_MapAnnotationModel.moc"
