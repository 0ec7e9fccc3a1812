/*
 * Builds the locked vault's form and runs an unlock attempt without blocking the GUI thread. The
 * button and Return both start unlock(), which marks the form busy and hands the typed password to
 * a coroutine. When the store answers, the coroutine writes the outcome into m_problem and m_busy.
 * Widgets are not set from the outcome directly: refresh() derives their state from those two
 * fields and the password text, so it has to follow every change to them.
 */
#include "vault/VaultUnlock.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "vault/VaultStore.h"
#include "vault/VaultSymbol.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"

VaultUnlock::VaultUnlock(VaultStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("vaultUnlock"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(12);

    auto *symbol = new VaultSymbol(QStringLiteral("lock.fill"), 36, VaultSymbol::Shade::secondary, this);
    symbol->setObjectName(QStringLiteral("symbol"));
    auto *title = new QLabel(QStringLiteral("Your vault is locked"), this);
    title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Master password"));
    m_password->setAccessibleName(QStringLiteral("Master password"));
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    m_unlock = new ProminentButton(QStringLiteral("Unlock"), this);
    m_unlock->setObjectName(QStringLiteral("unlock"));
    m_unlock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_unlock->setDefault(true);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_spinner->setObjectName(QStringLiteral("busy"));

    outer->addStretch(1);
    outer->addWidget(symbol, 0, Qt::AlignHCenter);
    outer->addWidget(title, 0, Qt::AlignHCenter);
    // Centred by stretches, not alignment, so that a wrapped problem gets its height.
    auto *middle = new QWidget(this);
    middle->setFixedWidth(300);
    auto *fields = new QVBoxLayout(middle);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    fields->addWidget(m_password);
    fields->addWidget(m_problemText);
    auto *centred = new QHBoxLayout();
    centred->addStretch(1);
    centred->addWidget(middle);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addWidget(m_unlock, 0, Qt::AlignHCenter);
    outer->addWidget(m_spinner, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    connect(m_password, &QLineEdit::textChanged, this, &VaultUnlock::refresh);
    connect(m_password, &QLineEdit::returnPressed, this, &VaultUnlock::unlock);
    connect(m_unlock, &QPushButton::clicked, this, &VaultUnlock::unlock);
    setFocusProxy(m_password);
    // Sets the starting state: the field is empty and nothing runs, so the button is disabled and
    // the problem and spinner are hidden.
    refresh();
}

void VaultUnlock::unlock()
{
    m_busy = true;
    // An earlier problem goes before the refresh, so it is not shown beside the spinner of the new
    // attempt.
    m_problem.reset();
    refresh();
    unlockTask(this, &m_store, m_password->text());
}

// Static, with guarded pointers and the password by value: the coroutine keeps its own copies, so
// it can resume after the form is destroyed.
QCoro::Task<> VaultUnlock::unlockTask(QPointer<VaultUnlock> self, QPointer<VaultStore> store, QString password)
{
    // Stays false when the store is gone or its unlock throws; both end in the same message.
    bool opened = false;
    try {
        if (store) {
            QCoro::Task<> unlocking = store->unlock(password);
            co_await std::move(unlocking);
            opened = true;
        }
    } catch (const std::exception &) {
        // Whatever went wrong, the user is told to check the password.
    }
    if (!self)
        co_return;
    // Clearing emits textChanged and so runs refresh() while m_busy is still set; the spinner goes
    // only with the last refresh below. After a failure the text stays for correction.
    if (opened)
        self->m_password->clear();
    else
        self->m_problem = QStringLiteral("That master password is not right. Check it and try again.");
    self->m_busy = false;
    self->refresh();
}

void VaultUnlock::refresh()
{
    m_unlock->setEnabled(!m_password->text().isEmpty() && !m_busy);
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    m_spinner->setVisible(m_busy);
}
