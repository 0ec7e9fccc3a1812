// ConfirmationBox: the text width and the destructive button's colour.
#include "viewkit/ConfirmationBox.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "viewkit/Theme.h"

ConfirmationBox::ConfirmationBox(QWidget *parent) : QMessageBox(parent)
{
    setIcon(QMessageBox::Warning);
}

QPushButton *ConfirmationBox::addDestructiveButton(const QString &title)
{
    m_destructive = addButton(title, QMessageBox::DestructiveRole);
    paintDestructive();
    return m_destructive;
}

void ConfirmationBox::showEvent(QShowEvent *event)
{
    // The message box sizes itself here, before the window maps: its own rule keeps a short
    // question on one line and squeezes the explanation under it into a narrow column.
    QMessageBox::showEvent(event);
    fitTexts();
}

void ConfirmationBox::changeEvent(QEvent *event)
{
    QMessageBox::changeEvent(event);
    // A new font or style sizes the box again by the message box's own rule.
    if (isVisible() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitTexts();
    if (event->type() == QEvent::PaletteChange)
        paintDestructive();
}

void ConfirmationBox::fitTexts()
{
    QSizePolicy wrapping(QSizePolicy::Fixed, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto *label = findChild<QLabel *>(QLatin1String(name));
        if (!label)
            continue;
        label->setWordWrap(true);
        label->setFixedWidth(textWidth);
        label->setSizePolicy(wrapping);
    }
    QLayout *grid = layout();
    if (!grid)
        return;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    grid->activate();
    const int width = grid->totalMinimumSize().width();
    const int height = grid->hasHeightForWidth() ? grid->totalHeightForWidth(width) : grid->totalMinimumSize().height();
    setFixedSize(width, height);
}

void ConfirmationBox::paintDestructive()
{
    if (!m_destructive)
        return;
    QPalette colors = m_destructive->palette();
    colors.setColor(QPalette::ButtonText, Theme::destructiveText(colors));
    m_destructive->setPalette(colors);
}
