// AboutSettings: the About tab's column.
#include "settings/AboutSettings.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "service/Config.h"
#include "session/SessionStore.h"
#include "viewkit/AppMark.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// A missing key reads as an undefined value, so one isString() test covers both absence and a
// wrong type: a build number stored as the number 7 gives the fallback, while an empty string is
// kept as it is.
QString infoText(const QJsonObject &info, const QString &key, const QString &fallback)
{
    const QJsonValue value = info.value(key);
    return value.isString() ? value.toString() : fallback;
}

} // namespace

// The column is built once from top to bottom and no session signal is followed. Whatever depends
// on the session or the hooks is looked up when a button is pressed.
AboutSettings::AboutSettings(SessionStore *session, SettingsHooks hooks, QWidget *parent)
    : QWidget(parent), m_session(session), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("aboutSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(10);

    auto *mark = new AppMark(72, this);
    mark->setObjectName(QStringLiteral("appMark"));
    column->addWidget(mark, 0, Qt::AlignHCenter);

    auto *name = new QLabel(Config::appName(), this);
    name->setObjectName(QStringLiteral("appName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    column->addWidget(name, 0, Qt::AlignHCenter);

    // The comparison is exact and case-sensitive. On another channel no widget is made at all, so
    // the column keeps no gap between name and version.
    if (Config::channel() == QLatin1String("dev")) {
        auto *badge = new ChannelBadge(QStringLiteral("Dev"), this);
        badge->setObjectName(QStringLiteral("devBadge"));
        badge->setAccessibleName(QStringLiteral("Dev build: uses the dev servers"));
        column->addWidget(badge, 0, Qt::AlignHCenter);
    }

    auto *versionLine = new QLabel(QStringLiteral("Version ") + version(Config::info()), this);
    versionLine->setObjectName(QStringLiteral("version"));
    versionLine->setTextFormat(Qt::PlainText);
    versionLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Shade::set(versionLine, Shade::secondary);
    column->addWidget(versionLine, 0, Qt::AlignHCenter);

    column->addSpacing(6);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *website = new QPushButton(QStringLiteral("Open IVRA in the browser"), this);
    website->setObjectName(QStringLiteral("openInBrowser"));
    // The hook is tested at the press, so a button without one stays enabled and does nothing. The
    // address is also asked of the session then, not stored here.
    connect(website, &QPushButton::clicked, this, [this] {
        if (m_hooks.openURL)
            m_hooks.openURL(m_session->url(QStringLiteral("/")));
    });
    auto *updates = new QPushButton(QStringLiteral("Check for updates"), this);
    updates->setObjectName(QStringLiteral("checkForUpdates"));
    connect(updates, &QPushButton::clicked, this, [this] {
        if (m_hooks.checkForUpdates)
            m_hooks.checkForUpdates();
    });
    buttons->addWidget(website);
    buttons->addWidget(updates);
    column->addLayout(buttons);
    // The alignment can be set only after addLayout(): the column looks for the row among its own
    // items and ignores one it does not hold yet.
    column->setAlignment(buttons, Qt::AlignHCenter);
}

QString AboutSettings::version(const QJsonObject &info)
{
    // With "2.3" and "45" in the object this gives "2.3 (45)"; an empty object gives "1.0 (1)".
    // Each part falls back by itself, so "2.3" alone gives "2.3 (1)".
    return infoText(info, QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")) + QStringLiteral(" (")
           + infoText(info, QStringLiteral("CFBundleVersion"), QStringLiteral("1")) + QLatin1Char(')');
}

QSize AboutSettings::sizeHint() const
{
    // The width is constant and only the height follows the column, which is taller when the badge
    // is present.
    return {480, layout()->sizeHint().height()};
}

void AboutSettings::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

ChannelBadge::ChannelBadge(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setFont(Theme::font(Theme::TextStyle::caption, QFont::Bold));
    // Fixed in both directions, so a layout keeps the badge at its sizeHint() and the capsule is
    // not stretched.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChannelBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 8 pixels at each side and 2 above and below: text 24 wide and 13 high gives a badge
    // of 40 by 17.
    return {metrics.horizontalAdvance(m_text) + 16, metrics.height() + 4};
}

void ChannelBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect());
    painter.setPen(Qt::NoPen);
    // The colour is taken from the palette at each painting, so nothing has to be stored or
    // renewed when the palette changes.
    painter.setBrush(Theme::color(Theme::SystemColor::orange, palette()));
    // A radius of half the height makes the ends semicircles, 8.5 for a height of 17.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    // Text is drawn with the pen, which was switched off above to keep an outline off the capsule.
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, m_text);
}
