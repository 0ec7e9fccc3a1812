// SheetTasks: what the create and join requests of a new-conversation sheet hold, so that one
// still running when the sheet closes can still put its conversation into the store and open it.
#pragma once

#include <QPointer>
#include <memory>

#include "chat/ChatNavigation.h"

class ChatStore;
class QDialog;
struct Conversation;

class SheetTasks {
public:
    explicit SheetTasks(ChatNavigation *navigation) : m_navigation(navigation) { }
    SheetTasks(const SheetTasks &) = delete;
    SheetTasks &operator=(const SheetTasks &) = delete;

    ChatNavigation *navigation() const { return m_navigation; }
    bool running() const { return m_running > 0; }

    // Held by a request for as long as it runs.
    class Running {
    public:
        explicit Running(std::shared_ptr<SheetTasks> tasks);
        ~Running();
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        std::shared_ptr<SheetTasks> m_tasks;
    };

    // The sheet is going. A navigation it owns stays while requests run (with the chat store,
    // so that it ends with the session at the latest); the last request to end deletes it.
    void sheetGone(QObject *sheet);

    // A request's success, after the store took the conversation: the sheet (if still there)
    // closes, and the chat section opens the conversation. Nothing of it happens when the store
    // is gone, and the chat section stays when the session has another store.
    void finish(ChatStore *store, QDialog *sheet, const Conversation &conversation) const;

private:
    QPointer<ChatNavigation> m_navigation;
    int m_running = 0;
    bool m_adopted = false;
};
