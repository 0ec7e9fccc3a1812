#include "calendar/Legend.h"

Legend::Legend(QWidget *parent) : QWidget(parent)
{
}

void Legend::sample(QPainter &, const QRectF &, const QString &, const QPalette &)
{
}
