#include "shell/NotificationParts.h"

#include <QPointer>

#include "chat/ChatStore.h"
#include "settings/NotificationsPanel.h"
#include "shell/AppModel.h"

void installNotificationParts(MainViewParts &parts)
{
    parts.notificationsPanel = [](AppModel *model, std::function<void()> close, QWidget *parent) -> QWidget * {
        // The store behind the model's interface; none while nobody is signed in.
        auto *chat = dynamic_cast<ChatStore *>(model->chat().get());
        if (!chat)
            return nullptr;
        const QPointer<AppModel> app(model);
        NotificationsHost host;
        host.chat = chat;
        host.follow = [app](const QString &link) { return app && app->followInApp(link); };
        host.openInBrowser = [app](const QUrl &url) {
            if (app)
                app->openInBrowser(url);
        };
        return new NotificationsPanel(std::move(host), std::move(close), parent);
    };
}
