// ErrorText: layout and colours of the inline error line.
#include "viewkit/ErrorText.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

ErrorText::ErrorText(const QString &text, QWidget *parent) : QWidget(parent)
{
    m_symbol = new QLabel(this);
    m_symbol->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    m_symbol->setAlignment(Qt::AlignTop);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFont(Theme::font(Theme::TextStyle::callout));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    // The width follows the container; the height grows with the wrapped text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    colour();
}

QString ErrorText::text() const
{
    return m_text->text();
}

void ErrorText::setText(const QString &text)
{
    m_text->setText(text);
}

bool ErrorText::event(QEvent *event)
{
    // Most error lines stay hidden: the symbol is drawn when the line first shows. A hidden line
    // is polished with its window all the same; a line shown from the start is drawn then, so that
    // the window's first layout has room for its symbol.
    if ((event->type() == QEvent::Polish && !isHidden()) || (event->type() == QEvent::Show && !m_symbolDrawn))
        paintSymbol();
    return QWidget::event(event);
}

void ErrorText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        colour();
        m_symbolDrawn = false;
        if (isVisible())
            paintSymbol();
    }
    QWidget::changeEvent(event);
}

void ErrorText::colour()
{
    QPalette colors = m_text->palette();
    colors.setColor(QPalette::WindowText, Theme::color(Theme::SystemColor::red, palette()));
    m_text->setPalette(colors);
}

void ErrorText::paintSymbol()
{
    const QColor red = Theme::color(Theme::SystemColor::red, palette());
    const int side = QFontMetrics(m_text->font()).height();
    m_symbol->setPixmap(Icons::icon(QStringLiteral("exclamationmark.triangle.fill"), red)
                            .pixmap(QSize(side, side), devicePixelRatioF()));
    m_symbolDrawn = true;
}
