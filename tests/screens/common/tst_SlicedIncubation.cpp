/*
 * Checks that a page loaded asynchronously is built in slices across event loop turns instead of
 * in one go, and that installing the sliced controller leaves an engine's existing controller in
 * place. The first check uses a bare engine with no window, so the installed controller alone must
 * drive the incubation.
 */
#include "screens/common/SlicedIncubation.h"
#include "tests/support/WarningGuard.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

class SlicedIncubationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // An asynchronous Loader's page is made over several turns of the event loop, with no
    // window to drive it, and whole once it is ready.
    void aLoaderPageIsMadeOverSeveralTurns()
    {
        QQmlEngine engine;
        wl::SlicedIncubationController::install(engine);
        auto* controller = dynamic_cast<wl::SlicedIncubationController*>(engine.incubationController());
        QVERIFY(controller);
        // Being a child of the engine, the controller is deleted along with it.
        QCOMPARE(controller->parent(), &engine);

        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            Item {
                property alias loader: loader
                Loader {
                    id: loader
                    asynchronous: true
                    sourceComponent: Column {
                        Repeater {
                            model: 3000
                            Rectangle { width: 10; height: 2; color: index % 2 ? "red" : "blue" }
                        }
                    }
                }
            })"_ba,
            QUrl());
        // Declared after the engine, the root object is destroyed before it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* loader = root->property("loader").value<QObject*>();
        QVERIFY(loader);
        QCOMPARE(loader->property("status").toInt(), 2); // Loading

        int turns = 0;
        QTimer counter;
        counter.setInterval(0);
        // A zero-interval timer fires once per pass of the event loop, so a count taken while the
        // loader still says Loading shows how often control came back between slices. Incubation
        // done in one pass would leave it below 2.
        connect(&counter, &QTimer::timeout, this, [&] {
            if (loader->property("status").toInt() == 2)
                ++turns;
        });
        counter.start();
        QTRY_COMPARE(loader->property("status").toInt(), 1); // Ready
        counter.stop();
        QVERIFY2(turns >= 2, qPrintable(u"the page was made in %1 turn(s)"_s.arg(turns)));
        auto* column = loader->property("item").value<QQuickItem*>();
        QVERIFY(column);
        // The Repeater is itself a child item of the Column: 3000 rectangles plus 1 make 3001.
        QCOMPARE(column->childItems().size(), 3001); // the rows and their repeater
        QCOMPARE(controller->incubatingObjectCount(), 0);
    }

    // An engine that has a controller keeps it.
    void anEngineKeepsItsOwnController()
    {
        QQmlEngine engine;
        QQmlIncubationController own;
        engine.setIncubationController(&own);
        wl::SlicedIncubationController::install(engine);
        QCOMPARE(engine.incubationController(), &own);
        // Locals are destroyed in reverse order, so `own` goes before the engine and is detached
        // from it first.
        engine.setIncubationController(nullptr);
    }
};

QTEST_MAIN(SlicedIncubationTest)
#include "tst_SlicedIncubation.moc"
