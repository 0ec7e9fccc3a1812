/*
 * Lets the chat screens work against a navigation interface while the application model holds the
 * state. Getters read the model at each call, so a replaced store is seen without rebinding, and
 * the model's signals are passed on as the navigation's own. The section and each sheet get a
 * separate navigation object, yet all of them act on the one shared place.
 */
#include "shell/ChatParts.h"

#include "calls/CallStore.h"
#include "calls/ConversationCallButtons.h"
#include "chat/BrowseChannels.h"
#include "chat/ChatSection.h"
#include "chat/ChatStore.h"
#include "chat/NewConversation.h"
#include "shell/AppModel.h"

AppChatNavigation::AppChatNavigation(AppModel *model, QObject *parent) : ChatNavigation(parent), m_model(model)
{
    connect(model, &AppModel::chatChanged, this, &ChatNavigation::chatChanged);
    connect(model->navigation(), &AppNavigation::showChatListChanged, this, &ChatNavigation::showChatListChanged);
    // A place can change without changing the conversation, so the last reported id is kept and
    // compared. Leaving conversation "a" for another section turns the id from "a" to none and
    // signals once; a further move outside chat stays at none and signals nothing.
    connect(model->navigation(), &AppNavigation::placeChanged, this, [this, last = conversationId()](const Place &) mutable {
        const std::optional<QString> now = conversationId();
        if (now != last) {
            last = now;
            Q_EMIT conversationIdChanged();
        }
    });
}

ChatStore *AppChatNavigation::chat() const
{
    return m_model->chat();
}

SessionStore *AppChatNavigation::session() const { return m_model->session(); }
AppSettings *AppChatNavigation::settings() const { return m_model->settings(); }
ImageCache *AppChatNavigation::images() const { return m_model->images(); }

std::optional<QString> AppChatNavigation::conversationId() const
{
    const Place place = m_model->navigation()->place();
    // An id carried by a place outside the chat section is not reported.
    return place.section == Section::chat ? place.conversationId : std::nullopt;
}

void AppChatNavigation::go(const std::optional<QString> &conversationId)
{
    // This also switches to the chat section from any other; without an id it shows chat with no
    // conversation chosen.
    m_model->navigation()->go(Place {Section::chat, conversationId});
}

bool AppChatNavigation::showChatList() const { return m_model->navigation()->showChatList(); }

void AppChatNavigation::setNewChat(std::optional<NewChatMode> mode) { m_model->navigation()->setNewChat(mode); }

QWidget *AppChatNavigation::callButtons(const QString &conversationId, QWidget *parent)
{
    CallStore *calls = m_model->calls();
    // Without a call store there is nothing to call with, so the caller gets null in place of a
    // widget.
    if (!calls)
        return nullptr;
    return new ConversationCallButtons(calls, chat(), session(), conversationId, [model = QPointer<AppModel>(m_model)] {
        if (model)
            model->windows()->showCallWindow();
    }, parent);
}

void installChatParts(MainViewParts &parts)
{
    parts.chatSection = [](AppModel *model, QWidget *parent) -> QWidget * {
        // The section owns its navigation.
        auto *navigation = new AppChatNavigation(model, nullptr);
        auto *section = new ChatSection(navigation, parent);
        // Ownership is set last because the section takes the navigation in its constructor.
        navigation->setParent(section);
        return section;
    };
    parts.newChatSheet = [](AppModel *model, AppNavigation::NewChatMode mode, QWidget *parent) -> QDialog * {
        // Each sheet has a navigation of its own, which goes with it.
        auto *navigation = new AppChatNavigation(model, nullptr);
        QDialog *sheet = nullptr;
        switch (mode) {
        case AppNavigation::NewChatMode::chat:
        case AppNavigation::NewChatMode::channel:
            // Both modes share one dialog; the flag is true only for a channel.
            sheet = new NewConversation(navigation, mode == AppNavigation::NewChatMode::channel, parent);
            break;
        case AppNavigation::NewChatMode::browse:
            sheet = new BrowseChannels(navigation, parent);
            break;
        }
        navigation->setParent(sheet);
        return sheet;
    };
}
