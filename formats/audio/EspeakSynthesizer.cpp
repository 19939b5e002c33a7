#include "formats/audio/EspeakSynthesizer.h"

#include <QByteArray>

#include <espeak-ng/speak_lib.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace wl {

namespace {

// The library's engine is process-global state; this is its one guard and the memory of
// whether it started. Nothing else of the program is kept here.
struct EngineState {
    std::mutex mutex;
    bool started = false;
    int sampleRate = 0;
};

EngineState& engine()
{
    static EngineState state;
    return state;
}

constexpr char defaultVoice[] = "en";
// Larger chunks mean fewer callbacks; the speech is written to a file, not played live.
constexpr int bufferMilliseconds = 500;

// Call with the engine's mutex held.
void startEngine(EngineState& state)
{
    if (state.started)
        return;
    // DONT_EXIT: without it the library ends the process when its data is missing.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, bufferMilliseconds, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        throw std::runtime_error("the espeak-ng speech engine could not start (is espeak-ng-data installed?)");
    state.sampleRate = rate;
    state.started = true;
}

int deliverSamples(short* samples, int count, espeak_EVENT* events)
{
    if (!events || !events->user_data)
        return 0;
    const auto& sink = *static_cast<const EspeakSynthesizer::SampleSink*>(events->user_data);
    // Nothing may unwind through the C library; a failing sink stops the synthesis instead.
    try {
        if (!samples)
            sink(nullptr, 0);
        else if (count > 0)
            sink(reinterpret_cast<const std::int16_t*>(samples), count);
    } catch (...) {
        return 1;
    }
    return 0;
}

} // namespace

int EspeakSynthesizer::sampleRate()
{
    EngineState& state = engine();
    std::lock_guard lock(state.mutex);
    startEngine(state);
    return state.sampleRate;
}

void EspeakSynthesizer::speak(const QString& text, const std::optional<QString>& voice, const SampleSink& sink)
{
    EngineState& state = engine();
    std::lock_guard lock(state.mutex);
    startEngine(state);

    const QByteArray voiceName = voice ? voice->toUtf8() : QByteArray(defaultVoice);
    if (espeak_SetVoiceByName(voiceName.constData()) != EE_OK)
        throw std::runtime_error("the voice \"" + voiceName.toStdString() + "\" is not installed");
    // Set on every call: an earlier caller may have left another rate in the shared engine.
    espeak_SetParameter(espeakRATE, espeakRATE_NORMAL, 0);
    espeak_SetSynthCallback(deliverSamples);

    // Plain UTF-8 text only: no SSML and no phoneme flags, so the text cannot steer the engine.
    const QByteArray utf8 = text.toUtf8();
    const espeak_ERROR status = espeak_Synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, const_cast<SampleSink*>(&sink));
    if (status != EE_OK)
        throw std::runtime_error("espeak-ng could not synthesise the text (status " + std::to_string(status) + ")");
    // The engine ends with a null chunk; repeat the end mark in case it did not, the sink ignores a second one.
    sink(nullptr, 0);
}

} // namespace wl
