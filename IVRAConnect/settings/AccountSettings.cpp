// AccountSettings: the rows of the Account tab, built anew whenever the session changes.
#include "settings/AccountSettings.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "session/SessionStore.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Avatar.h"
#include "viewkit/LeaveGuard.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

AccountSettings::AccountSettings(SessionStore *session, ImageCache *images, QWidget *parent)
    : SettingsForm(parent), m_session(session), m_images(images)
{
    setObjectName(QStringLiteral("accountSettings"));
    // The four signals share one signature, which is what lets the list deduce a single pointer
    // type; a signal with parameters would need its own connect().
    for (const auto signal : {&SessionStore::userChanged, &SessionStore::organizationsChanged,
                              &SessionStore::contextChanged, &SessionStore::accountsChanged})
        connect(session, signal, this, &AccountSettings::scheduleRebuild);
    // The first build is direct, not queued, so the rows exist before finish() runs. Its rebuilt()
    // comes before the creator of the form can connect to it.
    rebuild();
    finish();
}

// An organization with no status or with "active" stays, one with "suspended" is dropped. The
// result may be empty.
QList<Organization> AccountSettings::activeOrganizations(const QList<Organization> &organizations)
{
    QList<Organization> active;
    for (const Organization &organization : organizations)
        if (SessionStore::isUsable(organization))
            active << organization;
    return active;
}

void AccountSettings::scheduleRebuild()
{
    // Several signals of one change make one rebuild, a turn later.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // The delay also protects the rows' own buttons: a click can make the store emit at once, and
    // a direct rebuild would delete the button while its clicked() is still being delivered. With
    // this form as context, a call still queued when the form is destroyed is dropped.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the rebuild, so that a signal arriving during it queues another one
        // instead of being lost.
        m_rebuildQueued = false;
        rebuild();
    }, Qt::QueuedConnection);
}

