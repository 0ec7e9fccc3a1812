// CallPill: the green capsule over the main window's content while the user is in a call: the
// call's kind and title, the time since it went live, and a way back to the call window. Without
// a call on screen it has no size and shows nothing.
#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "calls/CallStore.h"

class QLabel;
class QTimer;

class CallPill : public QWidget {
    Q_OBJECT

public:
    // `showCallWindow` brings the call window forward; `calls` may be null (nobody signed in).
    CallPill(CallStore *calls, std::function<void()> showCallWindow, QWidget *parent = nullptr);

    // Follows another call store (a new session or organization).
    void setStore(CallStore *calls);
    // Replaces the clock the elapsed time is read from (tests).
    void setClock(std::function<QDateTime()> now);

    // "· m:ss" from `liveAt` to `now`, whole seconds, never below zero; minutes grow past 59.
    static QString elapsed(const QDateTime &liveAt, const QDateTime &now);

    // The capsule; hidden while there is no call view.
    QAbstractButton *button() const { return m_button; }
    QString symbol() const;
    QString title() const;
    // The elapsed time as shown, empty before the call went live.
    QString time() const;

private:
    void refresh();
    void tick();

    QPointer<CallStore> m_calls;
    QMetaObject::Connection m_watch;
    std::function<void()> m_showCallWindow;
    std::function<QDateTime()> m_now;
    QAbstractButton *m_button;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_time;
    QTimer *m_tick;
};
