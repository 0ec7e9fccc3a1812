/*
 * Keeps a workbook store told whether its widget can be seen. follow attaches a Watcher, whose
 * event filters on the host, its window and the platform window lead to a fresh call of seen, and
 * the result goes to setVisible.
 */
#include "sheets/SheetVisibility.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "sheets/SheetWorkbook.h"

namespace {

// Watches the host, its window and the window's platform window, and sets the store's flag
// after each event that can change what the user sees.
class Watcher : public QObject {
public:
    Watcher(QWidget *host, SheetWorkbook &book) : QObject(host), m_host(host), m_book(&book)
    {
        host->installEventFilter(this);
        rewatch();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
        case QEvent::WinIdChange:
            // Each of these can give the host another window or platform window, so the filters
            // move first.
            rewatch();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            break;
        default:
            return QObject::eventFilter(watched, event);
        }
        update();
        return QObject::eventFilter(watched, event);
    }

private:
    // Follows the host's present window and that window's platform window.
    void rewatch()
    {
        QWidget *window = m_host ? m_host->window() : nullptr;
        if (window != m_window) {
            // When the host is itself the window, the filter from the constructor already covers
            // it and must stay on.
            if (m_window && m_window != m_host)
                m_window->removeEventFilter(this);
            m_window = window;
            if (m_window && m_window != m_host)
                m_window->installEventFilter(this);
        }
        // Null until the window has its platform window; a later Show or WinIdChange event runs
        // this again.
        QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
        if (handle != m_handle) {
            if (m_handle)
                m_handle->removeEventFilter(this);
            m_handle = handle;
            if (m_handle)
                m_handle->installEventFilter(this);
        }
        update();
    }

    void update()
    {
        if (m_book && m_host)
            m_book->setVisible(SheetVisibility::seen(m_host));
    }

    QPointer<QWidget> m_host;
    QPointer<SheetWorkbook> m_book;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
};

} // namespace

bool SheetVisibility::seen(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    if (!window || !window->isVisible() || window->isMinimized())
        return false;
    const QWindow *handle = window->windowHandle();
    // A shown window can still be unexposed, for example fully covered on some platforms, so
    // isVisible alone is not enough.
    return handle && handle->isExposed();
}

void SheetVisibility::follow(QWidget *host, SheetWorkbook &book)
{
    // The host owns the watcher as its parent and deletes it.
    if (host)
        new Watcher(host, book);
}
