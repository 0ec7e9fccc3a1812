/*
 * Checks call tones from the sample up to the player: rendering tones into samples, encoding those
 * for an audio format, working out when the output may stop, and ToneSounds playing through an
 * output. FakeOutput takes the place of the sound card and keeps the length, rate and peak of what
 * it is given. ToneSounds owns that output, so the raw pointer a test keeps is valid only while
 * the player lives. Repeats and delayed stops come from timers and need a running event loop.
 */
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "calls/ToneSounds.h"
#include "calls/devices/SinkToneOutput.h"
#include "support/TestMain.h"

Q_DECLARE_METATYPE(Tones::Tone)
Q_DECLARE_METATYPE(QAudioFormat::SampleFormat)

namespace {

// An output without a sound card: records what it was given.
struct FakeOutput final : ToneOutput {
    struct Played {
        qsizetype frames;
        int rate;
        float peak;
    };
    int rate = 48000;
    // When false, play() refuses the sequence and records nothing, like a device that cannot take
    // it.
    bool accepts = true;
    QList<Played> played;
    int stops = 0;

    int sampleRate() override { return rate; }
    bool play(const std::vector<float> &samples, int at) override
    {
        if (!accepts)
            return false;
        float peak = 0;
        for (float sample : samples)
            peak = std::max(peak, std::abs(sample));
        played.append({qsizetype(samples.size()), at, peak});
        return true;
    }
    void stop() override { ++stops; }
};

// The repetition timers of a tone player.
QList<QTimer *> repeaters(QObject &tones)
{
    QList<QTimer *> timers;
    for (QTimer *timer : tones.findChildren<QTimer *>()) {
        // Recognises the timers by the ring's period of 3000 ms, so a change of that period has to
        // be made here as well.
        if (timer->interval() == 3000)
            timers.append(timer);
    }
    return timers;
}

} // namespace

class TestToneSounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The length is the end of the last tone in samples plus one closing sample. The closing chime
    // lasts 0.37 s: 0.37 * 48000 = 17760, plus 1. An empty sequence still gives that one sample.
    void frames_data()
    {
        QTest::addColumn<Tones::Sequence>("tones");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qsizetype>("frames");
        QTest::newRow("closing chime") << Tones::ended << 48000 << qsizetype(17761);
        QTest::newRow("ringback") << Tones::ringback << 48000 << qsizetype(57601);
        QTest::newRow("ringtone") << Tones::ringtone << 48000 << qsizetype(42721);
        QTest::newRow("busy at 44.1 kHz") << Tones::busy << 44100 << qsizetype(34399);
        QTest::newRow("empty") << Tones::Sequence() << 48000 << qsizetype(1);
    }
    void frames()
    {
        QFETCH(Tones::Sequence, tones);
        QFETCH(int, rate);
        QFETCH(qsizetype, frames);
        QCOMPARE(qsizetype(Tones::render(tones, 0.1, rate).size()), frames);
    }

    // A tone at a quarter of the rate samples its sine at 0, 1, 0, -1: the envelope shows plainly.
    void fades()
    {
        const std::vector<float> samples = Tones::render({{12000, 0, 0.1}}, 1.0, 48000);
        QCOMPARE(samples.size(), size_t(4801));
        QCOMPARE(samples[0], 0.0f);
        QVERIFY(std::abs(samples[1] - 1.0f / 960) < 1e-6);     // rising over 960 samples (20 ms)
        // Odd positions are the peaks of this sine. 481 is one past a multiple of 4, so the sine
        // is 1 there and the sample equals the envelope, 481/960.
        QVERIFY(std::abs(samples[481] - 481.0f / 960) < 1e-5);
        QVERIFY(std::abs(samples[961] - 1.0f) < 1e-5);          // full from sample 960 on
        // 4799 is three past a multiple of 4, where the sine is -1, and one sample before the end,
        // where the envelope is down to 1/960. The sample is therefore about -1/960.
        QVERIFY(std::abs(samples[4799] + 1.0f / 960) < 1e-5);   // and falling at the end
        QCOMPARE(samples[4800], 0.0f);

        // A tone starting later begins at phase 0 at its own start.
        const std::vector<float> later = Tones::render({{12000, 0.01, 0.05}}, 1.0, 48000);
        // 0.01 s at 48000 is sample 480. It has to be 0, and the next one 1/960, just as at the
        // start of the first tone.
        QCOMPARE(later[480], 0.0f);
        QVERIFY(std::abs(later[481] - 1.0f / 960) < 1e-6);
    }

    // The two ringback tones start together and add up: twice one tone's amplitude, unclipped.
    void ringbackAddsUp()
    {
        const auto peak = [](const std::vector<float> &samples) {
            float max = 0;
            for (float sample : samples)
                max = std::max(max, std::abs(sample));
            return max;
        };
        const float both = peak(Tones::render(Tones::ringback, 0.05, 48000));
        // Two tones of 0.05 reach at most 0.1. A peak above 0.099 shows that both are present and
        // meet near their tops; the 1e-6 allows for float rounding.
        QVERIFY2(both > 0.099f && both <= 0.1f + 1e-6f, qPrintable(QString::number(both)));
        QVERIFY(peak(Tones::render({{440, 0, 1.2}}, 0.05, 48000)) <= 0.05f + 1e-6f);
    }

    void encode_data()
    {
        QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QByteArray>("bytes");
        // Joins the memory of the values in the machine's own byte order. The type of each
        // argument sets its size, hence the casts to qint16 and quint8 below: a plain int would
        // add four bytes.
        const auto raw = [](auto... values) {
            QByteArray bytes;
            ((bytes += QByteArray(reinterpret_cast<const char *>(&values), sizeof values)), ...);
            return bytes;
        };
        QTest::newRow("mono float") << QAudioFormat::Float << 1 << raw(0.5f, -0.25f, 0.0f);
        // Each mono sample is written once per channel. 0.5 becomes 16384, half of 32768, and
        // -0.25 becomes -8192.
        QTest::newRow("stereo int16") << QAudioFormat::Int16 << 2
                                      << raw(qint16(16384), qint16(16384), qint16(-8192), qint16(-8192), qint16(0),
                                             qint16(0));
        // Unsigned samples have their silence at 128: 0.5 lies 64 above it, -0.25 lies 32 below.
        QTest::newRow("unsigned 8 bit") << QAudioFormat::UInt8 << 1 << raw(quint8(192), quint8(96), quint8(128));
    }
    void encode()
    {
        QFETCH(QAudioFormat::SampleFormat, sampleFormat);
        QFETCH(int, channels);
        QFETCH(QByteArray, bytes);
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(channels);
        format.setSampleFormat(sampleFormat);
        QCOMPARE(Tones::encode({0.5f, -0.25f, 0.0f}, format), bytes);
    }

    // A rate of zero or less means the output reports none, and 48000 is used in its place.
    void renderRate()
    {
        QCOMPARE(Tones::renderRate(0), 48000);
        QCOMPARE(Tones::renderRate(-1), 48000);
        QCOMPARE(Tones::renderRate(44100), 44100);
    }

    // The output stops 0.3 s after the last queued sample, never while queued audio still plays.
    void queue_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<double>>("lengths");
        QTest::addColumn<QList<qint64>>("stops");
        // 0 + 220 ms of sound + 300 ms = 520.
        QTest::newRow("one") << QList<qint64> {0} << QList<double> {0.22} << QList<qint64> {520};
        // The second sequence waits for the first to end at 1200, plays until 2400 and so moves
        // the stop to 2700.
        QTest::newRow("second while the first plays") << QList<qint64> {0, 100} << QList<double> {1.2, 1.2}
                                                      << QList<qint64> {1500, 2700};
        // The short one starts only when the long one ends at 2200, so the stop is 2200 + 220 +
        // 300 = 2720.
        QTest::newRow("short one behind a long one") << QList<qint64> {1000, 1200} << QList<double> {1.2, 0.22}
                                                     << QList<qint64> {2500, 2720};
        // The first sound ended long before, so the second counts from its own request: 5000 + 370
        // + 300 = 5670.
        QTest::newRow("after the queue ran dry") << QList<qint64> {0, 5000} << QList<double> {0.22, 0.37}
                                                 << QList<qint64> {520, 5670};
    }
    void queue()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<double>, lengths);
        QFETCH(QList<qint64>, stops);
        Tones::Queue queue;
        QCOMPARE(queue.stopAt(), 0);
        // Times and results are in milliseconds, lengths in seconds.
        for (qsizetype i = 0; i < times.size(); ++i)
            QCOMPARE(queue.add(times[i], lengths[i]), stops[i]);
        queue.clear();
        QCOMPARE(queue.stopAt(), 0);
        // After clear() nothing of the earlier sounds counts: 9000 + 220 + 300 = 9520.
        QCOMPARE(queue.add(9000, 0.22), 9520);
    }

    void volumesAndRate()
    {
        auto *output = new FakeOutput;
        output->rate = 0;  // reports none
        ToneSounds tones {std::unique_ptr<ToneOutput>(output)};
        tones.connected();
        tones.joined();
        tones.left();
        tones.busy();
        tones.ended();
        // ringback() plays its first round at once and returns the stop action. Calling that right
        // away ends the repeats, so exactly one sequence is added to the count.
        tones.ringback()();
        QCOMPARE(output->played.size(), 6);
        const float volumes[] = {0.1f, 0.07f, 0.07f, 0.1f, 0.1f, 0.1f};  // the ringback's two tones add up
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(output->played[i].rate, 48000);
            // Samples may miss the exact top of a sine, so a peak up to 3 percent below the volume
            // is accepted.
            QVERIFY2(output->played[i].peak <= volumes[i] + 1e-6f && output->played[i].peak > volumes[i] * 0.97f,
                     qPrintable(QString::number(i)));
        }
        QCOMPARE(output->played[0].frames, 13441);
    }

    // With the setting off nothing is rendered or started, but the ring keeps its beat, so turning
    // the setting on makes the next repetition audible.
    void settingOff()
    {
        auto *output = new FakeOutput;
        ToneSounds tones {std::unique_ptr<ToneOutput>(output)};
        bool on = false;
        // The player has to ask this again for each repetition, as the test flips the flag while
        // the ring is going.
        tones.enabled = [&] { return on; };
        tones.ended();
        const StopAction stop = tones.ringtone();
        QVERIFY(output->played.isEmpty());
        QCOMPARE(output->stops, 0);

        QCOMPARE(repeaters(tones).size(), 1);
        QVERIFY(repeaters(tones).first()->isActive());
        on = true;
        // Brings the next repetition forward from 3 s to 1 ms, to keep the test short.
        repeaters(tones).first()->setInterval(1);
        QTRY_VERIFY(!output->played.isEmpty());
        // 42721 frames is the ringtone, so the closing chime requested while the setting was off
        // is not played late.
        QCOMPARE(output->played.first().frames, 42721);

        stop();
        stop();  // harmless
        QTRY_VERIFY(repeaters(tones).isEmpty());
    }

    // A stop action outliving its tone player does nothing.
    void stopAfterThePlayerIsGone()
    {
        // Declared outside the block so that it is called after the player and its timers have
        // been destroyed.
        StopAction stop;
        {
            ToneSounds tones {std::make_unique<FakeOutput>()};
            stop = tones.ringback();
        }
        stop();
    }

    // Two ringbacks in a row: the output stays up until the second has played, 2.7 s from now,
    // not 1.5 s after the second request.
    void stopsAfterTheQueue()
    {
        auto *output = new FakeOutput;
        ToneSounds tones {std::unique_ptr<ToneOutput>(output)};
        QElapsedTimer clock;
        clock.start();
        tones.ringback()();
        tones.ringback()();
        QTest::qWait(2000);
        // On a slow machine the wait may run past the moment of the stop, so the check is made
        // only while the stop cannot be due yet.
        if (clock.elapsed() < 2600)
            QCOMPARE(output->stops, 0);
        QTRY_COMPARE_WITH_TIMEOUT(output->stops, 1, 3000);
        // Two rounds of 1.2 s and the 0.3 s after them make 2700 ms; 10 ms are allowed for an
        // early timer.
        QVERIFY(clock.elapsed() >= 2690);

        // An output that refuses a sequence schedules no stop.
        output->accepts = false;
        tones.ended();
        // The chime would have led to a stop after 0.37 + 0.3 = 0.67 s, so 800 ms is long enough
        // to notice one.
        QTest::qWait(800);
        QCOMPARE(output->stops, 1);
    }
};

IVRA_TEST(TestToneSounds)
#include "tst_tonesounds.moc"
