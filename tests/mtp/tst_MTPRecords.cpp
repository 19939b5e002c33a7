/*
 * Checks the value types that describe MTP errors, devices, storages and files, with no engine or
 * bridge involved. Small helpers fill in the fields a test does not care about, so its arguments
 * show what is being examined. The tests cover display texts, totals, ordering, equality with
 * matching hashes, and exact JSON in both directions. Names that differ just in how Unicode
 * composes an accent must behave as the same name. The date test changes the time zone of the
 * whole process and sets it to UTC before it checks the result.
 */
#include "mtp/ExactJson.h"
#include "mtp/MTPDevice.h"
#include "mtp/MTPErrors.h"
#include "mtp/MTPFile.h"
#include "platform/StrictJson.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTimeZone>

#include <algorithm>

using namespace dravon;

namespace {

// The default id is evaluated anew for each call, so two devices made without an id are never the
// same device, even with equal texts.
MTPDevice device(const QString& name, const QString& manufacturer, const QString& model, QUuid id = QUuid::createUuid())
{
    return MTPDevice(id, 1, name, manufacturer, model, "SN", std::nullopt, {}, std::nullopt, true);
}

// Unlike device(), this uses one fixed default id, so files made from equal arguments compare
// equal. The constant "GPX" is not the source of fileExtension(): the extension test gets "gz" for
// archive.tar.gz with the same argument.
MTPFile file(const QString& name, quint64 size = 0, bool folder = false, std::optional<QDateTime> date = std::nullopt,
             QUuid id = QUuid("{11111111-2222-4333-8444-555555555555}"))
{
    return MTPFile(id, 5, 6, 65537, name, name, size, date, folder, "GPX", std::nullopt);
}

QDateTime secondsAfterEpoch(qint64 s)
{
    return QDateTime::fromSecsSinceEpoch(s, QTimeZone::utc());
}

} // namespace

class MTPRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void errorCasesKeepTheirNumbers()
    {
        // The number of a case shows up in the text of what(), as "error 3" below, so renumbering
        // cases changes visible messages.
        QCOMPARE(MTPError(MTPError::DeviceBusy{}).code(), 3);
        QCOMPARE(MTPError(MTPError::DeviceNotSupported{}).code(), 5);
        QCOMPARE(MTPFileSystemError(MTPFileSystemError::PermissionDenied{}).code(), 8);
        QCOMPARE(MTPFileSystemError(MTPFileSystemError::InvalidPath{"p", "r"}).code(), 3);
        QCOMPARE(MTPTransferError(MTPTransferError::Timeout{}).code(), 9);
        const MTPTransferError upload(MTPTransferError::UploadFailed{"/a/b.gpx", "File not found"});
        QCOMPARE(upload.code(), 3);
        QCOMPARE(upload.as<MTPTransferError::UploadFailed>()->sourcePath, QString("/a/b.gpx"));
        // The text carries the type and the number but neither the path nor the reason; those are
        // reached through as<>().
        QCOMPARE(QByteArray(upload.what()), QByteArray("The operation couldn't be completed. (MTPTransferError error 3.)"));
        // Asking for a case the error does not hold gives a result that tests false, so check it
        // before using the arrow on it.
        QVERIFY(!upload.as<MTPTransferError::DownloadFailed>());
    }

    void deviceTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("displayModel");

        // Without a usable name, maker and model together become the display name, so displayModel
        // falls back to the maker instead of repeating the model.
        QTest::newRow("empty name") << "" << "Garmin" << "zumo XT2" << "Garmin zumo XT2" << "Garmin";
        QTest::newRow("Unknown Device") << "Unknown Device" << "Garmin" << "zumo XT2" << "Garmin zumo XT2" << "Garmin";
        // The placeholder "Unknown Device" is matched exactly; in lower case it is an ordinary
        // name and is shown unchanged.
        QTest::newRow("other case counts as a name") << "unknown device" << "Garmin" << "XT" << "unknown device" << "Garmin XT";
        // Maker and model are joined with a space even when both are empty, which leaves a single
        // space.
        QTest::newRow("no name, no maker, no model") << "" << "" << "" << " " << "";
        // The search for the maker within the name ignores case, so GARMIN matches Garmin and the
        // model is shown without the maker.
        QTest::newRow("name carries the maker") << "My GARMIN zumo" << "Garmin" << "XT2" << "My GARMIN zumo" << "XT2";
        QTest::newRow("name without the maker") << "Ride" << "Garmin" << "XT2" << "Ride" << "Garmin XT2";
        // Any string contains the empty string, so a bare contains() test would report the maker
        // as present and give "XT2". The expected text keeps the joining space.
        QTest::newRow("empty maker") << "Ride" << "" << "XT2" << "Ride" << " XT2";
        // The name spells the letter as u plus U+0308, the maker as the single U+00FC. They must
        // match as the same letter, while displayName keeps the original spelling.
        QTest::newRow("decomposed maker in name") << QString::fromUtf8("Zu\xcc\x88mo Nav") << QString::fromUtf8("Z\xc3\xbcmo")
                                                  << "XT" << QString::fromUtf8("Zu\xcc\x88mo Nav") << "XT";
    }

    void deviceTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, manufacturer);
        QFETCH(QString, model);
        QFETCH(QString, displayName);
        QFETCH(QString, displayModel);
        const MTPDevice d = device(name, manufacturer, model);
        QCOMPARE(d.displayName(), displayName);
        QCOMPARE(d.displayModel(), displayModel);
    }

    void deviceIdentityAndTotals()
    {
        const QUuid id = QUuid::createUuid();
        MTPDevice a = device("a", "m", "x", id);
        MTPDevice b(id, 9, "b", "n", "y", "other", 50, {MTPStorage(QUuid::createUuid(), 1, 1000, 250, "Internal")},
                    std::nullopt, false);
        // Each other field that is set differs, yet the devices are equal: identity rests on the
        // id alone, and the hash must agree with that.
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == device("a", "m", "x")));
        QCOMPARE(a.totalCapacity(), 0u);
        QCOMPARE(a.totalFreeSpace(), 0u);
        a.setStorageInfo({MTPStorage(QUuid::createUuid(), 1, 1000, 250, "A"), MTPStorage(QUuid::createUuid(), 2, 24, 5, "B")});
        // Totals add up over all storages: 1000 + 24 = 1024 and 250 + 5 = 255. MTPStorage takes
        // capacity before free space.
        QCOMPARE(a.totalCapacity(), 1024u);
        QCOMPARE(a.totalFreeSpace(), 255u);
    }

    void storageUsage_data()
    {
        QTest::addColumn<quint64>("capacity");
        QTest::addColumn<quint64>("free");
        QTest::addColumn<quint64>("used");
        QTest::addColumn<double>("percent");
        QTest::newRow("quarter free") << quint64(1000) << quint64(250) << quint64(750) << 75.0;
        // Zero capacity must give 0 percent without a division by zero, and 0 used without
        // subtracting 30 from 0.
        QTest::newRow("no capacity") << quint64(0) << quint64(30) << quint64(0) << 0.0;
        QTest::newRow("full") << quint64(8) << quint64(0) << quint64(8) << 100.0;
        // In unsigned arithmetic 10 - 20 would wrap to 18446744073709551606, so used space has to
        // stop at 0.
        QTest::newRow("more free than capacity") << quint64(10) << quint64(20) << quint64(0) << 0.0;
    }

    void storageUsage()
    {
        QFETCH(quint64, capacity);
        QFETCH(quint64, free);
        QFETCH(quint64, used);
        QFETCH(double, percent);
        const MTPStorage s(QUuid::createUuid(), 1, capacity, free, "x");
        QCOMPARE(s.usedSpace(), used);
        QCOMPARE(s.usagePercentage(), percent);
    }

    void storageAndSupportJson()
    {
        const QUuid id("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
        // The capacity is the largest 64-bit value, and 9007199254740993 is 2^53 + 1, the first
        // whole number a double cannot hold. Passing either through a double would change it. The
        // quotes in the description exercise escaping.
        const MTPStorage s(id, 65537, 18446744073709551615ull, 9007199254740993ull, QString::fromUtf8("Intern \"SD\""));
        const QByteArray text = json::write(s.toJson());
        // Comparing bytes fixes the key order, the upper-case id without braces and the absence of
        // spaces as part of the format.
        QCOMPARE(text, QByteArray("{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"storageId\":65537,"
                                  "\"maxCapacity\":18446744073709551615,\"freeSpace\":9007199254740993,"
                                  "\"description\":\"Intern \\\"SD\\\"\"}"));
        const MTPStorage back = MTPStorage::fromJson(json::parse(text));
        QCOMPARE(back.id(), id);
        QCOMPARE(back.storageId(), 65537u);
        QCOMPARE(back.maxCapacity(), 18446744073709551615ull);
        QCOMPARE(back.freeSpace(), 9007199254740993ull);
        QCOMPARE(back.description(), s.description());

        QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError,
                                 MTPStorage::fromJson(json::parse(QByteArray(text).replace(",\"description\":\"Intern \\\"SD\\\"\"", ""))));
        // Losing one hyphen makes the id malformed; it must be refused, not read as a null id.
        QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError,
                                 MTPStorage::fromJson(json::parse(QByteArray(text).replace("E621E1F8-", "E621E1F8"))));
        // 4294967296 is 2^32, one above the 32-bit range, and would become 0 if it were narrowed
        // instead of refused.
        QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError,
                                 MTPStorage::fromJson(json::parse(QByteArray(text).replace("65537", "4294967296"))));

        const MTPSupportInfo info(id, "1.0", "2.3", "microsoft.com: 1.0");
        const QByteArray infoText = json::write(info.toJson());
        QCOMPARE(infoText, QByteArray("{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"mtpVersion\":\"1.0\","
                                      "\"deviceVersion\":\"2.3\",\"vendorExtension\":\"microsoft.com: 1.0\"}"));
        // Reading is more lenient than writing: a lower-case id and an unknown key are both
        // accepted.
        const MTPSupportInfo infoBack = MTPSupportInfo::fromJson(
            json::parse(QByteArray(infoText).replace("E621E1F8-C36C", "e621e1f8-c36c").replace("{", "{\"extra\":1,")));
        QCOMPARE(infoBack.id(), id);
        QCOMPARE(infoBack.vendorExtension(), info.vendorExtension());
    }

    void fileSizeTexts_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << quint64(0) << "0.0 B";
        QTest::newRow("512") << quint64(512) << "512.0 B";
        QTest::newRow("1023") << quint64(1023) << "1023.0 B";
        QTest::newRow("1024") << quint64(1024) << "1.0 KB";
        // 1100 / 1024 is about 1.07. Rounding to one decimal would give 1.1, so the digits are cut
        // off instead.
        QTest::newRow("1100 truncated") << quint64(1100) << "1.0 KB";
        QTest::newRow("1536") << quint64(1536) << "1.5 KB";
        // One byte short of a megabyte is 1023.999 KB. Cutting gives 1023.9, where rounding would
        // show 1024.0 KB.
        QTest::newRow("1048575") << quint64(1048575) << "1023.9 KB";
        QTest::newRow("1048576") << quint64(1048576) << "1.0 MB";
        QTest::newRow("10 GiB") << quint64(10737418240ull) << "10.0 GB";
        QTest::newRow("2^40") << (quint64(1) << 40) << "1.0 TB";
        // TB is the largest unit, so the number simply grows past 1023 instead of moving on to
        // another unit.
        QTest::newRow("2^50") << (quint64(1) << 50) << "1024.0 TB";
    }

    void fileSizeTexts()
    {
        QFETCH(quint64, size);
        QFETCH(QString, text);
        QCOMPARE(file("a.gpx", size).formattedSize(), text);
        // A folder shows dashes whatever size it carries.
        QCOMPARE(file("Folder.d", size, true).formattedSize(), QString("--"));
    }

    void fileDateTexts_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch in UTC") << QByteArray("UTC") << qint64(0) << "1970-01-01 00:00";
        // The sign in Etc zone names is reversed: GMT-1 lies one hour east of UTC, so the epoch
        // reads 01:00 there.
        QTest::newRow("epoch one hour east") << QByteArray("Etc/GMT-1") << qint64(0) << "1970-01-01 01:00";
        QTest::newRow("last second") << QByteArray("UTC") << qint64(2147483647) << "2038-01-19 03:14";
        // 2147483647 is 2^31 - 1, the last second accepted. One more, or any time before the
        // epoch, shows dashes.
        QTest::newRow("after the last second") << QByteArray("UTC") << qint64(2147483648) << "--";
        QTest::newRow("before the epoch") << QByteArray("UTC") << qint64(-1) << "--";
    }

    void fileDateTexts()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // tzset() makes the C library read TZ again; setting the variable alone may leave the
        // earlier zone in use.
        qputenv("TZ", zone);
        ::tzset();
        const QString formatted = file("a", 0, false, secondsAfterEpoch(seconds)).formattedDate();
        // The zone goes back to UTC before the comparison, because a failing QCOMPARE returns at
        // once and would leave the row's zone in force for later tests.
        qputenv("TZ", "UTC");
        ::tzset();
        QCOMPARE(formatted, text);
    }

    void fileWithoutDate()
    {
        const MTPFile f = file("a");
        QCOMPARE(f.formattedDate(), QString("--"));
        // A file without a date sorts as if dated at the epoch, though it is shown with dashes; a
        // file truly dated at the epoch shows 1970-01-01 00:00.
        QCOMPARE(f.sortableDate(), secondsAfterEpoch(0));
    }

    void fileNamesAndExtensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("extension");
        // The extension starts after the last dot and keeps its case. Folders have none, even with
        // a dot in their name.
        QTest::newRow("archive") << "archive.tar.gz" << false << "archive.tar.gz" << "gz";
        QTest::newRow("no dot") << "README" << false << "README" << "";
        QTest::newRow("case kept") << "Track.GPX" << false << "Track.GPX" << "GPX";
        QTest::newRow("folder with dot") << "Trips.old" << true << "Trips.old" << "";
        // A dot at the very start does not begin an extension, and a dot at the very end leaves an
        // empty one.
        QTest::newRow("leading dot") << ".System" << false << ".System" << "";
        QTest::newRow("trailing dot") << "name." << false << "name." << "";
        // An empty name is replaced with "Unknown", but a single space is not empty and stays as
        // it is.
        QTest::newRow("empty name") << "" << false << "Unknown" << "";
        QTest::newRow("one space") << " " << false << " " << "";
    }

    void fileNamesAndExtensions()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, storedName);
        QFETCH(QString, extension);
        const MTPFile f = file(name, 0, folder);
        QCOMPARE(f.name(), storedName);
        QCOMPARE(f.fileExtension(), extension);
    }

    void fileOrderIsUnicodeScalarOrder()
    {
        // Capitals come before small letters, since B is U+0042, Z is U+005A and a is U+0061. The
        // folder Z gets no special place among the files.
        std::vector<MTPFile> files = {file("b.gpx"), file("B.gpx"), file("a.gpx"), file("Z", 0, true)};
        std::sort(files.begin(), files.end());
        QStringList names;
        for (const MTPFile& f : files)
            names.append(f.name());
        QCOMPARE(names, (QStringList{"B.gpx", "Z", "a.gpx", "b.gpx"}));

        const MTPFile composed = file(QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
        const MTPFile decomposed = file(QString::fromUtf8("e\xcc\x81t\xc3\xa9"), 99);
        // Neither file sorts before the other although the sizes are 0 and 99, so the order looks
        // at the name and treats both spellings as one.
        QVERIFY(!(composed < decomposed) && !(decomposed < composed));
        QVERIFY(file("f") < composed); // U+00E9 sorts after 'f' once composed
    }

    void fileEqualityAndHashing()
    {
        const MTPFile a = file(QString::fromUtf8("\xc3\xa9.gpx"), 10, false, secondsAfterEpoch(5));
        const MTPFile b = file(QString::fromUtf8("e\xcc\x81.gpx"), 10, false, secondsAfterEpoch(5));
        QVERIFY(a == b);
        // Equal files must hash alike, so the hash has to treat both spellings of the accent as
        // the same, just as the comparison does.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == file(a.name(), 10, false, secondsAfterEpoch(5), QUuid::createUuid())));
        // Unlike a device, a file is not identified by its id alone: with the same id, a missing
        // date already makes it different.
        QVERIFY(!(a == file(a.name(), 10, false, std::nullopt)));
        MTPFile withChildren = a;
        // An empty list of children differs from no list at all, so a folder known to be empty is
        // not equal to one whose content was never set.
        withChildren.setChildren(std::vector<MTPFile>{});
        QVERIFY(!(a == withChildren));
        MTPFile copy = withChildren;
        QVERIFY(copy == withChildren);
        QCOMPARE(qHash(copy), qHash(withChildren));
        // Children are compared by their own equality: b and a spell the accent differently but
        // are equal, and so are their parents.
        copy.setChildren(std::vector<MTPFile>{b});
        withChildren.setChildren(std::vector<MTPFile>{a});
        QVERIFY(copy == withChildren);
        withChildren.setChildren(std::vector<MTPFile>{file("other")});
        QVERIFY(!(copy == withChildren));
    }
};

WL_TEST_MAIN(MTPRecordsTest)
#include "tst_MTPRecords.moc"
