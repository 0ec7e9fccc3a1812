// WriterCommentBubble: the button beside a block that opens its comments, with the number of
// open ones; faint until the block has comments or the pointer is over it.
#pragma once

#include <QAbstractButton>

class WriterCommentBubble : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 26;
    static constexpr int minimumHeight = 24;
    static constexpr int iconSide = 16;
    static constexpr int gap = 2;
    static constexpr qreal faintOpacity = 0.4;

    explicit WriterCommentBubble(QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    // 1 while there are open comments or the pointer is over the bubble, else 0.4.
    qreal contentOpacity() const;
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();
    QString countText() const;

    int m_count = 0;
    bool m_hover = false;
    QSize m_size;
};
