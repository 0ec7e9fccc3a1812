// The General, Appearance and Notifications tabs.
#include "settings/PreferenceTabs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

#include "session/AppSettings.h"
#include "viewkit/Icons.h"
#include "viewkit/ModeFrame.h"
#include "viewkit/ModeSegment.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"

namespace {

// The switch shows the setting; a click asks for the opposite, and the switch follows the
// setting's change signal.
template <typename Getter, typename Setter, typename Signal>
ToggleSwitch *boundSwitch(const QString &name, const QString &title, AppSettings *settings, Getter get, Setter set,
                          Signal changed, QWidget *parent)
{
    // The initial state is set before anything is connected. From then on the setting is the only
    // source of truth: the click handler writes it, and the change handler copies it back to the
    // switch.
    ToggleSwitch *toggle = formSwitch(name, title, parent);
    toggle->setChecked((settings->*get)());
    // Uses clicked, which setChecked() does not emit, so the update from the change signal cannot
    // come back as a new request. The new value is derived from the setting, not from the button,
    // which may already have flipped itself.
    QObject::connect(toggle, &QAbstractButton::clicked, settings,
                     [settings, get, set] { (settings->*set)(!(settings->*get)()); });
    // The switch is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted switch.
    QObject::connect(settings, changed, toggle, [toggle, settings, get] { toggle->setChecked((settings->*get)()); });
    return toggle;
}

} // namespace

// Open at login is wired by hand because its outcome also decides whether the problem row shows.
// The other three switches keep themselves current through boundSwitch and have no part in
// refresh().
GeneralSettings::GeneralSettings(AppSettings *settings, QWidget *parent)
    : SettingsForm(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("generalSettings"));
    FormGroup *group = addGroup();

    m_openAtLogin = formSwitch(QStringLiteral("openAtLogin"), QStringLiteral("Open at login"), this);
    // The call sets the real state afterwards, so a refusal springs the switch back.
    connect(m_openAtLogin, &QAbstractButton::clicked, settings, [this] {
        m_settings->setOpenAtLogin(!m_settings->openAtLogin());
        // Called directly, because a refused change may leave the value as it was and then give no
        // change signal to rely on.
        refresh();
    });
    group->addRow(QStringLiteral("Open at login"), m_openAtLogin);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("loginItemProblem"));
    // The text comes from the settings at run time, so any markup characters in it are shown
    // literally.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->setFont(Theme::font(Theme::TextStyle::caption));
    m_problem->setContentsMargins(FormGroup::rowInset, 4, FormGroup::rowInset, 4);
    Shade::set(m_problem, Shade::red);
    // The whole row is kept, not just the label, so that refresh() can hide it without leaving an
    // empty row in the group.
    m_problemRow = group->addRow(m_problem);

    group->addRow(QStringLiteral("Start in the background"),
                  boundSwitch(QStringLiteral("startInBackground"), QStringLiteral("Start in the background"), settings,
                              &AppSettings::startInBackground, &AppSettings::setStartInBackground,
                              &AppSettings::startInBackgroundChanged, this),
                  QStringLiteral("IVRA Connect starts with only its tray icon; open the window from there."));
    group->addRow(QStringLiteral("Keep running when the window is closed"),
                  boundSwitch(QStringLiteral("keepRunningWhenClosed"), QStringLiteral("Keep running when the window is closed"),
                              settings, &AppSettings::keepRunningWhenClosed, &AppSettings::setKeepRunningWhenClosed,
                              &AppSettings::keepRunningWhenClosedChanged, this),
                  QStringLiteral("New messages still arrive and notify you."));
    group->addRow(QStringLiteral("Keep the window on top"),
                  boundSwitch(QStringLiteral("pinOnTop"), QStringLiteral("Keep the window on top"), settings,
                              &AppSettings::pinOnTop, &AppSettings::setPinOnTop, &AppSettings::pinOnTopChanged, this));
    finish();

    connect(settings, &AppSettings::openAtLoginChanged, this, &GeneralSettings::refresh);
    connect(settings, &AppSettings::loginItemProblemChanged, this, &GeneralSettings::refresh);
    refresh();
}

// Reads both values afresh each time, so it may be called from either signal, after a click or at
// construction, in any order. Setting the switch here emits no clicked signal and so writes
// nothing back.
void GeneralSettings::refresh()
{
    m_openAtLogin->setChecked(m_settings->openAtLogin());
    const std::optional<QString> problem = m_settings->loginItemProblem();
    // Without a problem the text becomes empty, so an old message does not linger in the hidden
    // label.
    m_problem->setText(problem.value_or(QString()));
    m_problemRow->setVisible(problem.has_value());
    update();
}

