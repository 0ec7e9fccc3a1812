/*
 * Keeps at most one calendar widget, matched to the session's user. Each userChanged signal runs
 * follow(), which keeps the widget while the user id is the same and otherwise deletes it and
 * builds another, so no state passes between users. Links go to the current widget.
 */
#include "calendar/CalendarScreen.h"

#include <QBoxLayout>

#include "session/SessionStore.h"

CalendarScreen::CalendarScreen(SessionStore *session, EventDetails::Hooks hooks, QWidget *parent)
    : CalendarScreen(session, std::move(hooks), CalendarContent::Environment(), parent)
{
}

CalendarScreen::CalendarScreen(SessionStore *session, EventDetails::Hooks hooks,
                               CalendarContent::Environment environment, QWidget *parent)
    : QWidget(parent), m_session(session), m_hooks(std::move(hooks)), m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("calendarScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (session)
        connect(session, &SessionStore::userChanged, this, &CalendarScreen::follow);
    // The signal reports only later changes, so a user who is already signed in is picked up here.
    follow();
}

void CalendarScreen::follow()
{
    const std::optional<User> user = m_session ? m_session->user() : std::nullopt;
    const QString userId = user ? user->id : QString();
    // The calendar belongs to one user: another user gets a calendar of their own.
    if (m_content && userId == m_userId)
        return;
    m_userId = userId;
    // Read before the delete, which sets the QPointer to null.
    const bool had = m_content;
    delete m_content;
    if (user) {
        m_content = new CalendarContent(m_session, userId, m_hooks, m_environment, this);
        layout()->addWidget(m_content);
    }
    if (had || m_content)
        Q_EMIT contentChanged();
}

void CalendarScreen::showLink(const QString &eventId, std::optional<QDateTime> at)
{
    if (m_content)
        m_content->showLink(eventId, std::move(at));
}
