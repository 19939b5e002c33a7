// What a failed sound file says to the rider: which file (by its name; a working file of the
// app's own is not named), and why in plain words; the sound library's own words and the
// full path go to the log only.
#include "formats/audio/AudioFileError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest/QtTest>

using wl::AudioFileError;

// Lets QTest carry the kind as a column of the data table.
Q_DECLARE_METATYPE(AudioFileError::Kind)

class AudioFileErrorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Each row pairs a raw reason with the sentence expected from it. The library's prefix up to
    // the colon goes, the first letter becomes small, and the sentence ends in a single full stop.
    void saysWhatHappenedInPlainWords_data()
    {
        QTest::addColumn<AudioFileError::Kind>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");

        // Built from the machine's own temporary folder, so the path counts as a working file
        // wherever the test runs.
        const QString working = QDir::tempPath() + QStringLiteral("/wl-sounds-x1/voice-0007.wav");
        QTest::newRow("working file, system error")
            << AudioFileError::Kind::openFailed << working
            << QStringLiteral("System error : No such file or directory.")
            << QStringLiteral("Could not open the sound's working file: no such file or directory.");
        // Beyond the prefix, the aside "(possibly a pipe?)" must go too, along with the space
        // before it.
        QTest::newRow("working file, aside in brackets")
            << AudioFileError::Kind::writeFailed << working
            << QStringLiteral("Error : Bad file descriptor (possibly a pipe?).")
            << QStringLiteral("Could not write the sound's working file: bad file descriptor.");
        QTest::newRow("the rider's own file") << AudioFileError::Kind::readFailed
                                              << QStringLiteral("/home/rider/Sounds/Bell.wav")
                                              << QStringLiteral("Format not recognised.")
                                              << QStringLiteral("Could not read the audio file “Bell.wav”: format not "
                                                                "recognised.");
        // Without a reason the colon must go as well, and the sentence closes right after the file
        // name.
        QTest::newRow("no reason") << AudioFileError::Kind::writeFailed << QStringLiteral("/home/rider/Out.mp3")
                                   << QString() << QStringLiteral("Could not write the audio file “Out.mp3”.");
    }
    // The log line has to be announced before the error is built, since ignoreMessage matches only
    // messages that come later, and the test fails if none does. Path and reason are escaped
    // because their dots and brackets would otherwise act as pattern signs. The pattern is tied to
    // the end of the line only; an empty reason expects "(/home/rider/Out.mp3: )".
    void saysWhatHappenedInPlainWords()
    {
        QFETCH(AudioFileError::Kind, kind);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        // The log keeps the place and the library's words.
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(QRegularExpression::escape(QStringLiteral("(") + path + QStringLiteral(": ") + reason
                + QStringLiteral(")"))
                + QStringLiteral("$")));
        const AudioFileError error(kind, path, reason);
        QCOMPARE(error.message(), message);
        // The path and the reason must come back unchanged; only the message is reworded.
        QCOMPARE(error.path(), path);
        QCOMPARE(error.reason(), reason);
    }
};

WL_TEST_MAIN(AudioFileErrorTest)
#include "tst_AudioFileError.moc"
