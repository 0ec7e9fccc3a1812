/*
 * Builds the notice rows of a call: a wrapping text with buttons at its right, over a translucent
 * rounded background. Banner takes ready-made buttons, which its two static factories can supply,
 * while ControlStrip makes its own stop button and forwards the click to a callback. Both rows
 * share one paint helper and read their colour from the palette at each paint.
 */
#include "calls/Banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

QFont smallFont()
{
    return Theme::font(Theme::TextStyle::subheadline);
}

void paintBackground(QWidget *widget, QColor color, qreal opacity)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The colour was passed by value, so the alpha changes this copy and leaves the palette's
    // colour as it is.
    color.setAlphaF(opacity);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(widget->rect()), 8, 8);
}

} // namespace

Banner::Banner(const QString &text, const QList<QPushButton *> &actions, QWidget *parent)
    : QWidget(parent), m_text(new QLabel(text, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_text->setObjectName(QStringLiteral("bannerText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(Theme::font(Theme::TextStyle::callout));
    row->addWidget(m_text, 1);
    for (QPushButton *action : actions) {
        // From here the banner owns the button and deletes it with itself, so callers may create
        // buttons without a parent.
        action->setParent(this);
        row->addWidget(action);
    }
}

QString Banner::text() const
{
    return m_text->text();
}

QPushButton *Banner::prominent(const QString &title, QColor tint, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    const QColor fill = tint.isValid() ? tint : button->palette().color(QPalette::Highlight);
    button->setFont(smallFont());
    button->setCursor(Qt::PointingHandCursor);
    // The three fills are fixed as names here, so a later palette change does not recolour the
    // button. darker(120) divides the brightness by 1.2 and lighter(140) multiplies it by 1.4: a
    // value of 180 becomes 150 when pressed and 252 when disabled.
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 5px;"
                                         " padding: 3px 10px; }"
                                         "QPushButton:pressed { background: %2; }"
                                         "QPushButton:disabled { background: %3; }")
                              .arg(fill.name(), fill.darker(120).name(), fill.lighter(140).name()));
    return button;
}

QPushButton *Banner::plain(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(smallFont());
    return button;
}

void Banner::paintEvent(QPaintEvent *)
{
    paintBackground(this, palette().color(QPalette::Highlight), 0.10);
}

ControlStrip::ControlStrip(const QString &text, std::function<void()> stop, QWidget *parent)
    : QWidget(parent), m_text(new QLabel(text, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    auto *icon = new QLabel(this);
    icon->setProperty("symbol", QStringLiteral("cursorarrow.motionlines"));
    // The pixel ratio keeps the symbol sharp: at a ratio of 2 it is rendered with up to 32 pixels
    // a side and still takes 16 in the layout.
    icon->setPixmap(Icons::icon(QStringLiteral("cursorarrow.motionlines")).pixmap(QSize(16, 16), devicePixelRatioF()));
    m_text->setObjectName(QStringLiteral("controlStrip"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(Theme::font(Theme::TextStyle::callout, QFont::Medium));
    m_stop = Banner::prominent(QStringLiteral("Stop"), Theme::color(Theme::SystemColor::red, palette()), this);
    m_stop->setObjectName(QStringLiteral("stopControl"));
    connect(m_stop, &QPushButton::clicked, this, [stop = std::move(stop)] {
        // Calling an empty std::function throws, so a strip made without a callback ignores the
        // click.
        if (stop)
            stop();
    });
    row->addWidget(icon);
    row->addWidget(m_text, 1);
    row->addWidget(m_stop);
    setAccessibleName(text);
}

void ControlStrip::setText(const QString &text)
{
    m_text->setText(text);
    // The accessible name is a separate copy of the text and has to change along with the label,
    // or a screen reader would announce the old one.
    setAccessibleName(text);
}

QString ControlStrip::text() const
{
    return m_text->text();
}

void ControlStrip::paintEvent(QPaintEvent *)
{
    paintBackground(this, Theme::color(Theme::SystemColor::orange, palette()), 0.14);
}
