/*
 * Draws one bundled SVG, either as a fixed square widget or as an icon; both read the same
 * resource.
 */
#include "viewkit/AppMark.h"

#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace {
const QString appMarkFile = QStringLiteral(":/session/AppMark.svg");
}

AppMark::AppMark(int side, QWidget *parent) : QWidget(parent), m_side(side)
{
    setFixedSize(side, side);
    setObjectName(QStringLiteral("AppMark"));
}

QIcon AppMark::icon()
{
    return QIcon(appMarkFile);
}

void AppMark::paintEvent(QPaintEvent *)
{
    // Loaded on the first paint, then shared by all instances.
    static QSvgRenderer renderer(appMarkFile);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(rect()));
}
