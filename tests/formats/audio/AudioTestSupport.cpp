#include "AudioTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest/QtTest>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace wl::test {

namespace {

void writeFrames(const QString& path, int sampleRate, int channels, int format, const std::vector<float>& interleaved)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error(std::string("cannot write test sound: ") + sf_strerror(nullptr));
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    sf_close(file);
    if (written != frames)
        throw std::runtime_error("short write of test sound");
}

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + " failed: " + QString::fromUtf8(process.readAllStandardError())).toStdString());
    return process.readAllStandardOutput();
}

} // namespace

void writeSine(const QString& path, int sampleRate, int channels, double seconds, bool floatSamples)
{
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / sampleRate));
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
    }
    writeFrames(path, sampleRate, channels, floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16, samples);
}

void writeMonoFloat(const QString& path, int sampleRate, const std::vector<float>& samples)
{
    writeFrames(path, sampleRate, 1, SF_FORMAT_FLOAT, samples);
}

ProbedAudio probeAudio(const QString& path)
{
    const QByteArray json = run(QStringLiteral("ffprobe"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
                                 QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate:format=duration"),
                                 QStringLiteral("-of"), QStringLiteral("json"), path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    if (streams.size() != 1)
        throw std::runtime_error("ffprobe found no audio stream");
    const QJsonObject stream = streams.first().toObject();
    ProbedAudio probed;
    probed.codecName = stream.value(QStringLiteral("codec_name")).toString();
    probed.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
    probed.channels = stream.value(QStringLiteral("channels")).toInt();
    probed.bitRate = stream.value(QStringLiteral("bit_rate")).toString().toLongLong();
    probed.duration = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return probed;
}

std::vector<ProbedPacket> probePackets(const QString& path)
{
    const QByteArray json = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                            QStringLiteral("packet=pos,size"), QStringLiteral("-of"), QStringLiteral("json"), path});
    std::vector<ProbedPacket> packets;
    const QJsonArray array = QJsonDocument::fromJson(json).object().value(QStringLiteral("packets")).toArray();
    for (const QJsonValue& value : array) {
        const QJsonObject packet = value.toObject();
        packets.push_back({packet.value(QStringLiteral("pos")).toString().toLongLong(), packet.value(QStringLiteral("size")).toString().toLongLong()});
    }
    return packets;
}

std::vector<std::int16_t> decodeWithFfmpeg(const QString& path)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                          QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
                                                          QStringLiteral("1"), QStringLiteral("-")});
    std::vector<std::int16_t> samples(static_cast<std::size_t>(raw.size()) / 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

double rootMeanSquare(const std::vector<std::int16_t>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (std::int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double zeroCrossingsPerSecond(const std::vector<std::int16_t>& samples, int sampleRate)
{
    // With hysteresis, so that coding noise around zero does not count as crossings.
    constexpr int threshold = 1000;
    int crossings = 0;
    int side = 0;
    for (std::int16_t s : samples) {
        const int now = s > threshold ? 1 : s < -threshold ? -1 : 0;
        if (now != 0 && side != 0 && now != side)
            ++crossings;
        if (now != 0)
            side = now;
    }
    return samples.empty() ? 0 : crossings * static_cast<double>(sampleRate) / static_cast<double>(samples.size());
}

} // namespace wl::test
