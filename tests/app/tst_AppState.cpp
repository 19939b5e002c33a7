/*
 * Checks how AppState keeps the selected area and a layout per area, using a real INI file in a
 * temporary folder. Qt Test runs init() before and cleanup() after a test function or data row, so
 * a run starts with no stored keys and its own wl::Settings. Functions with a _data twin take
 * their inputs from its rows through QFETCH. Values go in through AppState or straight into the
 * store, and come back through AppState, through wl::Settings, or through a separate QSettings on
 * the same file that lists exactly which keys were written.
 */
#include "app/AppState.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>

using wl::AppState;
using wl::DeviceArea;
using wl::LayoutMode;
using wl::LibraryArea;

// QTest::addColumn and QFETCH match a column by its metatype, as with the LayoutMode column of
// storedModeText_data. The macro specialises a Qt template, so it has to stand at global scope
// with the full type names.
Q_DECLARE_METATYPE(wl::DeviceArea)
Q_DECLARE_METATYPE(wl::LibraryArea)
Q_DECLARE_METATYPE(wl::LayoutMode)

class AppStateTest : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole class and is deleted together with the test object. Between
    // tests only the INI file inside it is replaced.
    QTemporaryDir m_folder;
    // AppState is handed the raw pointer from get() while ownership stays here, so a test's
    // AppState objects have to go out of scope before this is reset.
    std::unique_ptr<wl::Settings> m_settings;

    // Opens its own QSettings instead of asking m_settings, so the result is the key set of the
    // INI file itself. A dot does not split a key into groups, so "layoutMode.library.poi" comes
    // back as one entry.
    QStringList storedKeys() const
    {
        QSettings raw(m_folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return raw.allKeys();
    }

private slots:
    // Qt Test calls this once, ahead of the first init(), so m_settings is still null here.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        // The file has to go before the store is opened, otherwise the new store would start with
        // the keys of the previous row. On the first run there is nothing to remove; the false
        // result is ignored.
        QFile::remove(m_folder.filePath(QStringLiteral("settings.ini")));
        m_settings = std::make_unique<wl::Settings>(m_folder.filePath(QStringLiteral("settings.ini")));
    }

    // Qt Test calls this after a failed test too. layoutTogglesActOnTheShownArea has already reset
    // the pointer by then; a second reset does nothing.
    void cleanup() { m_settings.reset(); }

    // The missing library area shows in two forms: an empty optional from the typed getter and an
    // empty string from the text getter.
    void startsOnTripsWithoutLibraryArea()
    {
        AppState state(m_settings.get());
        QCOMPARE(state.selectedArea(), DeviceArea::trips);
        QVERIFY(!state.selectedLibraryArea().has_value());
        QCOMPARE(state.selectedAreaText(), QStringLiteral("trips"));
        QCOMPARE(state.selectedLibraryAreaText(), QString());
    }

    void selectionChangesNotifyOnlyWhenTheyChange()
    {
        AppState state(m_settings.get());
        QSignalSpy areaSpy(&state, &AppState::selectedAreaChanged);
        QSignalSpy librarySpy(&state, &AppState::selectedLibraryAreaChanged);
        // trips is already the starting area, so this assignment changes nothing and must not
        // emit.
        state.setSelectedArea(DeviceArea::trips);
        QCOMPARE(areaSpy.count(), 0);
        // Setting by raw text counts as the first real change. The rejected "Routes" below adds
        // none, which is why areaSpy ends at 1.
        state.setSelectedAreaText(QStringLiteral("routes"));
        QCOMPARE(state.selectedArea(), DeviceArea::routes);
        state.setSelectedAreaText(QStringLiteral("Routes")); // not a raw value: ignored
        QCOMPARE(state.selectedArea(), DeviceArea::routes);
        QCOMPARE(areaSpy.count(), 1);
        state.setSelectedLibraryAreaText(QStringLiteral("symbols"));
        QCOMPARE(state.selectedLibraryArea(), LibraryArea::symbols);
        // Empty text clears the library area, whereas the device area setter ignores text it does
        // not know. Setting symbols and clearing it again make the two library signals.
        state.setSelectedLibraryAreaText(QString());
        QVERIFY(!state.selectedLibraryArea().has_value());
        QCOMPARE(librarySpy.count(), 2);
        // The selection is never stored.
        QVERIFY(storedKeys().isEmpty());
    }

    void emptyStoreReadsDefaultsWithoutWriting()
    {
        AppState state(m_settings.get());
        for (const DeviceArea area : wl::allCases<DeviceArea>()) {
            // These two device areas have no map layout to choose, so their fixed mode is
            // detailsOnly; the other device areas start side by side. The ratio is 0.4 either way.
            const bool fixed = area == DeviceArea::themes || area == DeviceArea::vehicles;
            QCOMPARE(state.layoutMode(area), fixed ? LayoutMode::detailsOnly : LayoutMode::sideBySide);
            QCOMPARE(state.splitRatio(area), 0.4);
        }
        // Library areas have no such exception: even those with a fixed layout, such as symbols,
        // report sideBySide.
        for (const LibraryArea area : wl::allCases<LibraryArea>()) {
            QCOMPARE(state.layoutMode(area), LayoutMode::sideBySide);
            QCOMPARE(state.splitRatio(area), 0.4);
        }
        // Flushes pending writes first, so that a default written by one of the getters would show
        // up in the file and fail the check below.
        m_settings->sync();
        QVERIFY(storedKeys().isEmpty());
    }

    // Empty key columns mark an area with a fixed layout. Library keys carry an extra "library."
    // part, which keeps the two areas named poi apart: "layoutMode.poi" and
    // "layoutMode.library.poi".
    void keysOfTheAreas_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<bool>("library");
        QTest::addColumn<QString>("modeKey");
        QTest::addColumn<QString>("ratioKey");
        // A plain string literal streamed into a row is stored as a QString, so it fits the
        // QString columns without a wrapper.
        QTest::newRow("routes") << "routes" << false << "layoutMode.routes"
                                << "splitRatio.routes";
        QTest::newRow("waypoints") << "waypoints" << false << "layoutMode.waypoints"
                                   << "splitRatio.waypoints";
        QTest::newRow("trips") << "trips" << false << "layoutMode.trips"
                               << "splitRatio.trips";
        QTest::newRow("explore") << "explore" << false << "layoutMode.explore"
                                 << "splitRatio.explore";
        QTest::newRow("poi") << "poi" << false << "layoutMode.poi"
                             << "splitRatio.poi";
        QTest::newRow("trackLogs") << "trackLogs" << false << "layoutMode.trackLogs"
                                   << "splitRatio.trackLogs";
        QTest::newRow("fileManager") << "fileManager" << false << "layoutMode.fileManager"
                                     << "splitRatio.fileManager";
        QTest::newRow("themes") << "themes" << false << ""
                                << "";
        QTest::newRow("vehicles") << "vehicles" << false << ""
                                  << "";
        QTest::newRow("library gpxFiles") << "gpxFiles" << true << "layoutMode.library.gpxFiles"
                                          << "splitRatio.library.gpxFiles";
        QTest::newRow("library poi") << "poi" << true << "layoutMode.library.poi"
                                     << "splitRatio.library.poi";
        QTest::newRow("library themes") << "themes" << true << ""
                                        << "";
        QTest::newRow("library vehicles") << "vehicles" << true << ""
                                          << "";
        QTest::newRow("library symbols") << "symbols" << true << ""
                                         << "";
    }

    // Writing one area's layout stores exactly its two keys, reads back, and leaves every
    // other key alone; an area with a fixed layout stores nothing and keeps its layout.
    void keysOfTheAreas()
    {
        QFETCH(QString, area);
        QFETCH(bool, library);
        QFETCH(QString, modeKey);
        QFETCH(QString, ratioKey);

        AppState state(m_settings.get());
        QSignalSpy layoutSpy(&state, &AppState::layoutChanged);
        // Has the prefix of a mode key but names no area, so it must survive the writes below. It
        // goes directly into the store after the spy is connected, and the signal counts at the
        // end show that such a write emits no layoutChanged.
        m_settings->setValue(QStringLiteral("layoutMode.unrelated"), QStringLiteral("stacked"));
        // Makes two setter calls per use, which is where the expected two layoutChanged signals
        // come from.
        const auto write = [&](LayoutMode mode, double ratio) {
            if (library) {
                // The conversion result is dereferenced without a check, so the area column must
                // hold the exact case name of the enum that the library flag selects.
                const LibraryArea a = *wl::fromRawValue<LibraryArea>(area);
                state.setLayoutMode(mode, a);
                state.setSplitRatio(ratio, a);
            } else {
                const DeviceArea a = *wl::fromRawValue<DeviceArea>(area);
                state.setLayoutMode(mode, a);
                state.setSplitRatio(ratio, a);
            }
        };
        // The return type is spelled out because a lambda cannot deduce one from a braced list.
        const auto read = [&]() -> std::pair<LayoutMode, double> {
            if (library) {
                const LibraryArea a = *wl::fromRawValue<LibraryArea>(area);
                return { state.layoutMode(a), state.splitRatio(a) };
            }
            const DeviceArea a = *wl::fromRawValue<DeviceArea>(area);
            return { state.layoutMode(a), state.splitRatio(a) };
        };
        // Taken before the write because fixed areas differ: themes gives detailsOnly and 0.4 as a
        // device area, but sideBySide and 0.4 as a library area.
        const std::pair<LayoutMode, double> before = read();
        // Both values differ from what any area reports by default, so a write that was dropped
        // cannot pass for one that worked.
        write(LayoutMode::stacked, 0.6);
        // storedKeys() reads the file, so pending writes have to reach it first.
        m_settings->sync();

        QStringList expectedKeys { QStringLiteral("layoutMode.unrelated") };
        // For routes this makes three expected keys: the unrelated one, "layoutMode.routes" and
        // "splitRatio.routes". For a fixed area the unrelated key stays alone.
        if (!modeKey.isEmpty())
            expectedKeys << modeKey << ratioKey;
        QStringList keys = storedKeys();
        // Both lists are sorted so that the comparison depends on the set of keys and not on their
        // order.
        keys.sort();
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);
        if (modeKey.isEmpty()) {
            QCOMPARE(read(), before);
            QCOMPARE(layoutSpy.count(), 0);
        } else {
            QCOMPARE(read(), std::make_pair(LayoutMode::stacked, 0.6));
            QCOMPARE(m_settings->value(modeKey).toString(), QStringLiteral("stacked"));
            // One signal for the mode and one for the ratio; the setters do not merge them.
            QCOMPARE(layoutSpy.count(), 2);
            // A fresh object over the same store reads the values: they persist.
            AppState again(m_settings.get());
            QCOMPARE(library ? again.layoutMode(*wl::fromRawValue<LibraryArea>(area))
                             : again.layoutMode(*wl::fromRawValue<DeviceArea>(area)),
                LayoutMode::stacked);
        }
        QCOMPARE(m_settings->value(QStringLiteral("layoutMode.unrelated")).toString(), QStringLiteral("stacked"));
    }

    void storedModeText_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<LayoutMode>("expected");
        QTest::newRow("sideBySide") << QVariant(QStringLiteral("sideBySide")) << LayoutMode::sideBySide;
        QTest::newRow("stacked") << QVariant(QStringLiteral("stacked")) << LayoutMode::stacked;
        QTest::newRow("detailsOnly") << QVariant(QStringLiteral("detailsOnly")) << LayoutMode::detailsOnly;
        // Matching is exact: neither letter case nor surrounding blanks are forgiven, so "Stacked"
        // and "stacked " both fall back to side by side.
        QTest::newRow("other letter case") << QVariant(QStringLiteral("Stacked")) << LayoutMode::sideBySide;
        QTest::newRow("trailing blank") << QVariant(QStringLiteral("stacked ")) << LayoutMode::sideBySide;
        QTest::newRow("empty") << QVariant(QString()) << LayoutMode::sideBySide;
        // A stored value that is not text also ends in the default instead of being taken as the
        // index of a case.
        QTest::newRow("a number") << QVariant(2) << LayoutMode::sideBySide;
    }

    // Any text but a case name reads as side by side, and the stored text is kept.
    void storedModeText()
    {
        QFETCH(QVariant, stored);
        QFETCH(LayoutMode, expected);
        // Stored before the AppState exists, and under one device key and one library key, so both
        // overloads of layoutMode() are covered.
        m_settings->setValue(QStringLiteral("layoutMode.routes"), stored);
        m_settings->setValue(QStringLiteral("layoutMode.library.poi"), stored);
        AppState state(m_settings.get());
        QCOMPARE(state.layoutMode(DeviceArea::routes), expected);
        QCOMPARE(state.layoutMode(LibraryArea::poi), expected);
        // Reading must not tidy up the store: after "Stacked" was read as sideBySide, the entry
        // still says "Stacked".
        QCOMPARE(m_settings->value(QStringLiteral("layoutMode.routes")), stored);
    }

    // Written ratios are limited to 0.15 through 0.85, both ends included, so 0.05 becomes 0.15
    // and 0.9 becomes 0.85.
    void splitRatioIsClampedWhenWritten_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("stored");
        QTest::newRow("below the minimum") << 0.05 << 0.15;
        QTest::newRow("the minimum") << 0.15 << 0.15;
        QTest::newRow("inside") << 0.5 << 0.5;
        QTest::newRow("the maximum") << 0.85 << 0.85;
        QTest::newRow("above the maximum") << 0.9 << 0.85;
        QTest::newRow("negative") << -3.0 << 0.15;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.85;
        // NaN compares false with everything, so a plain clamp would let it through. The rule here
        // is that it is stored as the upper limit, just like infinity.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.85;
    }

    void splitRatioIsClampedWhenWritten()
    {
        QFETCH(double, ratio);
        QFETCH(double, stored);
        AppState state(m_settings.get());
        state.setSplitRatio(ratio, DeviceArea::explore);
        state.setSplitRatio(ratio, LibraryArea::gpxFiles);
        // Asks the store and not AppState, which proves that the limit is applied before the value
        // is saved.
        QCOMPARE(m_settings->number(QStringLiteral("splitRatio.explore")), stored);
        QCOMPARE(m_settings->number(QStringLiteral("splitRatio.library.gpxFiles")), stored);
        QCOMPARE(state.splitRatio(DeviceArea::explore), stored);
    }

    void splitRatioIsNotClampedWhenRead_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("expected");
        // The limits hold for writing only: a value put into the store by other means comes back
        // as it is, here 0.95 although 0.85 is the most a setter would save.
        QTest::newRow("above the maximum") << QVariant(0.95) << 0.95;
        // A stored zero is a value and not a missing entry, so it must not turn into the default
        // 0.4.
        QTest::newRow("zero") << QVariant(0.0) << 0.0;
        // An INI file holds plain text, so a ratio loaded from disk can arrive as a string and has
        // to be parsed. Text that is no number gives the default 0.4.
        QTest::newRow("as text from the store") << QVariant(QStringLiteral("0.7")) << 0.7;
        QTest::newRow("not a number text") << QVariant(QStringLiteral("wide")) << 0.4;
    }

    void splitRatioIsNotClampedWhenRead()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, expected);
        m_settings->setValue(QStringLiteral("splitRatio.routes"), stored);
        AppState state(m_settings.get());
        QCOMPARE(state.splitRatio(DeviceArea::routes), expected);
    }

    // QML works on the area shown: the library area while one is shown.
    void currentLayoutFollowsTheShownArea()
    {
        AppState state(m_settings.get());
        QSignalSpy currentSpy(&state, &AppState::currentLayoutChanged);
        state.setSelectedArea(DeviceArea::routes);
        QCOMPARE(currentSpy.count(), 1);
        state.setCurrentLayoutMode(QStringLiteral("stacked"));
        QCOMPARE(currentSpy.count(), 2);
        // Emits the third signal. The unknown mode on the next line adds none, and selecting the
        // library area further down makes it four.
        state.setCurrentSplitRatio(0.3);
        state.setCurrentLayoutMode(QStringLiteral("sideways")); // unknown: ignored
        QCOMPARE(state.layoutMode(DeviceArea::routes), LayoutMode::stacked);
        QCOMPARE(state.splitRatio(DeviceArea::routes), 0.3);

        state.setSelectedLibraryArea(LibraryArea::poi);
        QCOMPARE(currentSpy.count(), 4);
        // The library area has its own layout: poi still has the default, although routes was just
        // set to stacked.
        QCOMPARE(state.currentLayoutMode(), QStringLiteral("sideBySide"));
        state.setCurrentLayoutMode(QStringLiteral("detailsOnly"));
        QCOMPARE(state.layoutMode(LibraryArea::poi), LayoutMode::detailsOnly);
        // The change made while poi was shown went to poi alone; routes keeps its mode.
        QCOMPARE(state.layoutMode(DeviceArea::routes), LayoutMode::stacked);

        state.setSelectedLibraryArea(std::nullopt);
        // With the library area cleared, the current layout comes from the device area again: the
        // fixed detailsOnly and 0.4 of themes, not the stacked and 0.3 stored for routes.
        state.setSelectedArea(DeviceArea::themes);
        QCOMPARE(state.currentLayoutMode(), QStringLiteral("detailsOnly"));
        QCOMPARE(state.currentSplitRatio(), 0.4);
    }

    // The toolbar's toggles on the area shown: device areas by their area, library areas by
    // theirs; areas with a fixed layout write nothing.
    void layoutTogglesActOnTheShownArea_data()
    {
        QTest::addColumn<QString>("area"); // a device area, or "library." and a library area
        QTest::addColumn<QString>("stored"); // the text before; empty for none
        QTest::addColumn<QString>("toggle"); // "map" or "orientation"
        QTest::addColumn<QString>("after"); // the text after; empty for none
        // "map" stands for a hidden map and "map.fill" for a visible one.
        QTest::addColumn<QString>("mapIcon");
        // "rectangle.split.2x1" goes with side by side; stacked and detailsOnly both give
        // "rectangle.split.1x2".
        QTest::addColumn<QString>("orientationIcon");
        QTest::newRow("hide the map of a stacked area") << "routes"
                                                        << "stacked"
                                                        << "map"
                                                        << "detailsOnly"
                                                        << "map"
                                                        << "rectangle.split.1x2";
        // The orientation from before hiding is not remembered: an area that was stacked, then
        // hidden, comes back side by side.
        QTest::newRow("showing it again gives side by side") << "routes"
                                                             << "detailsOnly"
                                                             << "map"
                                                             << "sideBySide"
                                                             << "map.fill"
                                                             << "rectangle.split.2x1";
        // With nothing stored, the toggle starts from the default side by side, so the map counts
        // as visible and gets hidden.
        QTest::newRow("hide the map, nothing stored yet") << "trips"
                                                          << ""
                                                          << "map"
                                                          << "detailsOnly"
                                                          << "map"
                                                          << "rectangle.split.1x2";
        QTest::newRow("turn side by side") << "waypoints"
                                           << "sideBySide"
                                           << "orientation"
                                           << "stacked"
                                           << "map.fill"
                                           << "rectangle.split.1x2";
        QTest::newRow("turn stacked") << "fileManager"
                                      << "stacked"
                                      << "orientation"
                                      << "sideBySide"
                                      << "map.fill"
                                      << "rectangle.split.2x1";
        // Turning has no effect in detailsOnly, so the text stays the same and no change signal is
        // expected.
        QTest::newRow("no turn while the map is hidden") << "trackLogs"
                                                         << "detailsOnly"
                                                         << "orientation"
                                                         << "detailsOnly"
                                                         << "map"
                                                         << "rectangle.split.1x2";
        // "Stacked" is no case name and reads as side by side, so turning it gives "stacked",
        // which replaces the unknown text in the store.
        QTest::newRow("unknown text counts as side by side") << "explore"
                                                             << "Stacked"
                                                             << "orientation"
                                                             << "stacked"
                                                             << "map.fill"
                                                             << "rectangle.split.1x2";
        QTest::newRow("themes keep their fixed layout") << "themes"
                                                        << ""
                                                        << "map"
                                                        << ""
                                                        << "map"
                                                        << "rectangle.split.1x2";
        QTest::newRow("library GPX files, stacked") << "library.gpxFiles"
                                                    << "stacked"
                                                    << "orientation"
                                                    << "sideBySide"
                                                    << "map.fill"
                                                    << "rectangle.split.2x1";
        QTest::newRow("library GPX files, unknown text") << "library.gpxFiles"
                                                         << "sideways"
                                                         << "orientation"
                                                         << "stacked"
                                                         << "map.fill"
                                                         << "rectangle.split.1x2";
        QTest::newRow("library POI map shown again") << "library.poi"
                                                     << "detailsOnly"
                                                     << "map"
                                                     << "sideBySide"
                                                     << "map.fill"
                                                     << "rectangle.split.2x1";
        // The fixed mode of library symbols is side by side, so its icons show a visible map,
        // unlike those of the device area themes.
        QTest::newRow("library symbols keep their fixed layout") << "library.symbols"
                                                                 << ""
                                                                 << "map"
                                                                 << ""
                                                                 << "map.fill"
                                                                 << "rectangle.split.2x1";
    }
    void layoutTogglesActOnTheShownArea()
    {
        QFETCH(QString, area);
        QFETCH(QString, stored);
        QFETCH(QString, toggle);
        QFETCH(QString, after);
        QFETCH(QString, mapIcon);
        QFETCH(QString, orientationIcon);
        const bool library = area.startsWith(QLatin1String("library."));
        // The prefix "library." is 8 characters long, so "library.gpxFiles" becomes "gpxFiles".
        const QString name = library ? area.mid(8) : area;
        const QString key = library ? AppState::layoutModeKey(*wl::fromRawValue<LibraryArea>(name))
                                    : AppState::layoutModeKey(*wl::fromRawValue<DeviceArea>(name));
        // Rows for fixed areas leave this column empty, so nothing is written for an area that has
        // no key of its own.
        if (!stored.isEmpty())
            m_settings->setValue(key, stored);
        {
            // The inner block ends the life of the AppState before the store it points to is reset
            // below.
            AppState state(m_settings.get());
            if (library)
                state.setSelectedLibraryAreaText(name);
            else
                state.setSelectedAreaText(name);
            // Connected only after the area is selected; otherwise the signal from the selection
            // itself would be counted and the rows without a change would fail.
            QSignalSpy changed(&state, &AppState::currentLayoutChanged);
            if (toggle == QLatin1String("map"))
                state.toggleMapVisibility();
            else
                state.toggleLayoutOrientation();
            QCOMPARE(state.mapVisibilityIcon(), mapIcon);
            QCOMPARE(state.layoutOrientationIcon(), orientationIcon);
            // A signal is expected exactly when the stored text changes: "stacked" to
            // "detailsOnly" emits, while the hidden trackLogs and the fixed areas stay silent.
            QCOMPARE(changed.isEmpty(), after == stored);
        }
        // Written through at once: a new store over the same file (the next launch) reads it.
        m_settings.reset();
        wl::Settings reopened(m_folder.filePath(QStringLiteral("settings.ini")));
        // An empty key has nothing to look up, and a key without a value gives empty text through
        // value_or, so both match an empty "after" column.
        QCOMPARE(key.isEmpty() ? QString() : reopened.string(key).value_or(QString()), after);
        // The toggles may touch the mode key only: after a toggle on routes the file holds
        // "layoutMode.routes" and no splitRatio entry.
        const QStringList others = storedKeys();
        QCOMPARE(others, after.isEmpty() ? QStringList() : QStringList { key });
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included at the
// end of that same file, after the class definition; otherwise the meta-object code would be
// missing when linking.
WL_TEST_MAIN(AppStateTest)
#include "tst_AppState.moc"
