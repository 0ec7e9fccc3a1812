// DeviceCheck: starting and stopping the picture and the meter, and the level of a buffer.
#include "calls/DeviceCheck.h"

#include <QAudioFormat>
#include <QPointer>
#include <cmath>

#include "calls/MultimediaDevices.h"
#include "calls/ProviderMedia.h"

double LevelMeter::bufferLevel(const char *data, qsizetype frames, const QAudioFormat &format)
{
    const int frameBytes = format.bytesPerFrame();
    if (frameBytes <= 0 || format.sampleFormat() == QAudioFormat::Unknown)
        return 0;
    float sum = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const float sample = format.normalizedSampleValue(data + i * frameBytes);
        sum += sample * sample;
    }
    const float rms = std::sqrt(sum / float(frames > 0 ? frames : 1));
    return double(std::min(rms * 8.0f, 1.0f));
}

int deviceIndex(const QStringList &names, const std::optional<QString> &name)
{
    return name ? int(names.indexOf(*name)) : -1;
}

DeviceCheck::DeviceCheck(QObject *parent)
    : DeviceCheck(Backends {&ProviderMedia::access, new MultimediaCamera, new MultimediaMeter}, parent)
{
}

DeviceCheck::DeviceCheck(Backends backends, QObject *parent)
    : QObject(parent), m_access(std::move(backends.access)), m_camera(backends.camera), m_meter(backends.meter)
{
    m_camera->setParent(this);
    m_meter->setParent(this);
    connect(m_meter, &LevelMeter::level, this, [this](double value) {
        if (m_metering)
            setLevel(value);
    });
}

DeviceCheck::~DeviceCheck()
{
    stop();
}

void DeviceCheck::start(const std::optional<QString> &camera)
{
    stop();
    m_running = true;
    run(m_generation, camera);
}

void DeviceCheck::stop()
{
    // A start still waiting for an answer sees the new generation and gives up.
    ++m_generation;
    m_running = false;
    m_camera->stop();
    if (std::exchange(m_metering, false))
        m_meter->stop();
    setLevel(0);
}

void DeviceCheck::setMicrophone(const std::optional<QString> &name)
{
    m_microphone = name;
    if (!m_metering)
        return;
    m_meter->stop();
    setLevel(0);
    m_meter->start(m_microphone);
}

QCoro::Task<> DeviceCheck::run(quint64 generation, std::optional<QString> camera)
{
    QPointer<DeviceCheck> self(this);
    const bool cameraAllowed = co_await m_access(MediaDevice::Kind::camera);
    if (!self || generation != m_generation)
        co_return;
    if (cameraAllowed)
        m_camera->start(camera);
    else
        setProblem(cameraProblem);

    const bool microphoneAllowed = co_await m_access(MediaDevice::Kind::microphone);
    if (!self || generation != m_generation)
        co_return;
    if (microphoneAllowed) {
        m_metering = true;
        m_meter->start(m_microphone);
    } else if (!m_problem) {
        setProblem(microphoneProblem);
    }
}

void DeviceCheck::setLevel(double level)
{
    if (m_level == level)
        return;
    m_level = level;
    Q_EMIT levelChanged(level);
}

void DeviceCheck::setProblem(const QString &text)
{
    if (m_problem == text)
        return;
    m_problem = text;
    Q_EMIT problemChanged();
}
