// The file manager's rows, nodes and the table model that shows and sorts them.
#include "screens/filemanager/FileManagerItem.h"
#include "screens/filemanager/FileManagerItemTableModel.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace wl;
using dravon::MTPFile;

namespace {

// Builds a listing record whose path is "/" plus the name. Each call draws a new random UUID, so
// two records made with the same arguments still differ in it, and a test that compares rows can't
// pass merely because the records share one.
MTPFile file(quint32 objectId, const QString& name, bool isDirectory, quint64 size = 0,
    std::optional<QDateTime> date = std::nullopt, quint32 storageId = 65537)
{
    return MTPFile(QUuid::createUuid(), objectId, 0xFFFFFFFFu, storageId, name, QStringLiteral("/") + name, size, date,
        isDirectory, QStringLiteral("ignored"), std::nullopt);
}

// Whole seconds in UTC, so that the expected dates don't shift with the time zone of the machine
// that runs the tests.
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Reads the stored rows instead of asking data() for cells, so an order compared through it proves
// that sorting rearranged items() itself.
QStringList namesOf(const FileManagerItemTableModel& model)
{
    QStringList names;
    for (const FileManagerItem& item : model.items())
        names.append(item.name);
    return names;
}

} // namespace

class FileManagerRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The expected type is the lower-cased text after the last dot, so "Archive.tar.GZ" gives "gz"
    // and not "tar.gz". It stays empty for a folder whatever its name, for a name whose one dot
    // comes first, and for a dot with nothing after it.
    void rowFromListing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<QString>("fileType");
        QTest::newRow("folder with dots") << "Archive.tar.GZ" << true << "";
        QTest::newRow("file with two dots") << "Archive.tar.GZ" << false << "gz";
        QTest::newRow("no dot") << "README" << false << "";
        QTest::newRow("hidden name") << ".System" << false << "";
        QTest::newRow("trailing dot") << "ride." << false << "";
        QTest::newRow("upper-case gpx") << "Route.GPX" << false << "gpx";
    }
    void rowFromListing()
    {
        QFETCH(QString, name);
        QFETCH(bool, isDirectory);
        QFETCH(QString, fileType);
        // Object 1234 on the default storage 65537 makes the id "65537-1234" checked below.
        const MTPFile record = file(1234, name, isDirectory, 42, at(1700000000));
        const FileManagerItem item = FileManagerItem::fromMTPFile(record);
        QCOMPARE(item.id, QStringLiteral("65537-1234"));
        QCOMPARE(item.node.id(), item.id);
        QCOMPARE(item.name, name);
        QCOMPARE(item.isDirectory, isDirectory);
        QCOMPARE(item.size, qint64(42));
        QCOMPARE(item.fileType, fileType);
        QCOMPARE(item.date, std::optional<QDateTime>(at(1700000000)));
        // The pointer is tested first because the node may hold something other than a device
        // file; only then is the record behind it compared.
        QVERIFY(item.node.mtpFile() && *item.node.mtpFile() == record);
    }

    void identitiesAndNodes()
    {
        // The same object listed twice keeps its id; the same object id on another storage does not.
        const FileManagerItem first = FileManagerItem::fromMTPFile(file(7, "a", false));
        // This record has another UUID than the first one, so equal ids show that the id comes
        // from the storage and object numbers alone.
        const FileManagerItem again = FileManagerItem::fromMTPFile(file(7, "a", false));
        const FileManagerItem card = FileManagerItem::fromMTPFile(file(7, "a", false, 0, std::nullopt, 131073));
        QCOMPARE(first.id, again.id);
        QVERIFY(first.id != card.id);

        const FileManagerNode volume(FileManagerNode::Volume { QUrl::fromLocalFile("/media/a"), "a", false });
        QCOMPARE(volume.id(), QStringLiteral("/media/a"));
        QVERIFY(!(volume == first.node));
        QVERIFY(volume == FileManagerNode(FileManagerNode::Volume { QUrl::fromLocalFile("/media/a"), "a", false }));
        // The last field counts in the comparison: the URL and the name are the same here, yet the
        // volumes differ.
        QVERIFY(!(volume == FileManagerNode(FileManagerNode::Volume { QUrl::fromLocalFile("/media/a"), "a", true })));
        QVERIFY(first.node == first.node);
        // Equal nodes must hash alike, or a hashed container would miss them. The second node is
        // built from the record taken out of the first.
        QCOMPARE(qHash(first.node), qHash(FileManagerNode(*first.node.mtpFile())));

        // A size beyond the signed range is shown as the largest one, never negative.
        QCOMPARE(
            FileManagerItem::fromMTPFile(file(8, "huge", false, ~quint64(0))).size, std::numeric_limits<qint64>::max());
        // Undated rows sort as the Unix epoch.
        QCOMPARE(first.sortableDate(), at(0));
    }

    // The expected symbols follow the suffix without regard to case: "Track.GPX" gets the GPX
    // symbol. The Type column shows the suffix in capitals, and "notes", which has none, leaves
    // that cell empty.
    void cellTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("typeText");
        const QString route = "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill";
        QTest::newRow("folder") << "Trips" << true << "folder.fill"
                                << "blue"
                                << "\u2013"
                                << "Folder";
        QTest::newRow("gpx") << "Track.GPX" << false << "location.north.line.fill"
                             << "secondary"
                             << "1.5 MB"
                             << "GPX";
        QTest::newRow("trip") << "Ride.trip" << false << route << "secondary"
                              << "1.5 MB"
                              << "TRIP";
        QTest::newRow("gpi") << "Alerts.gpi" << false << "mappin.circle.fill"
                             << "secondary"
                             << "1.5 MB"
                             << "GPI";
        QTest::newRow("theme") << "Night.kmtf" << false << "paintpalette.fill"
                               << "secondary"
                               << "1.5 MB"
                               << "KMTF";
        QTest::newRow("other") << "notes" << false << "doc.fill"
                               << "secondary"
                               << "1.5 MB"
                               << "";
    }
    void cellTexts()
    {
        QFETCH(QString, name);
        QFETCH(bool, isDirectory);
        QFETCH(QString, symbol);
        QFETCH(QString, color);
        QFETCH(QString, sizeText);
        QFETCH(QString, typeText);
        FileManagerItemTableModel model;
        // Every row is given 1500000 bytes, the folder too, so its dash in the Size column comes
        // from being a folder and not from a size of zero. For files the same number reads 1500000
        // / 1000000 = "1.5 MB".
        model.setItems({ FileManagerItem::fromMTPFile(file(1, name, isDirectory, 1500000)) });
        const QModelIndex row = model.index(0, 0);
        QCOMPARE(model.data(row, FileManagerItemTableModel::symbolNameRole).toString(), symbol);
        QCOMPARE(model.data(row, FileManagerItemTableModel::symbolColorRole).toString(), color);
        QCOMPARE(
            model.data(model.index(0, FileManagerItemTableModel::sizeColumn), Qt::DisplayRole).toString(), sizeText);
        QCOMPARE(
            model.data(model.index(0, FileManagerItemTableModel::typeColumn), Qt::DisplayRole).toString(), typeText);
        // The record was made without a date, which shows as a dash for files and folders alike.
        QCOMPARE(model.data(model.index(0, FileManagerItemTableModel::dateColumn), Qt::DisplayRole).toString(),
            QStringLiteral("\u2013"));
    }

    // Units are powers of 1000. 1499 bytes are 1.499 KB and show as "1 KB", without decimals,
    // while 2346000000 bytes are 2.346 GB and round to "2.35 GB". Zero and one have wordings of
    // their own.
    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(999) << "999 bytes";
        QTest::newRow("kilobytes") << qint64(1499) << "1 KB";
        QTest::newRow("round megabyte") << qint64(1000000) << "1 MB";
        QTest::newRow("gigabytes") << qint64(2346000000) << "2.35 GB";
    }
    void sizeTexts()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(FileManagerItemTableModel::sizeText(size), text);
    }

    void sortingIsStableAndByPlainOrder()
    {
        FileManagerItemTableModel model;
        // "B2" and "a" share the size 10 and stand in this order on the device, which makes them
        // the pair that shows whether sorting is stable. "B2" is also the row without a date.
        std::vector<FileManagerItem> rows {
            FileManagerItem::fromMTPFile(file(1, "b10", false, 30, at(300))),
            FileManagerItem::fromMTPFile(file(2, "B2", false, 10)),
            FileManagerItem::fromMTPFile(file(3, "a", true, 10, at(100))),
            FileManagerItem::fromMTPFile(file(4, "b2", false, 20, at(200))),
        };
        model.setItems(rows);
        // The device's order until a header is clicked, while Name is marked ascending.
        QCOMPARE(namesOf(model), (QStringList { "b10", "B2", "a", "b2" }));
        QCOMPARE(model.sortColumn(), int(FileManagerItemTableModel::nameColumn));

        // Upper case before lower case, digits one by one (b10 before b2).
        model.sort(FileManagerItemTableModel::nameColumn, Qt::AscendingOrder);
        QCOMPARE(namesOf(model), (QStringList { "B2", "a", "b10", "b2" }));
        // Equal sizes keep their order; folders sort by their own size value.
        model.sortByHeader(FileManagerItemTableModel::sizeColumn);
        QCOMPARE(namesOf(model), (QStringList { "B2", "a", "b2", "b10" }));
        model.sortByHeader(FileManagerItemTableModel::sizeColumn);
        QCOMPARE(model.sortOrder(), Qt::DescendingOrder);
        // The sizes now run 30, 20, 10, 10, with "B2" still before "a". Reversing the ascending
        // list would have swapped these two, so a descending sort has to be stable in its own
        // right.
        QCOMPARE(namesOf(model), (QStringList { "b10", "b2", "B2", "a" }));
        // The row without a date is the oldest.
        model.sortByHeader(FileManagerItemTableModel::dateColumn);
        // A click on another column starts ascending again although the size sort was descending:
        // epoch for "B2", then 100, 200 and 300.
        QCOMPARE(namesOf(model), (QStringList { "B2", "a", "b2", "b10" }));
        // The Type column does not sort.
        model.sortByHeader(FileManagerItemTableModel::typeColumn);
        QCOMPARE(model.sortColumn(), int(FileManagerItemTableModel::dateColumn));
        // New rows arrive in the device's order.
        model.setItems(rows);
        // The date sort is not applied again to the new rows, even though a sort was in force when
        // they were set.
        QCOMPARE(namesOf(model), (QStringList { "b10", "B2", "a", "b2" }));
    }
};

// The test class is declared in this .cpp, so its moc output has to be included below for the
// Q_OBJECT code to be compiled with it.
QTEST_MAIN(FileManagerRecordsTest)
#include "tst_FileManagerRecords.moc"
