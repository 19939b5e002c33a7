#pragma once

#include "formats/audio/TemporaryAudioFile.h"
#include "platform/SerialExecutor.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace wl {

// Renders a text with the speech synthesizer into a PCM file, one rendering at a time.
// A recorder is made for one rendering and then dropped.
class TTSPCMRecorder {
public:
    class RenderError : public std::runtime_error {
    public:
        enum class Kind {
            fileOpenFailed,
            fileWriteFailed,
            noAudioDelivered,
            // The speech engine itself failed (not installed, unknown voice).
            synthesizerFailed,
        };

        static RenderError fileOpenFailed(const QString& underlying);
        static RenderError fileWriteFailed(const QString& underlying);
        static RenderError noAudioDelivered();
        static RenderError synthesizerFailed(const QString& underlying);

        Kind kind() const { return m_kind; }
        const std::optional<QString>& underlying() const { return m_underlying; }
        QString message() const { return QString::fromStdString(what()); }

    private:
        RenderError(Kind kind, const QString& message, std::optional<QString> underlying);

        Kind m_kind;
        std::optional<QString> m_underlying;
    };

    TTSPCMRecorder();

    // Speaks `text` with the named voice (the engine's default voice when none is given) at the
    // default rate into a new 32-bit float CAF file. Throws RenderError.
    QCoro::Task<TemporaryAudioFile> render(QString text, std::optional<QString> voice = std::nullopt);

    // Renders `text` and encodes it as the navigator's alert MP3 (mono, 44,100 Hz, 128 kbit/s).
    // The MP3 lives until the returned value is dropped; the PCM file is gone on return either
    // way. Errors of the rendering and of the encoder pass on unchanged.
    static QCoro::Task<TemporaryAudioFile> synthesizeMP3(QString text);

private:
    SerialExecutor m_executor;
};

} // namespace wl
