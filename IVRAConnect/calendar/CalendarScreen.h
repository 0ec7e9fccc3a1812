// CalendarScreen: the calendar section: nothing while nobody is signed in, otherwise the calendar
// of the signed-in user, made anew when another user signs in.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "calendar/CalendarContent.h"
#include "calendar/EventDetails.h"

class SessionStore;

class CalendarScreen : public QWidget {
    Q_OBJECT

public:
    CalendarScreen(SessionStore *session, EventDetails::Hooks hooks, QWidget *parent = nullptr);
    CalendarScreen(SessionStore *session, EventDetails::Hooks hooks, CalendarContent::Environment environment,
                   QWidget *parent = nullptr);

    // The signed-in user's calendar; none while nobody is signed in.
    CalendarContent *content() const { return m_content; }

    // Opens the event a link names in the current calendar; nothing without one.
    void showLink(const QString &eventId, std::optional<QDateTime> at);

Q_SIGNALS:
    // Another user's calendar came, or the calendar went.
    void contentChanged();

private:
    void follow();

    QPointer<SessionStore> m_session;
    const EventDetails::Hooks m_hooks;
    const CalendarContent::Environment m_environment;
    QPointer<CalendarContent> m_content;
    QString m_userId;
};
