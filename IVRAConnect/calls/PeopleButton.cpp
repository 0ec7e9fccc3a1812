/*
 * Shows the number of people in a call on a tool button and lists them in a popover under it.
 * setView() stores the latest view of the call and updates the number; the list is built by fill()
 * from that stored view when the popover opens, and again on a new view or a presence change while
 * it is open. setOpen() creates the popover on first use and afterwards only hides and shows it.
 * fill() relies on the popover and its layout, so it may run only once setOpen() has made them.
 */
#include "calls/PeopleButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "chat/ChatStore.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/StatusDot.h"
#include "viewkit/Theme.h"

namespace {

// Names come from people and guests, so plain text keeps markup in them from being rendered.
QLabel *line(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PeopleButton::PeopleButton(ChatStore *chat, Name name, QWidget *parent)
    : QToolButton(parent), m_chat(chat), m_name(std::move(name))
{
    setObjectName(QStringLiteral("peopleButton"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    Icons::apply(this, QStringLiteral("person.2"));
    setToolTip(QStringLiteral("People in the call"));
    setAccessibleName(QStringLiteral("People in the call"));
    connect(this, &QToolButton::clicked, this, [this] { setOpen(!isOpen()); });
    if (chat) {
        connect(chat, &ChatStore::presenceChanged, this, [this] {
            if (isOpen())
                fill();
        });
    }
}

// Three connected users, one connected guest and one guest in another state give 4.
qint64 PeopleButton::count(const Call &call)
{
    return call.connectedUserIds.size() + connectedGuests(call).size();
}

QList<Call::Guest> PeopleButton::connectedGuests(const Call &call)
{
    QList<Call::Guest> guests;
    for (const Call::Guest &guest : call.guests) {
        if (guest.state == QLatin1StringView("connected"))
            guests << guest;
    }
    return guests;
}

// Keeps the order of the invitations. With a, b and c invited, a connected and b declined, only c
// is left: whoever declined is not listed as missing.
QStringList PeopleButton::notJoined(const Call &call)
{
    QStringList missing;
    for (const QString &id : call.invitedUserIds) {
        if (!call.connectedUserIds.contains(id) && !call.declinedUserIds.contains(id))
            missing << id;
    }
    return missing;
}

void PeopleButton::setView(const CallStore::View &view)
{
    m_view = view;
    // The number changes even while the popover is closed; the list can wait, as opening fills it
    // anew.
    setText(QString::number(count(view.call)));
    if (isOpen())
        fill();
}

void PeopleButton::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        m_popover->hide();
        return;
    }
    if (!m_popover) {
        // The button owns the popover as its parent, while the popup flag makes it a window of its
        // own that closes on a click outside it.
        m_popover = new QFrame(this, Qt::Popup);
        m_popover->setObjectName(QStringLiteral("peoplePopover"));
        m_popover->setFrameShape(QFrame::StyledPanel);
        m_popover->setMinimumWidth(220);
        auto *column = new QVBoxLayout(m_popover);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(6);
    }
    // Must come before the size is read, since the position below depends on the width of the
    // current content.
    fill();
    // Under the button, kept on the screen.
    const QSize size = m_popover->sizeHint();
    // Aligns the right edges, 4 pixels below the button: a button 60 wide and a popover 240 wide
    // give x = -180 from the button's left edge.
    QPoint at = mapToGlobal(QPoint(width() - size.width(), height() + 4));
    // A wide popover can reach past the left edge of the screen. If the available area starts at
    // 0, an x of -40 becomes 0.
    if (const QScreen *screen = this->screen())
        at.setX(std::max(at.x(), screen->availableGeometry().left()));
    m_popover->move(at);
    m_popover->show();
    // Asked after showing, so the popover does not wait for statuses; a later presenceChanged
    // fills it again.
    if (m_chat)
        m_chat->askStatus(m_view.call.connectedUserIds + m_view.call.invitedUserIds);
}

void PeopleButton::fill()
{
    // The cast holds because setOpen() gives the popover a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(m_popover->layout());
    // Empties the column completely, as the whole list is built again each time; deleting a row's
    // widget also deletes its layout and labels.
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    QWidget *popover = m_popover;
    auto *heading = line(QStringLiteral("In the call"), popover);
    heading->setFont(Theme::font(Theme::TextStyle::headline));
    column->addWidget(heading);
    for (const QString &id : m_view.call.connectedUserIds) {
        auto *row = new QWidget(popover);
        row->setObjectName(QStringLiteral("person"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        std::optional<PresenceState> state;
        if (m_chat) {
            if (const auto found = m_chat->presence().constFind(id); found != m_chat->presence().constEnd())
                state = *found;
        }
        // Without a known presence the row has no dot at all, and the name starts at the left
        // edge.
        if (state)
            layout->addWidget(new StatusDot(state, 8, true, row));
        layout->addWidget(line(m_name(id), row), 1);
        column->addWidget(row);
    }
    for (const Call::Guest &guest : connectedGuests(m_view.call)) {
        // A guest's name comes from the call itself, not through m_name, which is given user ids.
        auto *label = line(guest.name + QStringLiteral(" (guest)"), popover);
        label->setObjectName(QStringLiteral("guest"));
        column->addWidget(label);
    }
    const QStringList missing = notJoined(m_view.call);
    // With nobody missing, the divider and the title are left out too.
    if (!missing.isEmpty()) {
        auto *divider = new QFrame(popover);
        divider->setObjectName(QStringLiteral("divider"));
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        column->addWidget(divider);
        auto *title = line(QStringLiteral("Not joined"), popover);
        title->setFont(Theme::font(Theme::TextStyle::caption));
        Shade::set(title, Shade::secondary);
        column->addWidget(title);
        for (const QString &id : missing) {
            auto *label = line(m_name(id), popover);
            label->setObjectName(QStringLiteral("notJoined"));
            Shade::set(label, Shade::secondary);
            column->addWidget(label);
        }
    }
    Shade::refresh(popover);
    // Fits the popover to the new content when it is refilled while open; its position stays as
    // setOpen() set it.
    popover->adjustSize();
}
