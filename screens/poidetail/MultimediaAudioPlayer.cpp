#include "screens/poidetail/MultimediaAudioPlayer.h"

#include "formats/poi/POIPackageGPIBuilder.h"

#include <QUrl>

#include <mutex>

namespace wl {

MultimediaAudioPlayer::MultimediaAudioPlayer(QObject* parent)
    : POIAudioPlayer(parent)
{
    m_player.setAudioOutput(&m_output);
    connect(&m_player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString& message) {
            report(false, message.isEmpty() ? QStringLiteral("The file cannot be played.") : message);
        });
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            report(true, QString());
        else if (status == QMediaPlayer::InvalidMedia)
            report(false, m_player.errorString().isEmpty() ? QStringLiteral("The file is not playable audio.")
                                                           : m_player.errorString());
    });
}

MultimediaAudioPlayer::~MultimediaAudioPlayer()
{
    m_active = false;
    m_player.stop();
}

void MultimediaAudioPlayer::play(const GuardedPath& file)
{
    m_active = true;
    m_player.setSourceDevice(nullptr);
    m_soundBuffer.close();
    // Read whole through the guarded read (a package's sound holds a few megabytes at most):
    // the player never opens the path itself, which would wait on a FIFO, follow a link out
    // of the package, or follow a file that keeps growing for as long as it grows.
    QString refusal;
    std::optional<QByteArray> bytes = tryReadRegularFile(file, POIPackageGPIBuilder::maximumAudioFileSize, refusal);
    if (!bytes) {
        report(false, refusal);
        return;
    }
    m_soundBuffer.setData(std::move(*bytes));
    m_soundBuffer.open(QIODevice::ReadOnly);
    // The URL only tells the player what kind of sound the bytes hold.
    m_player.setSourceDevice(&m_soundBuffer, QUrl::fromLocalFile(file.path));
    if (m_active)
        m_player.play();
}

void MultimediaAudioPlayer::stop()
{
    m_active = false;
    m_player.stop();
}

void MultimediaAudioPlayer::report(bool ended, const QString& reason)
{
    if (!m_active)
        return;
    m_active = false;
    if (ended)
        emit finished();
    else
        emit failed(reason);
}

namespace POIAudioPlayers {

namespace {

std::mutex factoryLock;

POIAudioPlayerFactory& installedFactory()
{
    static POIAudioPlayerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<POIAudioPlayer> make()
{
    POIAudioPlayerFactory factory;
    {
        const std::lock_guard lock(factoryLock);
        factory = installedFactory();
    }
    if (factory)
        return factory();
    return std::make_unique<MultimediaAudioPlayer>();
}

void setFactory(POIAudioPlayerFactory factory)
{
    const std::lock_guard lock(factoryLock);
    installedFactory() = std::move(factory);
}

} // namespace POIAudioPlayers

} // namespace wl
