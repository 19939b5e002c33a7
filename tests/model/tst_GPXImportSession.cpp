/*
 * Checks the state holder of a GPX import from its empty start to the removal of its temporary
 * files. Its properties fall into two groups: published ones, which send a change signal on
 * assignment and can be read through the meta-object, and the rest, which are stored without a
 * signal. The signals are found by reflection, so the test also notices when the published group
 * grows or shrinks. The last test works on real files in a temporary folder to show what the
 * cleanup deletes and what it must leave.
 */
#include "model/GPXImportSession.h"
#include "platform/ThreadBoundShared.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace wl;

class GPXImportSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void newSessionIsEmpty()
    {
        const auto session = makeThreadBoundShared<GPXImportSession>();
        QVERIFY(!session->sourceFileURL());
        QVERIFY(!session->analysisResult());
        QVERIFY(!session->analysisError());
        QVERIFY(!session->parsedDocument());
        QVERIFY(!session->waypointConfiguration());
        QVERIFY(!session->routeConfiguration());
        QVERIFY(!session->trackConfiguration());
        QVERIFY(!session->destinationSettings());
        QVERIFY(!session->importName());
        // The destination is the one value with a real choice from the start; everything else is
        // absent, false or empty.
        QCOMPARE(session->importDestination(), ImportDestination::device);
        QVERIFY(!session->libraryGPXTargetFolder());
        QVERIFY(!session->libraryPOITargetFolder());
        QVERIFY(!session->isDeviceConnected());
        QVERIFY(!session->deviceCapabilities());
        QVERIFY(!session->deviceIdentity());
        QVERIFY(!session->isSystemFolderAvailable());
        QVERIFY(!session->isSDCardAvailable());
        QVERIFY(session->existingDeviceWaypoints().isEmpty());
        QVERIFY(session->temporaryFileURLs().isEmpty());
    }

    // Listeners are told about each assignment, not just about a changed value, so a handler may
    // run although nothing is different.
    void publishedPropertiesNotifyOnEveryAssignment()
    {
        GPXImportSession session;
        QSignalSpy routes(&session, &GPXImportSession::routeConfigurationChanged);
        QSignalSpy destination(&session, &GPXImportSession::importDestinationChanged);
        QSignalSpy name(&session, &GPXImportSession::importNameChanged);

        session.setRouteConfiguration(GPXRouteImportConfig { { GPXImportRoute { .name = QStringLiteral("Ride") } } });
        QCOMPARE(routes.count(), 1);
        QCOMPARE(session.routeConfiguration()->routes.first().name, QStringLiteral("Ride"));

        // The second call assigns the value already held and must still notify, which makes the
        // count 2. A setter that returned early on equal values would fail here.
        session.setImportDestination(ImportDestination::library);
        session.setImportDestination(ImportDestination::library);
        QCOMPARE(destination.count(), 2);
        session.setImportName(QStringLiteral("Alps"));
        QCOMPARE(name.count(), 1);

        // The meta-object exposes the published state for bindings.
        const QVariant value = session.property("importName");
        // A name that is neither a declared nor a dynamic property would give an invalid variant.
        QVERIFY(value.isValid());
        // The property holds the optional itself and not a plain string, so readers have to ask
        // for the same type.
        QCOMPARE(value.value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("Alps")));
    }

    void unpublishedPropertiesChangeSilently()
    {
        GPXImportSession session;
        // One spy per change signal of the session's own.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        const QMetaObject* meta = session.metaObject();
        // Starting at methodOffset() leaves out signals inherited from QObject, such as destroyed.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // The method list also holds slots and invokable methods, so it is filtered. The "2"
            // put before the signature is the prefix that the SIGNAL() macro adds and that the
            // string form of QSignalSpy expects.
            if (method.methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(&session, "2" + method.methodSignature()));
        }
        // This also guards the loop at the end: with no spies collected, it would pass without
        // checking anything. A new published property needs this number raised.
        QCOMPARE(spies.size(), std::size_t(9)); // the published properties only

        // Each setter from here on belongs to a property without a change signal of its own. None
        // of them may set off one of the nine published signals either.
        session.setParsedDocument(GPXImportDocument {});
        session.setLibraryGPXTargetFolder(QStringList { QStringLiteral("Tours") });
        session.setLibraryPOITargetFolder(QStringList {});
        session.setIsDeviceConnected(true);
        session.setDeviceCapabilities(GPXImportDeviceCapabilities::forDeviceType(GarminDeviceType::zumoXT3));
        session.setDeviceIdentity(GarminDeviceIdentity { .deviceId = QStringLiteral("1"),
            .displayName = QStringLiteral("XT3"),
            .detectedType = GarminDeviceType::zumoXT3 });
        session.setIsSystemFolderAvailable(true);
        session.setIsSDCardAvailable(true);
        session.setExistingDeviceWaypoints({ { QStringLiteral("Home"), 47.37, 8.54 } });
        session.setTemporaryFileURLs({ QUrl::fromLocalFile(QStringLiteral("/tmp/x")) });
        // Samples of the stored values show that the setters took effect, so the silence checked
        // next is not just the result of calls that did nothing.
        QVERIFY(session.parsedDocument());
        QVERIFY(session.isDeviceConnected());
        QCOMPARE(session.existingDeviceWaypoints().size(), 1);
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
    }

    void cleanupRemovesListedItems()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("converted.gpx"));
        const QString folder = dir.filePath(QStringLiteral("work"));
        const QString keep = dir.filePath(QStringLiteral("keep.gpx"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        test::writeFile(file, "a");
        test::writeFile(keep, "b");
        // The folder gets a subfolder with a file in it, so removing it has to be recursive; a
        // plain rmdir would fail.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/nested")));
        test::writeFile(folder + QStringLiteral("/nested/part.bin"), "c");
        QVERIFY(QDir().mkpath(outside));
        test::writeFile(outside + QStringLiteral("/precious.trip"), "d");
        // A listed link to a folder goes; the folder it points to stays.
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(outside, link));

        GPXImportSession session;
        // The missing file comes first on purpose: it must not stop the items after it from being
        // removed.
        session.setTemporaryFileURLs({ QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.gpx"))),
            QUrl::fromLocalFile(file), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(link) });
        session.cleanupTemporaryFiles();
        // The list is emptied as well, so a later cleanup does not try the same paths again.
        QVERIFY(session.temporaryFileURLs().isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(folder));
        // isSymLink() looks at the link itself, whereas exists() would follow it to the folder
        // behind it.
        QVERIFY(!QFileInfo(link).isSymLink());
        // This file lies in the same folder but was never listed, so cleanup has to go by the list
        // and not by the location.
        QVERIFY(QFileInfo::exists(keep));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/precious.trip")));

        session.cleanupTemporaryFiles(); // an empty list is no error
        QVERIFY(session.temporaryFileURLs().isEmpty());
    }
};

WL_TEST_MAIN(GPXImportSessionTest)
#include "tst_GPXImportSession.moc"
