// The theme detail: the colour texts both ways, style labels, the header's version line,
// and the edit of a working copy, which belongs to the theme it was started on.
#include "screens/themes/ThemeDetailViewModel.h"
#include "screens/themes/ThemeText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <QCoro/QCoroSignal>

#include <stdexcept>

using namespace wl;

namespace {

// One style row with fixed texts, so a test can tell untouched values from edited ones: a day
// colour of "#FF8800" in any later check means that nobody has edited the row. Scale and border
// are left unset.
ThemeDocument documentTitled(const QString& title)
{
    ThemeDocument document;
    document.title = title;
    ThemeStyle style;
    style.field = QStringLiteral("ROAD_CLR");
    style.primaryDay = QStringLiteral("#FF8800");
    style.primaryNight = QStringLiteral("#AA5500");
    // Set but empty, which is not the same as unset: the has-role of this field answers true for
    // it, while the unset border answers false.
    style.secondaryNight = QString();
    document.styles = { style };
    return document;
}

// Tests that follow an item through a save compare its id, so they keep the item in a variable
// instead of making a second one with the same name.
ThemeFileItem itemNamed(const QString& name)
{
    ThemeFileItem item;
    item.name = name;
    return item;
}

// Holds a save back until the test opens it.
class Gate : public QObject {
    Q_OBJECT

signals:
    // A save operation that awaits this signal stays suspended until the test emits it, which lets
    // the test act while the save is under way.
    void opened();
};

} // namespace

