/*
 * Lets the user replace the vault's master password from a dialog. Three hidden fields feed
 * refresh(), which decides from the old password, the new one and m_busy whether the button works.
 * A press goes through change(), which compares the repeated entry, and then changeTask() hands
 * both passwords to the store and waits. The outcome lands in m_problem, m_done and m_busy;
 * refresh() is what puts these on screen, so code that changes them has to call it afterwards.
 */
#include "vault/ChangeMasterPassword.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "service/APIError.h"
#include "service/Graphemes.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultStore.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/SheetLayout.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

QLineEdit *changeSecureField(const QString &name, const QString &prompt, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(prompt);
    // The placeholder disappears once something is typed; the accessible name keeps the field
    // identifiable.
    field->setAccessibleName(prompt);
    return field;
}

} // namespace

ChangeMasterPassword::ChangeMasterPassword(VaultStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("changeMasterPassword"));
    setWindowTitle(QStringLiteral("Change master password"));
    QVBoxLayout *stack = SheetLayout::stack(this, sheetWidth, 20, 10);

    QLabel *headline = SheetLayout::headline(this);
    headline->setText(QStringLiteral("Change master password"));
    m_old = changeSecureField(QStringLiteral("old"), QStringLiteral("Current master password"), this);
    m_new = changeSecureField(QStringLiteral("new"), QStringLiteral("New master password"), this);
    m_again = changeSecureField(QStringLiteral("again"), QStringLiteral("Type the new one again"), this);
    auto *rule = new QLabel(QStringLiteral("At least 12 characters."), this);
    rule->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(rule, Shade::secondary);
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    m_doneText = new QLabel(QStringLiteral("Master password changed."), this);
    m_doneText->setObjectName(QStringLiteral("doneText"));
    Shade::set(m_doneText, Shade::green);

    // "Close" rather than the row's usual "Cancel": the sheet stays open after a change.
    m_change = new QPushButton(QStringLiteral("Change"), this);
    m_change->setObjectName(QStringLiteral("change"));
    QHBoxLayout *buttons = SheetLayout::buttonRow(this, m_change);
    // The button is found by its object name, so this has to come after buttonRow() and before the
    // name becomes "close".
    if (auto *close = findChild<QPushButton *>(QStringLiteral("cancel"))) {
        close->setText(QStringLiteral("Close"));
        close->setObjectName(QStringLiteral("close"));
    }

    stack->addWidget(headline);
    stack->addWidget(m_old);
    stack->addWidget(m_new);
    stack->addWidget(m_again);
    stack->addWidget(rule);
    stack->addWidget(m_problemText);
    stack->addWidget(m_doneText);
    stack->addLayout(buttons);

    for (QLineEdit *field : {m_old, m_new, m_again})
        connect(field, &QLineEdit::textChanged, this, &ChangeMasterPassword::refresh);
    connect(m_change, &QPushButton::clicked, this, &ChangeMasterPassword::change);
    // Sets the first state: with empty fields the button is disabled, and both result texts are
    // hidden.
    refresh();
}

// The button and change() share this test. An emoji built from several code units adds 1 to the
// length; 11 characters are refused, 12 pass. Whether the two new entries match is left to
// change().
bool ChangeMasterPassword::mayChange(const QString &old, const QString &changed, bool busy)
{
    return !busy && !old.isEmpty() && Graphemes::count(changed) >= minimumLength;
}

QString ChangeMasterPassword::failureMessage(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const VaultCrypto::Failure *>(&error)) {
        if (failure->kind == VaultCrypto::Failure::Kind::wrongPassword)
            return QStringLiteral("Your current master password is not right.");
        // The other key failures carry no words for a person.
        return QStringLiteral("The master password could not be changed. Try again.");
    }
    return failureText(error);
}

void ChangeMasterPassword::change()
{
    // change() is public and can be called without the button, so the test is repeated; it also
    // keeps a second run from starting during the first.
    if (!mayChange(m_old->text(), m_new->text(), m_busy))
        return;
    if (m_new->text() != m_again->text()) {
        m_problem = QStringLiteral("The two passwords are different. Type the same one twice.");
        refresh();
        return;
    }
    m_problem.reset();
    // Has to be set before the call below: QCoro runs a task at once up to its first suspension,
    // so a task that finished there would reset m_busy before it was set.
    m_busy = true;
    refresh();
    changeTask(this, &m_store, m_old->text(), m_new->text());
}

// Static, with guarded pointers and strings by value: the dialog or the store may be destroyed
// during the wait, and the fields may be edited, while the coroutine's own copies stay usable.
QCoro::Task<> ChangeMasterPassword::changeTask(QPointer<ChangeMasterPassword> self, QPointer<VaultStore> store,
                                               QString old, QString changed)
{
    std::optional<QString> problem;
    try {
        if (store) {
            QCoro::Task<> changing = store->changePassword(old, changed);
            co_await std::move(changing);
        }
    } catch (const std::exception &error) {
        problem = failureMessage(error);
    }
    // The outcome waits in a local until here, because the dialog may be gone after the await.
    if (!self)
        co_return;
    self->m_busy = false;
    if (problem) {
        self->m_problem = problem;
    } else {
        // Only this branch empties the fields; after a failure the entries stay for another try.
        self->m_done = true;
        self->m_old->clear();
        self->m_new->clear();
        self->m_again->clear();
    }
    self->refresh();
}

void ChangeMasterPassword::refresh()
{
    m_change->setEnabled(mayChange(m_old->text(), m_new->text(), m_busy));
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    m_doneText->setVisible(m_done);
}
