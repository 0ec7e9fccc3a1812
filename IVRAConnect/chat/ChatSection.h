// ChatSection: the chat section of the main window: the conversation list in a column of
// adjustable width beside the open conversation, or an invitation to pick or start one; behind
// the organization's chat permission.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class ChatList;
class ChatNavigation;
class ConversationView;
class QLabel;
class ResizeHandle;

class ChatSection : public QWidget {
    Q_OBJECT

public:
    static constexpr double defaultListWidth = 300;
    static constexpr double minimumListWidth = 240;
    static constexpr double maximumListWidth = 460;
    static constexpr int minimumPaneWidth = 420;
    static inline const QString listWidthKey = QStringLiteral("chatListWidth");

    ChatSection(ChatNavigation *navigation, QWidget *parent = nullptr);

    // Whether the user may chat here: the context has "messaging.use", or none is known.
    bool allowed() const;
    // The list column's width, read from the settings store on every call.
    double listWidth() const;
    // Stores the width and resizes the column.
    void setListWidth(double width);

    // The parts on screen; null where absent.
    QWidget *gate() const { return m_gate; }
    ChatList *list() const;
    ResizeHandle *handle() const;
    ConversationView *conversation() const;
    QWidget *placeholder() const { return m_placeholder; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Shows the gate or the chat layout, building what is missing.
    void refreshGate();
    void refreshList();
    void refreshPane();
    // The list (and the conversation) over a new store.
    void chatChanged();
    QWidget *buildGate();
    QWidget *buildPlaceholder();
    void paintSymbols();

    QPointer<ChatNavigation> m_navigation;
    QPointer<QWidget> m_gate;
    QLabel *m_gateLine = nullptr;
    QPointer<QWidget> m_layout;  // the row of list, handle and pane
    QWidget *m_listColumn = nullptr;
    QWidget *m_pane = nullptr;
    QPointer<ChatList> m_list;
    QPointer<ResizeHandle> m_handle;
    QPointer<ConversationView> m_conversation;
    QPointer<QWidget> m_placeholder;
    std::optional<QString> m_paneFor;  // the conversation the pane was built for
    bool m_paneBuilt = false;
};
