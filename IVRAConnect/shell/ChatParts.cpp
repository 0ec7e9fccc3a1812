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
    connect(model, &AppModel::showChatListChanged, this, &ChatNavigation::showChatListChanged);
    connect(model, &AppModel::placeChanged, this, [this, last = conversationId()](const Place &) mutable {
        const std::optional<QString> now = conversationId();
        if (now != last) {
            last = now;
            Q_EMIT conversationIdChanged();
        }
    });
}

ChatStore *AppChatNavigation::chat() const
{
    // The store behind the model's interface; tests of the model alone put other stores there.
    return dynamic_cast<ChatStore *>(m_model->chat().get());
}

SessionStore *AppChatNavigation::session() const { return m_model->session(); }
AppSettings *AppChatNavigation::settings() const { return m_model->settings(); }
ImageCache *AppChatNavigation::images() const { return m_model->images(); }

std::optional<QString> AppChatNavigation::conversationId() const
{
    const Place place = m_model->place();
    return place.section == Section::chat ? place.conversationId : std::nullopt;
}

void AppChatNavigation::go(const std::optional<QString> &conversationId)
{
    m_model->go(Place {Section::chat, conversationId});
}

bool AppChatNavigation::showChatList() const { return m_model->showChatList(); }

void AppChatNavigation::setNewChat(std::optional<NewChatMode> mode) { m_model->setNewChat(mode); }

QWidget *AppChatNavigation::callButtons(const QString &conversationId, QWidget *parent)
{
    auto *calls = dynamic_cast<CallStore *>(m_model->calls().get());
    if (!calls)
        return nullptr;
    return new ConversationCallButtons(calls, chat(), session(), conversationId, [model = QPointer<AppModel>(m_model)] {
        if (model)
            model->showCallWindow();
    }, parent);
}

void installChatParts(MainViewParts &parts)
{
    parts.chatSection = [](AppModel *model, QWidget *parent) -> QWidget * {
        // The section owns its navigation.
        auto *navigation = new AppChatNavigation(model, nullptr);
        auto *section = new ChatSection(navigation, parent);
        navigation->setParent(section);
        return section;
    };
    parts.newChatSheet = [](AppModel *model, AppModel::NewChatMode mode, QWidget *parent) -> QDialog * {
        // Each sheet has a navigation of its own, which goes with it.
        auto *navigation = new AppChatNavigation(model, nullptr);
        QDialog *sheet = nullptr;
        switch (mode) {
        case AppModel::NewChatMode::chat:
        case AppModel::NewChatMode::channel:
            sheet = new NewConversation(navigation, mode == AppModel::NewChatMode::channel, parent);
            break;
        case AppModel::NewChatMode::browse:
            sheet = new BrowseChannels(navigation, parent);
            break;
        }
        navigation->setParent(sheet);
        return sheet;
    };
}
