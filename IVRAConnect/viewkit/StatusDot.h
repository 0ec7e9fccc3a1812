// StatusDot: the coloured dot of a presence; offline is a grey ring. Without a state it takes no
// space and draws nothing.
#pragma once

#include <QWidget>
#include <optional>

#include "service/Presence.h"

class StatusDot : public QWidget {
    Q_OBJECT

public:
    StatusDot(std::optional<PresenceState> state, qreal size, bool labelled, QWidget *parent = nullptr);

    std::optional<PresenceState> state() const { return m_state; }
    void setState(std::optional<PresenceState> state);
    qreal dotSize() const { return m_size; }
    bool labelled() const { return m_labelled; }

    // What a dot in `frame` draws: a filled disc, or for offline a ring of `ringWidth` stroked
    // inside the disc's edge over a window-coloured disc.
    struct Geometry {
        QRectF disc;
        qreal ringWidth = 0; // 0: no ring, a filled disc
    };
    static Geometry geometry(PresenceState state, const QRectF &frame);
    static qreal ringWidth(qreal size);
    static QColor fill(PresenceState state, const QPalette &palette);
    static void paint(QPainter &painter, PresenceState state, const QRectF &frame, const QPalette &palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::optional<PresenceState> m_state;
    qreal m_size;
    bool m_labelled;
};
