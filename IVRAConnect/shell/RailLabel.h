// RailLabel: the look of one rail entry, an icon tile over a caption, with the unread badge on
// the tile's corner. RailButton: a rail entry that runs its action when clicked; it floats the
// badge over the rail, as the badge reaches above the entry's frame.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class RailLabel : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize frameSize {64, 52};

    RailLabel(QString title, QString symbol, bool selected, qint64 badge, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool selected() const { return m_selected; }
    qint64 badge() const { return m_badge; }
    bool hover() const { return m_hover; }
    // Whether the ring of the keyboard focus shows around the tile.
    bool focusRing() const { return m_focusRing; }

    void setSymbol(const QString &symbol);
    void setSelected(bool selected);
    void setBadge(qint64 badge);
    void setFocusRing(bool shown);

    // "Chat", or "Chat, 3 unread" with a badge.
    static QString accessibleText(const QString &title, qint64 badge);
    // The caption's font: 10.5 points against a 13-point body, semibold while selected.
    static QFont captionFont(bool selected);

    // Where the parts go inside the 64 by 52 frame: the 40 by 28 tile and the caption stacked
    // 3 apart and centred, the icon centred on the tile, and the badge (when there is one)
    // scaled to 85% on the tile's top-right corner, 8 to the right and 6 up, and raised further
    // until it clears the symbol; so it may reach above the frame.
    struct Geometry {
        QRectF tile;
        QRectF icon;
        QRectF caption;
        QRectF badge;
    };
    static Geometry geometry(const QFont &caption, qint64 badge);

    // The tile's fill: the accent at 16% while selected, else the text colour at 6% while
    // hovered, else none.
    static QColor tileFill(bool selected, bool hover, const QPalette &palette);
    // Icon and caption: the accent while selected, else the secondary text colour.
    static QColor inkColor(bool selected, const QPalette &palette);
    // The focus ring: 2 points wide in the accent colour, just outside the tile.
    static QRectF focusRingRect(const Geometry &shape);

    QSize sizeHint() const override { return frameSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHover(bool hover);

    QString m_title;
    QString m_symbol;
    bool m_selected;
    qint64 m_badge;
    bool m_hover = false;
    bool m_focusRing = false;
};

class RailButton : public QAbstractButton {
    Q_OBJECT

public:
    RailButton(const QString &title, const QString &symbol, bool selected, qint64 badge,
               std::function<void()> action, QWidget *parent = nullptr);
    ~RailButton() override;

    RailLabel *label() const { return m_label; }
    // A selected entry reads as checked to assistive technology; clicking never toggles it.
    void setSelected(bool selected);
    void setSymbol(const QString &symbol);
    void setBadge(qint64 badge);

    QSize sizeHint() const override { return RailLabel::frameSize; }
    // The badge, drawn over the widget that holds the entry; hidden without unread messages.
    QWidget *badgeView() const { return m_badgeView; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { }
    // Return runs the entry as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refreshAccessibleName();
    void placeBadge();

    RailLabel *m_label;
    std::function<void()> m_action;
    QPointer<QWidget> m_badgeView;
};
