#include "shell/NotificationParts.h"

#include <QPointer>

#include "chat/ChatStore.h"
#include "settings/NotificationsPanel.h"
#include "shell/AppModel.h"

void installNotificationParts(MainViewParts &parts)
{
    parts.notificationsPanel = [](AppModel *model, std::function<void()> close, QWidget *parent) -> QWidget * {
        // None while nobody is signed in.
        ChatStore *chat = model->chat();
        if (!chat)
            return nullptr;
        const QPointer<AppModel> app(model);
        NotificationsHost host;
        host.chat = chat;
        host.follow = [app](const QString &link) { return app && app->navigation()->followInApp(link); };
        host.openInBrowser = [app](const QUrl &url) {
            if (app)
                app->navigation()->openInBrowser(url);
        };
        return new NotificationsPanel(std::move(host), std::move(close), parent);
    };
}
