/*
 * Plays tone sequences by queueing their encoded bytes in a buffer from which a QAudioSink pulls.
 * play() makes a sink for the default output when there is none or the device or rate has changed,
 * starts it if it is stopped, then appends the samples in the sink's format. After the queue the
 * buffer supplies silence, so the sink keeps running and a later play() only has to append. stop()
 * halts the sink and drops what is queued.
 */
#include "calls/devices/SinkToneOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tones {

// Writes each mono sample once per channel, so two samples in 16-bit stereo take 8 bytes. A sample
// format not handled here gives an empty array.
QByteArray encode(const std::vector<float> &samples, const QAudioFormat &format)
{
    const int channels = std::max(format.channelCount(), 1);
    const int width = format.bytesPerSample();
    QByteArray bytes(qsizetype(samples.size()) * channels * width, Qt::Uninitialized);
    char *out = bytes.data();
    for (const float sample : samples) {
        // Values beyond full scale would not fit the integer formats below.
        const double value = std::clamp(double(sample), -1.0, 1.0);
        for (int channel = 0; channel < channels; ++channel) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8: {
                // Unsigned samples have their silence at 128: -1 becomes 1, 0 becomes 128 and 1
                // becomes 255.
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

} // namespace Tones

// What the sink pulls: the queued sequences in order, then silence until it is stopped.
class ToneBuffer final : public QIODevice {
public:
    // Drops the queue and sets the frame that silence is made of; an empty one turns the silence
    // off. The device is opened once and stays open for later sinks.
    void reset(const QByteArray &silentFrame)
    {
        m_queued.clear();
        m_silentFrame = silentFrame;
        if (!isOpen())
            open(QIODevice::ReadOnly);
    }
    void append(const QByteArray &bytes) { m_queued += bytes; }
    bool isSequential() const override { return true; }
    // The extra 4096 keeps the count above zero when the queue is empty, as readData can still
    // supply silence then.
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
            // Only whole frames are added, so that channels and samples stay aligned: with 4-byte
            // frames and room for 10 bytes, 8 are filled.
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

SinkToneOutput::SinkToneOutput() : m_buffer(std::make_unique<ToneBuffer>()) { }

SinkToneOutput::~SinkToneOutput()
{
    // The sink reads the buffer until it is gone.
    m_sink.reset();
}

int SinkToneOutput::sampleRate()
{
    return QMediaDevices::defaultAudioOutput().preferredFormat().sampleRate();
}

bool SinkToneOutput::play(const std::vector<float> &samples, int rate)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    // Another output device or rate: the next sequence takes it up.
    if (!m_sink || device.id() != m_device || rate != m_format.sampleRate()) {
        // What is left of the queue is in the old format, so it is dropped and not played through
        // the new sink.
        stop();
        m_sink.reset();
        if (!makeSink(device, rate))
            return false;
    }
    if (m_sink->state() == QAudio::StoppedState) {
        // Silence is encoded like any sample, since it is not zero bytes in every format.
        m_buffer->reset(Tones::encode({0.0f}, m_format));
        m_sink->start(m_buffer.get());
        if (m_sink->error() != QAudio::NoError) {
            // Leaves the sink stopped, so the next play() tries to start it again.
            m_sink->stop();
            return false;
        }
    }
    // A sequence that is still playing is not cut off; this one follows it.
    m_buffer->append(Tones::encode(samples, m_format));
    return true;
}

void SinkToneOutput::stop()
{
    if (m_sink)
        m_sink->stop();
    m_buffer->reset({});
}

bool SinkToneOutput::makeSink(const QAudioDevice &device, int rate)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        // Rendered mono float all the same, converted to what the device takes.
        format = device.preferredFormat();
        // The samples were made for this rate, and playing them at another would change their
        // pitch and length.
        format.setSampleRate(rate);
        if (!format.isValid() || !device.isFormatSupported(format))
            return false;
    }
    // Recorded only on success, for play() to compare with; after a failure there is no sink, so
    // the next play() tries again.
    m_format = format;
    m_device = device.id();
    m_sink = std::make_unique<QAudioSink>(device, format);
    return true;
}
