// Legend: the key to how event chips show the user's answer, and the video call mark.
#pragma once

#include <QList>
#include <QPalette>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

class Legend : public QWidget {
    Q_OBJECT

public:
    explicit Legend(QWidget *parent = nullptr);

    // The small swatch of an answer's style in the default event colour.
    static void sample(QPainter &painter, const QRectF &rect, const QString &response, const QPalette &palette);

    // One entry of the row: a swatch (empty for the call mark) or the video symbol, then its label.
    struct Entry {
        QString response;  // empty for the call mark
        QRectF mark;
        QRectF label;
        QString text;
    };
    // The entries laid out from the left edge, centred on a row of `height` pixels.
    QList<Entry> entries(qreal height) const;

    // Its whole ideal width: the legend is never truncated.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};
