// FlowChips: one line of removable chips (a label and a small cross) that scrolls sideways
// without scroll bars; clicking a chip asks the owner to remove its item.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>
#include <functional>

class QHBoxLayout;

class FlowChips : public QScrollArea {
    Q_OBJECT

public:
    struct Item {
        QString id;
        QString label;
        friend bool operator==(const Item &, const Item &) = default;
    };
    using OnRemove = std::function<void(const QString &id)>;

    FlowChips(QList<Item> items, OnRemove onRemove, QWidget *parent = nullptr);

    const QList<Item> &items() const { return m_items; }
    // Shows these chips, in this order. A chip that had the keyboard focus passes it to the chip
    // now in its place, so that removing chips one after another works from the keyboard.
    void setItems(QList<Item> items);
    // The chips shown, in item order.
    QList<QAbstractButton *> chips() const { return m_chips; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int spacing = 6;

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    QList<Item> m_items;
    OnRemove m_onRemove;
    QWidget *m_strip;
    QHBoxLayout *m_row;
    QList<QAbstractButton *> m_chips;
};

// One chip: the label, 4 points apart from an "xmark" in a 9-point bold face, on a capsule of
// the accent colour at 15 % opacity.
class FlowChip : public QAbstractButton {
    Q_OBJECT

public:
    FlowChip(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the parts go within the chip's rectangle.
    struct Geometry {
        QRectF label;
        QRectF mark;
        QSize size;
    };
    Geometry geometry() const;

    static constexpr qreal insetX = 9;
    static constexpr qreal insetY = 3;
    static constexpr qreal gap = 4;

    // The cross's face: the system font at 9 points of a 13-point body, bold.
    static QFont markFont();
    static qreal markSide();
    // Every chip's height: the callout line and the insets.
    static int height();

protected:
    void paintEvent(QPaintEvent *event) override;
};
