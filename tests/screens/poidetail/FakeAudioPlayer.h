#pragma once

#include "screens/poidetail/POIAudioPlayer.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace wl::test {

// Players that play nothing: each records what it was asked, and the test ends the sound or
// makes it fail. A file whose name contains "broken" fails as the real player would.
class FakeAudioPlayer : public POIAudioPlayer {
public:
    struct Log {
        QStringList played;
        int stops = 0;
        QPointer<FakeAudioPlayer> current;
    };

    explicit FakeAudioPlayer(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }

    void play(const GuardedPath& file) override
    {
        const QString& path = file.path;
        m_log->played.append(path);
        m_log->current = this;
        if (path.contains(QStringLiteral("broken")))
            emit failed(QStringLiteral("Could not decode the file."));
    }
    void stop() override { ++m_log->stops; }

    void end() { emit finished(); }
    void fail(const QString& reason) { emit failed(reason); }

    // Installs fake players for the process's POI screens; returns their shared log.
    static std::shared_ptr<Log> install()
    {
        auto log = std::make_shared<Log>();
        POIAudioPlayers::setFactory([log] { return std::make_unique<FakeAudioPlayer>(log); });
        return log;
    }

private:
    std::shared_ptr<Log> m_log;
};

} // namespace wl::test
