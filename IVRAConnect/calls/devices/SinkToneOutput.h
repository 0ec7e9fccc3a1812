// SinkToneOutput: the call tones' output over Qt Multimedia, in the module ivra-media-devices: the
// system's default audio output through a QAudioSink, mono float where the device takes it.
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <memory>
#include <vector>

#include "calls/ToneSounds.h"

class QAudioDevice;
class QAudioSink;
class ToneBuffer;

namespace Tones {
// The mono samples in an output format that takes something else: each sample repeated on every
// channel, in the format's sample type.
QByteArray encode(const std::vector<float> &samples, const QAudioFormat &format);
} // namespace Tones

class SinkToneOutput final : public ToneOutput {
public:
    SinkToneOutput();
    ~SinkToneOutput() override;

    int sampleRate() override;
    bool play(const std::vector<float> &samples, int rate) override;
    void stop() override;

private:
    bool makeSink(const QAudioDevice &device, int rate);

    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<ToneBuffer> m_buffer;
    QAudioFormat m_format;
    QByteArray m_device;
};
