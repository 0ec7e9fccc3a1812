// DigitsLabel: a label whose digits all take the width of the widest, so that a running time keeps
// its width; and the text of a call's running time.
#pragma once

#include <QDateTime>
#include <QLabel>

class DigitsLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Whole minutes and seconds since `liveAt`, "m:ss", never negative; minutes are not folded
    // into hours.
    static QString elapsed(const QDateTime &liveAt, const QDateTime &now);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static int advance(const QFontMetrics &metrics, QChar c);
};
