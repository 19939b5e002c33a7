// The app's file chooser with its real panel in a window, driven by clicks as a user would:
// a folder panel chooses the folder it shows (one holding only files, an empty one) or the
// folder selected in it; panels start in the home folder, then where the last choice of a
// panel of their kind was made, also in a chooser made later over the same settings; an open
// panel of several files takes every selected file; a save panel asks before it replaces a
// file; a typed path of a file is chosen; folder panels make new folders.
#include "platform/Settings.h"
#include "screens/common/DialogFileChooser.h"
#include "tests/screens/library/LibraryFolderNameRows.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <optional>

using wl::FileChooserRequest;
using wl::test::centreOf;
using wl::test::findShownItem;
using wl::test::isShown;

namespace {

FileChooserRequest request(FileChooserRequest::Kind kind, const QString& folder = {})
{
    FileChooserRequest request;
    request.kind = kind;
    request.title = QStringLiteral("Choose");
    if (!folder.isEmpty())
        request.folder = QUrl::fromLocalFile(folder);
    return request;
}

} // namespace

class FileChooserPanelsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<wl::Settings> settings;
    std::unique_ptr<wl::DialogFileChooser> chooser;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* panels = nullptr;
    std::optional<QList<QUrl>> answer;

    QString home(const QString& path = {}) const { return path.isEmpty() ? m_home.path() : m_home.filePath(path); }

    QQuickItem* shown(const QString& name) { return findShownItem(window.get(), name); }

    void click(QQuickItem* item, Qt::KeyboardModifiers modifiers = {})
    {
        QVERIFY(item);
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, modifiers, centreOf(item));
    }

    // Asks for locations and waits until the panel lists the folder it starts in.
    void ask(const FileChooserRequest& asked)
    {
        answer.reset();
        chooser->chooseFiles(asked, [this](QList<QUrl> chosen) { answer = chosen; });
        QTRY_VERIFY(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY(!chooser->browser()->isListing());
    }

    // The row of that name, once the panel shows it.
    QQuickItem* row(const QString& name)
    {
        QQuickItem* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = shown(QStringLiteral("chooserRow_") + name)) != nullptr; });
        return found;
    }

    bool confirmEnabled()
    {
        QQuickItem* button = shown(QStringLiteral("chooserConfirmButton"));
        return button && button->isEnabled();
    }

    void makeChooser()
    {
        if (panels) {
            delete panels;
            panels = nullptr;
        }
        chooser = std::make_unique<wl::DialogFileChooser>();
        chooser->setSettings(settings.get());
        wl::test::failOnQmlWarnings();
        QQmlComponent component(engine.get());
        component.setData("import Wanderloom.Common\nFileChooserPanels {}", QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QObject* created = component.createWithInitialProperties(
            { { QStringLiteral("chooser"), QVariant::fromValue(static_cast<QObject*>(chooser.get())) } });
        QVERIFY2(created, qPrintable(component.errorString()));
        panels = qobject_cast<QQuickItem*>(created);
        QVERIFY(panels);
        panels->setParent(window.get());
        panels->setParentItem(window->contentItem());
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QCOMPARE(QDir::homePath(), m_home.path());
    }

    void init()
    {
        settings = std::make_unique<wl::Settings>(home(QStringLiteral(".chooser-settings.ini")));
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window = std::make_unique<QQuickWindow>();
        window->resize(900, 640);
        makeChooser();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        delete panels;
        panels = nullptr;
        chooser.reset();
        window.reset();
        engine.reset();
        settings.reset();
        QFile::remove(home(QStringLiteral(".chooser-settings.ini")));
    }

    // "Open Directory" of a folder that holds only trip files and the download folder panel
    // of an empty folder: the folder shown is chosen; its files are listed but not taken.
    void aFolderPanelChoosesTheFolderItShows_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("only files") << "trips" << QStringList { "Alps.trip", "Dolomites.trip" }
                                    << "chooser-folder-of-files";
        QTest::newRow("empty") << "downloads" << QStringList {} << "chooser-folder-empty";
    }
    void aFolderPanelChoosesTheFolderItShows()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, files);
        QFETCH(QString, screenshot);
        const QString path = home(folder);
        QVERIFY(QDir().mkpath(path));
        for (const QString& file : files)
            wl::test::writeFile(path + QLatin1Char('/') + file, "x");

        FileChooserRequest asked = request(FileChooserRequest::Kind::openFolder, path);
        asked.acceptLabel = QStringLiteral("Download Here");
        ask(asked);
        QCOMPARE(chooser->browser()->names(), files);
        QCOMPARE(shown(QStringLiteral("chooserConfirmButton"))->property("text").toString(),
            QStringLiteral("Download Here"));
        QVERIFY(confirmEnabled());
        QCOMPARE(isShown(shown(QStringLiteral("chooserEmptyText"))), files.isEmpty());
        if (!files.isEmpty()) {
            click(row(files.constFirst()));
            QCOMPARE(chooser->browser()->selectedCount(), 0);
        }
        wl::test::saveScreenshot(window.get(), screenshot);
        click(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, QList<QUrl> { QUrl::fromLocalFile(path) });
        QTRY_VERIFY(!shown(QStringLiteral("chooserConfirmButton")));
    }

    // The keyboard alone: the panel opens in its path field; Down goes on to the list, where
    // the arrows move the selection (Shift widens it where several files are asked for) and
    // Return takes it.
    void theKeyboardReachesThePathAndTheRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("keys"); // key codes, with Shift added as a high bit
        QTest::addColumn<QStringList>("chosen");
        constexpr int shift = 1 << 30;
        QTest::newRow("one file, down twice") << int(FileChooserRequest::Kind::openFile)
                                              << QList<int> { Qt::Key_Down, Qt::Key_Down } << QStringList { "b.gpx" };
        QTest::newRow("one file, down and back up")
            << int(FileChooserRequest::Kind::openFile) << QList<int> { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up }
            << QStringList { "a.gpx" };
        QTest::newRow("past the last row") << int(FileChooserRequest::Kind::openFile)
                                           << QList<int> { Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down }
                                           << QStringList { "c.gpx" };
        QTest::newRow("several files, shift widens")
            << int(FileChooserRequest::Kind::openFiles) << QList<int> { Qt::Key_Down, Qt::Key_Down | shift }
            << QStringList { "a.gpx", "b.gpx" };
    }
    void theKeyboardReachesThePathAndTheRows()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, chosen);
        const QString folder = home(QStringLiteral("rides"));
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : { "a.gpx", "b.gpx", "c.gpx" })
            wl::test::writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x");
        ask(request(FileChooserRequest::Kind(kind), folder));
        QVERIFY(row(QStringLiteral("a.gpx")));
        QTRY_VERIFY(window->activeFocusItem());
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("chooserPathField"));
        for (const int key : std::as_const(keys)) {
            const Qt::KeyboardModifiers modifiers = (key & (1 << 30)) ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::keyClick(window.get(), Qt::Key(key & ~(1 << 30)), modifiers);
        }
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("chooserList"));
        QList<QUrl> expected;
        for (const QString& name : std::as_const(chosen))
            expected.append(QUrl::fromLocalFile(folder + QLatin1Char('/') + name));
        QCOMPARE(chooser->browser()->chosen(), expected);
        wl::test::saveScreenshot(window.get(), QStringLiteral("chooser-keyboard"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
    }

    // A folder selected in the panel is chosen instead of the one shown; a double click
    // opens it, and then the one shown is chosen again.
    void aSelectedFolderIsChosenAndADoubleClickOpensIt()
    {
        QVERIFY(QDir().mkpath(home(QStringLiteral("media/ZUMO/GPX"))));
        ask(request(FileChooserRequest::Kind::openFolder, home(QStringLiteral("media"))));
        click(row(QStringLiteral("ZUMO")));
        QCOMPARE(chooser->browser()->selectedCount(), 1);
        QCOMPARE(chooser->browser()->chosen(), QList<QUrl> { QUrl::fromLocalFile(home(QStringLiteral("media/ZUMO"))) });
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, centreOf(row(QStringLiteral("ZUMO"))));
        QTRY_COMPARE(chooser->browser()->folder(), home(QStringLiteral("media/ZUMO")));
        QTRY_VERIFY(row(QStringLiteral("GPX")));
        QVERIFY(confirmEnabled());
        click(shown(QStringLiteral("chooserUpButton")));
        QTRY_COMPARE(chooser->browser()->folder(), home(QStringLiteral("media")));
        QTRY_VERIFY(row(QStringLiteral("ZUMO")));
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, centreOf(row(QStringLiteral("ZUMO"))));
        QTRY_COMPARE(chooser->browser()->folder(), home(QStringLiteral("media/ZUMO")));
        QTRY_VERIFY(!chooser->browser()->isListing());
        click(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, QList<QUrl> { QUrl::fromLocalFile(home(QStringLiteral("media/ZUMO"))) });
    }

    // Panels start in the home folder; then where the last choice of a panel of their kind
    // was made, also in a chooser made later over the same settings (the app started again;
    // a folder panel keeps a folder of its own); a cancelled panel changes nothing; a last
    // folder that is gone gives the nearest folder above it.
    void panelsStartInTheHomeFolderThenWhereTheLastChoiceWasMade()
    {
        QVERIFY(QDir().mkpath(home(QStringLiteral("rides/2026"))));
        wl::test::writeFile(home(QStringLiteral("rides/2026/alps.gpx")), "x");

        ask(request(FileChooserRequest::Kind::openFile));
        QCOMPARE(chooser->browser()->folder(), home());
        QCOMPARE(shown(QStringLiteral("chooserPathField"))->property("text").toString(), home());
        QVERIFY(chooser->browser()->goTo(home(QStringLiteral("rides/2026"))));
        QTRY_VERIFY(row(QStringLiteral("alps.gpx")));
        click(row(QStringLiteral("alps.gpx")));
        QVERIFY(confirmEnabled());
        click(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_COMPARE(*answer, QList<QUrl> { QUrl::fromLocalFile(home(QStringLiteral("rides/2026/alps.gpx"))) });

        makeChooser();
        ask(request(FileChooserRequest::Kind::openFolder));
        QCOMPARE(chooser->browser()->folder(), home());
        QVERIFY(chooser->browser()->goTo(home(QStringLiteral("rides"))));
        QTRY_COMPARE(chooser->browser()->folder(), home(QStringLiteral("rides")));
        click(shown(QStringLiteral("chooserCancelButton")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, QList<QUrl> {});

        ask(request(FileChooserRequest::Kind::openFiles));
        QCOMPARE(chooser->browser()->folder(), home(QStringLiteral("rides/2026")));
        chooser->reject();
        QVERIFY(QDir(home(QStringLiteral("rides/2026"))).removeRecursively());
        ask(request(FileChooserRequest::Kind::openFiles));
        QCOMPARE(chooser->browser()->folder(), home(QStringLiteral("rides")));
        chooser->reject();
        ask(request(FileChooserRequest::Kind::openFolder));
        QCOMPARE(chooser->browser()->folder(), home());
        chooser->reject();
    }

    // A full path typed into the panel's field: a file the panel can take is chosen as if it
    // were clicked; a file outside its filters, one that is not there, or an entry that is no
    // regular file (which the list refuses too) stays marked for correcting, with why under
    // the field; a folder is shown.
    void aTypedPathOfAFileIsChosen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // empty: refused
        QTest::addColumn<QString>("shownFolder"); // a folder shown instead
        QTest::addColumn<QString>("refusal"); // "~" stands for the home folder
        const int open = int(FileChooserRequest::Kind::openFile);
        const int several = int(FileChooserRequest::Kind::openFiles);
        const int save = int(FileChooserRequest::Kind::saveFile);
        const QString notRegular = QStringLiteral("\u201C%1\u201D cannot be opened: not a regular file.");
        QTest::newRow("open") << open << "maps/alps.gpx" << "maps/alps.gpx" << "" << "";
        QTest::newRow("several") << several << "maps/alps.gpx" << "maps/alps.gpx" << "" << "";
        QTest::newRow("outside the filters") << open << "maps/notes.txt" << "" << ""
                                             << "\u201Cnotes.txt\u201D is not a kind of file this panel opens.";
        QTest::newRow("missing") << open << "maps/gone.gpx" << "" << "" << "There is no file at ~/maps/gone.gpx.";
        QTest::newRow("FIFO") << open << "maps/pipe.gpx" << "" << "" << notRegular.arg("pipe.gpx");
        QTest::newRow("socket") << open << "maps/socket.gpx" << "" << "" << notRegular.arg("socket.gpx");
        QTest::newRow("link to /dev/zero") << open << "maps/zero.gpx" << "" << "" << notRegular.arg("zero.gpx");
        QTest::newRow("folder") << open << "maps" << "" << "maps" << "";
        QTest::newRow("save, new") << save << "maps/new.gpx" << "maps/new.gpx" << "" << "";
        QTest::newRow("save, no folder") << save << "nowhere/new.gpx" << "" << "" << "There is no folder at ~/nowhere.";
        QTest::newRow("save over a FIFO")
            << save << "maps/pipe.gpx" << "" << "" << "\u201Cpipe.gpx\u201D cannot be replaced: not a regular file.";
    }
    void aTypedPathOfAFileIsChosen()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, shownFolder);
        QFETCH(QString, refusal);
        QVERIFY(QDir().mkpath(home(QStringLiteral("maps"))));
        wl::test::writeFile(home(QStringLiteral("maps/alps.gpx")), "x");
        wl::test::writeFile(home(QStringLiteral("maps/notes.txt")), "x");
        if (!QFileInfo::exists(home(QStringLiteral("maps/pipe.gpx")))) {
            WL_MAKE_HOSTILE_ENTRY(wl::test::HostileEntry::fifo, home(QStringLiteral("maps/pipe.gpx")));
            WL_MAKE_HOSTILE_ENTRY(wl::test::HostileEntry::socket, home(QStringLiteral("maps/socket.gpx")));
            WL_MAKE_HOSTILE_ENTRY(wl::test::HostileEntry::linkToDevZero, home(QStringLiteral("maps/zero.gpx")));
        }
        FileChooserRequest asked = request(FileChooserRequest::Kind(kind));
        asked.nameFilters = { QStringLiteral("GPX files (*.gpx)") };
        ask(asked);
        QQuickItem* field = shown(QStringLiteral("chooserPathField"));
        QVERIFY(field);
        field->forceActiveFocus();
        field->setProperty("text", QString());
        wl::test::typeText(window.get(), home(typed));
        QTest::keyClick(window.get(), Qt::Key_Return);
        if (!chosen.isEmpty()) {
            QTRY_VERIFY(answer.has_value());
            QCOMPARE(*answer, QList<QUrl> { QUrl::fromLocalFile(home(chosen)) });
            return;
        }
        if (!shownFolder.isEmpty()) {
            QTRY_COMPARE(chooser->browser()->folder(), home(shownFolder));
        } else {
            QTRY_VERIFY(field->property("refused").toBool());
            QTRY_VERIFY(shown(QStringLiteral("chooserPathRefusal")));
            QCOMPARE(shown(QStringLiteral("chooserPathRefusal"))->property("text").toString(),
                QString(refusal).replace(QLatin1Char('~'), home()));
            // Edited, the path is no longer marked, and the reason goes with the mark.
            wl::test::typeText(window.get(), QStringLiteral("x"));
            QTRY_VERIFY(!shown(QStringLiteral("chooserPathRefusal")));
        }
        QVERIFY(!answer.has_value());
        chooser->reject();
    }

    // A folder panel (the snapshot's destination) offers "New Folder": the prompt makes the
    // folder in the one shown and opens it, ready to be chosen.
    void aFolderPanelMakesANewFolder()
    {
        QVERIFY(QDir().mkpath(home(QStringLiteral("snapshots"))));
        ask(request(FileChooserRequest::Kind::openFolder, home(QStringLiteral("snapshots"))));
        QVERIFY(shown(QStringLiteral("chooserNewFolderButton")));
        click(shown(QStringLiteral("chooserNewFolderButton")));
        QTRY_VERIFY(shown(QStringLiteral("alertTextField")));
        wl::test::typeText(window.get(), QStringLiteral(" Zumo 2026 "));
        click(shown(QStringLiteral("alertButton_Create")));
        QTRY_COMPARE(chooser->browser()->folder(), home(QStringLiteral("snapshots/Zumo 2026")));
        QVERIFY(QFileInfo(home(QStringLiteral("snapshots/Zumo 2026"))).isDir());
        QTRY_VERIFY(!chooser->browser()->isListing());
        click(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, QList<QUrl> { QUrl::fromLocalFile(home(QStringLiteral("snapshots/Zumo 2026"))) });

        // An open panel of files has none.
        ask(request(FileChooserRequest::Kind::openFile, home(QStringLiteral("snapshots"))));
        QVERIFY(!shown(QStringLiteral("chooserNewFolderButton")));
        chooser->reject();
    }

    // "New Folder" takes the names the library areas take: a name that would land in the
    // working directory (":x"), leave the folder shown or show as blanks is refused and
    // told, and nothing is made anywhere.
    void newFolderRefusesWhatTheLibraryRefuses_data() { wl::test::addFolderNameRows(); }
    void newFolderRefusesWhatTheLibraryRefuses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, created);
        QFETCH(QString, error);
        const QString folder = home(QStringLiteral("names"));
        QVERIFY(QDir().mkpath(folder));
        ask(request(FileChooserRequest::Kind::openFolder, folder));
        click(shown(QStringLiteral("chooserNewFolderButton")));
        QTRY_VERIFY(shown(QStringLiteral("alertTextField")));
        // Set on the prompt's model, which the field shows: a tab or a line break cannot be
        // typed into the field.
        chooser->newFolderDialog()->setName(typed);
        click(shown(QStringLiteral("alertButton_Create")));
        if (created.isEmpty()) {
            QTRY_VERIFY(shown(QStringLiteral("alertButton_OK")));
            const QString told = shown(QStringLiteral("alertMessage"))->property("text").toString();
            QVERIFY2(told.contains(error), qPrintable(told));
            click(shown(QStringLiteral("alertButton_OK")));
            QTRY_VERIFY(!shown(QStringLiteral("alertButton_OK")));
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        } else {
            QTRY_COMPARE(chooser->browser()->folder(), folder + QLatin1Char('/') + created);
            QVERIFY(QDir(folder).removeRecursively());
        }
        QVERIFY2(!wl::test::madeInWorkingDirectory(typed), "made in the working directory");
        chooser->reject();
    }

    // "Upload Files to Device": one click makes a choice at once; control adds files, shift
    // takes a range; every selected file comes back in the list's order. Folders are opened,
    // not taken.
    void anOpenPanelOfSeveralFilesTakesEverySelectedFile()
    {
        QVERIFY(QDir().mkpath(home(QStringLiteral("up/sub"))));
        for (const char* name : { "a.gpx", "b.gpx", "c.gpx", "d.gpx" })
            wl::test::writeFile(home(QStringLiteral("up/")) + QLatin1String(name), "x");
        FileChooserRequest asked = request(FileChooserRequest::Kind::openFiles, home(QStringLiteral("up")));
        asked.acceptLabel = QStringLiteral("Upload");
        ask(asked);
        QCOMPARE(chooser->browser()->names(), (QStringList { "sub", "a.gpx", "b.gpx", "c.gpx", "d.gpx" }));
        QVERIFY(!confirmEnabled());
        click(row(QStringLiteral("sub")));
        QVERIFY(!confirmEnabled());
        click(row(QStringLiteral("c.gpx")));
        QTRY_VERIFY(confirmEnabled());
        click(row(QStringLiteral("a.gpx")), Qt::ControlModifier);
        QCOMPARE(chooser->browser()->selectedCount(), 2);
        wl::test::saveScreenshot(window.get(), QStringLiteral("chooser-upload-several"));
        click(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer,
            (QList<QUrl> { QUrl::fromLocalFile(home(QStringLiteral("up/a.gpx"))),
                QUrl::fromLocalFile(home(QStringLiteral("up/c.gpx"))) }));

        ask(asked);
        click(row(QStringLiteral("b.gpx")));
        click(row(QStringLiteral("d.gpx")), Qt::ShiftModifier);
        QCOMPARE(chooser->browser()->selectedCount(), 3);
        click(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->size(), 3);
        QCOMPARE(answer->constLast(), QUrl::fromLocalFile(home(QStringLiteral("up/d.gpx"))));
    }

    // An open panel lists a FIFO, a socket or a device under a name its filters take, but
    // offers it as nothing to choose: a click selects nothing, a double click and a typed path
    // choose nothing, and a range of rows over it takes only the files beside it.
    void anOpenPanelChoosesNothingThatIsNoFile_data()
    {
        QTest::addColumn<wl::test::HostileEntry>("entry");
        QTest::newRow("FIFO") << wl::test::HostileEntry::fifo;
        QTest::newRow("socket") << wl::test::HostileEntry::socket;
        QTest::newRow("link to /dev/zero") << wl::test::HostileEntry::linkToDevZero;
    }
    void anOpenPanelChoosesNothingThatIsNoFile()
    {
        QFETCH(wl::test::HostileEntry, entry);
        // A folder of each row's own: the home folder stays from one row to the next.
        const QString folder = QStringLiteral("themes-") + QString::number(int(entry));
        QVERIFY(QDir().mkpath(home(folder)));
        wl::test::writeFile(home(folder + QStringLiteral("/a.kmtf")), "x");
        WL_MAKE_HOSTILE_ENTRY(entry, home(folder + QStringLiteral("/b.kmtf")));
        wl::test::writeFile(home(folder + QStringLiteral("/c.kmtf")), "x");
        FileChooserRequest asked = request(FileChooserRequest::Kind::openFiles, home(folder));
        asked.nameFilters = { QStringLiteral("Theme files (*.kmtf)") };
        ask(asked);
        QCOMPARE(chooser->browser()->names(), (QStringList { "a.kmtf", "b.kmtf", "c.kmtf" }));
        click(row(QStringLiteral("b.kmtf")));
        QCOMPARE(chooser->browser()->selectedCount(), 0);
        QVERIFY(!confirmEnabled());
        QVERIFY(!chooser->browser()->activateRow(1));
        QVERIFY(!answer.has_value());
        click(row(QStringLiteral("a.kmtf")));
        click(row(QStringLiteral("c.kmtf")), Qt::ShiftModifier);
        QCOMPARE(chooser->browser()->selectedCount(), 2);
        chooser->reject();

        asked.kind = FileChooserRequest::Kind::openFile;
        ask(asked);
        QQuickItem* field = shown(QStringLiteral("chooserPathField"));
        QVERIFY(field);
        field->forceActiveFocus();
        field->setProperty("text", QString());
        wl::test::typeText(window.get(), home(folder + QStringLiteral("/b.kmtf")));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(field->property("refused").toBool());
        QVERIFY(!answer.has_value());
        chooser->reject();
    }

    // A save panel proposes its name and asks before it replaces a file of that name.
    void aSavePanelAsksBeforeItReplacesAFile()
    {
        QVERIFY(QDir().mkpath(home(QStringLiteral("dumps"))));
        wl::test::writeFile(home(QStringLiteral("dumps/Alps-dump.txt")), "old");
        FileChooserRequest asked = request(FileChooserRequest::Kind::saveFile, home(QStringLiteral("dumps")));
        asked.proposedName = QStringLiteral("Alps-dump.txt");
        ask(asked);
        QCOMPARE(shown(QStringLiteral("chooserNameField"))->property("text").toString(), QStringLiteral("Alps-dump.txt"));
        click(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY(shown(QStringLiteral("alertButton_Replace")));
        QVERIFY(!answer.has_value());
        QVERIFY(shown(QStringLiteral("alertMessage"))->property("text").toString().contains(QStringLiteral("Alps-dump.txt")));
        wl::test::saveScreenshot(window.get(), QStringLiteral("chooser-save-replace"));
        click(shown(QStringLiteral("alertButton_Cancel")));
        QTRY_VERIFY(!shown(QStringLiteral("alertButton_Cancel")));
        QVERIFY(!answer.has_value());
        click(shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY(shown(QStringLiteral("alertButton_Replace")));
        click(shown(QStringLiteral("alertButton_Replace")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, QList<QUrl> { QUrl::fromLocalFile(home(QStringLiteral("dumps/Alps-dump.txt"))) });
    }
};

WL_TEST_GUI_MAIN(FileChooserPanelsTest)
#include "tst_FileChooserPanels.moc"
