#include "viewkit/AppStyle.h"

#include <QPainterPath>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QStyleFactory>

#include "viewkit/PaintedIconEngine.h"
#include "viewkit/Theme.h"

namespace {

// Fusion's own pictures, drawn: a dark disc with a white cross; two chevrons pointing onwards.
class StandardIconEngine final : public PaintedIconEngine {
public:
    enum class Kind { clear, moreAcross, moreDown };

    explicit StandardIconEngine(Kind kind) : m_kind(kind) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        if (m_kind == Kind::clear)
            paintClear(painter, rect);
        else
            paintChevrons(painter, rect);
        painter->restore();
    }

    QIconEngine *clone() const override { return new StandardIconEngine(m_kind); }
    QString key() const override { return QStringLiteral("ivra-standard"); }

private:
    static void paintClear(QPainter *painter, const QRect &rect)
    {
        // On a 16-unit grid: the disc of radius 7 and the cross from 5.5 to 10.5.
        const qreal side = std::min(rect.width(), rect.height());
        const qreal unit = side / 16.0;
        const QPointF centre = QRectF(rect).center();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x48, 0x48, 0x48));
        painter->drawEllipse(centre, 7 * unit, 7 * unit);
        painter->setPen(QPen(Qt::white, 1.6 * unit, Qt::SolidLine, Qt::RoundCap));
        const qreal arm = 2.5 * unit;
        painter->drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
        painter->drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    }

    void paintChevrons(QPainter *painter, const QRect &rect) const
    {
        // On a 16 by 10 grid (10 by 16 pointing down): two open chevrons side by side.
        const bool down = m_kind == Kind::moreDown;
        const QSizeF grid = down ? QSizeF(10, 16) : QSizeF(16, 10);
        const qreal unit = std::min(rect.width() / grid.width(), rect.height() / grid.height());
        const QPointF origin = QRectF(rect).center() - QPointF(grid.width(), grid.height()) * unit / 2;
        const auto at = [&](qreal along, qreal across) {
            return origin + (down ? QPointF(across, along) : QPointF(along, across)) * unit;
        };
        QPainterPath path;
        for (const qreal start : {2.5, 8.5}) {
            path.moveTo(at(start, 1));
            path.lineTo(at(start + 4, 5));
            path.lineTo(at(start, 9));
        }
        // Never thinner than a pixel, so that the small menu bar button keeps Fusion's weight.
        const qreal width = std::max(1.2, 2.0 * unit);
        painter->setPen(QPen(QColor(0x35, 0x35, 0x35), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }

    Kind m_kind;
};

} // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    switch (icon) {
    case SP_LineEditClearButton:
        return QIcon(new StandardIconEngine(StandardIconEngine::Kind::clear));
    case SP_ToolBarHorizontalExtensionButton:
        return QIcon(new StandardIconEngine(StandardIconEngine::Kind::moreAcross));
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(new StandardIconEngine(StandardIconEngine::Kind::moreDown));
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

namespace {

// Fusion outlines a field in its window colour darkened, which on the dark appearance is the base
// colour itself: a field on a base-coloured page had no edge. Fusion darkens the window colour it
// is given by 1.4, so it is given the one that gives the outline wanted.
template <typename Option>
Option outlined(const Option &option)
{
    Option copy(option);
    copy.palette.setColor(QPalette::Window, Theme::fieldOutline(option.palette).lighter(140));
    return copy;
}

} // namespace

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if (element == PE_FrameLineEdit && frame && Theme::isDark(option->palette)) {
        const QStyleOptionFrame lighter = outlined(*frame);
        QProxyStyle::drawPrimitive(element, &lighter, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *spinBox = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
    if (control == CC_SpinBox && spinBox && Theme::isDark(option->palette)) {
        const QStyleOptionSpinBox lighter = outlined(*spinBox);
        QProxyStyle::drawComplexControl(control, &lighter, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

bool AppStyle::isCurrent(const QStyle *style)
{
    const auto *own = qobject_cast<const AppStyle *>(style);
    return own && own->baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}
