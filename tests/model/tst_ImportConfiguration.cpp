/*
 * Checks the small value types that configure a GPX import and report on it: validation errors and
 * warnings, progress phases, import states and destination choices. A slot ending in "_data" fills
 * a table, and Qt Test then runs the slot of the same base name once per row, reading the columns
 * by name through QFETCH. The other slots compare values built by factory functions, where both
 * the case and its payload must count towards equality. The tests share no state, so rows and
 * slots can be added in any order.
 */
#include "model/GPXDestinationSettings.h"
#include "model/GPXWaypointImportConfig.h"
#include "model/ImportDestination.h"
#include "model/ImportState.h"
#include "model/ImportValidation.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

// Lets Qt's meta-type system carry this type, which is how a test table stores a cell and QFETCH
// gets it back. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(ImportValidationError)

class ImportConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot with this name once, before the first test, so the setup is in place
    // for all rows.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void validationMessages_data()
    {
        QTest::addColumn<ImportValidationError>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("routes") << ImportValidationError::multipleRoutes(3)
                                << "GPX contains 3 routes. Only one route is supported.";
        // The count is written as plain digits: 1200 must not become "1,200", as a locale-aware
        // format could make it.
        QTest::newRow("routes, no grouping")
            << ImportValidationError::multipleRoutes(1200) << "GPX contains 1200 routes. Only one route is supported.";
        QTest::newRow("tracks") << ImportValidationError::multipleTracks(2)
                                << "GPX contains 2 tracks. Only one track is supported.";
        QTest::newRow("parse") << ImportValidationError::parseError("line 4: unexpected end")
                               << "Failed to parse GPX: line 4: unexpected end";
        // An empty detail still leaves the prefix with its trailing space, so the message is not
        // trimmed.
        QTest::newRow("parse, empty") << ImportValidationError::parseError("") << "Failed to parse GPX: ";
        QTest::newRow("empty route") << ImportValidationError::emptyRoute() << "Route has no route points.";
        QTest::newRow("no reference") << ImportValidationError::noReferenceTrip()
                                      << "No device data available for this device. Connect the device and extract "
                                         "data once via Settings or the import sheet.";
        QTest::newRow("not connected") << ImportValidationError::deviceNotConnected() << "Device is not connected.";
    }
    void validationMessages()
    {
        QFETCH(ImportValidationError, error);
        QFETCH(QString, message);
        QCOMPARE(error.message(), message);
    }

    void validationEquality()
    {
        QCOMPARE(ImportValidationError::multipleRoutes(2), ImportValidationError::multipleRoutes(2));
        // The count is 2 on both sides, so only the case tells them apart.
        QVERIFY(ImportValidationError::multipleRoutes(2) != ImportValidationError::multipleTracks(2));
        QVERIFY(ImportValidationError::parseError("a") != ImportValidationError::parseError("b"));
        QCOMPARE(
            ImportValidationWarning::duplicateRouteName("Ride"), ImportValidationWarning::duplicateRouteName("Ride"));
        QVERIFY(ImportValidationWarning::missingRoutePointExtension(1)
            != ImportValidationWarning::duplicateWaypointNames(1));
        QVERIFY(
            ImportValidationWarning::missingCalculationMode() != ImportValidationWarning::missingAdventurousLevel());
    }

    void phaseRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        // Phases are stored as int so that -1 can mean "no match". This relies on every listed
        // enumerator having a value of zero or more.
        QTest::newRow("validating") << "Validating..." << int(ImportProgress::Phase::validating);
        QTest::newRow("writing gpx") << "Writing Current.gpx..." << int(ImportProgress::Phase::writingGPX);
        QTest::newRow("building") << "Building trip file..." << int(ImportProgress::Phase::buildingTrip);
        QTest::newRow("uploading") << "Uploading trip..." << int(ImportProgress::Phase::uploadingTrip);
        QTest::newRow("track") << "Writing track..." << int(ImportProgress::Phase::writingTrack);
        QTest::newRow("complete") << "Complete" << int(ImportProgress::Phase::complete);
        QTest::newRow("failed") << "Failed" << int(ImportProgress::Phase::failed);
        // U+2026 is one character, while the accepted text ends in three separate dots, so the two
        // must not match.
        QTest::newRow("ellipsis character") << QStringLiteral("Validating\u2026") << -1;
        // The enumerator's own name is not its raw text, so looking it up finds nothing.
        QTest::newRow("case name") << "validating" << -1;
        QTest::newRow("lower case") << "complete" << -1;
    }
    void phaseRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto phase = fromRawValue<ImportProgress::Phase>(text);
        // For "validating" the lookup is empty and expected is -1, so both sides are false and the
        // block below is skipped. A match goes on to check the way back from case to text.
        QCOMPARE(phase.has_value(), expected >= 0);
        if (phase) {
            QCOMPARE(int(*phase), expected);
            QCOMPARE(rawValue(*phase), text);
            // The enum hashes exactly as its raw text does, so a change to either the text or the
            // hash function shows here.
            QCOMPARE(qHash(*phase), qHash(text));
        }
    }

    void importStateEquality()
    {
        QVERIFY(ImportState::error("disk full") != ImportState::error("cable pulled"));
        QCOMPARE(ImportState::error("disk full"), ImportState::error("disk full"));
        QCOMPARE(ImportState::importing(ImportProgress::Phase::uploadingTrip),
            ImportState::importing(ImportProgress::Phase::uploadingTrip));
        QVERIFY(ImportState::importing(ImportProgress::Phase::uploadingTrip)
            != ImportState::importing(ImportProgress::Phase::writingTrack));
        QVERIFY(ImportState::partialSuccess("x") != ImportState::error("x"));
        // Validating is a state of its own and must not be confused with importing whose phase
        // happens to be validating.
        QVERIFY(ImportState::validating() != ImportState::importing(ImportProgress::Phase::validating));
        QCOMPARE(ImportState::idle(), ImportState::idle());
    }

    void destinationChoices()
    {
        QCOMPARE(fromRawValue<GPXDestinationSettings::FileSplitting>(u"perContentType"),
            GPXDestinationSettings::FileSplitting::perContentType);
        QVERIFY(!fromRawValue<GPXDestinationSettings::FileSplitting>(u"PerContentType"));
        // Pins the order of the list: the single-file choice comes first.
        QCOMPARE(allCases<GPXDestinationSettings::FileSplitting>().front(),
            GPXDestinationSettings::FileSplitting::singleFile);
        QCOMPARE(fromRawValue<ImportDestination>(u"library"), ImportDestination::library);
        QVERIFY(!fromRawValue<ImportDestination>(u"Library"));
        QCOMPARE(allCases<ImportDestination>().front(), ImportDestination::device);
        QCOMPARE(qHash(ImportDestination::device), qHash(QStringLiteral("device")));

        using FolderMode = GPXDestinationSettings::FolderMode;
        QCOMPARE(FolderMode::custom("Alps"), FolderMode::custom("Alps"));
        QVERIFY(FolderMode::custom("Alps") != FolderMode::custom("alps"));
        // An empty custom name is still the custom case; it does not collapse into the standard
        // one.
        QVERIFY(FolderMode::custom("") != FolderMode::standard());

        using CategoryMode = GPXWaypointImportConfig::POICategoryMode;
        QCOMPARE(CategoryMode::namedCategory("Fuel"), CategoryMode::namedCategory("Fuel"));
        QVERIFY(CategoryMode::namedCategory("Fuel") != CategoryMode::namedCategory("Food"));
        QVERIFY(CategoryMode::namedCategory("") != CategoryMode::perSymbolType());
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after it, at the end.
WL_TEST_MAIN(ImportConfigurationTest)
#include "tst_ImportConfiguration.moc"
