#include "chat/SheetLayout.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>

#include "viewkit/Theme.h"

namespace SheetLayout {

QVBoxLayout *stack(QDialog *sheet, int width, int margin, int spacing)
{
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // The body holds the width, so that nothing inside (a long chip row, a long name) widens it.
    auto *body = new QWidget(sheet);
    body->setObjectName(QStringLiteral("sheetBody"));
    body->setFixedWidth(width - 2 * margin);
    outer->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("title"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(Theme::TextStyle::title, QFont::DemiBold));
    return label;
}

QScrollArea *list(int height, QVBoxLayout *&column, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFixedHeight(height);
    area->setFrameShape(QFrame::StyledPanel);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->viewport()->setBackgroundRole(QPalette::Base);
    area->viewport()->setAutoFillBackground(true);
    auto *content = new QWidget(area);
    column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    column->addStretch(1);
    area->setWidget(content);
    // The viewport paints the content background; the rows keep the window's roles, so that
    // their texts use the window text colour and its shades rather than the base's text colour.
    content->setAutoFillBackground(false);
    content->setBackgroundRole(QPalette::Window);
    return area;
}

} // namespace SheetLayout
