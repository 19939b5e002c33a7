/*
 * Checks the values that describe the library: its areas and layout, the items shown in folders,
 * and the errors its stores raise. Items are built by factory functions, and their id joins a
 * prefix for the kind with the name, so a folder and a file of the same name stay apart in
 * comparisons and sets. Store errors are compared by their user-visible text, which the four
 * stores must word alike for duplicates. A template helper runs the same folder and file checks on
 * three item types.
 */
#include "model/GPXContentTypes.h"
#include "model/LayoutMode.h"
#include "model/LibraryArea.h"
#include "model/LibraryGPXItem.h"
#include "model/LibraryGPXStoreError.h"
#include "model/LibraryPOIItem.h"
#include "model/LibraryPOIStoreError.h"
#include "model/LibraryThemeItem.h"
#include "model/LibraryThemesStoreError.h"
#include "model/LibraryVehicleItem.h"
#include "model/LibraryVehiclesStoreError.h"
#include "model/VehicleCreationTarget.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class LibraryItemsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void layoutModeFromRawValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        // The enumerator is held as int because -1 marks text that must not be found; a match is
        // tested by the value being at least zero.
        QTest::newRow("stacked") << "stacked" << int(LayoutMode::stacked);
        QTest::newRow("detailsOnly") << "detailsOnly" << int(LayoutMode::detailsOnly);
        QTest::newRow("capital S") << "Stacked" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void layoutModeFromRawValue()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto mode = fromRawValue<LayoutMode>(text);
        QCOMPARE(mode.has_value(), expected >= 0);
        if (mode)
            QCOMPARE(int(*mode), expected);
    }

    void libraryAreas()
    {
        const auto& cases = allCases<LibraryArea>();
        // Adding or removing an area changes this number, and the first and last entries below pin
        // the ends of the order.
        QCOMPARE(cases.size(), std::size_t(5));
        QCOMPARE(cases.front(), LibraryArea::gpxFiles);
        QCOMPARE(cases.back(), LibraryArea::symbols);
        QCOMPARE(id(LibraryArea::themes), QStringLiteral("themes"));
        QCOMPARE(fromRawValue<LibraryArea>(u"gpxFiles"), LibraryArea::gpxFiles);
        QVERIFY(!fromRawValue<LibraryArea>(u"GPXFiles"));
        // An area hashes as its raw text does, so the two hashes can be compared directly.
        QCOMPARE(qHash(LibraryArea::poi), qHash(QStringLiteral("poi")));
    }

    void contentTypes()
    {
        QCOMPARE(GPXContentTypes({ true, false, true }), GPXContentTypes({ true, false, true }));
        // Only the middle flag differs, which shows that it takes part in the comparison.
        QVERIFY(GPXContentTypes({ true, false, true }) != GPXContentTypes({ true, true, true }));
    }

    void folderAndFileItems()
    {
        const QString name = QStringLiteral("Alps 2026");
        checkFolderAndFile<LibraryGPXItem>(name);
        checkFolderAndFile<LibraryThemeItem>(name);
        checkFolderAndFile<LibraryVehicleItem>(name);
        QCOMPARE(LibraryGPXItem::file(QStringLiteral("a.gpx")), LibraryGPXItem::file(QStringLiteral("a.gpx")));
        // Names are compared with letter case, so "a.gpx" and "A.gpx" are two items.
        QVERIFY(LibraryGPXItem::file(QStringLiteral("a.gpx")) != LibraryGPXItem::file(QStringLiteral("A.gpx")));
    }

    void poiItems()
    {
        const QString name = QStringLiteral("Cafés");
        const auto folder = LibraryPOIItem::folder(name);
        const auto gpi = LibraryPOIItem::gpiFile(name);
        const auto package = LibraryPOIItem::packageFile(name);
        // The three kinds share one name and differ only in the prefix: "d/" for a folder, "g/"
        // for a GPI file and "p/" for a package.
        QCOMPARE(folder.id(), QStringLiteral("d/Cafés"));
        QCOMPARE(gpi.id(), QStringLiteral("g/Cafés"));
        QCOMPARE(package.id(), QStringLiteral("p/Cafés"));
        QVERIFY(gpi != package);
        QVERIFY(folder != gpi);
        QCOMPARE(gpi, LibraryPOIItem::gpiFile(name));
        QCOMPARE(qHash(gpi), qHash(LibraryPOIItem::gpiFile(name)));
        // Four items go in and three remain: the last equals the second in both hash and value,
        // while the equal names of the other kinds do not merge.
        QSet<LibraryPOIItem> set { folder, gpi, package, LibraryPOIItem::gpiFile(name) };
        QCOMPARE(set.size(), 3);
    }

    void storeErrorTexts_data()
    {
        // Each row asks the error for its text right away, so one string column can serve four
        // unrelated error types.
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        const QString duplicate = QStringLiteral("An item named \"Tour\" already exists in this folder.");
        QTest::newRow("gpx duplicate") << LibraryGPXStoreError::duplicateName("Tour").errorDescription() << duplicate;
        QTest::newRow("themes duplicate")
            << LibraryThemesStoreError::duplicateName("Tour").errorDescription() << duplicate;
        QTest::newRow("vehicles duplicate")
            << LibraryVehiclesStoreError::duplicateName("Tour").errorDescription() << duplicate;
        QTest::newRow("poi duplicate") << LibraryPOIStoreError::duplicateName("Tour").errorDescription() << duplicate;
        // The name is quoted as given; a blank is neither trimmed nor replaced.
        QTest::newRow("duplicate of blank name")
            << LibraryGPXStoreError::duplicateName(" ").errorDescription()
            << QStringLiteral("An item named \" \" already exists in this folder.");
        // The system's message is passed on unchanged, without a prefix, unlike the package load
        // error below.
        QTest::newRow("file system") << LibraryGPXStoreError::fileSystemError("Permission denied").errorDescription()
                                     << QStringLiteral("Permission denied");
        QTest::newRow("poi file system") << LibraryPOIStoreError::fileSystemError("Disk full").errorDescription()
                                         << QStringLiteral("Disk full");
        QTest::newRow("package load") << LibraryPOIStoreError::packageLoadFailed("no waypoints.gpx").errorDescription()
                                      << QStringLiteral("Failed to load POI package: no waypoints.gpx");
        // With no detail, the prefix still stands alone with its trailing space.
        QTest::newRow("package load, empty") << LibraryPOIStoreError::packageLoadFailed(QString()).errorDescription()
                                             << QStringLiteral("Failed to load POI package: ");
        QTest::newRow("invalid name") << LibraryPOIStoreError::invalidName().errorDescription()
                                      << QStringLiteral("Enter a name for the new POI package.");
    }
    void storeErrorTexts()
    {
        QFETCH(QString, description);
        QFETCH(QString, expected);
        QCOMPARE(description, expected);
    }

    void storeErrorsAreThrownWithTheirText()
    {
        // Catching by the standard base class shows that the error derives from it, and what()
        // must give the same wording as the description. The text is read back as UTF-8.
        try {
            throw LibraryThemesStoreError::duplicateName(QStringLiteral("Night"));
        } catch (const std::exception& error) {
            QCOMPARE(QString::fromStdString(error.what()),
                QStringLiteral("An item named \"Night\" already exists in this folder."));
        }
        const auto error = LibraryVehiclesStoreError::duplicateName(QStringLiteral("Bike"));
        QCOMPARE(error.kind(), LibraryVehiclesStoreError::Kind::duplicateName);
        // The payload keeps the bare name, so code that handles the error need not cut it out of
        // the message.
        QCOMPARE(error.payload(), QStringLiteral("Bike"));
    }

    void vehicleCreationTarget()
    {
        // An empty path stands for the top of the library, and the kind stays library.
        const auto root = VehicleCreationTarget::library({});
        QCOMPARE(root.kind(), VehicleCreationTarget::Kind::library);
        QVERIFY(root.path().isEmpty());
        const auto nested = VehicleCreationTarget::library({ QStringLiteral("Bikes"), QStringLiteral("Adventure") });
        // The path keeps its folder names in the order given.
        QCOMPARE(nested.path(), QStringList({ QStringLiteral("Bikes"), QStringLiteral("Adventure") }));
        QCOMPARE(VehicleCreationTarget::device().kind(), VehicleCreationTarget::Kind::device);
    }

private:
    // Being private and not a slot, this is not run by Qt Test as a test of its own. A failed
    // check returns only from this helper: the failure is recorded, but the caller goes on to the
    // next item type.
    template <typename Item> void checkFolderAndFile(const QString& name)
    {
        const Item folder = Item::folder(name);
        const Item file = Item::file(name);
        QCOMPARE(folder.id(), QStringLiteral("d/") + name);
        QCOMPARE(file.id(), QStringLiteral("f/") + name);
        QVERIFY(folder != file);
        QCOMPARE(folder, Item::folder(name));
        QCOMPARE(qHash(folder), qHash(Item::folder(name)));
        // Unequal values may share a hash in general, so this asks for more than containers need.
        // It shows that the kind goes into the hash along with the name.
        QVERIFY(qHash(folder) != qHash(file));
    }
};

WL_TEST_MAIN(LibraryItemsTest)
#include "tst_LibraryItems.moc"
