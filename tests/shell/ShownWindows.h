// ShownWindows: the application's top-level windows as the window tests look at them.
#pragma once

#include <QApplication>
#include <QList>
#include <QWidget>

// The shown top-level windows of that object name.
inline QList<QWidget *> shownWindows(const QString &name)
{
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            found << widget;
    return found;
}

inline void closeAll()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            widget->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes every window at the end of a test, before the model the windows show goes.
struct WindowsClosed {
    ~WindowsClosed() { closeAll(); }
};
