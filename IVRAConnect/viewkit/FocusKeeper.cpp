/*
 * Listens to the application's focus changes and, when a hidden or disabled widget of the area
 * loses the focus to one outside it, focuses the window instead.
 */
#include "viewkit/FocusKeeper.h"

#include <QApplication>
#include <QWidget>

FocusKeeper::FocusKeeper(QWidget *area) : QObject(area), m_area(area)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::follow);
}

void FocusKeeper::follow(QWidget *old, QWidget *now)
{
    // A null side means that focus came from or went to no widget of this program; a move to
    // another window is left alone.
    if (!old || !now || (old->isVisible() && old->isEnabled()) || !m_area->isAncestorOf(old)
        || m_area->isAncestorOf(now) || now->window() != old->window())
        return;
    now->window()->setFocus(Qt::OtherFocusReason);
}
