/*
 * Stacks form rows in one vertical layout and paints the card behind them. Both addRow() overloads
 * take over the widgets they are given and append to that layout; paintEvent() then walks it to
 * draw a line in the gap above each shown row but the first. The layout's spacing and the painting
 * therefore have to agree.
 */
#include "settings/FormGroup.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

FormGroup::FormGroup(QWidget *parent) : QWidget(parent), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 2, 0, 2);
    m_rows->setSpacing(1);  // the hairline between rows
}

QWidget *FormGroup::addRow(const QString &title, QWidget *control, const QString &caption)
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(rowInset, 5, rowInset, 5);
    line->setSpacing(12);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    // A long title wraps rather than run under the control.
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (!caption.isEmpty()) {
        auto *captionLabel = new QLabel(caption, row);
        captionLabel->setObjectName(QStringLiteral("rowCaption"));
        captionLabel->setTextFormat(Qt::PlainText);
        captionLabel->setWordWrap(true);
        captionLabel->setFont(Theme::font(Theme::TextStyle::footnote));
        Shade::set(captionLabel, Shade::secondary);
        texts->addWidget(captionLabel);
    }
    line->addLayout(texts, 1);
    // The control may be null, which leaves a row of text alone.
    if (control) {
        control->setParent(row);
        line->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
        // A name the caller has already set is kept; otherwise screen readers get the row's title.
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
        titleLabel->setBuddy(control);
    }
    row->setMinimumHeight(rowHeight);
    m_rows->addWidget(row);
    return row;
}

QWidget *FormGroup::addRow(QWidget *content)
{
    content->setParent(this);
    content->setMinimumHeight(rowHeight);
    m_rows->addWidget(content);
    return content;
}

void FormGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colors = palette();
    const bool dark = Theme::isDark(colors);
    // A card a little off the window colour, bordered by a hairline.
    QColor fill = dark ? QColor(255, 255, 255, 14) : QColor(255, 255, 255, 200);
    QPainterPath card;
    // Half a pixel of inset centres the 1-pixel border on whole pixels, which keeps it crisp and
    // inside the widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(card, fill);
    painter.setPen(QPen(Theme::separator(colors), 1));
    painter.drawPath(card);

    // Hairlines between the shown rows, inset like the rows' text.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QWidget *previous = nullptr;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget *row = m_rows->itemAt(i)->widget();
        // isHidden() tells rows hidden on purpose, which take no space in the layout, so no line
        // is drawn for them.
        if (!row || row->isHidden())
            continue;
        if (previous) {
            // The line falls in the layout's 1-pixel spacing: a row ending at pixel 41 puts the
            // next top at 43 and the line at 42.
            const int y = row->geometry().top() - 1;
            painter.drawLine(rowInset, y, width() - rowInset - 1, y);
        }
        previous = row;
    }
}
