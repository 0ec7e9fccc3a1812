// DeviceCheck: the live check of the settings' devices: the camera's picture and the level of the
// microphone, each behind a small interface so that tests can stand in for the devices.
#pragma once

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "calls/CallEngine.h"

// A camera that delivers pictures.
class CameraSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the camera of that name, else the default one; false when there is no camera.
    virtual bool start(const std::optional<QString> &name) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    // On the GUI thread.
    void frame(const QImage &image);
};

// A microphone whose sound level is measured buffer by buffer.
class LevelMeter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Frames per measured buffer.
    static constexpr int bufferFrames = 1024;

    // Starts measuring the microphone of that name, else the default input; a microphone that
    // cannot be opened leaves the level where it is.
    virtual void start(const std::optional<QString> &name) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    // One value per buffer, on the GUI thread.
    void level(double value);
};

class DeviceCheck : public QObject {
    Q_OBJECT

public:
    using Access = std::function<QCoro::Task<bool>(MediaDevice::Kind kind)>;

    struct Backends {
        Access access;
        CameraSource *camera = nullptr;  // taken over by the check
        LevelMeter *meter = nullptr;     // taken over by the check
    };

    static inline const QString cameraProblem =
        QStringLiteral("IVRA Connect can't use the camera, so others can't see you.");
    static inline const QString microphoneProblem =
        QStringLiteral("IVRA Connect can't use the microphone, so others can't hear you.");

    // The system's devices, with ProviderMedia::access.
    explicit DeviceCheck(QObject *parent = nullptr);
    explicit DeviceCheck(Backends backends, QObject *parent = nullptr);
    ~DeviceCheck() override;

    double level() const { return m_level; }
    std::optional<QString> problem() const { return m_problem; }
    bool running() const { return m_running; }
    CameraSource *camera() const { return m_camera; }
    LevelMeter *meter() const { return m_meter; }

    // Stops what runs, then starts the camera of that name and the meter of the microphone set
    // by setMicrophone once access to each is known. Returns at once.
    void start(const std::optional<QString> &camera);
    // Stops the camera and the meter and drops the level to 0.
    void stop();
    // The microphone to measure; a running meter moves to it at once.
    void setMicrophone(const std::optional<QString> &name);

Q_SIGNALS:
    void levelChanged(double level);
    void problemChanged();

private:
    QCoro::Task<> run(quint64 generation, std::optional<QString> camera);
    void setLevel(double level);
    void setProblem(const QString &text);

    Access m_access;
    CameraSource *m_camera;
    LevelMeter *m_meter;
    double m_level = 0;
    std::optional<QString> m_problem;
    std::optional<QString> m_microphone;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_metering = false;
};
