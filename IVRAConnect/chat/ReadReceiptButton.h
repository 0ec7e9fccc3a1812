// ReadReceiptButton: the small tick beside the user's own sent message that tells how far it has
// been read, by nobody, by some or by all of the other members; a click opens a popover naming
// who has seen it and who has not.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include "chat/Receipts.h"

class ImageCache;

class ReadReceiptButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int popoverWidth = 230;

    ReadReceiptButton(Receipts::Info info, ImageCache *images, QWidget *parent = nullptr);
    ~ReadReceiptButton() override;

    const Receipts::Info &info() const { return m_info; }
    void setInfo(Receipts::Info info);

    // "Sent, not seen yet", "Seen by 2 of 4", "Seen" (direct) or "Seen by everyone": the tooltip.
    static QString statusText(const Receipts::Info &info);
    // Some member has seen it and none is left.
    static bool allSeen(const Receipts::Info &info);
    // "checkmark.circle.fill" once anyone has seen it, else "checkmark"; also the property "symbol".
    QString symbol() const;
    // The number beside the tick: only in a group or channel while some but not all have seen it.
    QString countText() const;

    // The popover while it is open.
    QFrame *popover() const { return m_popover; }
    void setShown(bool show);
    bool isShown() const { return m_popover && m_popover->isVisible(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    QFrame *makePopover();

    Receipts::Info m_info;
    ImageCache *m_images;
    QPointer<QFrame> m_popover;
    QPixmap m_tick;  // the symbol in its colour, drawn once
};
