// MultimediaDevices: QCamera into a video sink for the picture, QAudioSource for the meter.
#include "calls/devices/MultimediaDevices.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <cmath>

#include "calls/devices/SinkToneOutput.h"

namespace {

// Devices are chosen by description, so two that share one appear as a single entry, and named()
// picks the first of them.
template <typename Device>
QStringList descriptions(const QList<Device> &devices)
{
    QStringList names;
    for (const Device &device : devices)
        if (!names.contains(device.description()))
            names << device.description();
    return names;
}

// The first device of that description, else the default one (null when there is none).
template <typename Device>
Device named(const QList<Device> &devices, const std::optional<QString> &name, const Device &fallback)
{
    if (name)
        for (const Device &device : devices)
            if (device.description() == *name)
                return device;
    return fallback;
}

} // namespace

QStringList deviceNames(MediaDevice::Kind kind)
{
    switch (kind) {
    case MediaDevice::Kind::microphone:
        return descriptions(QMediaDevices::audioInputs());
    case MediaDevice::Kind::speaker:
        return descriptions(QMediaDevices::audioOutputs());
    case MediaDevice::Kind::camera:
        return descriptions(QMediaDevices::videoInputs());
    }
    return {};
}

bool MultimediaDevices::any(MediaDevice::Kind kind)
{
    switch (kind) {
    case MediaDevice::Kind::microphone:
        return !QMediaDevices::audioInputs().isEmpty();
    case MediaDevice::Kind::speaker:
        return !QMediaDevices::audioOutputs().isEmpty();
    case MediaDevice::Kind::camera:
        return !QMediaDevices::videoInputs().isEmpty();
    }
    return false;
}

std::unique_ptr<ToneOutput> MultimediaDevices::makeToneOutput()
{
    return std::make_unique<SinkToneOutput>();
}

MultimediaCamera::MultimediaCamera(QObject *parent) : CameraSource(parent), m_sink(new QVideoSink(this))
{
    // The sink lives as long as this object and is connected once; start() and stop() only rebuild
    // the camera and session around it.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MultimediaCamera::deliver);
}

MultimediaCamera::~MultimediaCamera()
{
    stop();
}

bool MultimediaCamera::start(const std::optional<QString> &name)
{
    stop();
    // A name that matches no device falls back to the default camera, so the check below fails
    // only when that is missing too.
    const QCameraDevice device = named(QMediaDevices::videoInputs(), name, QMediaDevices::defaultVideoInput());
    if (device.isNull())
        return false;
    m_camera = std::make_unique<QCamera>(device);
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink);
    m_camera->start();
    // Says that a camera was found and told to start, not that pictures arrive; those come later
    // through deliver().
    return true;
}

void MultimediaCamera::stop()
{
    if (m_camera)
        m_camera->stop();
    // The sink outlives the session, so it is detached first; then the session goes before the
    // camera it refers to.
    if (m_session)
        m_session->setVideoSink(nullptr);
    m_session.reset();
    m_camera.reset();
}

void MultimediaCamera::deliver(const QVideoFrame &frame)
{
    // A frame that still arrives after stop() is dropped.
    if (!m_camera)
        return;
    // The conversion gives a null image when the frame cannot be read, and such a frame is
    // skipped.
    const QImage image = frame.toImage();
    if (!image.isNull())
        Q_EMIT this->frame(image);
}

MultimediaMeter::MultimediaMeter(QObject *parent) : LevelMeter(parent) { }

double MultimediaMeter::bufferLevel(const char *data, qsizetype frames, const QAudioFormat &format)
{
    const int frameBytes = format.bytesPerFrame();
    if (frameBytes <= 0 || format.sampleFormat() == QAudioFormat::Unknown)
        return 0;
    float sum = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        // The address is the start of frame i, where its first channel lies; the value is
        // normalized whatever the sample format.
        const float sample = format.normalizedSampleValue(data + i * frameBytes);
        sum += sample * sample;
    }
    // The divisor is at least 1, so an empty buffer gives 0 and no division by zero. A steady
    // amplitude of 0.05 gives the level 0.4, and from 0.125 up the level stays at 1.
    const float rms = std::sqrt(sum / float(frames > 0 ? frames : 1));
    return double(std::min(rms * 8.0f, 1.0f));
}

MultimediaMeter::~MultimediaMeter()
{
    stop();
}

void MultimediaMeter::start(const std::optional<QString> &name)
{
    stop();
    const QAudioDevice device = named(QMediaDevices::audioInputs(), name, QMediaDevices::defaultAudioInput());
    if (device.isNull())
        return;
    m_format = device.preferredFormat();
    // With a frame size of 0 the buffer size in read() would be 0 too, and its loop would never
    // end.
    if (m_format.bytesPerFrame() <= 0)
        return;
    m_source = std::make_unique<QAudioSource>(device, m_format);
    m_input = m_source->start();
    if (m_input)
        connect(m_input, &QIODevice::readyRead, this, &MultimediaMeter::read);
}

void MultimediaMeter::stop()
{
    // Disconnected first so that read() is not called during the teardown. The input device
    // belongs to the source and goes with it.
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_input = nullptr;
    // Leftover bytes are in the old format and must not run into those of the next start().
    m_pending.clear();
}

void MultimediaMeter::read()
{
    if (!m_input)
        return;
    // Reads come in arbitrary sizes, so bytes collect here until they fill whole buffers: two and
    // a half buffers give two levels, and the half waits for the next read.
    m_pending += m_input->readAll();
    const qsizetype bufferBytes = qsizetype(bufferFrames) * m_format.bytesPerFrame();
    qsizetype used = 0;
    QList<double> levels;
    for (; m_pending.size() - used >= bufferBytes; used += bufferBytes)
        levels << bufferLevel(m_pending.constData() + used, bufferFrames, m_format);
    // Removed before the first signal, so a receiver that stops or restarts the meter does not
    // meet a half-used queue.
    m_pending.remove(0, used);
    // A receiver may stop the meter; the buffers are done with by then.
    QPointer<MultimediaMeter> self(this);
    for (const double value : levels) {
        // A receiver may also delete the meter, so self is tested before the member m_source is
        // touched.
        if (!self || !m_source)
            return;
        Q_EMIT level(value);
    }
}
