#include "app/SourceBoxViewModel.h"
#include "platform/Settings.h"
#include "screens/common/DialogFileChooser.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using wl::FileChooserRequest;
using wl::SourceBoxViewModel;
using wl::TripSource;

class SourceBoxViewModelTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private slots:
    // "volume" until a mode is picked; a picked mode is kept across launches.
    void modeIsKeptInTheSettings()
    {
        const QString file = m_folder.filePath(QStringLiteral("mode.ini"));
        {
            wl::Settings settings(file);
            SourceBoxViewModel box(&settings);
            QCOMPARE(box.selectedModeText(), QStringLiteral("volume"));
            QCOMPARE(box.selectedModeTitle(), QStringLiteral("Open Mounted Volume"));
            QCOMPARE(box.selectedModeSymbol(), QStringLiteral("externaldrive"));
            QVERIFY(!settings.contains(QStringLiteral("selectedLoadingMode")));
            QSignalSpy spy(&box, &SourceBoxViewModel::selectedModeChanged);
            box.setSelectedModeText(QStringLiteral("singleFile"));
            box.setSelectedModeText(QStringLiteral("floppy"));
            QCOMPARE(spy.count(), 1);
            settings.sync();
        }
        wl::Settings settings(file);
        SourceBoxViewModel box(&settings);
        QCOMPARE(box.selectedModeText(), QStringLiteral("singleFile"));
        QCOMPARE(box.selectedModeTitle(), QStringLiteral("Open Single Trip File"));
        settings.setValue(QStringLiteral("selectedLoadingMode"), QStringLiteral("Directory"));
        QCOMPARE(box.selectedModeText(), QStringLiteral("volume"));
    }

    void menuOffersTheFourModesInOrder()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("menu.ini")));
        SourceBoxViewModel box(&settings);
        QStringList titles;
        QStringList symbols;
        for (const QVariant& mode : box.modes()) {
            titles << mode.toMap().value(QStringLiteral("title")).toString();
            symbols << mode.toMap().value(QStringLiteral("symbol")).toString();
        }
        QCOMPARE(titles,
            (QStringList { "Connect MTP Device", "Open Mounted Volume", "Open Directory", "Open Single Trip File" }));
        QCOMPARE(symbols, (QStringList { "cable.connector", "externaldrive", "folder", "doc" }));
    }

    void loadOpensThePanelOfTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("folderPanel");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::newRow("volume") << "volume" << true << "Open Mounted Volume" << int(TripSource::Kind::volume);
        QTest::newRow("directory") << "directory" << true << "Open Directory" << int(TripSource::Kind::directory);
        QTest::newRow("single file") << "singleFile" << false << "Open Single Trip File"
                                     << int(TripSource::Kind::singleFile);
    }

    // "Load" opens the matching panel; a confirmed panel loads that source, a cancelled one
    // loads nothing.
    void loadOpensThePanelOfTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, folderPanel);
        QFETCH(QString, title);
        QFETCH(int, kind);
        wl::Settings settings(m_folder.filePath(QStringLiteral("load-") + mode + QStringLiteral(".ini")));
        SourceBoxViewModel box(&settings);
        wl::test::ScriptedFileChooser chooser;
        wl::test::RecordingSourceLoader loader;
        QVERIFY(!box.canLoad());
        box.setFileChooser(&chooser, &chooser);
        QVERIFY(!box.canLoad());
        box.setLoader(&loader);
        QVERIFY(box.canLoad());
        box.setSelectedModeText(mode);

        const QUrl chosen = QUrl::fromLocalFile(QStringLiteral("/media/rider/ZUMO"));
        chooser.answers = { std::nullopt, chosen };
        box.load();
        QCOMPARE(chooser.requests.size(), 1);
        QVERIFY(loader.sources.isEmpty());
        box.load();
        QCOMPARE(chooser.requests.size(), 2);
        const FileChooserRequest& request = chooser.requests.constLast();
        QCOMPARE(request.kind == FileChooserRequest::Kind::openFolder, folderPanel);
        QCOMPARE(request.title, title);
        QCOMPARE(request.nameFilters.isEmpty(), folderPanel);
        QCOMPARE(loader.sources.size(), 1);
        QCOMPARE(int(loader.sources.constFirst().kind()), kind);
        QCOMPARE(loader.sources.constFirst().path(), chosen);
        QCOMPARE(loader.mtpLoads, 0);
    }

    void loadOverMTPStartsAtOnce()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("mtp.ini")));
        SourceBoxViewModel box(&settings);
        wl::test::ScriptedFileChooser chooser;
        wl::test::RecordingSourceLoader loader;
        box.setFileChooser(&chooser, &chooser);
        box.setLoader(&loader);
        box.setSelectedModeText(QStringLiteral("mtp"));
        box.load();
        QCOMPARE(loader.mtpLoads, 1);
        QVERIFY(chooser.requests.isEmpty());
    }

    // The app's chooser hands each request to its dialog once; a newer request or the end
    // of the chooser answers a waiting one with nothing, so no caller waits forever.
    void dialogChooserAnswersEveryRequestOnce()
    {
        QList<std::optional<QUrl>> answers;
        auto chooser = std::make_unique<wl::DialogFileChooser>();
        QSignalSpy folderSpy(chooser.get(), &wl::DialogFileChooser::folderRequested);
        QSignalSpy fileSpy(chooser.get(), &wl::DialogFileChooser::fileRequested);
        const auto record = [&answers](std::optional<QUrl> answer) { answers.append(answer); };

        chooser->choose({ FileChooserRequest::Kind::openFolder, QStringLiteral("Open Directory"), {} }, record);
        QCOMPARE(folderSpy.count(), 1);
        QCOMPARE(folderSpy.constFirst().constFirst().toString(), QStringLiteral("Open Directory"));
        QVERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(QStringLiteral("/trips")));
        chooser->accept(QUrl::fromLocalFile(QStringLiteral("/again"))); // nobody waits any more
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.constFirst(), QUrl::fromLocalFile(QStringLiteral("/trips")));

        chooser->choose(
            { FileChooserRequest::Kind::openFile, QStringLiteral("a"), { QStringLiteral("*.trip") } }, record);
        chooser->choose({ FileChooserRequest::Kind::openFile, QStringLiteral("b"), {} }, record);
        QCOMPARE(fileSpy.count(), 2);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(1), std::nullopt);
        chooser->reject();
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers.at(2), std::nullopt);

        chooser->choose({ FileChooserRequest::Kind::openFile, QStringLiteral("c"), {} }, record);
        chooser->accept(QUrl()); // an empty answer is no choice
        QCOMPARE(answers.size(), 4);
        QCOMPARE(answers.at(3), std::nullopt);

        chooser->choose({ FileChooserRequest::Kind::openFile, QStringLiteral("d"), {} }, record);
        chooser.reset();
        QCOMPARE(answers.size(), 5);
        QCOMPARE(answers.at(4), std::nullopt);
    }
};

WL_TEST_MAIN(SourceBoxViewModelTest)
#include "tst_SourceBoxViewModel.moc"
