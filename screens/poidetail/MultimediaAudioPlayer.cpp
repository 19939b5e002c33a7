#include "screens/poidetail/MultimediaAudioPlayer.h"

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

void MultimediaAudioPlayer::play(const QString& path)
{
    m_active = true;
    m_player.setSource(QUrl::fromLocalFile(path));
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
