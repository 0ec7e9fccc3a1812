// AccountMenu: the button's picture, the menu's entries and what they start.
#include "shell/AccountMenu.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>
#include <algorithm>

#include "session/SessionStore.h"
#include "shell/AccountAvatar.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Icons.h"
#include "viewkit/LeaveGuard.h"
#include "shell/SettingsButton.h"
#include "viewkit/Theme.h"

namespace {

// A line of text in the menu that takes no click and no keyboard focus. Its action is disabled,
// so the menu skips it; the line draws itself in a colour of the palette rather than in the
// greyed, etched look of a disabled entry.
class MenuLine final : public QWidget {
public:
    enum class Ink { primary, secondary };

    // `above` and `below`: the room over and under the text.
    MenuLine(const QString &text, const QFont &font, Ink ink, int above, int below, QWidget *parent = nullptr)
        : QWidget(parent), m_text(text), m_ink(ink), m_above(above), m_below(below)
    {
        setFont(font);
        setAccessibleName(text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {indent(false) + metrics.horizontalAdvance(m_text) + 14, metrics.height() + m_above + m_below};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The active colours, although the line's action is disabled.
        QPalette colors = palette();
        colors.setCurrentColorGroup(QPalette::Active);
        const QColor color = m_ink == Ink::primary ? colors.color(QPalette::Text) : Theme::secondaryText(colors);
        painter.setPen(color);
        painter.drawText(rect().adjusted(indent(true), m_above, -4, -m_below), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_text);
    }

private:
    // Where the Fusion style starts the text of the menu's entries: after the column of check
    // marks, which widens with the entries' height. While the menu lays its entries out (`laidOut`
    // false) their height is estimated from the font.
    int indent(bool laidOut) const
    {
        auto *menu = qobject_cast<QMenu *>(parentWidget());
        int height = 0;
        if (menu && laidOut) {
            for (QAction *action : menu->actions())
                if (!action->isSeparator() && !qobject_cast<QWidgetAction *>(action)) {
                    height = menu->actionGeometry(action).height();
                    break;
                }
        }
        if (height <= 0)
            height = QFontMetrics(menu ? menu->font() : QFont()).height() + 8;
        return 4 + std::max(int(height * 0.79), 21) + 3;
    }

    QString m_text;
    Ink m_ink;
    int m_above;
    int m_below;
};

QAction *addLine(QMenu *menu, const QString &text, const QFont &font, MenuLine::Ink ink, int above, int below)
{
    auto *line = new QWidgetAction(menu);
    line->setText(text);
    line->setDefaultWidget(new MenuLine(text, font, ink, above, below));
    line->setEnabled(false);
    menu->addAction(line);
    return line;
}

} // namespace

AccountMenu::AccountMenu(SessionStore *session, ImageCache *cache, QWidget *parent)
    : QToolButton(parent), m_session(session), m_cache(cache), m_menu(new QMenu(this))
{
    setAutoRaise(true);
    setToolTip(QStringLiteral("Account"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    // A pull-down without an arrow: the menu opens under the button on a click, its right edge
    // under the button's, as the button ends the title bar.
    connect(this, &QToolButton::clicked, this,
            [this] { menu()->popup(mapToGlobal(QPoint(width() - m_menu->sizeHint().width(), height()))); });

    for (const auto signal : {&SessionStore::userChanged, &SessionStore::organizationsChanged,
                              &SessionStore::contextChanged, &SessionStore::accountsChanged})
        connect(m_session, signal, this, &AccountMenu::markDirty);
    connect(m_session, &SessionStore::userChanged, this, &AccountMenu::refreshButton);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        if (m_dirty)
            rebuild();
    });
    refreshButton();
    rebuild();
}

QMenu *AccountMenu::menu()
{
    if (m_dirty)
        rebuild();
    return m_menu;
}

void AccountMenu::markDirty()
{
    m_dirty = true;
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_rebuildQueued = false;
        if (m_dirty)
            rebuild();
    }, Qt::QueuedConnection);
}

void AccountMenu::setMyStatus(const std::optional<MyStatus> &status)
{
    if (status == m_myStatus)
        return;
    m_myStatus = status;
    if (m_avatar)
        m_avatar->setStatus(status ? std::optional(status->state) : std::nullopt);
    markDirty();
}

void AccountMenu::setStatusSetter(SetStatus setStatus)
{
    m_setStatus = std::move(setStatus);
}

QList<Organization> AccountMenu::switchable(const QList<Organization> &organizations,
                                            const std::optional<OrganizationContext> &context)
{
    QList<Organization> offered;
    for (const Organization &organization : organizations) {
        if (context && organization.id == context->organization.id)
            continue;
        if (SessionStore::isUsable(organization))
            offered << organization;
    }
    return offered;
}

QString AccountMenu::statusText(const StatusChoices::Option &option, const std::optional<MyStatus> &status)
{
    if (option.value == QLatin1String("auto") && status && status->choice == QLatin1String("auto"))
        return option.label + QStringLiteral(" · ") + label(status->state);
    return option.label;
}

