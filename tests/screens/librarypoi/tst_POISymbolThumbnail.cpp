// The picture of a POI symbol reference: the package's own symbol file, a custom symbol's
// PNG, the catalogue's picture, else an icon chosen from the name; each source only where
// its file exists and can be read.
#include "screens/librarypoi/POISymbolThumbnail.h"
#include "symbols/CustomSymbolStore.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using Kind = POISymbolThumbnail::Kind;

// Lets Kind serve as a column type in addColumn and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(POISymbolThumbnail::Kind)

namespace {

const QString customId = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// A throwaway library on disk, built anew by each test that needs one, so a test may delete or
// replace files without touching the next. The folder goes away with the object.
struct Library {
    QTemporaryDir root;
    // Must stay declared after root: members are initialised in order of declaration, and
    // sources() already asks root for the custom folder's path. At this point that folder has only
    // a name; the constructor body creates it afterwards.
    WaypointSymbolRegistry registry { sources() };

    Library()
    {
        QDir().mkpath(package() + QStringLiteral("/symbols"));
        QDir().mkpath(customDirectory());
        image(Qt::red).save(package() + QStringLiteral("/symbols/tent.png"));
        // The JPEG really exists, so the row that expects an icon for it shows the type being
        // refused, not a file being absent.
        image(Qt::green).save(package() + QStringLiteral("/symbols/tent.jpg"));
        image(Qt::magenta).save(package() + QStringLiteral("/symbols/tent.bmp"));
        image(Qt::blue).save(CustomSymbolStore::pngURL(customDirectory(), QUuid(customId)).toLocalFile());
    }

    static QImage image(Qt::GlobalColor colour)
    {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(colour);
        return picture;
    }

    QString package() const { return root.filePath(QStringLiteral("Camp.wlpoi")); }
    QString customDirectory() const { return root.filePath(QStringLiteral("custom")); }

    WaypointSymbolRegistry::Sources sources() const
    {
        WaypointSymbolRegistry::Sources result;
        result.symbolSource = [] { return QString(); };
        result.customSymbolsDirectory = customDirectory();
        result.resourceDirectory = QStringLiteral(":/wl/symbols");
        return result;
    }

    POISymbolThumbnail::Picture resolve(const QString& name, bool withPackage) const
    {
        // Without a package the resolver gets nullopt, although Camp.wlpoi is still on disk.
        return POISymbolThumbnail::resolve(name, withPackage ? std::optional<QString>(package()) : std::nullopt,
            { &registry, customDirectory() });
    }
};

} // namespace

