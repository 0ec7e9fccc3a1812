// Backdrop: the look shared by the screens before the main window. A window-filling background
// with a soft accent glow at the top, and a card in the middle that holds the screen.
#pragma once

#include <QImage>
#include <QWidget>

class Backdrop : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 400;
    static constexpr int cardPadding = 32;
    static constexpr qreal cardRadius = 18;

    // Takes `content` onto the card.
    explicit Backdrop(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QWidget *card() const { return m_card; }
    // What the card's shadow covers: the card grown by the blur, pushed down by the offset.
    static QRect shadowRect(const QRect &card);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The card is as tall as its content needs at its fixed width (wrapped texts included).
    void fitCard();
    const QImage &shadow(const QSize &card);

    QWidget *m_content;
    QWidget *m_card;
    QImage m_shadow;
    QSize m_shadowFor;
    // The card's geometry when last seen, so a move or resize repaints the shadow it leaves.
    QRect m_cardSeen;
};
