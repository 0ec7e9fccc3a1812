/*
 * Draws a capsule-shaped bar with a symbol, a sentence made of a name and a fixed phrase, and a
 * Stop button whose click is passed on as stopClicked. The constructor decides once between a
 * translucent window and an opaque one; paintEvent and resizeEvent both follow that attribute.
 * updateLook fits the sentence to the width and tints the symbol, and runs again after a resize or
 * a palette change.
 */
#include "calls/ControlBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "calls/X11Input.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

const QString symbol = QStringLiteral("cursorarrow.motionlines");
// m_text must end in exactly this phrase: updateLook cuts off as many characters to get the name
// back.
const QString phraseText = QStringLiteral(" is controlling your screen");

// The red, filled, small Stop button.
class StopButton : public QPushButton {
public:
    explicit StopButton(QWidget *parent) : QPushButton(QStringLiteral("Stop (Esc)"), parent)
    {
        setFont(Theme::font(Theme::TextStyle::subheadline, QFont::Medium));
        // A click on Stop leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

    // Leaves 10 pixels on each side of the text and 4 above and below. The minimum is the same
    // size, so the layout does not squeeze the button, and updateLook can count on this width.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::color(Theme::SystemColor::red, palette());
        // Pressed is tested first, because a pressed button normally has the mouse over it too.
        if (isDown())
            fill = fill.darker(120);
        else if (underMouse())
            fill = fill.lighter(110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A corner radius of half the height makes both ends half circles: 22 for the full 44-pixel bar.
QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

}

ControlBar::ControlBar(const QString &name, QWidget *parent)
    : QWidget(parent), m_text(name + phraseText)
{
    if (!parent) {
        // Above every window, on every workspace, out of the window list and never focused.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                       | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // Without a compositing manager nothing draws translucency: the bar is cut to its capsule.
    if (X11Input::compositing())
        setAttribute(Qt::WA_TranslucentBackground);
    // Qt holds back the resize event of a hidden widget until it is shown, so updateLook, called
    // from resizeEvent, finds the icon, label and button made below.
    setFixedSize(barSize);
    setAccessibleName(m_text);

    m_icon = new QLabel(this);
    m_icon->setProperty("symbol", symbol);
    m_icon->setFixedSize(18, 18);
    m_label = new QLabel(this);
    m_label->setFont(Theme::font(Theme::TextStyle::callout, QFont::Medium));
    m_label->setTextFormat(Qt::PlainText);
    m_stop = new StopButton(this);
    connect(m_stop, &QPushButton::clicked, this, &ControlBar::stopClicked);

    auto *row = new QHBoxLayout(this);
    // updateLook repeats these margins, the spacing of 10 and the extra gap of 4 in its sum; a
    // change here needs the same change there.
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    updateLook();
}

void ControlBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    if (testAttribute(Qt::WA_TranslucentBackground))
        fill.setAlphaF(0.94);
    painter.fillPath(capsule(QRectF(rect())), fill);
    QColor border = Theme::color(Theme::SystemColor::orange, palette());
    border.setAlphaF(0.7);
    // 1.5 pixels wide, inside the edge.
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so half its width, 0.75, is taken off each side. The 460 by 44
    // bar gets an outline path of 458.5 by 42.5.
    painter.drawPath(capsule(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)));
}

void ControlBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Just an opaque top-level window on X11 is cut; as a child, the bar leaves its corners
    // unpainted instead.
    if (!testAttribute(Qt::WA_TranslucentBackground) && isWindow() && QGuiApplication::platformName() == QLatin1StringView("xcb"))
        setMask(QRegion(capsule(QRectF(rect())).toFillPolygon().toPolygon()));
    updateLook();
}

void ControlBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The symbol's pixmap has its orange baked in and must be drawn again; paintEvent reads the
    // palette itself.
    if (event->type() == QEvent::PaletteChange)
        updateLook();
}

void ControlBar::updateLook()
{
    const QColor orange = Theme::color(Theme::SystemColor::orange, palette());
    m_icon->setPixmap(Icons::icon(symbol, orange).pixmap(m_icon->size(), devicePixelRatioF()));
    // One line: a long name is cut with an ellipsis, so that what happens stays readable.
    const int room = qMax(0, width() - 14 - 14 - m_icon->width() - 10 - 10 - 4 - 10 - m_stop->sizeHint().width());
    const QFontMetrics metrics = m_label->fontMetrics();
    QString shown = m_text;
    if (metrics.horizontalAdvance(m_text) > room) {
        // The name gives way first. With room for 300 pixels and a phrase of 180, the name is cut
        // to 120 and the phrase stays whole.
        const int phrase = metrics.horizontalAdvance(phraseText);
        const QString name = m_text.chopped(phraseText.size());
        shown = metrics.elidedText(name, Qt::ElideRight, qMax(0, room - phrase)) + phraseText;
        // If the phrase alone is too wide, the whole sentence is cut at its end instead. m_text
        // and the accessible name keep the full wording.
        if (metrics.horizontalAdvance(shown) > room)
            shown = metrics.elidedText(m_text, Qt::ElideRight, room);
    }
    m_label->setText(shown);
}