class TestPOISymbolThumbnail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        test::prepareEnvironment();
    }

    void sourceOfEachReference_data()
    {
        QTest::addColumn<QString>("symbolName");
        QTest::addColumn<bool>("withPackage");
        QTest::addColumn<Kind>("kind");
        // The file the picture comes from, relative to the library folder (package and
        // custom pictures), or the icon's name.
        QTest::addColumn<QString>("expected");

        QTest::newRow("package PNG") << "Package:tent.png" << true << Kind::packageImage
                                     << "Camp.wlpoi/symbols/tent.png";
        QTest::newRow("package BMP") << "Package:tent.bmp" << true << Kind::packageImage
                                     << "Camp.wlpoi/symbols/tent.bmp";
        // Same reference as the first row, and tent.png is there; only the missing package
        // argument turns the result into an icon.
        QTest::newRow("package reference without a package") << "Package:tent.png" << false << Kind::icon << "mappin";
        QTest::newRow("package reference, no file name") << "Package:" << true << Kind::icon << "mappin";
        QTest::newRow("package reference, only spaces") << "Package:   " << true << Kind::icon << "mappin";
        QTest::newRow("package JPEG is not read") << "Package:tent.jpg" << true << Kind::icon << "mappin";
        QTest::newRow("package file missing") << "Package:lake.png" << true << Kind::icon << "mappin";
        // From Camp.wlpoi/symbols the two ".." steps lead to the library root, and custom/ then
        // holds a readable PNG of that name. The target exists, so the icon can only come from
        // refusing to leave the package.
        QTest::newRow("package path leaving the package") << "Package:../../custom/" + customId + ".png" << true
                                                          << Kind::icon << "mappin";
        QTest::newRow("custom PNG") << "Custom:" + customId << false << Kind::customImage
                                    << "custom/" + customId + ".png";
        // The expected path keeps the upper-case spelling, and the comparison is case-sensitive.
        // The file name must therefore come from the parsed UUID, not from the text of the
        // reference.
        QTest::newRow("custom UUID in lower case") << "Custom:" + customId.toLower() << false << Kind::customImage
                                                   << "custom/" + customId + ".png";
        QTest::newRow("custom with a trailing space") << "Custom:" + customId + " " << false << Kind::icon << "mappin";
        QTest::newRow("custom prefix in lower case") << "custom:" + customId << false << Kind::icon << "mappin";
        // A well-formed UUID for which the library wrote no PNG, so parsing succeeds and the file
        // check decides.
        QTest::newRow("custom symbol without picture")
            << "Custom:00000000-0000-0000-0000-000000000001" << false << Kind::icon << "mappin";
        // The expected column stays empty because the catalogue branch of the test checks that the
        // picture loads, not where it lies.
        QTest::newRow("catalogue name") << "Flag, Blue" << false << Kind::catalogueImage << "";
        QTest::newRow("unknown name, keyword flag") << "Flagpole" << false << Kind::icon << "flag.fill";
        // A package is passed here, but the name has no "Package:" prefix, so the package must not
        // affect the result.
        QTest::newRow("waypoint") << "Waypoint" << true << Kind::icon << "mappin";
    }

    void sourceOfEachReference()
    {
        QFETCH(QString, symbolName);
        QFETCH(bool, withPackage);
        QFETCH(Kind, kind);
        QFETCH(QString, expected);
        const Library library;
        const POISymbolThumbnail::Picture picture = library.resolve(symbolName, withPackage);
        // QCOMPARE leaves the function on a mismatch, so the switch below may rely on kind being
        // the resolved kind as well as the expected one.
        QCOMPARE(picture.kind, kind);
        switch (kind) {
        case Kind::packageImage:
        case Kind::customImage:
            QCOMPARE(QDir::cleanPath(picture.file.toLocalFile()), library.root.filePath(expected));
            break;
        case Kind::catalogueImage:
            QVERIFY(!picture.file.isEmpty());
            // Decoding the picture proves more than a non-empty URL would: the catalogue entry has
            // to lead to an image that loads.
            QVERIFY(!QImage(WaypointSymbolRegistry::filePath(picture.file)).isNull());
            break;
        case Kind::icon:
            QVERIFY(picture.file.isEmpty());
            QCOMPARE(picture.iconName, expected);
            break;
        }
    }

    // A custom symbol deleted from the library is no longer drawn.
    void deletedCustomSymbolFallsBackToIcon()
    {
        const Library library;
        // Shows that the picture is found before the deletion. The same registry serves both
        // calls, so an answer remembered from this one would make the second check fail.
        QCOMPARE(library.resolve("Custom:" + customId, false).kind, Kind::customImage);
        QVERIFY(QFile::remove(CustomSymbolStore::pngURL(library.customDirectory(), QUuid(customId)).toLocalFile()));
        const POISymbolThumbnail::Picture picture = library.resolve("Custom:" + customId, false);
        QCOMPARE(picture.kind, Kind::icon);
        QCOMPARE(picture.iconName, QStringLiteral("mappin"));
    }

    // A custom symbol whose PNG is no regular file of the custom symbols folder (a FIFO, a link
    // leading out of the folder) is not drawn: the icon stands in.
    void customSymbolThatIsNoFileOfItsFolderFallsBackToIcon_data()
    {
        test::addHostileEntryRows(test::HostileRows::insideAFolder);
    }
    void customSymbolThatIsNoFileOfItsFolderFallsBackToIcon()
    {
        QFETCH(test::HostileEntry, entry);
        const Library library;
        const QString file = CustomSymbolStore::pngURL(library.customDirectory(), QUuid(customId)).toLocalFile();
        // The fixture's own PNG occupies this path and has to go before another entry can take its
        // place.
        QVERIFY(QFile::remove(file));
        QByteArray png;
        QBuffer buffer(&png);
        // The bytes form a valid PNG, so bad image data cannot be the reason for the icon. A
        // buffer has no file suffix to infer the format from, hence the explicit "PNG".
        QVERIFY(buffer.open(QIODevice::WriteOnly) && Library::image(Qt::blue).save(&buffer, "PNG"));
        WL_MAKE_HOSTILE_ENTRY(entry, file, png);
        // Set up before resolve() so that an opening during the call is noticed. The pointer may
        // be null, which the last check allows for.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, file);
        const POISymbolThumbnail::Picture picture = library.resolve("Custom:" + customId, false);
        QCOMPARE(picture.kind, Kind::icon);
        QCOMPARE(picture.iconName, QStringLiteral("mappin"));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // The provider's URL carries the path as hexadecimal: nothing of a name becomes a
    // separator, and the URL reads back to the same file.
    void providerURLKeepsThePathIntact()
    {
        // The path mixes characters that mean something in a URL: a space, "#", "?", and a literal
        // "%2F" that must not turn into a slash. fromLocalFile takes them all as parts of the file
        // path.
        const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a b/#1?x/..%2F.png"));
        const QUrl url = POISymbolThumbnails::providerURL(file);
        QCOMPARE(url.scheme(), QStringLiteral("image"));
        QCOMPARE(url.host(), POISymbolThumbnails::providerId());
        // mid(1) drops the slash that starts the URL's path, leaving only the hex digits.
        const QByteArray hex = url.path().mid(1).toLatin1();
        // The digits decode to the UTF-8 text of the whole file URL, scheme included, which is why
        // the result is parsed with QUrl and not with fromLocalFile. A "/" in that text travels as
        // 2f.
        QCOMPARE(QUrl(QString::fromUtf8(QByteArray::fromHex(hex))), file);
    }
};

// No GUI application is created. QImage works without one, whereas QPixmap would not, so tests
// added here should keep to QImage.
QTEST_GUILESS_MAIN(TestPOISymbolThumbnail)
#include "tst_POISymbolThumbnail.moc"
