// StatusPill: a small capsule under the chat list's filter that says the realtime connection is
// not up. Short interruptions pass unseen: it shows once the connection has been down for 2.5 s
// and hides the moment it is connected again.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "service/Timers.h"

class ChatStore;

class StatusPill : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds wait {2500};
    static constexpr qreal dotSize = 6;
    static constexpr qreal bottomSpace = 6;

    // Hidden at first; with a store that is not connected it shows after the wait.
    explicit StatusPill(ChatStore *chat, QWidget *parent = nullptr);
    ~StatusPill() override;

    bool shown() const { return m_shown; }
    // "Reconnecting…" once the store has ever been connected, else "Connecting…".
    QString text() const;

    // The capsule inside the widget, which spans the column's width.
    QRectF capsule() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Runs again only when the connection goes from connected to not or back; a change between
    // connecting and disconnected keeps the wait that runs.
    void follow();
    void setShown(bool shown);
    void cancelWait();

    QPointer<ChatStore> m_chat;
    std::shared_ptr<Timers> m_timers;
    std::optional<bool> m_connected;
    Timers::Id m_waiting = 0;
    bool m_shown = false;
};
