// CountBadge: the unread count in an accent-coloured capsule, "99+" from 100 on.
#pragma once

#include <QWidget>

class QPainter;

class CountBadge : public QWidget {
    Q_OBJECT

public:
    explicit CountBadge(qint64 count, QWidget *parent = nullptr);

    qint64 count() const { return m_count; }
    void setCount(qint64 count);

    // The decimal count below 100, else "99+".
    static QString text(qint64 count);
    // The badge's font: 11 pixels, semibold.
    static QFont badgeFont();
    // The text padded by 6 on either side, at least 18 by 18.
    static QSize badgeSize(const QString &text, const QFont &font);
    // Draws the badge of `count` filling `capsule` (views that scale or place it themselves).
    static void paint(QPainter &painter, qint64 count, const QRectF &capsule, const QPalette &palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_count;
};
