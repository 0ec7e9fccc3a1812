// PanelRig: a details panel on screen over a test chat store that holds the conversation's
// list entry and details, with the requests' routes at hand.
#pragma once

#include <QTest>
#include <QWidget>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/DetailsPanel.h"

// A group or channel the viewer belongs to, with Ada (the viewer), Carol (owner) and Bob.
inline Conversation panelConversation(ConversationKind kind = ConversationKind::group,
                                      std::optional<bool> isAdmin = true)
{
    Conversation conversation = chatConversation("c1", kind);
    conversation.name = kind == ConversationKind::channel ? "news" : "Launch plan";
    conversation.isAdmin = isAdmin;
    conversation.members = QList<ConversationMember> {chatMember("user-ada", "Ada Lovelace"),
                                                      chatMember("user-carol", "Carol"),
                                                      chatMember("user-bob", "bob")};
    (*conversation.members)[1].role = "owner";
    conversation.memberCount = 3;
    return conversation;
}

struct PanelRig {
    explicit PanelRig(const Conversation &conversation)
    {
        Conversation entry = conversation;
        entry.members.reset();
        h.startWith({entry}, false);
        h.store->setDetails(conversation);
        host.resize(320, 800);
        host.show();
        panel = new DetailsPanel(&navigation, conversation, [this] { ++closes; }, &host);
        panel->setGeometry(0, 0, 300, 800);
        panel->show();
    }

    // Answers the request with a conversation record.
    void answer(const QString &request, const Conversation &conversation)
    {
        h.on(request, JSON::serialize(JSON::write(conversation).toObject()));
    }

    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return panel->findChild<T *>(QLatin1String(name));
    }
    bool shown(const char *name) const
    {
        QWidget *widget = find(name);
        return widget && widget->isVisibleTo(panel);
    }

    ChatHarness h;
    FakeNavigation navigation {h.store.get()};
    QWidget host;
    DetailsPanel *panel = nullptr;
    int closes = 0;
};
