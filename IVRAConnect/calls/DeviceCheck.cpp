// DeviceCheck: starting and stopping the picture and the meter.
#include "calls/DeviceCheck.h"

#include <QPointer>

#include "calls/ProviderMedia.h"
#include "calls/SystemDevices.h"

DeviceCheck::DeviceCheck(QObject *parent)
    : DeviceCheck(Backends {&ProviderMedia::access, SystemDevices::instance().makeCamera(),
                            SystemDevices::instance().makeMeter()},
                  parent)
{
}

DeviceCheck::DeviceCheck(Backends backends, QObject *parent)
    : QObject(parent), m_access(std::move(backends.access)), m_camera(backends.camera), m_meter(backends.meter)
{
    m_camera->setParent(this);
    m_meter->setParent(this);
    // A value that still arrives after stop() is ignored; otherwise it would lift the level again
    // from the 0 that stop() has set.
    connect(m_meter, &LevelMeter::level, this, [this](double value) {
        if (m_metering)
            setLevel(value);
    });
}

DeviceCheck::~DeviceCheck()
{
    // The camera and the meter are children, freed only later by the QObject base, so they can
    // still be stopped here.
    stop();
}

void DeviceCheck::start(const std::optional<QString> &camera)
{
    stop();
    m_running = true;
    // stop() has just raised the generation, so this run gets a number of its own. After two quick
    // starts the runs hold, say, 1 and 2, and the first gives up when its answer comes, as 1 no
    // longer matches.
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
    // self must be tested first: m_generation belongs to an object that may have been deleted
    // during the wait.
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
        // Only one problem is kept, and one already set, such as the camera's, wins over the
        // microphone's.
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
