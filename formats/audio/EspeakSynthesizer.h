#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace wl {

// Speech through the espeak-ng library in its synchronous mode. The library keeps one
// engine per process (voice, rate and callback are process-wide), so every synthesis
// in the process runs under one lock, one after another.
class EspeakSynthesizer {
public:
    // Receives the speech as it is made: mono 16-bit samples at sampleRate(). A call with
    // no samples (null, 0) marks the end of the speech.
    using SampleSink = std::function<void(const std::int16_t* samples, int count)>;

    // Speaks `text` with the named voice, or the default voice when none is given, at the
    // default rate. The text is spoken as plain text: markup and phoneme input stay off.
    // Blocks until the speech is complete. Throws std::runtime_error when the engine
    // cannot start, the voice is unknown or synthesis fails.
    static void speak(const QString& text, const std::optional<QString>& voice, const SampleSink& sink);

    // The rate of the samples the engine delivers. Throws like speak() when it cannot start.
    static int sampleRate();
};

} // namespace wl