// The two builders fill m_segments and m_percent, which refresh() reads, so refresh() has to come
// after both rows are built.
AppearanceSettings::AppearanceSettings(AppSettings *settings, QWidget *parent)
    : SettingsForm(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("appearanceSettings"));
    FormGroup *group = addGroup();
    group->addRow(QStringLiteral("Appearance"), buildAppearancePicker());
    group->addRow(QStringLiteral("Text size"), buildTextSize());
    finish();
    connect(settings, &AppSettings::appearanceChanged, this, &AppearanceSettings::refresh);
    connect(settings, &AppSettings::textScaleChanged, this, &AppearanceSettings::refresh);
    refresh();
}

QString AppearanceSettings::percent(double scale)
{
    // Rounds instead of truncating, because the product can fall just below the whole number: 1.15
    // * 100 gives 114.99999999999999 as a double, which a plain cast would show as 114%, while
    // lround gives 115%.
    return QString::number(std::lround(scale * 100)) + QLatin1Char('%');
}

QWidget *AppearanceSettings::buildAppearancePicker()
{
    // The program's segmented control: it paints from the palette it has now, so it follows a
    // switch of appearance, the one it makes itself included.
    auto *picker = new ModeFrame(this);
    picker->setObjectName(QStringLiteral("appearance"));
    picker->setAccessibleName(QStringLiteral("Appearance"));
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(picker);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the one before.
    auto *group = new QButtonGroup(picker);
    // The order matters: refresh() compares each segment's index with the numeric value of the
    // current appearance, so a new or moved case must keep this list in step with the enum.
    const std::array<std::pair<AppSettings::Appearance, QString>, 3> cases {
        std::pair {AppSettings::Appearance::system, QStringLiteral("System")},
        std::pair {AppSettings::Appearance::light, QStringLiteral("Light")},
        std::pair {AppSettings::Appearance::dark, QStringLiteral("Dark")}};
    for (const auto &[value, title] : cases) {
        auto *segment = new ModeSegment(title, picker);
        segment->setObjectName(QStringLiteral("appearance.") + toWire(value));
        // A minimum, not a fixed width: short titles get equal segments, and a longer one can
        // still grow.
        segment->setMinimumWidth(64);
        group->addButton(segment);
        row->addWidget(segment);
        m_segments << segment;
        connect(segment, &QAbstractButton::clicked, m_settings, [this, value] { m_settings->setAppearance(value); });
    }
    return picker;
}

QWidget *AppearanceSettings::buildTextSize()
{
    auto *controls = new QWidget(this);
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto *smaller = new QToolButton(controls);
    smaller->setObjectName(QStringLiteral("smaller"));
    Icons::apply(smaller, QStringLiteral("textformat.size.smaller"));
    smaller->setAccessibleName(QStringLiteral("Smaller"));
    smaller->setToolTip(QStringLiteral("Smaller"));
    // Only asks the settings for a step down. The label is not touched here; it follows through
    // textScaleChanged, so it shows the scale the settings actually hold.
    connect(smaller, &QToolButton::clicked, m_settings, [this] { m_settings->zoom(-1); });

    m_percent = new QLabel(controls);
    m_percent->setObjectName(QStringLiteral("textScale"));
    m_percent->setFont(Theme::monospaced(Theme::TextStyle::body));
    // The fixed width keeps the buttons beside it in place when the number of digits changes, as
    // from 90% to 100%.
    m_percent->setFixedWidth(48);
    m_percent->setAlignment(Qt::AlignCenter);

    auto *larger = new QToolButton(controls);
    larger->setObjectName(QStringLiteral("larger"));
    Icons::apply(larger, QStringLiteral("textformat.size.larger"));
    larger->setAccessibleName(QStringLiteral("Larger"));
    larger->setToolTip(QStringLiteral("Larger"));
    connect(larger, &QToolButton::clicked, m_settings, [this] { m_settings->zoom(1); });

    auto *reset = new QPushButton(QStringLiteral("Reset"), controls);
    reset->setObjectName(QStringLiteral("reset"));
    // A scale of 1.0 is what percent() shows as 100%.
    connect(reset, &QPushButton::clicked, m_settings, [this] { m_settings->setTextScale(1.0); });

    row->addWidget(smaller);
    row->addWidget(m_percent);
    row->addWidget(larger);
    row->addSpacing(4);
    row->addWidget(reset);
    return controls;
}

void AppearanceSettings::refresh()
{
    const int chosen = int(m_settings->appearance());
    // Going from system to dark, the first pass asks segment 0 to uncheck, which an exclusive
    // group ignores while it is the checked one; checking segment 2 then unchecks it. The loop
    // therefore ends with just the chosen segment checked, whichever was checked before.
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == chosen);
    m_percent->setText(percent(m_settings->textScale()));
}