class TestThemeDetailViewModel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so the guard is in place for all the
    // tests below.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void colorFromHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isColor");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("with #") << "#ff8000" << true << QColor(255, 128, 0);
        QTest::newRow("upper case, blanks around") << " FF8000\n" << true << QColor(255, 128, 0);
        QTest::newRow("without #") << "ff8000" << true << QColor(255, 128, 0);
        // The pairs are read one by one: "GG" gives 0, "80" gives 128 and "00" gives 0, so a bad
        // pair does not make the whole text fail.
        QTest::newRow("a pair that is no number counts as 0") << "GG8000" << true << QColor(0, 128, 0);
        // After the number sign the pairs are "+F", "80" and "00". A number parser that takes
        // signs would read "+F" as 15; the expected red is 0.
        QTest::newRow("a sign is no digit") << "#+F8000" << true << QColor(0, 128, 0);
        QTest::newRow("five characters") << "#FF800" << false << QColor();
        // One number sign is dropped at most. The second one stays and makes seven characters,
        // which is not a colour.
        QTest::newRow("two number signs") << "##FF8000" << false << QColor();
        QTest::newRow("empty") << "" << false << QColor();
    }

    void colorFromHex()
    {
        QFETCH(QString, text);
        QFETCH(bool, isColor);
        const std::optional<QColor> color = ThemeText::colorFromHex(text);
        QCOMPARE(color.has_value(), isColor);
        // The optional is empty in the other rows and must not be dereferenced there.
        if (isColor)
            QTEST(*color, "expected");
    }

    void hexString_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("expected");
        // Half of 255 is 127.5, which becomes 128, or 80 in hex. Cutting the fraction off would
        // give 7F.
        QTest::newRow("halves round away from zero") << QColor::fromRgbF(1, 0.5f, 0) << "#FF8000";
        QTest::newRow("pure red") << QColor(Qt::red) << "#FF0000";
        // Hue 240 at full saturation and value is pure blue, so the colour has to be turned into
        // RGB before its parts are written.
        QTest::newRow("from another colour model") << QColor::fromHsv(240, 255, 255) << "#0000FF";
        // An invalid colour still yields a full text, that of black, and not an empty one.
        QTest::newRow("no colour") << QColor() << "#000000";
    }

    void hexString()
    {
        QFETCH(QColor, color);
        QTEST(ThemeText::hexString(color), "expected");
    }

    void fieldDisplayName_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("underscores and CLR") << "ROAD_MAJOR_CLR" << "Road Major Color";
        // CLR is replaced wherever it stands, not just as a word of its own: "CLRS" becomes
        // "Colors".
        QTest::newRow("CLR inside a word") << "CLRS" << "Colors";
        QTest::newRow("fill") << "FILL_CLR" << "Fill Color";
        // The blanks that leading underscores would turn into are dropped, and the first letter
        // that is left gets the capital.
        QTest::newRow("leading underscores") << "__water" << "Water";
        QTest::newRow("only underscores") << "___" << "";
    }

    void fieldDisplayName()
    {
        QFETCH(QString, field);
        QTEST(ThemeText::fieldDisplayName(field), "expected");
    }

    void versionLine_data()
    {
        QTest::addColumn<QString>("major");
        QTest::addColumn<QString>("minor");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // A missing minor number is written as 0. A minor number without a major one, two rows
        // down, is left out altogether.
        QTest::newRow("major without minor, locale") << "2" << "" << "en" << "· v2.0 · en";
        QTest::newRow("locale only") << "" << "" << "en" << "· en";
        QTest::newRow("minor without major") << "" << "3" << "" << "";
        QTest::newRow("neither") << "" << "" << "" << "";
    }

    void versionLine()
    {
        QFETCH(QString, major);
        QFETCH(QString, minor);
        QFETCH(QString, locale);
        ThemeDocument document;
        // An empty text in a row means that the field is not set at all, so these rows cover
        // absent values and not empty ones.
        if (!major.isEmpty())
            document.versionMajor = major;
        if (!minor.isEmpty())
            document.versionMinor = minor;
        if (!locale.isEmpty())
            document.locale = locale;
        QTEST(ThemeText::versionLine(document), "expected");
    }

    // The file line says where the file lies: a storage of the navigator, or the place the
    // detail was given (a library file lies in no storage of the navigator).
    void fileLine_data()
    {
        QTest::addColumn<int>("storage");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("expected");
        QTest::newRow("internal storage") << int(ThemeStorageLocation::internalStorage) << "" << "Alpine.kmtf · Internal Storage";
        QTest::newRow("SD card") << int(ThemeStorageLocation::sdCard) << "" << "Alpine.kmtf · SD Card";
        QTest::newRow("library file") << int(ThemeStorageLocation::internalStorage) << "Library" << "Alpine.kmtf · Library";
        // The place name wins over the storage: the item says SD card, but the line says Library.
        QTest::newRow("library file made on the card") << int(ThemeStorageLocation::sdCard) << "Library" << "Alpine.kmtf · Library";
    }

    void fileLine()
    {
        QFETCH(int, storage);
        QFETCH(QString, place);
        ThemeDetailViewModel detail;
        detail.setPlaceName(place);
        ThemeFileItem item = itemNamed(QStringLiteral("Alpine"));
        item.storageLocation = ThemeStorageLocation(storage);
        // The file is named "Alpine" and the document "Alpine Night", so the expected lines show
        // that the file line takes the item's name and not the title.
        detail.show(item, documentTitled(QStringLiteral("Alpine Night")), false);
        QTEST(detail.fileLine(), "expected");
    }

    void header()
    {
        ThemeDetailViewModel detail;
        ThemeFileItem item = itemNamed(QStringLiteral("Alpine"));
        item.storageLocation = ThemeStorageLocation::sdCard;
        ThemeDocument untitled = documentTitled(QString());
        // The helper sets an empty title; the reset makes it absent. With no title in the
        // document, the header falls back to the item's name.
        untitled.title.reset();
        detail.show(item, untitled, false);
        QCOMPARE(detail.title(), QStringLiteral("Alpine"));
        QCOMPARE(detail.fileLine(), QStringLiteral("Alpine.kmtf · SD Card"));
        QCOMPARE(detail.contentState(), QStringLiteral("table"));
        QCOMPARE(detail.styles()->data(detail.styles()->index(0, 0), ThemeStyleTableModel::labelRole).toString(),
            QStringLiteral("Road Color"));
        // Without a save operation there is no "Edit"; without a document only the close button.
        QVERIFY(!detail.canEdit());
        // Copying needs both this offer and a document. The offer stays on below, yet showing the
        // item without a document is enough to end it.
        detail.setOffersCopy(true);
        QVERIFY(detail.canCopy());
        detail.show(item, std::nullopt, false);
        QVERIFY(!detail.canCopy());
        QCOMPARE(detail.contentState(), QStringLiteral("failed"));
        // The last argument tells the two cases without a document apart: true means it is still
        // being loaded, false that there is none to be had.
        detail.show(item, std::nullopt, true);
        QCOMPARE(detail.contentState(), QStringLiteral("loading"));
    }

    // The table's five columns under their titles; each cell shows its own text of the row, and
    // an edit refreshes every cell of its row.
    void styleTableColumnsAndCells()
    {
        ThemeDetailViewModel detail;
        // A save operation has to be set for the theme to be editable. This one does nothing, as
        // the test ends its edit with cancel().
        detail.setSaveOperation([](ThemeDocument, ThemeFileItem) -> QCoro::Task<void> { co_return; });
        ThemeDocument document = documentTitled(QStringLiteral("A"));
        document.styles[0].scale = QStringLiteral("1.5");
        detail.show(itemNamed(QStringLiteral("A")), document, false);
        ThemeStyleTableModel* table = detail.styles();
        QCOMPARE(table->columnCount(), 5);
        QStringList titles;
        for (int c = 0; c < table->columnCount(); ++c)
            titles.append(table->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles, (QStringList { "Style", "Day", "Night", "Scale", "Border" }));
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->data(table->index(0, c), Qt::DisplayRole).toString());
        // The unset border gives an empty text, not a null or a zero.
        QCOMPARE(cells, (QStringList { "Road Color", "#FF8800", "#AA5500", "1.5", "" }));
        // Every cell answers the row's roles, whatever its column.
        QCOMPARE(table->data(table->index(0, 4), ThemeStyleTableModel::hasSecondaryNightRole).toBool(), true);
        // The border is unset, so this role is false, while the secondary night colour above is an
        // empty text that is set and so gives true. The roles report presence, not content.
        QCOMPARE(table->data(table->index(0, 1), ThemeStyleTableModel::hasBorderRole).toBool(), false);

        // Taking the working copy keeps the rows (their cells stay); another theme's styles
        // are new rows.
        QSignalSpy reset(table, &QAbstractItemModel::modelReset);
        // Both spies are made after the first show(), so its own reset is not counted.
        QSignalSpy changed(table, &QAbstractItemModel::dataChanged);
        detail.edit();
        QCOMPARE(reset.size(), 0);
        // Starting the edit is announced as changed data in the existing rows, and one signal
        // covers it.
        QCOMPARE(changed.size(), 1);
        // Drops the signal sent by edit(), so that the next count and the arguments at index 0
        // belong to the border's edit.
        changed.clear();
        detail.setStyleText(0, QStringLiteral("border"), QStringLiteral("2"));
        QCOMPARE(changed.size(), 1);
        // The arguments are the top left and bottom right cells of the change. Only the border
        // text in column 4 was set, but the range runs from column 0 to 4.
        QCOMPARE(changed[0][0].value<QModelIndex>(), table->index(0, 0));
        QCOMPARE(changed[0][1].value<QModelIndex>(), table->index(0, 4));
        QCOMPARE(table->data(table->index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("2"));
        QVERIFY(table->data(table->index(0, 4), ThemeStyleTableModel::hasBorderRole).toBool());
        // The table goes back to the document shown, where the border is unset, and does so
        // without a reset.
        detail.cancel();
        QCOMPARE(reset.size(), 0);
        QVERIFY(!table->data(table->index(0, 4), ThemeStyleTableModel::hasBorderRole).toBool());
        detail.show(itemNamed(QStringLiteral("B")), documentTitled(QStringLiteral("B")), false);
        QCOMPARE(reset.size(), 1);
    }

    // Style, day, night, scale and border widths; the style column takes what is left. In a
    // narrow table the editing colour columns give way to their read-only width first, then
    // the style column, down to 100.
    void columnWidths_data()
    {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QList<qreal>>("widths");
        // The style column gets the rest: 900 less 140 + 140 + 70 + 70 is 480. Editing widens each
        // colour column by 20 and so takes 40 from it.
        QTest::newRow("wide, read-only") << qreal(900) << false << QList<qreal> { 480, 140, 140, 70, 70 };
        QTest::newRow("wide, editing") << qreal(900) << true << QList<qreal> { 440, 160, 160, 70, 70 };
        QTest::newRow("just wide enough") << qreal(600) << false << QList<qreal> { 180, 140, 140, 70, 70 };
        // Colours of 160 would leave the style 620 - 320 - 140 = 160, less than 180. They shrink
        // to 150 each, and 620 - 300 - 140 gives the style its 180.
        QTest::newRow("editing, short of room: the colours give way") << qreal(620) << true
                                                                      << QList<qreal> { 180, 150, 150, 70, 70 };
        // At 140 the colours can shrink no further, so the style column drops below 180: 560 - 280
        // - 140 = 140. The read-only row of the same width gives the same result.
        QTest::newRow("editing, the default window's pane") << qreal(560) << true << QList<qreal> { 140, 140, 140, 70, 70 };
        QTest::newRow("narrow: then the style gives way") << qreal(520) << true << QList<qreal> { 100, 140, 140, 70, 70 };
        // The other four columns need 420 by themselves. The style column still keeps its 100, so
        // the widths add up to 520 and exceed the 300 available.
        QTest::newRow("narrower: the style stays at 100") << qreal(300) << false << QList<qreal> { 100, 140, 140, 70, 70 };
        QTest::newRow("between") << qreal(560) << false << QList<qreal> { 140, 140, 140, 70, 70 };
    }

    void columnWidths()
    {
        QFETCH(qreal, available);
        QFETCH(bool, editing);
        QFETCH(QList<qreal>, widths);
        QList<qreal> made;
        for (int c = 0; c < ThemeStyleTableModel::columnTotal; ++c)
            made.append(ThemeStyleTableModel::columnWidth(c, available, editing));
        QCOMPARE(made, widths);
    }

    // Typed texts and picked colours go into the working copy; the save hands the copy with
    // the theme file it was made on; a success leaves edit mode.
    void editAndSave()
    {
        ThemeDetailViewModel detail;
        // The operation below writes into this list by reference, so the list has to live until
        // the save is done.
        QList<std::pair<ThemeDocument, ThemeFileItem>> saves;
        detail.setSaveOperation([&saves](ThemeDocument document, ThemeFileItem item) -> QCoro::Task<void> {
            saves.append({ document, item });
            co_return;
        });
        const ThemeFileItem alpine = itemNamed(QStringLiteral("Alpine"));
        detail.show(alpine, documentTitled(QStringLiteral("Alpine")), false);
        detail.edit();
        QVERIFY(detail.isEditMode());
        // Text goes into the working copy as typed, even when it is no colour. "12" has no valid
        // swatch, but it is saved unchanged.
        detail.setStyleText(0, QStringLiteral("primaryDay"), QStringLiteral("12"));
        QCOMPARE(detail.editDocument()->styles[0].primaryDay, QStringLiteral("12"));
        QVERIFY(!detail.swatchColor(QStringLiteral("12")).isValid());
        detail.pickStyleColor(0, QStringLiteral("primaryNight"), QColor(Qt::red));
        detail.setStyleText(0, QStringLiteral("secondaryNight"), QStringLiteral("#010203"));
        // An empty title removes the title from the working copy: the saved document has none,
        // rather than an empty one.
        detail.setEditTitle(QString());
        QVERIFY(detail.document()->title); // the document shown stays as it was
        test::awaitTask(detail.save());
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves[0].second.id, alpine.id);
        QVERIFY(!saves[0].first.title);
        QCOMPARE(saves[0].first.styles[0].primaryDay, QStringLiteral("12"));
        // A picked colour is stored as its hex text, in the same form as a typed one.
        QCOMPARE(saves[0].first.styles[0].primaryNight, QStringLiteral("#FF0000"));
        QCOMPARE(saves[0].first.styles[0].secondaryNight, QStringLiteral("#010203"));
        QVERIFY(!detail.isEditMode());
        QVERIFY(!detail.isSaving());
    }

    // Another theme shown ends the edit: a save started on one theme writes that theme only
    // and never ends (or fills) the edit of the theme shown after it.
    void anEditBelongsToItsTheme()
    {
        ThemeDetailViewModel detail;
        QList<ThemeFileItem> saved;
        // The save waits for the gate, as an upload waits for the navigator.
        Gate gate;
        // Set before the operation suspends, so the test can tell that the save has begun and is
        // now held at the gate.
        bool waiting = false;
        detail.setSaveOperation([&](ThemeDocument, ThemeFileItem item) -> QCoro::Task<void> {
            waiting = true;
            co_await qCoro(&gate, &Gate::opened);
            saved.append(item);
            throw std::runtime_error("Navigator unplugged");
        });
        const ThemeFileItem a = itemNamed(QStringLiteral("A"));
        const ThemeFileItem b = itemNamed(QStringLiteral("B"));
        detail.show(a, documentTitled(QStringLiteral("A")), false);
        detail.edit();
        detail.setStyleText(0, QStringLiteral("primaryDay"), QStringLiteral("#000000"));
        // Returns while the save is still held back, unlike awaiting save(), which would wait for
        // a gate that nobody has opened yet.
        detail.startSave();
        QVERIFY(waiting);
        QVERIFY(detail.isSaving());
        detail.show(b, documentTitled(QStringLiteral("B")), false);
        QVERIFY(!detail.isEditMode());
        QVERIFY(!detail.editDocument());
        // The text of B's own document. "#000000" here would mean that A's edit had leaked into
        // B's table.
        QCOMPARE(detail.styles()->styles()[0].primaryDay, QStringLiteral("#FF8800"));
        emit gate.opened();
        // The resumed save may need the event loop to finish, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(!detail.isSaving());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0].id, a.id);
        // The failure is still said, naming the theme it was about.
        QCOMPARE(detail.saveError(), QStringLiteral("\"A\" was not saved: Navigator unplugged"));
    }

    void aFailedSaveKeepsTheEdit()
    {
        ThemeDetailViewModel detail;
        detail.setSaveOperation([](ThemeDocument, ThemeFileItem) -> QCoro::Task<void> {
            // The co_return after the throw is not reached, but it makes the lambda a coroutine.
            // The exception then travels in the task and does not leave the call itself.
            throw std::runtime_error("Failed to upload trip to device: no room");
            co_return;
        });
        detail.show(itemNamed(QStringLiteral("A")), documentTitled(QStringLiteral("A")), false);
        detail.edit();
        detail.setEditTitle(QStringLiteral("New"));
        // No exception comes out of save(): it catches the failure and keeps the message for
        // saveError().
        test::awaitTask(detail.save());
        QVERIFY(detail.isEditMode());
        QCOMPARE(detail.editTitle(), QStringLiteral("New"));
        // The message stands alone here because the theme is still shown. The theme's name is put
        // in front when another one has taken its place.
        QCOMPARE(detail.saveError(), QStringLiteral("Failed to upload trip to device: no room"));
        // Clears the message and leaves the edit running, so the user can try again.
        detail.dismissSaveError();
        QCOMPARE(detail.saveError(), QString());
        QVERIFY(detail.isEditMode());
        detail.cancel();
        QVERIFY(!detail.isEditMode());
        // The title "New" was only in the working copy, and cancel() drops it with the copy.
        QCOMPARE(*detail.document()->title, QStringLiteral("A"));
    }
};

// The moc file has to be included after this, because classes with Q_OBJECT are declared in this
// source file and not in a header.
WL_TEST_GUI_MAIN(TestThemeDetailViewModel)
#include "tst_ThemeDetailViewModel.moc"
