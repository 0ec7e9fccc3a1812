// WriterPanelParts: the rounded box and the labels of the document's side panels.
#include "writer/WriterPanelParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "viewkit/Format.h"
#include "viewkit/Shade.h"
#include "writer/Writer.h"

// Draws the small widgets a document's side panels are built from and answers which access texts
// permit which actions. The box and the rule paint themselves from the current palette at each
// paint, so they store no resolved colours. The text helpers build labels on top of one another,
// and a tag is such a label laid out inside a box. Rows placed in a column can later be dropped by
// their shared object name.
WriterPanelBox::WriterPanelBox(const Look &look, QWidget *parent) : QWidget(parent), m_look(look)
{
}

void WriterPanelBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A capsule's radius follows the current height: a box 20 px tall gets 10.
    const qreal radius = m_look.capsule ? height() / 2.0 : m_look.radius;
    // Inside the edge: the half-pixel inset keeps a whole outline within the box.
    const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_look.fillOpacity > 0) {
        QColor fill = m_look.tint ? Theme::color(*m_look.tint, palette()) : palette().color(m_look.fill);
        fill.setAlphaF(float(m_look.fillOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // With an outline the fill takes the same inset shape, so no colour shows outside the
        // line.
        painter.drawRoundedRect(m_look.borderOpacity || m_look.dashed ? inside : QRectF(rect()), radius, radius);
    }
    // This tests whether an opacity is set, not its value: a border opacity of 0 still insets the
    // fill and goes on to draw.
    if (!m_look.borderOpacity && !m_look.dashed)
        return;
    QPen pen(Theme::secondaryText(palette()), 1);
    // A border opacity wins over `dashed` when both are set.
    if (m_look.borderOpacity) {
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(float(*m_look.borderOpacity));
        pen.setColor(line);
    } else {
        pen.setDashPattern({4, 4});
    }
    painter.setPen(pen);
    // The fill's brush is still set; left in place, it would paint the translucent fill a second
    // time and darken it.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inside, radius, radius);
}

WriterRule::WriterRule(int margin, QWidget *parent)
    : QWidget(parent), m_margin(margin)
{
    setAccessibleName(QStringLiteral("Divider"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WriterRule::sizeHint() const
{
    // A margin of 8 gives a height of 17, which the fixed vertical policy holds; the width is only
    // a minimum to expand from.
    return {1, 2 * m_margin + 1};
}

void WriterRule::paintEvent(QPaintEvent *)
{
    QColor rule = Theme::secondaryText(palette());
    // Scales the colour's own alpha, so 0.6 becomes 0.3.
    rule.setAlphaF(rule.alphaF() * 0.5);
    QPainter(this).fillRect(QRect(0, m_margin, width(), 1), rule);
}

QLabel *WriterPanelText::label(const QString &text, QWidget *parent, Theme::TextStyle style, QFont::Weight weight,
                               bool wraps)
{
    auto *label = new QLabel(text, parent);
    // Otherwise QLabel would guess the format and could render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style, weight));
    label->setWordWrap(wraps);
    if (wraps)
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

QLabel *WriterPanelText::secondary(const QString &text, QWidget *parent, Theme::TextStyle style,
                                   QFont::Weight weight, bool wraps)
{
    QLabel *shaded = label(text, parent, style, weight, wraps);
    Shade::set(shaded, Shade::secondary);
    return shaded;
}

QLabel *WriterPanelText::note(const QString &text, QWidget *parent)
{
    return secondary(text, parent, Theme::TextStyle::callout, QFont::Normal, true);
}

QString WriterPanelText::dateTime(const QDateTime &at)
{
    return Format::skeleton(at, "yMMMdjmm");
}

QLabel *WriterPanelText::link(const QString &text, const QString &key, QWidget *parent)
{
    auto *link = new QLabel(parent);
    link->setTextFormat(Qt::RichText);
    // Both parts are escaped because the label is rich text: "a<b" must show as typed, and a quote
    // in the key must not end the attribute.
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(key.toHtmlEscaped(), text.toHtmlEscaped()));
    link->setWordWrap(true);
    link->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Set after the interaction flags, since QLabel changes the focus policy when those are set.
    link->setFocusPolicy(Qt::TabFocus);
    link->setAccessibleName(text);
    return link;
}

QWidget *WriterPanelText::tag(const QString &text, const WriterPanelBox::Look &look, QWidget *parent)
{
    auto *box = new WriterPanelBox(look, parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(5, 1, 5, 1);
    line->addWidget(label(text, box, Theme::TextStyle::caption));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

bool WriterPanelAccess::canComment(QStringView access)
{
    // An access text without a rank counts as 0 and is refused.
    return Writer::accessRank(access).value_or(0) >= 2;
}

bool WriterPanelAccess::canEdit(QStringView access)
{
    return Writer::accessRank(access).value_or(0) >= 3;
}

bool WriterPanelAccess::canShare(QStringView access)
{
    return access == QStringLiteral("owner");
}

QVBoxLayout *WriterPanelText::columnOn(QWidget *owner, int spacing, int margin)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    return column;
}

void WriterPanelText::dropRows(QWidget *container, QVBoxLayout *layout, const QString &name)
{
    for (QWidget *row : container->findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly)) {
        layout->removeWidget(row);
        // Without its name, a row still awaiting deletion is not found by the next call or
        // mistaken for a new one.
        row->setObjectName(QString());
        row->hide();
        row->deleteLater();
    }
}