// The hooks are moved into the member, so the body has to use m_hooks; the parameter no longer
// holds them.
NotificationSettings::NotificationSettings(AppSettings *settings, SettingsHooks hooks, QWidget *parent)
    : SettingsForm(parent), m_settings(settings), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("notificationSettings"));
    FormGroup *group = addGroup();
    group->addRow(QStringLiteral("Show notifications for new messages"),
                  boundSwitch(QStringLiteral("messageNotifications"), QStringLiteral("Show notifications for new messages"),
                              settings, &AppSettings::messageNotifications, &AppSettings::setMessageNotifications,
                              &AppSettings::messageNotificationsChanged, this));
    ToggleSwitch *sounds = boundSwitch(QStringLiteral("notificationSounds"), QStringLiteral("Play a sound"), settings,
                                       &AppSettings::notificationSounds, &AppSettings::setNotificationSounds,
                                       &AppSettings::notificationSoundsChanged, this);
    group->addRow(QStringLiteral("Play a sound"), sounds);
    // Greyed out, keeping its value, while there are no notifications to sound.
    const auto followMessages = [sounds, settings] { sounds->setEnabled(settings->messageNotifications()); };
    // Called once by hand, because the signal reports later changes only and the switch must start
    // out right.
    followMessages();
    connect(settings, &AppSettings::messageNotificationsChanged, sounds, followMessages);
    group->addRow(QStringLiteral("Show the unread count on the taskbar icon"),
                  boundSwitch(QStringLiteral("showBadge"), QStringLiteral("Show the unread count on the taskbar icon"),
                              settings, &AppSettings::showBadge, &AppSettings::setShowBadge,
                              &AppSettings::showBadgeChanged, this));
    group->addRow(QStringLiteral("Notify me of incoming calls when IVRA Connect is in the background"),
                  boundSwitch(QStringLiteral("callNotifications"),
                              QStringLiteral("Notify me of incoming calls when IVRA Connect is in the background"),
                              settings, &AppSettings::callNotifications, &AppSettings::setCallNotifications,
                              &AppSettings::callNotificationsChanged, this));

    // The notice: a caption and, where the desktop has a settings program, the way there.
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("notificationsOff"));
    auto *line = new QHBoxLayout(m_notice);
    line->setContentsMargins(FormGroup::rowInset, 5, FormGroup::rowInset, 5);
    line->setSpacing(12);
    auto *text = new QLabel(QStringLiteral("Notifications are turned off for IVRA Connect in your system settings."),
                            m_notice);
    text->setWordWrap(true);
    text->setFont(Theme::font(Theme::TextStyle::caption));
    line->addWidget(text, 1);
    // The hook is optional. The button exists only when the hook is set, which is why its handler
    // can call it without a check.
    if (m_hooks.openNotificationSettings) {
        auto *open = new QPushButton(QStringLiteral("Open your system settings"), m_notice);
        open->setObjectName(QStringLiteral("openSystemSettings"));
        connect(open, &QPushButton::clicked, this, [this] { m_hooks.openNotificationSettings(); });
        line->addWidget(open, 0, Qt::AlignVCenter);
    }
    group->addRow(m_notice);
    finish();
    // No answer about the permission has arrived yet, so this first call hides the notice.
    refresh();
}

// Asks on every showing, since the user may have changed the system setting while the tab was out
// of sight. Without the hook m_allowed stays empty and the notice stays hidden.
void NotificationSettings::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    // The number taken here travels with the request. Shown, hidden and shown again, m_reading
    // goes 1, 2, 3; a late answer carrying 1 then no longer matches and is dropped by
    // setAllowed().
    const quint64 generation = ++m_reading;
    if (m_hooks.readNotificationPermission)
        m_hooks.readNotificationPermission(this, [this, generation](bool allowed) { setAllowed(generation, allowed); });
}

// m_allowed is left as it was, so the next showing starts with the last known answer until a new
// one arrives.
void NotificationSettings::hideEvent(QHideEvent *event)
{
    SettingsForm::hideEvent(event);
    // The reading of this showing no longer counts.
    ++m_reading;
}

void NotificationSettings::setAllowed(quint64 generation, bool allowed)
{
    if (generation != m_reading)
        return;
    m_allowed = allowed;
    refresh();
}

void NotificationSettings::refresh()
{
    // Compares the optional itself with false: an empty one is not equal to false, so the notice
    // appears only after a definite refusal, not while the answer is pending.
    m_notice->setVisible(m_allowed == false);
    update();
}
