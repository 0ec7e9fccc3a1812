// MultimediaDevices: the system's devices over Qt Multimedia, in the module ivra-media-devices: the
// device check's camera and meter, the names of the devices of each kind as the settings list
// them, and the tones' output.
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QPointer>
#include <memory>

#include "calls/DeviceCheck.h"
#include "calls/SystemDevices.h"

class QAudioSource;
class QCamera;
class QIODevice;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The descriptions of the system's devices of that kind, in its order, each name once.
QStringList deviceNames(MediaDevice::Kind kind);

class MultimediaCamera final : public CameraSource {
    Q_OBJECT

public:
    explicit MultimediaCamera(QObject *parent = nullptr);
    ~MultimediaCamera() override;

    bool start(const std::optional<QString> &name) override;
    void stop() override;

private:
    void deliver(const QVideoFrame &frame);

    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    QVideoSink *m_sink;
};

class MultimediaMeter final : public LevelMeter {
    Q_OBJECT

public:
    explicit MultimediaMeter(QObject *parent = nullptr);
    ~MultimediaMeter() override;

    void start(const std::optional<QString> &name) override;
    void stop() override;

    // The level of one buffer of `frames` frames: the RMS of its first channel times 8, at most 1.
    static double bufferLevel(const char *data, qsizetype frames, const QAudioFormat &format);

private:
    void read();

    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_input;
    QAudioFormat m_format;
    QByteArray m_pending;
};

class MultimediaDevices final : public SystemDevices {
public:
    QStringList names(MediaDevice::Kind kind) override { return deviceNames(kind); }
    bool any(MediaDevice::Kind kind) override;
    CameraSource *makeCamera() override { return new MultimediaCamera; }
    LevelMeter *makeMeter() override { return new MultimediaMeter; }
    std::unique_ptr<ToneOutput> makeToneOutput() override;
};
