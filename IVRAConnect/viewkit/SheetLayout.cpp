/*
 * Builds the common parts of a dialog and hands them to the caller to fill and arrange. stack()
 * installs the dialog's layout and returns the inner column, while the other functions return
 * widgets or a layout that the caller still has to add to one. Widgets created here get a Qt
 * parent, which deletes them.
 */
#include "viewkit/SheetLayout.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "viewkit/Theme.h"

namespace SheetLayout {

QVBoxLayout *stack(QDialog *sheet, int width, int margin, int spacing)
{
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(margin, margin, margin, margin);
    // The dialog is held at its layout's size hint, so it grows and shrinks with its content and
    // the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // The body holds the width, so that nothing inside (a long chip row, a long name) widens it.
    auto *body = new QWidget(sheet);
    body->setObjectName(QStringLiteral("sheetBody"));
    // Width 420 with margin 20 leaves 380 here, and the outer margins bring the sheet back to 420.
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
    // The stretch stays last only if rows are inserted before it, as with
    // insertWidget(column->count() - 1, row). A row appended with addWidget() would land below it,
    // at the bottom of the list.
    column->addStretch(1);
    // setWidget() turns on the content's autoFillBackground, so the call that turns it off has to
    // follow. The content's layout must already be in place at this point.
    area->setWidget(content);
    // The viewport paints the content background; the rows keep the window's roles, so that
    // their texts use the window text colour and its shades rather than the base's text colour.
    content->setAutoFillBackground(false);
    content->setBackgroundRole(QPalette::Window);
    return area;
}

QLabel *headline(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("headline"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    return label;
}

QHBoxLayout *buttonRow(QDialog *sheet, QPushButton *main)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Otherwise Cancel would become the default button while it has focus and take Return away
    // from the main button.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    main->setDefault(true);
    // Both buttons share one height, taken from Cancel but at least 28: a hint of 24 gives 28, a
    // hint of 32 gives 32.
    const int height = qMax(cancel->sizeHint().height(), 28);
    cancel->setFixedHeight(height);
    main->setFixedHeight(height);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(main);
    return row;
}

} // namespace SheetLayout
