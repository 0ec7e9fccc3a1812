#include "calls/ToneSounds.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace Tones {

const Sequence ringtone {{660, 0, 0.16}, {880, 0.18, 0.16}, {660, 0.55, 0.16}, {880, 0.73, 0.16}};
const Sequence ringback {{440, 0, 1.2}, {480, 0, 1.2}};
const Sequence connected {{523, 0, 0.1}, {784, 0.12, 0.16}};
const Sequence joined {{587, 0, 0.09}, {880, 0.1, 0.12}};
const Sequence left {{880, 0, 0.09}, {587, 0.1, 0.12}};
const Sequence busy {{480, 0, 0.18}, {480, 0.3, 0.18}, {480, 0.6, 0.18}};
const Sequence ended {{784, 0, 0.12}, {523, 0.15, 0.22}};

double length(const Sequence &tones)
{
    double end = 0;
    for (const Tone &tone : tones)
        end = std::max(end, tone.start + tone.duration);
    return end;
}

int renderRate(int outputRate)
{
    return outputRate > 0 ? outputRate : defaultRate;
}

std::vector<float> render(const Sequence &tones, double volume, int rate)
{
    const auto frames = qint64(rate * length(tones)) + 1;
    std::vector<float> samples(size_t(frames), 0.0f);
    const auto fade = qint64(0.02 * rate);
    for (const Tone &tone : tones) {
        const auto first = qint64(tone.start * rate);
        const auto count = qint64(tone.duration * rate);
        const double omega = 2 * std::numbers::pi * tone.frequency;
        for (qint64 j = 0; j < count && first + j < frames; ++j) {
            const double envelope =
                fade > 0 ? std::min(double(std::min({j, count - j, fade})) / double(fade), 1.0) : 1.0;
            samples[size_t(first + j)] += float(std::sin(omega * double(j) / rate) * envelope * volume);
        }
    }
    return samples;
}

QByteArray encode(const std::vector<float> &samples, const QAudioFormat &format)
{
    const int channels = std::max(format.channelCount(), 1);
    const int width = format.bytesPerSample();
    QByteArray bytes(qsizetype(samples.size()) * channels * width, Qt::Uninitialized);
    char *out = bytes.data();
    for (const float sample : samples) {
        const double value = std::clamp(double(sample), -1.0, 1.0);
        for (int channel = 0; channel < channels; ++channel) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8: {
                const auto v = quint8(std::lround(128 + value * 127));
                std::memcpy(out, &v, sizeof v);
                break;
            }
            case QAudioFormat::Int16: {
                const auto v = qint16(std::lround(value * 32767));
                std::memcpy(out, &v, sizeof v);
                break;
            }
            case QAudioFormat::Int32: {
                const auto v = qint32(std::llround(value * 2147483647.0));
                std::memcpy(out, &v, sizeof v);
                break;
            }
            case QAudioFormat::Float: {
                const auto v = float(value);
                std::memcpy(out, &v, sizeof v);
                break;
            }
            default:
                return {};
            }
            out += width;
        }
    }
    return bytes;
}

qint64 Queue::add(qint64 now, double seconds)
{
    // Queued audio that has played by now no longer delays what comes next.
    const qint64 start = m_end == 0 ? now : std::max(now, m_end);
    m_end = std::max<qint64>(start + qint64(std::ceil(seconds * 1000)), 1);
    return stopAt();
}

} // namespace Tones

namespace {

// What the sink pulls: the queued sequences in order, then silence until it is stopped.
class ToneBuffer final : public QIODevice {
public:
    void reset(const QByteArray &silentFrame)
    {
        m_queued.clear();
        m_silentFrame = silentFrame;
        if (!isOpen())
            open(QIODevice::ReadOnly);
    }
    void append(const QByteArray &bytes) { m_queued += bytes; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_queued.size() + QIODevice::bytesAvailable() + 4096; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 taken = std::min<qint64>(maxSize, m_queued.size());
        std::memcpy(data, m_queued.constData(), size_t(taken));
        m_queued.remove(0, taken);
        const qint64 frame = m_silentFrame.size();
        qint64 filled = taken;
        if (frame > 0) {
            while (maxSize - filled >= frame) {
                std::memcpy(data + filled, m_silentFrame.constData(), size_t(frame));
                filled += frame;
            }
        }
        return filled;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_queued;
    QByteArray m_silentFrame;
};

// The system's default audio output through a QAudioSink, mono float where the device takes it.
class SinkToneOutput final : public ToneOutput {
public:
    int sampleRate() override { return QMediaDevices::defaultAudioOutput().preferredFormat().sampleRate(); }

