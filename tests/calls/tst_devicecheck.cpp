/*
 * Tests the sound and camera check in two halves. The first builds raw audio buffers and checks
 * that bufferLevel makes a bar height from 0 to 1 out of them. The second drives a DeviceCheck
 * over a fake camera, a fake meter and fake permission answers, and reads what the fakes recorded
 * to see what was opened. A start asks for the camera, then for the microphone; an unset answer is
 * kept in `held` until the test gives it, which lets a stop or another start come in between.
 */
#include <QAudioFormat>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <numbers>

#include "calls/DeviceCheck.h"
#include "calls/devices/MultimediaDevices.h"
#include "DeviceFakes.h"
#include "support/TestMain.h"

namespace {

QAudioFormat format(QAudioFormat::SampleFormat sampleFormat, int channels)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

// `frames` frames whose channel `c` holds `sample(c, i)`, in the format's sample type.
template <typename Sample>
QByteArray buffer(const QAudioFormat &format, int frames, Sample sample)
{
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        // Samples are interleaved: all channels of one frame, then the next frame.
        for (int c = 0; c < format.channelCount(); ++c) {
            const double value = sample(c, i);
            switch (format.sampleFormat()) {
            case QAudioFormat::Float: {
                const float f = float(value);
                data.append(reinterpret_cast<const char *>(&f), sizeof f);
                break;
            }
            case QAudioFormat::Int16: {
                // 1.0 becomes 32767 and -1.0 becomes -32767, so the scaling is symmetric and full
                // scale fits the type.
                const qint16 s = qint16(std::lround(value * 32767));
                data.append(reinterpret_cast<const char *>(&s), sizeof s);
                break;
            }
            case QAudioFormat::Int32: {
                // The product has to be a double: as a float, 2147483647 rounds up to 2147483648,
                // which no longer fits in a signed 32-bit value.
                const qint32 s = qint32(std::llround(value * 2147483647.0));
                data.append(reinterpret_cast<const char *>(&s), sizeof s);
                break;
            }
            default:
                break;
            }
        }
    }
    return data;
}

double sine(int i, double amplitude)
{
    // 750 Hz at 48000 samples a second is 64 samples for a period, so 1024 frames hold exactly 16
    // periods and the RMS is amplitude / √2 with no partial wave in it.
    return amplitude * std::sin(2 * std::numbers::pi * 750 * i / 48000.0);
}

} // namespace

class TestDeviceCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The level is 8 times the RMS, cut at 1: 0.05 gives 0.4, 0.01/√2 gives 0.08/√2, about 0.057,
    // and a full sine, 8 * 0.707 = 5.7, gives 1.
    void bufferLevel_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QAudioFormat>("format");
        QTest::addColumn<double>("expected");
        const int n = LevelMeter::bufferFrames;
        const QAudioFormat mono = format(QAudioFormat::Float, 1);
        QTest::newRow("silence") << buffer(mono, n, [](int, int) { return 0.0; }) << n << mono << 0.0;
        // A square wave of ±0.125 has an RMS of 0.125: the bar is just full.
        QTest::newRow("rms 0.125") << buffer(mono, n, [](int, int i) { return i % 2 ? 0.125 : -0.125; }) << n
                                   << mono << 1.0;
        const QAudioFormat int16 = format(QAudioFormat::Int16, 1);
        QTest::newRow("full sine, 16 bit") << buffer(int16, n, [](int, int i) { return sine(i, 1.0); }) << n << int16
                                           << 1.0;
        QTest::newRow("small signal") << buffer(mono, n, [](int, int) { return 0.05; }) << n << mono << 0.4;
        // A sine of amplitude 0.01 (16 whole periods) has an RMS of 0.01/√2.
        QTest::newRow("small sine, 16 bit") << buffer(int16, n, [](int, int i) { return sine(i, 0.01); }) << n
                                            << int16 << 0.08 / std::sqrt(2.0);
        // The second channel is at full scale, so mixing it in would push the bar to 1 instead of
        // 0.4.
        const QAudioFormat stereo32 = format(QAudioFormat::Int32, 2);
        QTest::newRow("first channel only") << buffer(stereo32, n, [](int c, int) { return c == 0 ? 0.05 : 1.0; })
                                            << n << stereo32 << 0.4;
        // With no frames there is nothing to divide a sum of squares by, and the level has to be 0
        // rather than NaN.
        QTest::newRow("empty buffer") << QByteArray() << 0 << mono << 0.0;
        QTest::newRow("unknown format") << QByteArray(64, '\x7f') << 16 << QAudioFormat() << 0.0;
    }
    void bufferLevel()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, frames);
        QFETCH(QAudioFormat, format);
        QFETCH(double, expected);
        QVERIFY(qAbs(MultimediaMeter::bufferLevel(data.constData(), frames, format) - expected) < 1e-4);
    }

    // A start that is still waiting for an answer gives way to the next start: one camera, one
    // meter, both of the last start.
    void laterStartSupersedes()
    {
        CheckRig rig;
        rig.access.camera = std::nullopt;
        rig.access.microphone = std::nullopt;
        std::unique_ptr<DeviceCheck> check(rig.make());
        check->setMicrophone(QStringLiteral("Desk Mic"));
        check->start(QStringLiteral("Front"));
        check->start(QStringLiteral("Back"));
        // Two requests, both for the camera: neither start asks for the microphone before its
        // camera is answered.
        QCOMPARE(rig.access.held.size(), 2);
        rig.access.answer(true);  // the first start's camera
        // Answers come in the order asked. This one belongs to a start that has been replaced, so
        // it opens nothing and asks for no microphone either; a stray request would still be in
        // `held` at the end.
        QVERIFY(rig.camera->starts.isEmpty());
        rig.access.answer(true);  // the second start's camera
        QCOMPARE(rig.camera->starts, QList<std::optional<QString>> {QStringLiteral("Back")});
        rig.access.answer(true);  // its microphone
        QCOMPARE(rig.meter->starts, QList<std::optional<QString>> {QStringLiteral("Desk Mic")});
        QVERIFY(rig.access.held.isEmpty());

        // Two quick starts with every answer at once still open one meter.
        rig.access.camera = rig.access.microphone = true;
        check->start(std::nullopt);
        check->start(std::nullopt);
        // One start from before plus one from each of these two calls.
        QCOMPARE(rig.meter->starts.size(), 3);
        QVERIFY(rig.meter->running);
    }

    // A stop, or the check going away, while an answer is awaited: nothing starts afterwards.
    void stopWhileWaiting_data()
    {
        // The microphone is held in each row; `cameraHeld` moves the pause forward to the camera's
        // request, before anything has started.
        QTest::addColumn<bool>("cameraHeld");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("camera answer") << true << false;
        QTest::newRow("microphone answer") << false << false;
        QTest::newRow("check destroyed") << true << true;
    }
    void stopWhileWaiting()
    {
        QFETCH(bool, cameraHeld);
        QFETCH(bool, destroy);
        CheckRig rig;
        if (cameraHeld)
            rig.access.camera = std::nullopt;
        rig.access.microphone = std::nullopt;
        FakeCamera *camera = rig.camera;
        FakeMeter *meter = rig.meter;
        std::unique_ptr<DeviceCheck> check(rig.make());
        check->start(std::nullopt);
        QCOMPARE(camera->starts.size(), cameraHeld ? 0 : 1);
        if (destroy) {
            // The answer arrives after its check is gone. It must not lead to a request for the
            // microphone, and this branch reads the fake camera and meter no more.
            check.reset();
            rig.access.answer(true);
            QVERIFY(rig.access.held.isEmpty());
            return;
        }
        check->stop();
        QVERIFY(!camera->running);
        rig.access.answer(false);
        // A camera answer after the stop must not go on to ask for the microphone.
        if (cameraHeld)
            QVERIFY(rig.access.held.isEmpty());
        QVERIFY(!camera->running);
        QVERIFY(meter->starts.isEmpty());
        QCOMPARE(check->problem(), std::nullopt);  // a late refusal of a stopped start says nothing
        QVERIFY(!check->running());
    }

    // There is one problem text at a time, and with both refused the camera's is kept. A refusal
    // of one device does not hold up the other: the meter runs whenever the microphone is allowed.
    void problems_data()
    {
        QTest::addColumn<bool>("cameraAllowed");
        QTest::addColumn<bool>("microphoneAllowed");
        QTest::addColumn<QString>("problem");
        QTest::newRow("both allowed") << true << true << QString();
        QTest::newRow("camera refused") << false << true << DeviceCheck::cameraProblem;
        QTest::newRow("microphone refused") << true << false << DeviceCheck::microphoneProblem;
        QTest::newRow("both refused") << false << false << DeviceCheck::cameraProblem;
    }
    void problems()
    {
        QFETCH(bool, cameraAllowed);
        QFETCH(bool, microphoneAllowed);
        QFETCH(QString, problem);
        CheckRig rig;
        rig.access.camera = cameraAllowed;
        rig.access.microphone = microphoneAllowed;
        std::unique_ptr<DeviceCheck> check(rig.make());
        QSignalSpy changes(check.get(), &DeviceCheck::problemChanged);
        check->start(std::nullopt);
        QCOMPARE(check->problem().value_or(QString()), problem);
        QCOMPARE(rig.camera->starts.size(), cameraAllowed ? 1 : 0);
        QCOMPARE(rig.meter->running, microphoneAllowed);
        // The problem stays through a stop and the next start.
        check->stop();
        check->start(std::nullopt);
        QCOMPARE(check->problem().value_or(QString()), problem);
        // Counted over both starts: finding the same problem again gives no second signal.
        QCOMPARE(changes.size(), problem.isEmpty() ? 0 : 1);
    }

    // The meter measures the chosen microphone and follows a new choice; the camera stays.
    void meterFollowsMicrophone()
    {
        CheckRig rig;
        std::unique_ptr<DeviceCheck> check(rig.make());
        check->setMicrophone(QStringLiteral("USB Mic"));
        check->start(QStringLiteral("Front"));
        rig.meter->deliver(0.6);
        QCOMPARE(check->level(), 0.6);
        // Changing the microphone of a running check starts the meter again for the new one and
        // sets the level from 0.6 back to 0, as the old value belongs to another device.
        check->setMicrophone(QStringLiteral("Built-in"));
        QCOMPARE(rig.meter->starts,
                 (QList<std::optional<QString>> {QStringLiteral("USB Mic"), QStringLiteral("Built-in")}));
        QCOMPARE(rig.camera->starts.size(), 1);
        QCOMPARE(rig.camera->stops, 1);  // the one of the start
        QCOMPARE(check->level(), 0.0);
        check->setMicrophone(std::nullopt);
        QCOMPARE(rig.meter->starts.last(), std::nullopt);

        // Stopped, a new choice waits for the next start.
        check->stop();
        QCOMPARE(check->level(), 0.0);
        check->setMicrophone(QStringLiteral("USB Mic"));
        QCOMPARE(rig.meter->starts.size(), 3);
        // A level that comes in after the stop is ignored.
        rig.meter->deliver(0.5);
        QCOMPARE(check->level(), 0.0);
    }
};

IVRA_TEST(TestDeviceCheck)
#include "tst_devicecheck.moc"
