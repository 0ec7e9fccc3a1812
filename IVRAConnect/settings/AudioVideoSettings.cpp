// AudioVideoSettings: the tab's rows, its pickers over the settings, and the device check that
// runs while it is on screen.
#include "settings/AudioVideoSettings.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSignalBlocker>

#include "calls/DeviceCheck.h"
#include "calls/SystemDevices.h"
#include "calls/VideoView.h"
#include "session/AppSettings.h"
#include "settings/SettingsForm.h"
#include "viewkit/Theme.h"

namespace {

// The progress bar counts in whole numbers, so the level is scaled by this: 0.25 becomes 250 of
// 1000.
constexpr int levelSteps = 1000;
constexpr int pickerWidth = 250;

} // namespace

CameraPreview::CameraPreview(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CameraPreview::setFrame(const QImage &frame)
{
    // Just the latest frame is kept; update() merges repaints, so frames arriving faster than the
    // widget paints are skipped.
    m_frame = frame;
    update();
}

void CameraPreview::clear()
{
    // A null image makes paintEvent() leave the plain fill showing.
    m_frame = QImage();
    update();
}

void CameraPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    // The clip rounds the corners and cuts off whatever part of the scaled frame falls outside the
    // widget.
    painter.setClipPath(clip);
    painter.fillRect(rect(), Theme::quaternaryFill(palette()));
    if (!m_frame.isNull())
        painter.drawImage(VideoView::frameRect(m_frame.size(), size(), VideoView::Mode::fill), m_frame);
}

// Hands a new, parentless DeviceCheck to the other constructor, which takes ownership of it. The
// device names are looked up through the lambda at each reading, not once here.
AudioVideoSettings::AudioVideoSettings(AppSettings *settings, QWidget *parent)
    : AudioVideoSettings(settings, new DeviceCheck,
                         [](MediaDevice::Kind kind) { return SystemDevices::instance().names(kind); }, parent)
{
}

