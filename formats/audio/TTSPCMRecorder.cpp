#include "formats/audio/TTSPCMRecorder.h"

#include "formats/audio/AudioFileError.h"
#include "formats/audio/EspeakSynthesizer.h"
#include "formats/audio/MP3Encoder.h"
#include "formats/audio/PCMFileWriter.h"

#include <algorithm>
#include <memory>

namespace wl {

TTSPCMRecorder::RenderError::RenderError(Kind kind, const QString& message, std::optional<QString> underlying)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_underlying(std::move(underlying))
{
}

TTSPCMRecorder::RenderError TTSPCMRecorder::RenderError::fileOpenFailed(const QString& underlying)
{
    return RenderError(Kind::fileOpenFailed, QStringLiteral("Failed to create the TTS output file: ") + underlying, underlying);
}

TTSPCMRecorder::RenderError TTSPCMRecorder::RenderError::fileWriteFailed(const QString& underlying)
{
    return RenderError(Kind::fileWriteFailed, QStringLiteral("Failed to write the TTS output file: ") + underlying, underlying);
}

TTSPCMRecorder::RenderError TTSPCMRecorder::RenderError::noAudioDelivered()
{
    return RenderError(Kind::noAudioDelivered,
                       QStringLiteral("TTS produced no audio — the utterance may be empty or unsupported by the selected voice."),
                       std::nullopt);
}

TTSPCMRecorder::RenderError TTSPCMRecorder::RenderError::synthesizerFailed(const QString& underlying)
{
    return RenderError(Kind::synthesizerFailed, QStringLiteral("The speech synthesizer failed: ") + underlying, underlying);
}

namespace {

// What one rendering and the synthesizer's sample callback share. The engine calls back on
// the rendering's own thread, one chunk after another, so no lock is needed.
struct FileHolder {
    QString path;
    int sampleRate = 0;
    std::unique_ptr<PCMFileWriter> file;
    std::optional<QString> openError;
    std::optional<QString> writeError;
    bool wroteAnything = false;
    bool ended = false;

    void receive(const std::int16_t* samples, int count)
    {
        if (ended)
            return;
        if (!samples || count <= 0) {
            ended = true;
            return;
        }
        // After a failure the rest of the speech is consumed unused; the first failure is reported at the end.
        if (!file) {
            if (openError)
                return;
            try {
                file = std::make_unique<PCMFileWriter>(path, 1, sampleRate);
            } catch (const AudioFileError& error) {
                openError = error.message();
                return;
            }
        }
        if (writeError)
            return;
        try {
            file->write(samples, count);
            // The engine answers an empty or unspeakable text with a short run of pure silence;
            // that is no audio for an alert.
            wroteAnything = wroteAnything || std::any_of(samples, samples + count, [](std::int16_t s) { return s != 0; });
        } catch (const AudioFileError& error) {
            writeError = error.message();
        }
    }

    void finish()
    {
        if (!file)
            return;
        try {
            file->close();
        } catch (const AudioFileError& error) {
            if (!writeError)
                writeError = error.message();
        }
    }
};

} // namespace

TTSPCMRecorder::TTSPCMRecorder() : m_executor(QStringLiteral("TTSPCMRecorder")) {}

QCoro::Task<TemporaryAudioFile> TTSPCMRecorder::render(QString text, std::optional<QString> voice)
{
    // Named rather than a temporary inside the co_await: GCC 12 mishandles the lifetime of
    // temporaries with destructors in a suspending full-expression.
    auto job = [text = std::move(text), voice = std::move(voice)]() -> TemporaryAudioFile {
        std::optional<TemporaryAudioFile> output;
        try {
            output = TemporaryAudioFile::create(QStringLiteral("speech"), QStringLiteral(".caf"));
        } catch (const std::runtime_error& error) {
            throw RenderError::fileOpenFailed(QString::fromStdString(error.what()));
        }
        FileHolder holder;
        holder.path = output->path();
        try {
            holder.sampleRate = EspeakSynthesizer::sampleRate();
            EspeakSynthesizer::speak(text, voice, [&holder](const std::int16_t* samples, int count) { holder.receive(samples, count); });
        } catch (const std::runtime_error& error) {
            throw RenderError::synthesizerFailed(QString::fromStdString(error.what()));
        }
        holder.finish();
        if (holder.openError)
            throw RenderError::fileOpenFailed(*holder.openError);
        if (holder.writeError)
            throw RenderError::fileWriteFailed(*holder.writeError);
        if (!holder.wroteAnything)
            throw RenderError::noAudioDelivered();
        return *output;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<TemporaryAudioFile> TTSPCMRecorder::synthesizeMP3(QString text)
{
    TTSPCMRecorder recorder;
    // The PCM file's folder is removed when `speech` goes, whether the encoding succeeds or throws.
    TemporaryAudioFile speech = co_await recorder.render(std::move(text));
    TemporaryAudioFile mp3 = TemporaryAudioFile::create(QStringLiteral("alert"), QStringLiteral(".mp3"));
    co_await MP3Encoder::encode(speech.path(), 128, 44100.0, mp3.path());
    co_return mp3;
}

} // namespace wl
