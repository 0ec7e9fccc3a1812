/*
 * Tests the audio and video tab against a settings file in a temporary directory and a fake camera
 * and meter that record what they were started with. A choice travels from a picker into
 * AppSettings and on to the file, and a change in AppSettings travels back to the picker. Showing
 * the tab starts the device check and hiding it stops it, so the tests steer the fakes through
 * show and hide. The last test leaves the fakes out and uses the tab's plain constructor.
 */
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "settings/AudioVideoSettings.h"
#include "session/AppSettings.h"
#include "calls/DeviceFakes.h"
#include "support/TestMain.h"

namespace {

// Settings over a throw-away file, fake devices, and the tab over them.
struct TabRig {
    // The order of these members matters: open() needs the directory and the settings need the
    // store, and members are initialized as declared. Destruction runs the other way, so the
    // settings go before the store and the store before its directory.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store = open();
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(store.get(), loginItem());
    CheckRig devices;
    QStringList microphones {QStringLiteral("Built-in"), QStringLiteral("USB Mic")};
    QStringList speakers {QStringLiteral("Speakers"), QStringLiteral("Headphones")};
    QStringList cameras {QStringLiteral("Front"), QStringLiteral("Back")};

    // Each call makes a new QSettings object on the same file, which is how a test plays a second
    // start of the program.
    std::unique_ptr<QSettings> open() const
    {
        return std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }
    static LoginItem loginItem()
    {
        return LoginItem(QStringLiteral("ivra-connect-test"), QStringLiteral("IVRA Connect"),
                         QStringLiteral("/opt/ivra/ivra-connect"));
    }
    std::unique_ptr<AudioVideoSettings> tab() { return tab(settings.get(), devices); }
    std::unique_ptr<AudioVideoSettings> tab(AppSettings *over, CheckRig &check)
    {
        // The lambda reads the rig's lists whenever the tab asks for devices, so the rig has to
        // outlive every tab made from it.
        TabRig *rig = this;
        return std::make_unique<AudioVideoSettings>(over, check.make(), [rig](MediaDevice::Kind kind) {
                return kind == MediaDevice::Kind::microphone ? rig->microphones
                       : kind == MediaDevice::Kind::speaker  ? rig->speakers
                                                             : rig->cameras;
            });
    }
};

QStringList options(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QComboBox *picker(QWidget *tab, const char *name)
{
    return tab->findChild<QComboBox *>(QLatin1String(name));
}

using Names = QList<std::optional<QString>>;

} // namespace

class TestAudioVideoSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each picker writes its setting, and a program started again shows the same choices; a
    // chosen device that is away stays the choice, marked as not connected.
    void pickersRoundTrip()
    {
        TabRig rig;
        // Bluetooth is not among the rig's speakers, so the tab starts with a stored choice that
        // is not connected.
        rig.settings->setSpeaker(QStringLiteral("Bluetooth"));
        auto tab = rig.tab();
        QCOMPARE(options(picker(tab.get(), "microphone")),
                 (QStringList {QStringLiteral("System default"), QStringLiteral("Built-in"), QStringLiteral("USB Mic")}));
        QCOMPARE(options(picker(tab.get(), "speaker")),
                 (QStringList {QStringLiteral("System default"), QStringLiteral("Speakers"),
                               QStringLiteral("Headphones"), AudioVideoSettings::notConnected(QStringLiteral("Bluetooth"))}));
        // Index 0 is the system default and the two present speakers follow, which puts the absent
        // one at 3.
        QCOMPARE(picker(tab.get(), "speaker")->currentIndex(), 3);
        QCOMPARE(picker(tab.get(), "camera")->currentIndex(), 0);

        // The pickers count from the system default, so index 2 is the second microphone, USB Mic,
        // and index 0 for the speaker means no chosen device.
        picker(tab.get(), "microphone")->setCurrentIndex(2);
        picker(tab.get(), "camera")->setCurrentIndex(1);
        picker(tab.get(), "speaker")->setCurrentIndex(0);
        QCOMPARE(rig.settings->microphone(), QStringLiteral("USB Mic"));
        QCOMPARE(rig.settings->camera(), QStringLiteral("Front"));
        QCOMPARE(rig.settings->speaker(), std::nullopt);
        // The away device is gone from the list once something else is chosen.
        QCOMPARE(picker(tab.get(), "speaker")->count(), 3);

        // Pending changes are written out before the file is opened a second time.
        rig.store->sync();
        auto store = rig.open();
        AppSettings again(store.get(), TabRig::loginItem());
        QCOMPARE(again.microphone(), QStringLiteral("USB Mic"));
        QCOMPARE(again.speaker(), std::nullopt);
        // The system default is stored as a missing key, not as an empty name.
        QVERIFY(!store->contains(QStringLiteral("speaker")));
        // The first tab is still alive, so the reopened one gets fakes of its own.
        CheckRig devices;
        auto reopened = rig.tab(&again, devices);
        QCOMPARE(picker(reopened.get(), "microphone")->currentText(), QStringLiteral("USB Mic"));
        QCOMPARE(picker(reopened.get(), "camera")->currentText(), QStringLiteral("Front"));
        QCOMPARE(picker(reopened.get(), "speaker")->currentText(), QStringLiteral("System default"));

        // A change made elsewhere shows in the picker.
        again.setMicrophone(QStringLiteral("Built-in"));
        QCOMPARE(picker(reopened.get(), "microphone")->currentText(), QStringLiteral("Built-in"));
    }

