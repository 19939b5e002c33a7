/*
 * Pins the rules of the POI package model: how symbol references are read from text and written
 * back, how errors are worded, what equality and hashes cover, and which paths a package agrees to
 * resolve. Most checks are table driven, with a _data slot supplying rows to the slot of the same
 * name. Symbol references run through several tests: text goes through fromEncoded(), and the
 * resulting reference is then compared, encoded again or handed to symbolFileURL(). Tests that
 * depend on links build a real folder tree in a temporary directory, which is removed when the
 * slot ends.
 */
#include "model/LibraryPOIFileKind.h"
#include "model/POIPackage.h"
#include "model/POIPackageFileEditOptions.h"
#include "model/POIPackageStoreError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace wl;

namespace {

const QString upperUuid = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
// Built from upperUuid, so it has to stay below it: objects in one source file are initialised
// from top to bottom.
const QString lowerUuid = upperUuid.toLower();

// Sets just the name and the coordinate and leaves the other fields at their defaults. The
// equality test relies on this, as it needs a waypoint without a comment.
POIPackageWaypoint waypoint(const QString& name)
{
    POIPackageWaypoint w;
    w.name = name;
    w.coordinate = { 47.0, 8.0 };
    return w;
}

} // namespace

class POIPackageModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void symbolReferenceFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // What the payload means depends on the kind column. The test slot picks the matching
        // accessor for it.
        QTest::addColumn<QString>("payload"); // name, UUID text or file name
        QTest::addColumn<QString>("encoded");
        const int standard = int(POIPackageSymbolReference::Kind::garminStandard);
        const int custom = int(POIPackageSymbolReference::Kind::libraryCustom);
        const int package = int(POIPackageSymbolReference::Kind::packageEmbedded);
        // Reading accepts either case, but writing gives upper case, so the encoded text can
        // differ from the input.
        QTest::newRow("custom, lower-case UUID")
            << "Custom:" + lowerUuid << custom << upperUuid << "Custom:" + upperUuid;
        // The outer blanks go before the prefix is tested. Otherwise this text would not start
        // with "Custom:" and would end up as a standard name.
        QTest::newRow("custom, trimmed first") << "  Custom:" + upperUuid + "\n"
                                               << custom << upperUuid << "Custom:" + upperUuid;
        // With 35 characters instead of 36 the rest is no UUID. The text is not refused: the whole
        // of it, prefix included, becomes a standard name.
        QTest::newRow("custom, a digit short") << "Custom:" + upperUuid.chopped(1) << standard
                                               << "Custom:" + upperUuid.chopped(1) << "Custom:" + upperUuid.chopped(1);
        // remove() changes the string in place, so it works on a copy of the constant.
        const QString noHyphens = QString(upperUuid).remove(u'-');
        QTest::newRow("custom, no hyphens")
            << "Custom:" + noHyphens << standard << "Custom:" + noHyphens << "Custom:" + noHyphens;
        // Trimming reaches only the ends of the whole text. The blank after the colon stays and
        // spoils the UUID.
        QTest::newRow("custom, blank after colon")
            << "Custom: " + upperUuid << standard << "Custom: " + upperUuid << "Custom: " + upperUuid;
        // QUuid::fromString() itself accepts braces, so the reader needs a stricter test of the
        // form than that call alone.
        QTest::newRow("custom, braces") << "Custom:{" + upperUuid + "}" << standard << "Custom:{" + upperUuid + "}"
                                        << "Custom:{" + upperUuid + "}";
        QTest::newRow("custom prefix in lower case")
            << "custom:" + upperUuid << standard << "custom:" + upperUuid << "custom:" + upperUuid;
        // After a failed "Custom:" the remainder is not searched for a second prefix, so no
        // package reference comes out.
        QTest::newRow("custom tested before package") << "Custom:Package:a.png" << standard << "Custom:Package:a.png"
                                                      << "Custom:Package:a.png";
        QTest::newRow("package") << "Package:symbol-003.bmp" << package << "symbol-003.bmp"
                                 << "Package:symbol-003.bmp";
        // An empty file name still gives a package reference. It is symbolFileURL() that turns it
        // down later, as symbolFilesAreOnePlainName shows.
        QTest::newRow("package, empty name") << "Package:" << package << ""
                                             << "Package:";
        // The file name is taken exactly as it follows the colon, with its leading blank.
        QTest::newRow("package, blank kept") << "Package: symbol-003.bmp" << package << " symbol-003.bmp"
                                             << "Package: symbol-003.bmp";
        QTest::newRow("package prefix in lower case") << "package:a.png" << standard << "package:a.png"
                                                      << "package:a.png";
        QTest::newRow("standard, line break trimmed") << "Flag, Blue\n"
                                                      << standard << "Flag, Blue"
                                                      << "Flag, Blue";
        QTest::newRow("empty") << "" << standard << ""
                               << "";
        // Trimming leaves nothing, which gives the same result as the empty text above: a standard
        // reference with an empty name.
        QTest::newRow("only blanks") << " \t \r\n"
                                     << standard << ""
                                     << "";
    }
    void symbolReferenceFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, payload);
        QFETCH(QString, encoded);
        const auto reference = POIPackageSymbolReference::fromEncoded(text);
        QCOMPARE(int(reference.kind()), kind);
        // Each accessor returns an optional, so comparing with a filled optional also proves that
        // the value is present for this kind.
        switch (reference.kind()) {
        case POIPackageSymbolReference::Kind::garminStandard:
            QCOMPARE(reference.standardName(), std::optional<QString>(payload));
            break;
        case POIPackageSymbolReference::Kind::libraryCustom:
            // Compared as a QUuid and not as text, so the case of the letters plays no part here.
            // It is checked through encoded() below.
            QCOMPARE(reference.customSymbolId(), std::optional<QUuid>(QUuid::fromString(payload)));
            break;
        case POIPackageSymbolReference::Kind::packageEmbedded:
            QCOMPARE(reference.packageFileName(), std::optional<QString>(payload));
            break;
        }
        QCOMPARE(reference.encoded(), encoded);
    }

    void symbolReferenceRoundTrip_data()
    {
        // The row number is an index into the references array of the test slot, so both lists
        // must be kept in the same order.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("sameBack");
        QTest::newRow("standard name") << 0 << true;
        QTest::newRow("custom UUID") << 1 << true;
        QTest::newRow("package file") << 2 << true;
        QTest::newRow("package, empty file name") << 3 << true;
        // A standard name is written without a prefix, and reading trims it: " Flag, Blue "
        // returns as "Flag, Blue", which is a different reference.
        QTest::newRow("standard name with blanks comes back trimmed") << 4 << false;
        // For the same reason "Package:x.png" is read back as a package reference to x.png, so
        // kind and payload both change.
        QTest::newRow("standard name that looks like a package") << 5 << false;
    }
    void symbolReferenceRoundTrip()
    {
        QFETCH(int, row);
        QFETCH(bool, sameBack);
        const POIPackageSymbolReference references[] = {
            POIPackageSymbolReference::garminStandard("Flag, Blue"),
            POIPackageSymbolReference::libraryCustom(QUuid::fromString(upperUuid)),
            POIPackageSymbolReference::packageEmbedded("symbol-001.png"),
            POIPackageSymbolReference::packageEmbedded(""),
            POIPackageSymbolReference::garminStandard(" Flag, Blue "),
            POIPackageSymbolReference::garminStandard("Package:x.png"),
        };
        const auto& reference = references[row];
        QCOMPARE(POIPackageSymbolReference::fromEncoded(reference.encoded()) == reference, sameBack);
    }

    void symbolReferenceEqualityAndHash()
    {
        using R = POIPackageSymbolReference;
        // The same text under two kinds must stay different, so the kind takes part in equality.
        QVERIFY(R::garminStandard("x") != R::packageEmbedded("x"));
        QVERIFY(R::libraryCustom(QUuid::fromString(upperUuid)) == R::fromEncoded(QString("Custom:" + lowerUuid)));
        // The references compare equal although one came from lower-case text, so their hashes
        // must match as well.
        QCOMPARE(qHash(R::libraryCustom(QUuid::fromString(upperUuid))),
            qHash(R::fromEncoded(QString("Custom:" + lowerUuid))));
        QCOMPARE(qHash(R::packageEmbedded("a.png"), 5), qHash(R::fromEncoded(u"Package:a.png"), 5));
    }

    void fileTypeRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: no type
        // The two raw texts do not follow one pattern of capitals, and matching is exact, so "poi"
        // and "tourGuide" find nothing.
        QTest::newRow("POI") << "POI" << int(POIPackageFileType::poi);
        QTest::newRow("TourGuide") << "TourGuide" << int(POIPackageFileType::tourGuide);
        QTest::newRow("tourGuide") << "tourGuide" << -1;
        QTest::newRow("TOURGUIDE") << "TOURGUIDE" << -1;
        QTest::newRow("poi") << "poi" << -1;
    }
    void fileTypeRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto type = fromRawValue<POIPackageFileType>(text);
        if (expected < 0)
            QVERIFY(!type);
        else
            QCOMPARE(int(type.value()), expected);
    }

    void storeErrorTexts_data()
    {
        // This number selects the factory in the test slot and is also compared with the error's
        // own kind, so the enum values 0 to 3 are fixed by these rows.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("expected");
        QTest::newRow("invalid package") << 0 << "waypoints.gpx missing"
                                         << "Invalid POI package: waypoints.gpx missing";
        // An empty reason leaves the fixed text in place, including the blank after the colon.
        QTest::newRow("invalid package, empty reason") << 0 << ""
                                                       << "Invalid POI package: ";
        QTest::newRow("invalid GPX") << 1 << "Unexpected end of document"
                                     << "Failed to read package GPX: Unexpected end of document";
        // The blank in the file name shows which form is used: URL text would carry a scheme and
        // could escape the blank, while the message shows the plain local path.
        QTest::newRow("asset: path, not URL text") << 2 << "Not a JPEG"
                                                   << "Failed to encode asset at /tmp/a b.jpg: Not a JPEG";
        QTest::newRow("file system") << 3 << "Permission denied"
                                     << "Filesystem error: Permission denied";
    }
    void storeErrorTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(QString, expected);
        // A lambda called on the spot lets the error be const although a switch chooses the
        // factory.
        const auto error = [&] {
            switch (kind) {
            case 0:
                return POIPackageStoreError::invalidPackage(detail);
            case 1:
                return POIPackageStoreError::invalidGPX(detail);
            case 2:
                return POIPackageStoreError::assetEncodeFailed(QUrl::fromLocalFile("/tmp/a b.jpg"), detail);
            default:
                return POIPackageStoreError::fileSystemError(detail);
            }
        }();
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.errorDescription(), expected);
        // The detail stays the bare reason. The prefix, and for assets the path, appear only in
        // the description.
        QCOMPARE(error.detail(), detail);
        // what() returns bytes, so they are decoded as UTF-8 before being compared with the
        // description.
        QCOMPARE(QString::fromUtf8(error.what()), expected);
    }

    void packageAndWaypointEquality()
    {
        POIPackage package { QUrl::fromLocalFile("/lib/Passes.wlpoi"), POIPackageFileType::poi,
            POIPackageCategoryMode::named("Passes"), { waypoint("A"), waypoint("B") } };
        POIPackage copy = package;
        QVERIFY(package == copy);
        QCOMPARE(qHash(package), qHash(copy));

        // Both packages hold the same two waypoints, so this shows that their order counts.
        std::swap(copy.waypoints[0], copy.waypoints[1]);
        QVERIFY(package != copy);

        // Starting again from the original makes the URL the only difference.
        copy = package;
        copy.url = QUrl::fromLocalFile("/lib/Other.wlpoi");
        QVERIFY(package != copy);

        POIPackageWaypoint withEmptyComment = package.waypoints[0];
        // QString treats null and empty as equal, so these waypoints can differ only because a
        // missing comment is a separate state.
        withEmptyComment.comment = QString("");
        QVERIFY(withEmptyComment != package.waypoints[0]);
        POIPackageWaypoint sameAgain = package.waypoints[0];
        QCOMPARE(qHash(sameAgain), qHash(package.waypoints[0]));
        // -0.0 and 0.0 compare equal but have different bits. A hash taken from the raw bits would
        // break the rule that equal waypoints hash alike.
        sameAgain.coordinate = { -0.0, 8.0 };
        POIPackageWaypoint positiveZero = sameAgain;
        positiveZero.coordinate = { 0.0, 8.0 };
        QVERIFY(sameAgain == positiveZero);
        QCOMPARE(qHash(sameAgain), qHash(positiveZero));
    }

    void categoryModes()
    {
        using M = POIPackageCategoryMode;
        // A category that happens to be called "POI" must not be mistaken for the mode without a
        // name.
        QVERIFY(M::named("POI") != M::perSymbolType());
        QVERIFY(M::named("A") != M::named("B"));
        QVERIFY(M::named("A") == M::named("A"));
        QVERIFY(M::perSymbolType() == M::perSymbolType());
        QCOMPARE(qHash(M::named("A"), 9), qHash(M::named("A"), 9));
        QCOMPARE(M::named("A").name(), QStringLiteral("A"));
        QVERIFY(!M::perSymbolType().isNamed());
    }

    void assetPathsStayInsideThePackage_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("expected"); // relative to the package folder; empty: refused
        QTest::newRow("image") << "images/a.jpg"
                               << "images/a.jpg";
        QTest::newRow("audio") << "audio/b.mp3"
                               << "audio/b.mp3";
        QTest::newRow("parent step") << "../outside.jpg"
                                     << "";
        // The first ".." only leaves images, the second leaves the package. Looking at the start
        // of the path would not be enough to catch this.
        QTest::newRow("parent step inside the path") << "images/../../outside.jpg"
                                                     << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        // The path has no ".." in it and looks harmless as text. It is refused only when the link
        // on disk is followed.
        QTest::newRow("through a link that leaves the folder") << "images/escape/x.jpg"
                                                               << "";
    }
    void assetPathsStayInsideThePackage()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath("Test.wlpoi");
        QVERIFY(QDir().mkpath(folder + "/images"));
        // This folder lies beside the package, not in it, and serves as the target of the link
        // below.
        QVERIFY(QDir().mkpath(root.filePath("elsewhere")));
        QVERIFY(QFile::link(root.filePath("elsewhere"), folder + "/images/escape"));
        const POIPackage package { QUrl::fromLocalFile(folder), POIPackageFileType::poi,
            POIPackageCategoryMode::perSymbolType(), {} };
        // Neither images/a.jpg nor the audio folder is created, yet both paths are expected to
        // resolve, so a missing file is no reason to refuse.
        const auto url = package.assetURL(relativePath);
        // The failure message reads the URL only if there is one, as an empty optional must not be
        // dereferenced.
        if (expected.isEmpty())
            QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
        else
            QCOMPARE(url, std::optional<QUrl>(QUrl::fromLocalFile(folder + "/" + expected)));
    }

    void symbolFilesAreOnePlainName_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<bool>("resolves");
        QTest::newRow("numbered symbol") << "Package:symbol-003.bmp" << true;
        QTest::newRow("empty name") << "Package:" << false;
        // ".." contains no separator, so a test for slashes alone would let it through.
        QTest::newRow("parent folder") << "Package:.." << false;
        QTest::newRow("path with slash") << "Package:../../x.bmp" << false;
        // The C++ escape stands for one backslash. It is refused as a separator would be, whatever
        // the platform.
        QTest::newRow("backslash") << "Package:a\\b.bmp" << false;
        // Only package references name a file in the package, so the other two kinds give no URL.
        QTest::newRow("standard symbol") << "Flag, Blue" << false;
        QTest::newRow("custom symbol") << "Custom:" + upperUuid << false;
    }
    void symbolFilesAreOnePlainName()
    {
        QFETCH(QString, encoded);
        QFETCH(bool, resolves);
        const POIPackage package { QUrl::fromLocalFile("/lib/Test.wlpoi"), POIPackageFileType::poi,
            POIPackageCategoryMode::perSymbolType(), {} };
        const auto url = package.symbolFileURL(POIPackageSymbolReference::fromEncoded(encoded));
        QCOMPARE(url.has_value(), resolves);
        // The expected file name is fixed, so another row that resolves would have to use
        // symbol-003.bmp too or bring its own expected value.
        if (resolves)
            QCOMPARE(*url, QUrl::fromLocalFile("/lib/Test.wlpoi/symbols/symbol-003.bmp"));
    }

    // A "symbols" folder or a symbol file that is a link out of the package leads nowhere;
    // a link that stays inside the package is followed.
    void symbolFilesStayInsideThePackageWhereLinksLead_data()
    {
        // The test slot compares these words one by one and sends whatever it does not recognise
        // to its last branch, which builds the "folder link in" layout.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("resolves");
        QTest::newRow("plain folder") << "plain" << true;
        QTest::newRow("folder linked outside") << "folder link out" << false;
        QTest::newRow("file linked outside") << "file link out" << false;
        QTest::newRow("folder linked inside") << "folder link in" << true;
    }
    void symbolFilesStayInsideThePackageWhereLinksLead()
    {
        QFETCH(QString, layout);
        QFETCH(bool, resolves);
        QTemporaryDir root;
        const QString outside = root.filePath("Outside");
        const QString package = root.filePath("Fuel.wlpoi");
        // "other" is the target for the link that stays inside. "symbols" is not created yet,
        // because each layout makes it in its own way.
        QVERIFY(QDir().mkpath(outside) && QDir().mkpath(package + "/other"));
        test::writeFile(outside + "/pump.bmp", "BM outside");
        test::writeFile(package + "/other/pump.bmp", "BM inside");
        if (layout == "plain") {
            QVERIFY(QDir().mkpath(package + "/symbols"));
            test::writeFile(package + "/symbols/pump.bmp", "BM");
        } else if (layout == "folder link out") {
            // QFile::link() does not overwrite an existing entry, so "symbols" must not have been
            // created before.
            QVERIFY(QFile::link(outside, package + "/symbols"));
        } else if (layout == "file link out") {
            // Here the folder is real and only the file in it is a link, so checking the folder
            // alone would miss this case.
            QVERIFY(QDir().mkpath(package + "/symbols"));
            QVERIFY(QFile::link(outside + "/pump.bmp", package + "/symbols/pump.bmp"));
        } else {
            QVERIFY(QFile::link(package + "/other", package + "/symbols"));
        }
        const POIPackage loaded { QUrl::fromLocalFile(package), POIPackageFileType::poi,
            POIPackageCategoryMode::perSymbolType(), {} };
        const auto url = loaded.symbolFileURL(POIPackageSymbolReference::fromEncoded(u"Package:pump.bmp"));
        QCOMPARE(url.has_value(), resolves);
        // The static form takes a folder path and a bare file name. It must give the same verdict
        // as the member function.
        QCOMPARE(POIPackage::symbolFilePath(package, u"pump.bmp").has_value(), resolves);
    }

    void editOptions()
    {
        const POIPackageFileEditOptions built { POIPackageFileType::poi, POIPackageCategoryMode::named("POI"), "POI",
            POIPackageEditAudioMode::perWaypoint, std::nullopt, false };
        QVERIFY(POIPackageFileEditOptions::defaultOptions() == built);
        // Equal addresses show that the defaults are one shared object and are not built anew for
        // each call.
        QCOMPARE(&POIPackageFileEditOptions::defaultOptions(), &POIPackageFileEditOptions::defaultOptions());

        POIPackageFileEditOptions perSymbol = built;
        // The mode and the category name are independent fields: changing one leaves the other at
        // "POI".
        perSymbol.categoryMode = POIPackageCategoryMode::perSymbolType();
        QCOMPARE(perSymbol.categoryName, QStringLiteral("POI"));
        QVERIFY(perSymbol != built);

        POIPackageFileEditOptions withAudio = built;
        withAudio.sharedAudioURL = QUrl::fromLocalFile("/tmp/tour.mp3");
        QVERIFY(withAudio != built);

        QCOMPARE(fromRawValue<POIPackageEditAudioMode>(u"perFile"), POIPackageEditAudioMode::perFile);
        QCOMPARE(fromRawValue<POIPackageEditAudioMode>(u"perWaypoint"), POIPackageEditAudioMode::perWaypoint);
        QVERIFY(!fromRawValue<POIPackageEditAudioMode>(u"PerFile"));
        // perFile comes first in the list although the default options use perWaypoint, so the
        // first case must not be taken for the default.
        QCOMPARE(allCases<POIPackageEditAudioMode>().front(), POIPackageEditAudioMode::perFile);
        QVERIFY(LibraryPOIFileKind::gpi != LibraryPOIFileKind::package);
    }
};

WL_TEST_MAIN(POIPackageModelTest)
#include "tst_POIPackageModel.moc"