AudioVideoSettings::AudioVideoSettings(AppSettings *settings, DeviceCheck *check, DeviceNames names, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_check(check), m_names(std::move(names))
{
    setObjectName(QStringLiteral("audioVideoSettings"));
    // Makes the check a child, so it is destroyed with this tab.
    m_check->setParent(this);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(SettingsForm::margin, SettingsForm::margin, SettingsForm::margin, SettingsForm::margin);
    stack->setSpacing(SettingsForm::spacing);

    auto *devices = new FormGroup(this);
    devices->addRow(QStringLiteral("Microphone"), addPicker(MediaDevice::Kind::microphone, QStringLiteral("microphone")));
    m_level = new QProgressBar(this);
    m_level->setObjectName(QStringLiteral("level"));
    m_level->setRange(0, levelSteps);
    m_level->setTextVisible(false);
    m_level->setFixedSize(levelWidth, 8);
    devices->addRow(QStringLiteral("Level"), m_level);
    devices->addRow(QStringLiteral("Speaker"), addPicker(MediaDevice::Kind::speaker, QStringLiteral("speaker")));
    devices->addRow(QStringLiteral("Camera"), addPicker(MediaDevice::Kind::camera, QStringLiteral("camera")));
    stack->addWidget(devices);

    m_preview = new CameraPreview(this);
    m_preview->setObjectName(QStringLiteral("cameraPreview"));
    stack->addWidget(m_preview);

    // Nothing on this desktop grants a refused device, so the row names the problem alone.
    auto *problemGroup = new FormGroup(this);
    m_problem = new QLabel(problemGroup);
    m_problem->setObjectName(QStringLiteral("deviceProblem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->setFont(Theme::font(Theme::TextStyle::caption));
    m_problem->setContentsMargins(FormGroup::rowInset, 4, FormGroup::rowInset, 4);
    problemGroup->addRow(m_problem);
    m_problemGroup = problemGroup;
    stack->addWidget(m_problemGroup);
    stack->addStretch(1);

    connect(m_check, &DeviceCheck::levelChanged, this,
            [this](double level) { m_level->setValue(qRound(level * levelSteps)); });
    connect(m_check, &DeviceCheck::problemChanged, this, &AudioVideoSettings::showProblem);
    connect(m_check->camera(), &CameraSource::frame, m_preview, &CameraPreview::setFrame);
    // A change of a setting comes back through these signals whether it was made in a picker here
    // or elsewhere, so the pickers follow the settings rather than their own clicks.
    connect(settings, &AppSettings::microphoneChanged, this,
            [this] { chosenChanged(MediaDevice::Kind::microphone); });
    connect(settings, &AppSettings::speakerChanged, this, [this] { chosenChanged(MediaDevice::Kind::speaker); });
    connect(settings, &AppSettings::cameraChanged, this, [this] { chosenChanged(MediaDevice::Kind::camera); });

    // The check is given the microphone but not started; that waits for showEvent(). The pickers
    // must exist before readDevices(), and the problem row before showProblem().
    m_check->setMicrophone(settings->microphone());
    readDevices();
    showProblem();
}

QString AudioVideoSettings::notConnected(const QString &name)
{
    return name + QStringLiteral(" (not connected)");
}

QComboBox *AudioVideoSettings::addPicker(MediaDevice::Kind kind, const QString &name)
{
    auto *box = new QComboBox(this);
    box->setObjectName(name);
    // Long device names are elided rather than widen the row.
    box->setFixedWidth(pickerWidth);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Names stay empty until readDevices(). The lambda below captures the kind and the box, not
    // the Picker, because the list may move its elements as it grows.
    m_pickers << Picker {kind, box, {}};
    connect(box, &QComboBox::currentIndexChanged, this, [this, kind, box](int index) {
        // "System default" is added without data, so it reads as invalid here and is stored as no
        // choice. An index of -1 does the same, which is why fill() blocks signals.
        const QVariant data = box->itemData(index);
        choose(kind, data.isValid() ? std::optional(data.toString()) : std::nullopt);
    });
    return box;
}

void AudioVideoSettings::readDevices()
{
    for (Picker &picker : m_pickers) {
        picker.names = m_names(picker.kind);
        fill(picker);
    }
}

// "System default", the connected devices, and a chosen device that is away, kept as the choice
// until the user picks another.
void AudioVideoSettings::fill(Picker &picker)
{
    // Without the blocker, clear() and the first addItem() would emit currentIndexChanged, and
    // choose() would overwrite the stored device with none.
    const QSignalBlocker blocker(picker.box);
    const std::optional<QString> name = chosen(picker.kind);
    picker.box->clear();
    picker.box->addItem(QStringLiteral("System default"));
    for (const QString &device : picker.names)
        picker.box->addItem(device, device);
    // The text gets the suffix but the data stays the plain name: "Desk Mic" is listed as "Desk
    // Mic (not connected)", is still found by findData(), and is stored unchanged if picked again.
    if (name && !picker.names.contains(*name))
        picker.box->addItem(notConnected(*name), *name);
    // By now a chosen name has a row, connected or not; with no choice, row 0 is "System default".
    picker.box->setCurrentIndex(name ? picker.box->findData(*name) : 0);
}

std::optional<QString> AudioVideoSettings::chosen(MediaDevice::Kind kind) const
{
    switch (kind) {
    case MediaDevice::Kind::microphone:
        return m_settings->microphone();
    case MediaDevice::Kind::speaker:
        return m_settings->speaker();
    case MediaDevice::Kind::camera:
        return m_settings->camera();
    }
    return std::nullopt;
}

void AudioVideoSettings::choose(MediaDevice::Kind kind, const std::optional<QString> &name)
{
    // Writes the setting and nothing more; refilling the picker and switching the check are left
    // to chosenChanged().
    switch (kind) {
    case MediaDevice::Kind::microphone:
        m_settings->setMicrophone(name);
        break;
    case MediaDevice::Kind::speaker:
        m_settings->setSpeaker(name);
        break;
    case MediaDevice::Kind::camera:
        m_settings->setCamera(name);
        break;
    }
}

void AudioVideoSettings::chosenChanged(MediaDevice::Kind kind)
{
    // Refills from the names last read, without asking the system for devices again.
    for (Picker &picker : m_pickers)
        if (picker.kind == kind)
            fill(picker);
    if (kind == MediaDevice::Kind::microphone) {
        // Passed on even while the check is stopped, unlike the camera, so the next start has the
        // current microphone. A speaker change needs no more than the refilled picker.
        m_check->setMicrophone(m_settings->microphone());
    } else if (kind == MediaDevice::Kind::camera && m_check->running()) {
        // Only while on screen: the camera never runs for a hidden tab.
        m_preview->clear();
        // Called on a running check to change cameras; the preview was cleared first so the old
        // camera's last picture does not linger.
        m_check->start(m_settings->camera());
    }
}

void AudioVideoSettings::showProblem()
{
    const std::optional<QString> problem = m_check->problem();
    m_problem->setText(problem.value_or(QString()));
    // The problem and the preview take turns: one is shown exactly when the other is hidden.
    m_problemGroup->setVisible(problem.has_value());
    m_preview->setVisible(!problem.has_value());
}

void AudioVideoSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_check->running())
        return;
    // Devices may have come or gone while the tab was hidden, so the lists are read at each start.
    readDevices();
    // Reading the setting here also picks up a camera chosen while the tab was hidden, which
    // chosenChanged() did not start.
    m_check->start(m_settings->camera());
}

void AudioVideoSettings::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_check->stop();
    // Drops the last picture, so the next showing does not open on a stale frame.
    m_preview->clear();
}