    // On screen the check runs with the chosen camera and microphone; off screen it stops. A new
    // camera restarts the check; a new microphone only moves the meter.
    void hooks()
    {
        TabRig rig;
        rig.settings->setCamera(QStringLiteral("Back"));
        rig.settings->setMicrophone(QStringLiteral("USB Mic"));
        auto tab = rig.tab();
        FakeCamera *camera = rig.devices.camera;
        FakeMeter *meter = rig.devices.meter;
        // Building the tab must not touch the devices; only showing it does.
        QVERIFY(camera->starts.isEmpty());
        tab->show();
        QCOMPARE(camera->starts, Names {QStringLiteral("Back")});
        QCOMPARE(meter->starts, Names {QStringLiteral("USB Mic")});

        meter->deliver(0.5);
        // The level from 0 to 1 is shown in thousandths, so 0.5 becomes 500.
        QCOMPARE(tab->findChild<QProgressBar *>(QStringLiteral("level"))->value(), 500);
        camera->deliver(QImage(64, 36, QImage::Format_RGB32));
        auto *preview = tab->findChild<CameraPreview *>(QStringLiteral("cameraPreview"));
        QCOMPARE(preview->frame().size(), QSize(64, 36));

        picker(tab.get(), "microphone")->setCurrentIndex(1);
        QCOMPARE(meter->starts, (Names {QStringLiteral("USB Mic"), QStringLiteral("Built-in")}));
        // The camera's count stays at one, which shows that the new microphone did not restart the
        // whole check.
        QCOMPARE(camera->starts.size(), 1);
        picker(tab.get(), "speaker")->setCurrentIndex(1);
        // The speaker plays no part in the check, so neither device is started again.
        QCOMPARE(camera->starts.size(), 1);
        QCOMPARE(meter->starts.size(), 2);

        picker(tab.get(), "camera")->setCurrentIndex(1);
        QCOMPARE(camera->starts, (Names {QStringLiteral("Back"), QStringLiteral("Front")}));
        // The camera change restarts the check, and the meter has to be running again afterwards.
        QVERIFY(meter->running);

        tab->hide();
        QVERIFY(!camera->running);
        QVERIFY(!meter->running);
        // Hiding also clears the last level and picture, so nothing stale is left for the next
        // time the tab shows.
        QCOMPARE(tab->findChild<QProgressBar *>(QStringLiteral("level"))->value(), 0);
        QVERIFY(preview->frame().isNull());
        // Off screen, a new choice starts nothing.
        rig.settings->setCamera(std::nullopt);
        rig.settings->setMicrophone(std::nullopt);
        QVERIFY(!camera->running);
        QVERIFY(!meter->running);

        tab->show();
        // The choices made while hidden were not lost: the check now starts with them, and nullopt
        // stands for the system default.
        QCOMPARE(camera->starts.last(), std::nullopt);
        QCOMPARE(meter->starts.last(), std::nullopt);
    }

    // A problem takes the place of the picture.
    void problemRow_data()
    {
        QTest::addColumn<bool>("cameraAllowed");
        QTest::addColumn<QString>("problem");
        // The microphone is refused in both rows. With the camera refused as well, its problem is
        // the one shown, so this row fixes which comes first.
        QTest::newRow("camera refused") << false << DeviceCheck::cameraProblem;
        QTest::newRow("microphone refused") << true << DeviceCheck::microphoneProblem;
    }
    void problemRow()
    {
        QFETCH(bool, cameraAllowed);
        QFETCH(QString, problem);
        TabRig rig;
        // Access is set before the tab is shown, since showing it is what starts the check.
        rig.devices.access.camera = cameraAllowed;
        rig.devices.access.microphone = false;
        auto tab = rig.tab();
        auto *label = tab->findChild<QLabel *>(QStringLiteral("deviceProblem"));
        auto *preview = tab->findChild<CameraPreview *>(QStringLiteral("cameraPreview"));
        tab->show();
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), problem);
        QVERIFY(!preview->isVisible());
    }

    // With the engine's test sources and no devices at all, the tab opens and closes cleanly.
    void opensWithoutDevices()
    {
        // The variable is set before the tab exists, so it is in place for everything the tab
        // creates.
        qputenv("IVRA_MEDIA_TEST_SOURCES", "1");
        TabRig rig;
        AudioVideoSettings tab(rig.settings.get());
        tab.show();
        // The event loop runs for a moment, so a problem reported late would still be caught by
        // the next check.
        QTest::qWait(50);
        QVERIFY(!tab.findChild<QLabel *>(QStringLiteral("deviceProblem"))->isVisible());
        QCOMPARE(picker(&tab, "microphone")->itemText(0), QStringLiteral("System default"));
        tab.hide();
        QCOMPARE(tab.check()->level(), 0.0);
        // The environment belongs to the whole process, so the variable is removed again for
        // whatever runs next.
        qunsetenv("IVRA_MEDIA_TEST_SOURCES");
    }
};

IVRA_TEST(TestAudioVideoSettings)
#include "tst_audiovideosettings.moc"