void AccountMenu::refreshButton()
{
    const std::optional<User> &user = m_session->user();
    setAccessibleName(QStringLiteral("Account, ") + (user ? user->name : QString()));
    if (!user) {
        delete m_avatar;
        m_avatar = nullptr;
        Icons::apply(this, QStringLiteral("person.crop.circle"));
        return;
    }
    setIcon(QIcon());
    setProperty("symbol", QVariant());
    const std::optional<PresenceState> status = m_myStatus ? std::optional(m_myStatus->state) : std::nullopt;
    if (!m_avatar) {
        m_avatar = new AccountAvatar(user->name, user->avatarUrl, status, m_session, m_cache, this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout()->addWidget(m_avatar);
    } else {
        m_avatar->setName(user->name);
        m_avatar->setPath(user->avatarUrl);
        m_avatar->setStatus(status);
    }
}

void AccountMenu::rebuild()
{
    m_dirty = false;
    m_menu->clear();
    // The submenu and the status group of the last build are children, not actions.
    qDeleteAll(m_menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    qDeleteAll(m_menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    // Who is signed in where: lines of text that take no click.
    if (const std::optional<User> &user = m_session->user()) {
        addLine(m_menu, user->name, Theme::font(Theme::TextStyle::body, QFont::DemiBold), MenuLine::Ink::primary, 6, 1);
        addLine(m_menu, user->email, Theme::font(Theme::TextStyle::body), MenuLine::Ink::secondary, 1, 3);
    }
    if (const std::optional<OrganizationContext> &context = m_session->context())
        addLine(m_menu, context->organization.name, Theme::font(Theme::TextStyle::body), MenuLine::Ink::primary, 3, 5);
    m_menu->addSeparator();
    addStatusSection();

    const QList<Organization> organizations = switchable(m_session->organizations(), m_session->context());
    if (!organizations.isEmpty()) {
        m_menu->addSeparator();
        QMenu *submenu = m_menu->addMenu(QStringLiteral("Switch organization"));
        for (const Organization &organization : organizations) {
            const QString id = organization.id;
            connect(submenu->addAction(organization.name), &QAction::triggered, m_session,
                    [this, id] {
                        if (LeaveGuard::confirm())
                            settle(m_session->selectOrganization(id));
                    });
        }
    }
    m_menu->addSeparator();

    const QList<User> &accounts = m_session->accounts();
    for (qsizetype i = 1; i < accounts.size(); ++i) {
        const QString id = accounts[i].id;
        connect(m_menu->addAction(QStringLiteral("Switch to ") + accounts[i].name), &QAction::triggered, m_session,
                [this, id] {
                    if (LeaveGuard::confirm())
                        settle(m_session->switchAccount(id));
                });
    }
    connect(m_menu->addAction(QStringLiteral("Add another account…")), &QAction::triggered, m_session,
            [this] { m_session->setAddingAccount(true); });
    connect(m_menu->addAction(QStringLiteral("Settings…")), &QAction::triggered, this,
            [] { SettingsButton::openSettings(); });
    m_menu->addSeparator();
    // Disabled while a sign-out runs, so that a second one cannot start.
    QAction *signOut = m_menu->addAction(QStringLiteral("Sign out"));
    signOut->setEnabled(!m_session->signingOut());
    connect(m_session, &SessionStore::signingOutChanged, signOut,
            [this, signOut] { signOut->setEnabled(!m_session->signingOut()); });
    // Each of these takes every open screen away, so each asks their guards first.
    connect(signOut, &QAction::triggered, m_session, [this] {
        if (LeaveGuard::confirm())
            settle(m_session->signOut());
    });
}

void AccountMenu::addStatusSection()
{
    addLine(m_menu, QStringLiteral("Status"), Theme::font(Theme::TextStyle::footnote, QFont::DemiBold),
            MenuLine::Ink::secondary, 5, 2);

    const bool loaded = m_myStatus.has_value();
    // One of many: drawn as the desktop draws such a choice; none is checked before loading.
    auto *group = new QActionGroup(m_menu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const StatusChoices::Option &option : StatusChoices::offered()) {
        QAction *entry = m_menu->addAction(statusText(option, m_myStatus));
        entry->setCheckable(true);
        entry->setActionGroup(group);
        entry->setChecked(loaded && m_myStatus->choice == option.value);
        entry->setEnabled(loaded);
        entry->setData(option.value);
        const QString choice = option.value;
        connect(entry, &QAction::triggered, this, [this, group, choice] {
            // The check marks show what the store holds, not the click.
            for (QAction *other : group->actions())
                other->setChecked(m_myStatus && m_myStatus->choice == other->data().toString());
            chooseStatus(choice);
        });
        if (!option.hint.isEmpty()) {
            // The hint is the entry's second line, under its label.
            addLine(m_menu, option.hint, Theme::font(Theme::TextStyle::footnote), MenuLine::Ink::secondary, 0, 3);
        }
    }
}

void AccountMenu::chooseStatus(const QString &choice)
{
    if (m_setStatus)
        sendStatus(m_setStatus, choice);
}

QCoro::Task<> AccountMenu::sendStatus(SetStatus setStatus, QString choice)
{
    // The check marks keep following the status the store holds; a failure is only logged.
    const ActionOutcome outcome = co_await outcomeOf(setStatus(std::move(choice)));
    if (outcome.failure)
        qWarning("status: %s", qPrintable(*outcome.failure));
}

QCoro::Task<> AccountMenu::settle(QCoro::Task<> task)
{
    // The session store reports its own outcomes; what it let through is logged, never thrown on.
    const ActionOutcome outcome = co_await outcomeOf(std::move(task));
    if (outcome.failure)
        qWarning("account menu: %s", qPrintable(*outcome.failure));
}
