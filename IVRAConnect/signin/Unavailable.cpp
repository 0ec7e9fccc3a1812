/*
 * Shows why the session could not start and runs the retry. tryAgain() waits for the store's
 * reload but reads no result from it: a new reason arrives through setMessage(), and a change of
 * screen is made by the owner, which may delete this widget during the wait. m_trying and the
 * button's enabled state change together around that wait.
 */
#include "signin/Unavailable.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

#include "viewkit/Buttons.h"
#include "session/SessionStore.h"
#include "viewkit/Shade.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

Unavailable::Unavailable(SessionStore *session, const QString &message, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("unavailable"));
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    m_symbol->setProperty("symbol", QStringLiteral("wifi.exclamationmark"));
    m_symbol->setAlignment(Qt::AlignCenter);
    // Needs m_symbol, so it comes after the label is created.
    paintSymbol();

    auto *title = new QLabel(tr("Can't reach IVRA"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);

    // Shown as it comes: plain text, never looked up or interpreted.
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    // Lets the user select the reason with the mouse, to copy it.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Shade::set(m_message, Shade::secondary);

    m_tryAgain = new ProminentButton(tr("Try again"), this);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { tryAgain(); });

    auto *signOut = new LinkButton(tr("Sign out"), this);
    signOut->setObjectName(QStringLiteral("signOut"));
    // Busy while a sign-out runs: a second press does nothing.
    signOut->setEnabled(!session->signingOut());
    // The button is the context object, so the connection ends with it and the lambda cannot reach
    // a deleted button.
    connect(session, &SessionStore::signingOutChanged, signOut,
            [signOut, session] { signOut->setEnabled(!session->signingOut()); });
    connect(signOut, &QPushButton::clicked, this, [session] { session->signOut(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_symbol);
    layout->addWidget(title);
    layout->addWidget(m_message);
    layout->addWidget(m_tryAgain);
    layout->addWidget(signOut, 0, Qt::AlignHCenter);
}

// The colour is fixed into the pixmap, so changeEvent() calls this again for a new palette. The
// size is logical: at a device pixel ratio of 1.5, 40 by 40 becomes 60 by 60 pixels.
void Unavailable::paintSymbol()
{
    m_symbol->setPixmap(Icons::icon(QStringLiteral("wifi.exclamationmark"), Theme::secondaryText(palette()))
                            .pixmap(QSize(40, 40), devicePixelRatioF()));
}

void Unavailable::changeEvent(QEvent *event)
{
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        paintSymbol();
    }
    QWidget::changeEvent(event);
}

QString Unavailable::message() const
{
    return m_message->text();
}

void Unavailable::setMessage(const QString &message)
{
    // Touches the label only, so a retry still under way keeps its button disabled.
    m_message->setText(message);
}

QCoro::Task<> Unavailable::tryAgain()
{
    // Refuses a second reload while one is running, whatever the button's state.
    if (m_trying)
        co_return;
    // Taken before the wait, as the reload can lead to another screen and the end of this one. The
    // check after it must come before any member is used.
    QPointer<Unavailable> self(this);
    m_trying = true;
    m_tryAgain->setEnabled(false);
    co_await m_session->reload();
    if (!self)
        co_return;
    m_trying = false;
    m_tryAgain->setEnabled(true);
}
