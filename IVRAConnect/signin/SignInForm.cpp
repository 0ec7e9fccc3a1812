/*
 * Collects an e-mail address and a password and runs one sign-in at a time. Return and the button
 * both go through submit(), which trusts the button's enabled state; updateSubmit() derives that
 * state from the two inputs and m_pending. signIn() is a coroutine: it suspends while the store
 * works, then puts the outcome in m_error, from which showError() sets the three error labels
 * anew. On success the form only clears the password and leaves the change of screen to others.
 */
#include "signin/SignInForm.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include "viewkit/ExternalLinks.h"
#include "viewkit/AppMark.h"
#include "viewkit/Buttons.h"
#include "service/Blanks.h"
#include "session/SessionStore.h"
#include "viewkit/Shade.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Theme.h"

SignInForm::SignInForm(SessionStore *session, bool adding, QWidget *parent)
    : QWidget(parent), m_session(session), m_adding(adding)
{
    setObjectName(adding ? QStringLiteral("addAccountForm") : QStringLiteral("signInForm"));

    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholderText(tr("Email"));
    m_email->setAccessibleName(tr("Email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(tr("Password"));
    m_password->setAccessibleName(tr("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // Both slots use m_submit, which is created further down. No text is set in between, so they
    // cannot run before it exists.
    for (QLineEdit *input : {m_email, m_password}) {
        input->setMinimumHeight(30);
        input->setTextMargins(4, 0, 4, 0);
        connect(input, &QLineEdit::textChanged, this, &SignInForm::updateSubmit);
        // Return anywhere in the form is the main button's key.
        connect(input, &QLineEdit::returnPressed, this, &SignInForm::submit);
    }
    m_emailError = new QLabel(this);
    m_emailError->setObjectName(QStringLiteral("emailError"));
    m_passwordError = new QLabel(this);
    m_passwordError->setObjectName(QStringLiteral("passwordError"));
    m_message = new ErrorText(QString(), this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->hide();

    m_submit = new ProminentButton(adding ? tr("Add account") : tr("Sign in"), this);
    m_submit->setObjectName(QStringLiteral("submit"));
    connect(m_submit, &QPushButton::clicked, this, &SignInForm::submit);

    auto *fields = new QVBoxLayout;
    fields->setSpacing(10);
    fields->addWidget(field(tr("Email"), m_emailError, m_email));
    fields->addWidget(field(tr("Password"), m_passwordError, m_password));
    fields->addWidget(m_message);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(header());
    layout->addLayout(fields);
    layout->addWidget(m_submit);
    layout->addWidget(links());

    setTabOrder(m_email, m_password);
    setTabOrder(m_password, m_submit);
    // Comes last because both calls touch widgets made above. The form starts with the button
    // disabled and no error showing.
    updateSubmit();
    showError();
}

QWidget *SignInForm::header()
{
    auto *box = new QWidget(this);
    auto *mark = new AppMark(64, box);
    auto *title = new QLabel(m_adding ? tr("Add an account") : tr("Sign in to IVRA"), box);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    auto *subtitle = new QLabel(m_adding ? tr("You stay signed in to your current account and can switch between them.")
                                         : tr("Chat with your team from your computer."),
                                box);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setFont(Theme::font(Theme::TextStyle::callout));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    Shade::set(subtitle, Shade::secondary);

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    return box;
}

// Stacks caption, input and error in a box that becomes the parent of all three, so the input and
// error made by the constructor move into it. A hidden widget takes no room in a layout: the form
// grows only when showError() shows the label.
QWidget *SignInForm::field(const QString &label, QLabel *error, QWidget *input)
{
    auto *box = new QWidget(this);
    auto *caption = new QLabel(label, box);
    caption->setFont(Theme::font(Theme::TextStyle::callout, QFont::Medium));
    caption->setBuddy(input);
    error->setParent(box);
    error->setFont(Theme::font(Theme::TextStyle::caption));
    error->setWordWrap(true);
    // The text comes from the error's field messages; as plain text, any markup in it is shown
    // literally.
    error->setTextFormat(Qt::PlainText);
    Shade::set(error, Shade::red);
    error->hide();

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(input);
    layout->addWidget(error);
    return box;
}

QWidget *SignInForm::links()
{
    auto *row = new QWidget(this);
    const QFont callout = Theme::font(Theme::TextStyle::callout);
    SessionStore *session = m_session;
    LinkButton *left;
    if (m_adding) {
        left = new LinkButton(tr("Cancel"), row);
        left->setObjectName(QStringLiteral("cancel"));
        connect(left, &QPushButton::clicked, this, [this] { m_session->setAddingAccount(false); });
        auto *escape = new QShortcut(QKeySequence::Cancel, this);
        // Escape works wherever the focus is inside the form, but not outside it. It clicks the
        // link, so key and mouse share one path.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, left, &QPushButton::click);
    } else {
        left = new LinkButton(tr("Create an account"), row);
        left->setObjectName(QStringLiteral("createAccount"));
        connect(left, &QPushButton::clicked, this, [session] { ExternalLinks::open(session->url(QStringLiteral("/register"))); });
    }
    auto *forgot = new LinkButton(tr("Forgot your password?"), row);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    connect(forgot, &QPushButton::clicked, this, [session] { ExternalLinks::open(session->url(QStringLiteral("/forgot-password"))); });
    left->setFont(callout);
    forgot->setFont(callout);

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left);
    layout->addStretch(1);
    layout->addWidget(forgot);
    return row;
}

QString SignInForm::email() const
{
    return m_email->text();
}

QString SignInForm::password() const
{
    return m_password->text();
}

// Asks the inputs instead of keeping a state of its own; focus on a button or link gives no value.
std::optional<SignInForm::Field> SignInForm::focus() const
{
    if (m_email->hasFocus())
        return Field::email;
    if (m_password->hasFocus())
        return Field::password;
    return std::nullopt;
}

QString SignInForm::trimmedEmail(const QString &email)
{
    return Blanks::trimmedUnicodeSpaces(email);
}

void SignInForm::changeEvent(QEvent *event)
{
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
    QWidget::changeEvent(event);
}

void SignInForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        // The zero timer sets the focus once control is back in the event loop, after the show
        // event has been handled. Only the first show does this, so hiding and showing the form
        // again does not pull the focus out of the password. With m_email as context the call is
        // dropped if the field is deleted first.
        QTimer::singleShot(0, m_email, qOverload<>(&QWidget::setFocus));
    }
}

// Runs on every edit and on every change of m_pending, so typing during a request cannot enable
// the button again.
void SignInForm::updateSubmit()
{
    // The e-mail counts as typed, before trimming.
    m_submit->setEnabled(!m_pending && !m_email->text().isEmpty() && !m_password->text().isEmpty());
}

void SignInForm::submit()
{
    // Return in an input arrives here without passing the button, so the enabled state must be
    // checked. Otherwise Return could send empty fields or start a second request beside a running
    // one.
    if (!m_submit->isEnabled())
        return;
    // The returned task is dropped: a QCoro task starts at once and keeps running without its
    // handle.
    signIn();
}

QCoro::Task<> SignInForm::signIn()
{
    // Lives in the coroutine's own frame, so it can still be asked after the wait, when the form
    // itself may have been destroyed.
    QPointer<SignInForm> self(this);
    // Set before the first suspension, so a second Return is already blocked when control goes
    // back to the event loop.
    setPending(true);
    m_error.reset();
    showError();
    SessionStore *session = m_session;
    // Both values are copied before the wait; edits made meanwhile do not affect the request.
    const QString email = trimmedEmail(m_email->text());
    const QString password = m_password->text();
    // The handlers below write only to these locals. No member may be touched until the check of
    // self has shown that the form still exists.
    std::optional<APIError> failure;
    bool moveFocus = false;
    try {
        co_await session->signIn(email, password);
    } catch (const APIError &error) {
        failure = error;
        // Only an APIError moves the focus; any other exception is shown but leaves the focus
        // where the user put it.
        moveFocus = true;
    } catch (const RequestCancelled &) {
        // Never shown.
    } catch (const std::exception &error) {
        failure = APIError::client(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;  // the form went away with the phase it belonged to
    // A cancelled request also leaves failure empty, so it clears the password and shows no
    // message, just as a success does.
    if (!failure) {
        m_password->clear();
    } else {
        m_error = failure;
        showError();
        if (moveFocus)
            m_password->setFocus();
    }
    // Last, so that listeners to pendingChanged find the error and the password in their final
    // state. After a success updateSubmit() sees the empty password and keeps the button disabled.
    setPending(false);
}

void SignInForm::setPending(bool pending)
{
    // Keeps pendingChanged to real changes. Below, m_pending is stored first because
    // updateSubmit() reads it.
    if (m_pending == pending)
        return;
    m_pending = pending;
    m_submit->setBusy(pending);
    updateSubmit();
    Q_EMIT pendingChanged(pending);
}

// Works from m_error alone and sets each label every time, so nothing from an earlier attempt
// stays visible. With no error all three are hidden.
void SignInForm::showError()
{
    const auto show = [](QLabel *label, const std::optional<QString> &text) {
        label->setText(text.value_or(QString()));
        label->setVisible(text.has_value());
    };
    // A named copy, because the iterators below point into it and must stay valid to the end of
    // the function.
    const QMap<QString, QString> fieldErrors = m_error ? m_error->fieldErrors : QMap<QString, QString>();
    const auto emailError = fieldErrors.constFind(QStringLiteral("email"));
    const auto passwordError = fieldErrors.constFind(QStringLiteral("password"));
    show(m_emailError, emailError != fieldErrors.cend() ? std::optional<QString>(*emailError) : std::nullopt);
    show(m_passwordError, passwordError != fieldErrors.cend() ? std::optional<QString>(*passwordError) : std::nullopt);
    // The message stands in whenever no error can be shown under a field, so that an error
    // about some other field still says something.
    const bool underFields = emailError != fieldErrors.cend() || passwordError != fieldErrors.cend();
    // With an error for "email" only, that label shows and the message stays hidden. With an error
    // only for some other key, say "name", both field labels are hidden and the message shows.
    m_message->setText(m_error ? m_error->message : QString());
    m_message->setVisible(m_error && !underFields);
}
