// Legend: the key to how event chips show the user's answer, and the video call mark.
#pragma once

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
};
