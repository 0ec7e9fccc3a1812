/*
 * Builds the scrolling column of clickable rows that offers a list of values. The constructor
 * makes one button per option, in the given order, and ties its click to the picked signal with
 * that option's exact text. The buttons paint themselves, so a long value is cut with an ellipsis
 * on screen while the signal still carries the whole of it. The size is settled once at the end of
 * construction, from the finished content.
 */
#include "sheets/SheetListPicker.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"
#include "viewkit/Theme.h"

namespace {

// A borderless row that fills the width, its text on the leading edge, lit while hovered.
class OptionButton : public QPushButton {
public:
    // The text stays in m_text and is never given to the base button, so the accessible name has
    // to be set here. The tooltip shows the whole value when the row cuts it short.
    OptionButton(const QString &text, QWidget *parent) : QPushButton(parent), m_text(text)
    {
        // Asks for a repaint when the pointer enters or leaves; paintEvent reads underMouse and
        // would otherwise show a stale wash.
        setAttribute(Qt::WA_Hover);
        setFlat(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(text);
        setToolTip(text);
    }

    // The base class holds no text to measure, so the width comes from m_text: 6 pixels of padding
    // on both sides, and 8 more than the font's height.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 2 * padding, metrics.height() + 8};
    }
    // A minimum width of 0 lets the layout squeeze a row below its text width; paintEvent then
    // elides it.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        // Since the base painting is replaced, this wash is also what marks the row with the
        // keyboard focus.
        if (underMouse() || isDown() || hasFocus()) {
            QColor wash = palette().color(QPalette::Highlight);
            wash.setAlphaF(isDown() ? 0.35 : 0.18);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(wash);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 0, -1, 0), 4, 4);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect inside = rect().adjusted(padding, 0, -padding, 0);
        // Leading spaces are part of the value, so the text is drawn as it stands.
        painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, inside.width()));
    }

private:
    static constexpr int padding = 6;
    QString m_text;
};

} // namespace

SheetListPicker::SheetListPicker(const QStringList &options, QWidget *parent) : QScrollArea(parent), m_options(options)
{
    setAccessibleName(QStringLiteral("Allowed values"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedWidth(200);

    auto *content = new QWidget(this);
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (options.isEmpty()) {
        auto *empty = new SheetCaption(QStringLiteral("The list is empty."), content);
        empty->setFont(Theme::font(Theme::TextStyle::body));
        empty->setContentsMargins(6, 4, 6, 4);
        stack->addWidget(empty);
    }
    for (const QString &option : options) {
        auto *button = new OptionButton(option, content);
        stack->addWidget(button);
        // The option is captured by value, because the loop's reference ends with the constructor
        // while clicks come later.
        connect(button, &QPushButton::clicked, this, [this, option] { Q_EMIT picked(option); });
    }
    // Takes up spare height, so that rows stay together at the top.
    stack->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    // Few rows shrink the picker to fit, many stop it at 240 pixels and scroll. With a font 16
    // pixels high a row takes 24: five rows give 120, eleven would need 264 and get 240.
    setFixedHeight(std::min(240, content->sizeHint().height()));
}