// Deleting the old content takes its rows, their layout entry and their connections along; on the
// first run the pointer is null and nothing is deleted. Pointers to row widgets must therefore not
// be kept across a rebuild.
void AccountSettings::rebuild()
{
    // The rows live in one content widget, so that a rebuild replaces them all at once.
    delete m_content;
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("accountContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SettingsForm::spacing);
    // The cast relies on the form's own layout being a box layout. Index 0 keeps the content above
    // whatever else the form holds, however often it is replaced.
    static_cast<QBoxLayout *>(layout())->insertWidget(0, m_content);

    if (const std::optional<User> &user = m_session->user()) {
        buildSignedIn(*user);
    } else {
        auto *signedOut = new QLabel(QStringLiteral("You're not signed in."), m_content);
        signedOut->setObjectName(QStringLiteral("notSignedIn"));
        Shade::set(signedOut, Shade::secondary);
        column->addWidget(signedOut, 0, Qt::AlignHCenter);
    }
    Shade::refresh(this);
    // Emitted last, when all rows are in place, so a listener that measures the form gets the new
    // height.
    Q_EMIT rebuilt();
}

// Expects m_content to be fresh, with the column that rebuild() gave it. It reads the store's
// state once; later changes arrive through another rebuild.
void AccountSettings::buildSignedIn(const User &user)
{
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    auto *main = new FormGroup(m_content);
    column->addWidget(main);
    main->addRow(QStringLiteral("Signed in as"), buildWho(user));

    // There is a context only when the session is ready, so while an account is being activated
    // the user row stands without an organization row.
    if (const std::optional<OrganizationContext> &context = m_session->context()) {
        const QList<Organization> active = activeOrganizations(m_session->organizations());
        // A picker needs two choices. The single name comes from the context, not from the
        // filtered list, so it can be shown even when that list is empty.
        if (active.size() < 2) {
            auto *name = new QLabel(context->organization.name, m_content);
            name->setObjectName(QStringLiteral("organization"));
            name->setTextFormat(Qt::PlainText);
            main->addRow(QStringLiteral("Organization"), name);
        } else {
            main->addRow(QStringLiteral("Organization"), buildOrganizationPicker(active));
        }
    }

    const QList<User> &accounts = m_session->accounts();
    if (accounts.size() >= 2) {
        auto *header = new QLabel(QStringLiteral("Other accounts on this computer"), m_content);
        header->setObjectName(QStringLiteral("otherAccounts"));
        header->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
        header->setContentsMargins(FormGroup::rowInset, 0, 0, 0);
        Shade::set(header, Shade::secondary);
        column->addWidget(header);
        // Takes back all but 4 pixels of the column's spacing, to bring the header close to its
        // group: with a spacing of 20 this adds -16, leaving 4.
        column->addSpacing(-(SettingsForm::spacing - 4));
        auto *others = new FormGroup(m_content);
        column->addWidget(others);
        // The store lists the active account first, so index 0 is the user already shown above;
        // three accounts give two rows here.
        for (qsizetype i = 1; i < accounts.size(); ++i) {
            // Copied for the click handler, because the list is a reference into the store and may
            // have changed by the time of the press.
            const QString id = accounts[i].id;
            auto *switchTo = new QPushButton(QStringLiteral("Switch"), m_content);
            switchTo->setObjectName(QStringLiteral("switch.") + id);
            // Every button reads "Switch", so the account's name is what tells them apart for a
            // screen reader.
            switchTo->setAccessibleName(QStringLiteral("Switch to ") + accounts[i].name);
            connect(switchTo, &QPushButton::clicked, m_session, [this, id] {
                // The question comes before the store is called: once switchAccount() is called
                // the switch is under way, and a refusal must leave the session untouched.
                if (LeaveGuard::confirm())
                    settle(m_session->switchAccount(id));
            });
            others->addRow(accounts[i].name, switchTo);
        }
    }

    auto *buttons = new QWidget(m_content);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *add = new QPushButton(QStringLiteral("Add another account…"), buttons);
    add->setObjectName(QStringLiteral("addAccount"));
    // Asks no leave question, unlike the two other actions: it only sets the store's flag, and the
    // present session stays.
    connect(add, &QPushButton::clicked, m_session, [this] { m_session->setAddingAccount(true); });
    auto *signOut = new QPushButton(QStringLiteral("Sign out"), buttons);
    signOut->setObjectName(QStringLiteral("signOut"));
    connect(signOut, &QPushButton::clicked, m_session, [this] {
        if (LeaveGuard::confirm())
            settle(m_session->signOut());
    });
    row->addWidget(add);
    row->addStretch(1);
    row->addWidget(signOut);
    column->addWidget(buttons);
}

QWidget *AccountSettings::buildWho(const User &user)
{
    auto *who = new QWidget(m_content);
    who->setObjectName(QStringLiteral("signedInAs"));
    auto *row = new QHBoxLayout(who);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *avatar = new Avatar(user.name, user.avatarUrl, 26, std::nullopt, m_images, who);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new QLabel(user.name, who);
    name->setObjectName(QStringLiteral("userName"));
    // The label would otherwise guess the format, and a name containing tags could be rendered as
    // rich text.
    name->setTextFormat(Qt::PlainText);
    auto *email = new QLabel(user.email, who);
    email->setObjectName(QStringLiteral("userEmail"));
    email->setTextFormat(Qt::PlainText);
    email->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(email, Shade::secondary);
    texts->addWidget(name);
    texts->addWidget(email);
    row->addLayout(texts);
    return who;
}

QWidget *AccountSettings::buildOrganizationPicker(const QList<Organization> &active)
{
    auto *picker = new QComboBox(m_content);
    picker->setObjectName(QStringLiteral("organizationPicker"));
    picker->setAccessibleName(QStringLiteral("Organization"));
    const QString current = m_session->context() ? m_session->context()->organization.id : QString();
    for (const Organization &organization : active) {
        // The id travels as item data, so two organizations with the same name remain distinct
        // choices.
        picker->addItem(organization.name, organization.id);
        if (organization.id == current)
            picker->setCurrentIndex(picker->count() - 1);
    }
    // activated() reports only the user's choices, so the setCurrentIndex() calls here do not
    // trigger it. It also fires when the shown item is picked again, which the id comparison below
    // filters out.
    connect(picker, &QComboBox::activated, m_session, [this, picker](int index) {
        const QString id = picker->itemData(index).toString();
        const std::optional<OrganizationContext> &context = m_session->context();
        if (context && context->organization.id == id)
            return;
        if (!LeaveGuard::confirm()) {
            // The box already shows the refused choice, so it is set back to the organization
            // still in use, found by its id.
            picker->setCurrentIndex(picker->findData(context ? context->organization.id : QString()));
            return;
        }
        settle(m_session->selectOrganization(id));
    });
    return picker;
}

// Static and given the task by value, so it needs nothing of the form, which may be rebuilt or
// closed while the store works. Callers drop the returned task; a QCoro coroutine starts at once
// and runs on without it.
QCoro::Task<> AccountSettings::settle(QCoro::Task<> task)
{
    // The session store shows its own failures; only what it let through is logged.
    const ActionOutcome outcome = co_await outcomeOf(std::move(task));
    if (outcome.failure)
        qWarning("account settings: %s", qPrintable(*outcome.failure));
}
