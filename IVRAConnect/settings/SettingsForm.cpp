// SettingsForm: the groups, their rows and their drawing.
#include "settings/SettingsForm.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"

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
    if (control) {
        control->setParent(row);
        line->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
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
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(card, fill);
    painter.setPen(QPen(Theme::separator(colors), 1));
    painter.drawPath(card);

    // Hairlines between the shown rows, inset like the rows' text.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QWidget *previous = nullptr;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget *row = m_rows->itemAt(i)->widget();
        if (!row || row->isHidden())
            continue;
        if (previous) {
            const int y = row->geometry().top() - 1;
            painter.drawLine(rowInset, y, width() - rowInset - 1, y);
        }
        previous = row;
    }
}

SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent), m_stack(new QVBoxLayout(this))
{
    m_stack->setContentsMargins(margin, margin, margin, margin);
    m_stack->setSpacing(spacing);
}

FormGroup *SettingsForm::addGroup(const QString &header)
{
    if (!header.isEmpty()) {
        auto *label = new QLabel(header, this);
        label->setObjectName(QStringLiteral("groupHeader"));
        label->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
        label->setContentsMargins(FormGroup::rowInset, 0, 0, 0);
        Shade::set(label, Shade::secondary);
        m_stack->addWidget(label);
        m_stack->addSpacing(-(spacing - 4));
    }
    auto *group = new FormGroup(this);
    m_stack->addWidget(group);
    return group;
}

void SettingsForm::finish()
{
    m_stack->addStretch(1);
}

void SettingsForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

ToggleSwitch *formSwitch(const QString &name, const QString &title, QWidget *parent)
{
    auto *toggle = new ToggleSwitch(QString(), parent);
    toggle->setObjectName(name);
    toggle->setAccessibleName(title);
    return toggle;
}
