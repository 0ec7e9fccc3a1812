// GstDevices: the engine's device lists (those of Qt Multimedia) and the sources and sinks that
// the chosen devices become.
#include "calls/gst/GstCapture.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <algorithm>

using namespace MediaPipeline;

namespace {

// Serves audio and camera devices alike, as both offer id() and description(). The id becomes
// text, the form in which setDevice and getDeviceInfo compare it.
template <typename Device>
QList<DeviceInfo> infos(const QList<Device> &devices)
{
    QList<DeviceInfo> result;
    for (const Device &device : devices)
        result << DeviceInfo {QString::fromUtf8(device.id()), device.description()};
    return result;
}

} // namespace

QList<DeviceInfo> GstMediaEngine::enumerateDevices(MediaDeviceType deviceType)
{
    switch (deviceType) {
    case MediaDeviceType::audioRecording:
        return infos(QMediaDevices::audioInputs());
    case MediaDeviceType::audioPlayout:
        return infos(QMediaDevices::audioOutputs());
    case MediaDeviceType::videoCapture:
        return infos(QMediaDevices::videoInputs());
    }
    return {};
}

MediaResult GstMediaEngine::setDevice(MediaDeviceType deviceType, const QString &deviceId)
{
    const QList<DeviceInfo> devices = enumerateDevices(deviceType);
    // The id must be in the current list, so a device unplugged since it was listed is refused and
    // the former choice stays.
    if (std::none_of(devices.begin(), devices.end(), [&](const DeviceInfo &d) { return d.deviceId == deviceId; }))
        return MediaError::invalidArgument;
    switch (deviceType) {
    case MediaDeviceType::audioRecording:
        m_microphone = deviceId;
        // A running capture restarts on the new device and keeps its tracks, so the senders need
        // no change. A stopped one picks up the choice at its next start. If the restart fails,
        // the refresh below tries again as long as the microphone is wanted.
        if (m_microphoneCapture->running())
            m_microphoneCapture->start(microphoneSource());
        break;
    case MediaDeviceType::audioPlayout: {
        m_speaker = deviceId;
        // This replaces the stored description under its lock; no pipeline is restarted here.
        std::lock_guard lock(m_speakerMutex);
        m_speakerSink = speakerSink();
        break;
    }
    case MediaDeviceType::videoCapture:
        m_camera = deviceId;
        if (m_cameraCapture->running())
            m_cameraCapture->start(cameraSource());
        break;
    }
    // Besides retrying a failed start, this opens the preview valve again, since a restarted
    // camera pipeline begins with it closed.
    refresh();
    return {};
}

std::optional<DeviceInfo> GstMediaEngine::getDeviceInfo(MediaDeviceType deviceType)
{
    const QList<DeviceInfo> devices = enumerateDevices(deviceType);
    QString chosen;
    QString fallback;
    switch (deviceType) {
    case MediaDeviceType::audioRecording:
        chosen = m_microphone;
        fallback = QString::fromUtf8(QMediaDevices::defaultAudioInput().id());
        break;
    case MediaDeviceType::audioPlayout:
        chosen = m_speaker;
        fallback = QString::fromUtf8(QMediaDevices::defaultAudioOutput().id());
        break;
    case MediaDeviceType::videoCapture:
        chosen = m_camera;
        fallback = QString::fromUtf8(QMediaDevices::defaultVideoInput().id());
        break;
    }
    // The chosen device wins while it is listed, otherwise the system default is taken. With a
    // chosen headset unplugged, the result is the default output; if neither is listed there is no
    // result.
    for (const QString &id : {chosen, fallback}) {
        for (const DeviceInfo &device : devices) {
            if (device.deviceId == id)
                return device;
        }
    }
    return std::nullopt;
}

QString GstMediaEngine::cameraSource() const
{
    if (m_testSources)
        return QStringLiteral("videotestsrc is-live=true pattern=ball ! "
                              "video/x-raw,format=I420,width=640,height=360,framerate=30/1");
    QString source = QStringLiteral("v4l2src");
    // An id that is a device path, such as /dev/video2, is passed on; with any other id v4l2src
    // opens its own default device.
    if (m_camera.startsWith(QLatin1StringView("/dev/")))
        source += QStringLiteral(" device=") + quoted(m_camera);
    // At most 720p at 30 frames a second.
    return source
        + QStringLiteral(" ! videoconvert ! videoscale ! videorate max-rate=30 ! "
                         "video/x-raw,format=I420,width=[16,1280],height=[16,720],pixel-aspect-ratio=1/1");
}

QString GstMediaEngine::microphoneSource() const
{
    // Test sources come first, then the system's default input when no microphone was chosen, then
    // the chosen one. At 48 kHz the tone's 960 samples per buffer last 960 / 48000 = 20 ms.
    const QString source = m_testSources
        ? QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.05 samplesperbuffer=960")
        : m_microphone.isEmpty() ? QStringLiteral("pulsesrc")
                                 : QStringLiteral("pulsesrc device=") + quoted(m_microphone);
    // The format is fixed whatever the device delivers, so the tracks see the same raw audio after
    // a change of microphone.
    return source + QStringLiteral(" ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1");
}

QString GstMediaEngine::speakerSink() const
{
    // Without an output the sound is discarded at once, which still gives the audio a sink to end
    // in.
    if (QMediaDevices::audioOutputs().isEmpty())
        return QStringLiteral("fakesink sync=false");
    return m_speaker.isEmpty() ? QStringLiteral("pulsesink") : QStringLiteral("pulsesink device=") + quoted(m_speaker);
}
