/*
 * Turns a line of typed addresses into a list, hands it to the call store and shows either the
 * number of invitations or the failure. send() raises m_busy and starts the coroutine sendTask(),
 * which lowers it again once the store has answered, failed or been cancelled. refresh() derives
 * the Send button's state from m_busy and the field's text, so a change to m_busy must be followed
 * by a call to it; edits of the text reach it through a signal. The coroutine can outlive the
 * dialog and therefore reaches it only through a guarded pointer.
 */
#include "calls/InviteGuests.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "calls/CallStore.h"
#include "viewkit/SheetLayout.h"
#include "service/APIError.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// Compares a whole grapheme cluster, not a single QChar. CR followed by LF is one cluster and so
// needs its own entry, while a space carrying a combining mark equals no entry and stays part of
// its piece.
bool isAddressSeparator(QStringView cluster)
{
    static const QStringList separators {QStringLiteral(" "), QStringLiteral(","), QStringLiteral(";"),
                                         QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n")};
    return separators.contains(cluster);
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QStringList InviteGuests::split(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype pieceStart = 0;
    // toNextBoundary() gives -1 past the end, and at once for empty text. With "a@x, b@y" the
    // comma at 3 closes "a@x" and moves pieceStart to 4; the space at 4 finds start equal to
    // pieceStart and adds nothing, which is how runs of separators collapse.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (isAddressSeparator(QStringView(text).sliced(start, end - start))) {
            if (start > pieceStart)
                pieces.append(text.sliced(pieceStart, start - pieceStart));
            pieceStart = end;
        }
        start = end;
    }
    // The last piece has no separator to close it: here "b@y" from 5 on. Text that ends in a
    // separator has pieceStart at its size and adds nothing.
    if (text.size() > pieceStart)
        pieces.append(text.sliced(pieceStart));
    return pieces;
}

bool InviteGuests::blank(const QString &text)
{
    // all_of is true for an empty range, so empty text counts as blank.
    return std::all_of(text.cbegin(), text.cend(), isSpaceOrTab);
}

// Zero takes the plural form, "0 invitations sent.", which sendTask() shows when the store is
// gone.
QString InviteGuests::sentText(qint64 count)
{
    return count == 1 ? QStringLiteral("Invitation sent.") : QStringLiteral("%1 invitations sent.").arg(count);
}

InviteGuests::InviteGuests(CallStore *calls, QWidget *parent) : QDialog(parent), m_calls(calls)
{
    setObjectName(QStringLiteral("inviteGuests"));
    setWindowTitle(QStringLiteral("Invite people"));
    QVBoxLayout *stack = SheetLayout::stack(this, 420, 20, 10);

    auto *heading = new QLabel(QStringLiteral("Invite people from outside by email"), this);
    heading->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    m_emails = new QLineEdit(this);
    m_emails->setObjectName(QStringLiteral("emails"));
    m_emails->setPlaceholderText(QStringLiteral("name@example.com, other@example.com"));
    m_emails->setAccessibleName(QStringLiteral("Email addresses"));
    connect(m_emails, &QLineEdit::textChanged, this, &InviteGuests::refresh);
    auto *note = new QLabel(QStringLiteral("Each gets a personal link and waits until someone here lets them in."), this);
    note->setWordWrap(true);
    note->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(note, Shade::secondary);
    m_sent = new QLabel(this);
    m_sent->setObjectName(QStringLiteral("sent"));
    m_sent->setFont(Theme::font(Theme::TextStyle::callout));
    m_sent->hide();
    m_error = new ErrorText(QString(), this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->hide();

    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_send = new ProminentButton(QStringLiteral("Send"), this);
    m_send->setObjectName(QStringLiteral("send"));
    connect(m_send, &QPushButton::clicked, this, &InviteGuests::send);
    // Return in the field does nothing: no button is the default.
    for (QPushButton *button : {close, m_send}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        // Both passes measure Close, so the two buttons end up equally high: a hint of 24 gives 28
        // for both, a hint of 32 gives 32.
        button->setFixedHeight(qMax(close->sizeHint().height(), 28));
    }
    row->addStretch(1);
    row->addWidget(close);
    row->addWidget(m_send);

    stack->addWidget(heading);
    stack->addWidget(m_emails);
    stack->addWidget(note);
    stack->addWidget(m_sent);
    stack->addWidget(m_error);
    stack->addLayout(row);
    Shade::refresh(this);
    // Sets the starting state: the field is still empty, so Send begins disabled.
    refresh();
}

void InviteGuests::refresh()
{
    m_send->setEnabled(!m_busy && !blank(m_emails->text()));
}

void InviteGuests::send()
{
    // Repeats the button's condition because send() is public and can be called without the
    // button.
    if (m_busy || blank(m_emails->text()))
        return;
    // Must come before sendTask(): a QCoro task runs at once up to its first suspension and could
    // already have lowered the flag on return.
    m_busy = true;
    refresh();
    sendTask(this, m_calls, split(m_emails->text()));
}

// Static and with parameters by value, so that the coroutine's frame holds all it needs; self
// turns null if the dialog is destroyed during the wait.
QCoro::Task<> InviteGuests::sendTask(QPointer<InviteGuests> self, QPointer<CallStore> calls, QStringList emails)
{
    std::optional<int> sent;
    QString failure;
    try {
        // Without the store there is no call, which invites nobody. (No co_await inside a
        // conditional: GCC 12 destroys temporaries there twice.)
        int invited = 0;
        if (calls)
            invited = co_await calls->inviteGuests(emails);
        // Set only when nothing was thrown, so an empty value marks the failure branch below.
        sent = invited;
    } catch (const RequestCancelled &) {
        // A cancelled request says nothing: both message lines and the typed text stay as they
        // were, and Send becomes available again.
        if (self) {
            self->m_busy = false;
            self->refresh();
        }
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    if (sent) {
        self->m_sent->setText(sentText(*sent));
        self->m_sent->show();
        // Clearing emits textChanged and so runs refresh() while m_busy is still true; the
        // refresh() at the end sets the final state.
        self->m_emails->clear();
        self->m_error->hide();
        self->m_error->setText(QString());
    } else {
        // The text stays for another try; an earlier success line stays too.
        self->m_error->setText(failure);
        self->m_error->show();
    }
    self->m_busy = false;
    self->refresh();
}

void InviteGuests::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
