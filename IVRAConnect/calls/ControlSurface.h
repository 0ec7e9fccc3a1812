// ControlSurface: the controller's input surface, laid transparently over the picture of a
// colleague's shared screen. It turns pointer, wheel and key input over it into control events.
#pragma once

#include <QHash>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "calls/RemoteInput.h"
#include "service/ControlEvent.h"

class ControlSurface : public QWidget {
    Q_OBJECT

public:
    using PictureSize = std::function<QSize()>;
    using Send = std::function<void(const ControlEvent &)>;

    // `name` is the screen's owner; `picture` answers the shared picture's current size (empty
    // while unknown); `send` receives every event.
    ControlSurface(const QString &name, PictureSize picture, Send send, QWidget *parent = nullptr);

    void setPicture(PictureSize picture);
    void setSend(Send send);
    // Seconds on a monotonic clock; tests pass their own.
    void setClock(std::function<double()> clock);

    const MovePacer &pacer() const { return m_pacer; }

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointF normalized(QPointF position) const;
    void button(QMouseEvent *event, bool down);
    void key(QKeyEvent *event, bool down);
    void flush();
    void emitEvent(const ControlEvent &event);

    PictureSize m_picture;
    Send m_send;
    std::function<double()> m_clock;
    MovePacer m_pacer;
    QTimer m_flushTimer;
    // Keys pressed here and not yet released, by native scan code (else Qt key).
    QHash<quint32, ControlEvent::Key> m_pressed;
};
