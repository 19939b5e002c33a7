#pragma once

#include "formats/audio/TemporaryAudioFile.h"
#include "tests/support/TestSupport.h"

#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace wl::test {

// Holds scripted speech renderings until the test opens it; from then on they finish at once.
class SpeechGate {
public:
    SpeechGate() { m_promise.start(); }
    ~SpeechGate() { open(); }

    void open()
    {
        if (!m_future.isFinished())
            m_promise.finish();
    }
    QFuture<void> opened() const { return m_future; }

private:
    QPromise<void> m_promise;
    QFuture<void> m_future = m_promise.future();
};

// A spoken alert that waits for the gate: a small MP3-like file, its path noted in `made`.
inline QCoro::Task<TemporaryAudioFile> gatedSpeech(SpeechGate* gate, QStringList* made)
{
    TemporaryAudioFile file = TemporaryAudioFile::create(QStringLiteral("test-speech"), QStringLiteral(".mp3"));
    made->append(file.path());
    writeFile(file.path(), QByteArray("ID3"));
    co_await gate->opened();
    co_return file;
}

} // namespace wl::test