    bool play(const std::vector<float> &samples, int rate) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        // Another output device or rate: the next sequence takes it up.
        if (!m_sink || device.id() != m_device || rate != m_format.sampleRate()) {
            stop();
            m_sink.reset();
            if (!makeSink(device, rate))
                return false;
        }
        if (m_sink->state() == QAudio::StoppedState) {
            m_buffer.reset(Tones::encode({0.0f}, m_format));
            m_sink->start(&m_buffer);
            if (m_sink->error() != QAudio::NoError) {
                m_sink->stop();
                return false;
            }
        }
        m_buffer.append(Tones::encode(samples, m_format));
        return true;
    }

    void stop() override
    {
        if (m_sink)
            m_sink->stop();
        m_buffer.reset({});
    }

private:
    bool makeSink(const QAudioDevice &device, int rate)
    {
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) {
            // Rendered mono float all the same, converted to what the device takes.
            format = device.preferredFormat();
            format.setSampleRate(rate);
            if (!format.isValid() || !device.isFormatSupported(format))
                return false;
        }
        m_format = format;
        m_device = device.id();
        m_sink = std::make_unique<QAudioSink>(device, format);
        return true;
    }

    std::unique_ptr<QAudioSink> m_sink;
    ToneBuffer m_buffer;
    QAudioFormat m_format;
    QByteArray m_device;
};

} // namespace

ToneSounds::ToneSounds(std::unique_ptr<ToneOutput> output, QObject *parent)
    : QObject(parent), m_output(output ? std::move(output) : std::make_unique<SinkToneOutput>())
{
    m_clock.start();
    m_idle.setSingleShot(true);
    m_idle.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_idle, &QTimer::timeout, this, &ToneSounds::idle);
}

ToneSounds::~ToneSounds()
{
    m_output->stop();
}

StopAction ToneSounds::ringtone()
{
    return repeating(3000, [this] { play(Tones::ringtone, 0.1f); });
}

StopAction ToneSounds::ringback()
{
    return repeating(3000, [this] { play(Tones::ringback, 0.05f); });
}

void ToneSounds::connected()
{
    play(Tones::connected, 0.1f);
}

void ToneSounds::joined()
{
    play(Tones::joined, 0.07f);
}

void ToneSounds::left()
{
    play(Tones::left, 0.07f);
}

void ToneSounds::busy()
{
    play(Tones::busy, 0.1f);
}

void ToneSounds::ended()
{
    play(Tones::ended, 0.1f);
}

void ToneSounds::play(const Tones::Sequence &tones, float volume)
{
    if (enabled && !enabled())
        return;
    const int rate = Tones::renderRate(m_output->sampleRate());
    if (!m_output->play(Tones::render(tones, volume, rate), rate))
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 stopAt = m_queue.add(now, Tones::length(tones));
    m_idle.start(int(stopAt - now));
}

void ToneSounds::idle()
{
    const qint64 now = m_clock.elapsed();
    if (now < m_queue.stopAt()) {
        m_idle.start(int(m_queue.stopAt() - now));
        return;
    }
    m_output->stop();
    m_queue.clear();
}

// The timer is this object's, so a repetition never outlives the tones; the stop action finds it
// gone then and does nothing.
StopAction ToneSounds::repeating(int interval, std::function<void()> body)
{
    body();
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, this, body);
    timer->start();
    return [timer = QPointer<QTimer>(timer)] {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    };
}
