/*
 * Builds the form that takes a new master password and starts the store's setup with it. Edits of
 * the password and the agreement tick run refresh(), which derives the button, the error text and
 * the spinner from the inputs, m_busy and m_problem. create() compares the two entries and hands
 * over to createTask(), a coroutine that writes the outcome back into those two members. Code that
 * changes either member has to call refresh() afterwards, or the widgets keep showing the old
 * state.
 */
#include "vault/VaultSetup.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "service/APIError.h"
#include "service/Graphemes.h"
#include "vault/VaultStore.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

QLabel *setupLabel(const QString &text, Theme::TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel otherwise guesses the format and would render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(style));
    return label;
}

QLineEdit *setupSecureField(const QString &name, const QString &prompt, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(prompt);
    // A placeholder disappears once something is typed; the accessible name keeps telling a screen
    // reader which field this is.
    field->setAccessibleName(prompt);
    return field;
}

} // namespace

VaultSetup::VaultSetup(VaultStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("vaultSetup"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // The form grows up to its width and no further; no alignment, so wrapped texts get their height.
    auto *form = new QWidget(this);
    form->setMaximumWidth(formWidth);
    auto *row = new QHBoxLayout();
    // The form has the only stretch factor and takes the width up to its maximum; the zero-stretch
    // spacer then absorbs the rest and holds the form at the leading edge.
    row->addWidget(form, 1);
    row->addStretch(0);
    outer->addLayout(row);
    outer->addStretch(1);

    auto *stack = new QVBoxLayout(form);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    QLabel *title = setupLabel(QStringLiteral("Set up your vault"), Theme::TextStyle::title2, form);
    title->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    QLabel *intro = setupLabel(QStringLiteral("Passwords and secrets, encrypted on your computer before they are saved, "
                                              "and shared only with the colleagues you choose. Choose a master "
                                              "password: IVRA never sees it."),
                               Theme::TextStyle::body, form);
    Shade::set(intro, Shade::secondary);
    m_password = setupSecureField(QStringLiteral("password"), QStringLiteral("Master password"), form);
    QLabel *rule = setupLabel(QStringLiteral("At least 12 characters. A short sentence works well."),
                              Theme::TextStyle::caption, form);
    Shade::set(rule, Shade::secondary);
    m_confirm = setupSecureField(QStringLiteral("confirm"), QStringLiteral("Type it again"), form);

    // A check box with a label of its own, so that the long sentence wraps.
    auto *agreeRow = new QHBoxLayout();
    agreeRow->setSpacing(6);
    m_agree = new QCheckBox(form);
    m_agree->setObjectName(QStringLiteral("agree"));
    const QString agreement = QStringLiteral("I understand that if I forget my master password, nobody, including IVRA "
                                             "and my administrators, can recover what I keep here.");
    // The check box has no text of its own, so the sentence beside it is given as its accessible
    // name.
    m_agree->setAccessibleName(agreement);
    m_agreeText = setupLabel(agreement, Theme::TextStyle::body, form);
    m_agreeText->setObjectName(QStringLiteral("agreeText"));
    // A plain QLabel has no click signal; eventFilter() makes a click on the sentence work like
    // one on the box.
    m_agreeText->installEventFilter(this);
    agreeRow->addWidget(m_agree, 0, Qt::AlignTop);
    agreeRow->addWidget(m_agreeText, 1);

    m_problemText = new ErrorText(QString(), form);
    m_problemText->setObjectName(QStringLiteral("problem"));
    m_create = new ProminentButton(QStringLiteral("Create my vault"), form);
    m_create->setObjectName(QStringLiteral("create"));
    m_create->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, form);
    m_spinner->setObjectName(QStringLiteral("busy"));

    stack->addWidget(title);
    stack->addWidget(intro);
    stack->addWidget(m_password);
    stack->addWidget(rule);
    stack->addWidget(m_confirm);
    stack->addLayout(agreeRow);
    stack->addWidget(m_problemText);
    stack->addWidget(m_create, 0, Qt::AlignLeft);
    stack->addWidget(m_spinner, 0, Qt::AlignLeft);

    // The confirmation field is left unconnected: a mismatch does not disable the button but is
    // reported by create() on the click.
    connect(m_password, &QLineEdit::textChanged, this, &VaultSetup::refresh);
    connect(m_agree, &QCheckBox::toggled, this, &VaultSetup::refresh);
    connect(m_create, &QPushButton::clicked, this, &VaultSetup::create);
    // Sets the starting state: button disabled, error text and spinner hidden.
    refresh();
}

bool VaultSetup::eventFilter(QObject *watched, QEvent *event)
{
    // Toggling emits toggled, which runs refresh(). The event still goes on to the label, since
    // the base class decides the result.
    if (watched == m_agreeText && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        m_agree->toggle();
    return QWidget::eventFilter(watched, event);
}

bool VaultSetup::mayCreate(const QString &password, bool agree, bool busy)
{
    // QString::size() would count UTF-16 units, in which one emoji can take two or more. The hint
    // in the constructor spells the length out, so a change of minimumLength has to be made there
    // too.
    return agree && !busy && Graphemes::count(password) >= minimumLength;
}

void VaultSetup::create()
{
    if (m_password->text() != m_confirm->text()) {
        m_problem = QStringLiteral("The two passwords are different. Type the same one twice.");
        refresh();
        return;
    }
    // Must come before createTask(): a QCoro task runs at once up to its first suspension, so it
    // could already have cleared m_busy on return, and setting it afterwards would leave the form
    // busy. The refresh() below disables the button, which keeps a second click from starting
    // another setup.
    m_busy = true;
    m_problem.reset();
    refresh();
    createTask(this, &m_store, m_password->text());
}

// The widget or the store may be destroyed while the setup is awaited, so both come as QPointer,
// and the password by value: the coroutine frame holds its own copies.
QCoro::Task<> VaultSetup::createTask(QPointer<VaultSetup> self, QPointer<VaultStore> store, QString password)
{
    std::optional<QString> problem;
    try {
        if (store) {
            QCoro::Task<> setup = store->setup(password);
            co_await std::move(setup);
        }
    } catch (const APIError &error) {
        problem = error.message;
    } catch (const std::exception &) {
        problem = QStringLiteral("The vault could not be set up. Try again.");
    }
    // No await follows this check, so self stays valid through the remaining lines.
    if (!self)
        co_return;
    // After a success problem is empty, which clears the error text as well.
    self->m_problem = problem;
    self->m_busy = false;
    self->refresh();
}

void VaultSetup::refresh()
{
    m_create->setEnabled(mayCreate(m_password->text(), m_agree->isChecked(), m_busy));
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    m_spinner->setVisible(m_busy);
}
