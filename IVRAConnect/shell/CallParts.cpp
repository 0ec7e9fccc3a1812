/*
 * Builds a session's call store and connects the calling screens to the application model. The
 * model keeps the store factory, while the call screen, the incoming-call panel and the pill ask
 * the model for its stores when they are built or shown. Their ways back to the call window all
 * run through the model's window controller. The pill goes into the main window's parts by a
 * separate call, since installCallParts only reaches the application and its model.
 */
#include "shell/CallParts.h"

#include "calls/CallPill.h"
#include "calls/CallStore.h"
#include "calls/CallWindowView.h"
#include "calls/LazyMediaEngine.h"
#include "calls/IncomingCallPanel.h"
#include "calls/ProviderMedia.h"
#include "calls/ScreenControlHost.h"
#include "calls/ToneSounds.h"
#include "chat/ChatStore.h"
#include "chat/ConversationView.h"
#include "service/Config.h"
#include "session/AppSettings.h"
#include "shell/AppModel.h"
#include "shell/ChatParts.h"
#include "shell/IVRAConnectApp.h"
#include "shell/MainViewParts.h"

namespace {

std::shared_ptr<CallStore> makeCallStore(SessionConnection &connection, const CallStoreSetup &setup)
{
    AppSettings *settings = setup.settings;
    auto sounds = std::make_shared<ToneSounds>();
    // Read at every tone, so that a change of the setting counts at once.
    sounds->enabled = [settings = QPointer<AppSettings>(settings)] { return settings && settings->notificationSounds(); };
    // The media relay sits beside the realtime connection on the server.
    const QUrl relay(Config::realtimeURL().toString() + QStringLiteral("/media"));
    // Runs when the store asks for media, not when the store is made, so the preferred devices are
    // those set at that moment. Without settings the provider keeps its own defaults.
    auto media = [settings = QPointer<AppSettings>(settings), relay]() -> std::unique_ptr<CallMedia> {
        auto provider = std::make_unique<ProviderMedia>(lazyMediaEngineFactory(), relay);
        if (settings)
            provider->preferred = {settings->microphone(), settings->speaker(), settings->camera()};
        return provider;
    };
    return std::make_shared<CallStore>(connection, setup.me, std::move(media), std::move(sounds),
                                       std::make_shared<ScreenControlHost>(), setup.heartbeatInterval,
                                       setup.ringTimeout);
}

} // namespace

void installCallParts(IVRAConnectApp &app)
{
    AppModel *model = app.model();
    model->setCallStoreFactory(makeCallStore);
    app.setCallScreen([model](QWidget *parent) -> QWidget * {
        // The chat side panel: the conversation's view over a navigation of its own, which goes with it.
        auto chatPanel = [model](const QString &conversationId, QWidget *panelParent) -> QWidget * {
            // Made without a parent because the view that will own it needs it in its constructor.
            // The setParent call afterwards ties their lifetimes.
            auto *navigation = new AppChatNavigation(model, nullptr);
            auto *view = new ConversationView(navigation, conversationId, panelParent);
            navigation->setParent(view);
            return view;
        };
        // The stores are read when the screen is built, not at installation. CallWindowHost builds
        // it only while both exist.
        return new CallWindowView(model->calls(), model->chat(), model->images(), chatPanel, parent);
    });
    installIncomingCallPanel(model);
}

IncomingCallPanel *installIncomingCallPanel(AppModel *model)
{
    auto *panel = new IncomingCallPanel([model = QPointer<AppModel>(model)] {
        if (model)
            model->windows()->showCallWindow();
    }, model);
    // The hook holds the panel weakly, so a ring that arrives after the panel is deleted does
    // nothing.
    model->windows()->showIncomingCall = [model, panel = QPointer<IncomingCallPanel>(panel)](const CallStore::Ringing &ring) {
        if (panel)
            panel->show(ring, model->stores()->sharedCalls(), model->images());
    };
    model->windows()->hideIncomingCall = [panel = QPointer<IncomingCallPanel>(panel)] {
        if (panel)
            panel->hide();
    };
    return panel;
}

void installCallPill(MainViewParts &parts)
{
    parts.callPill = [](AppModel *model, QWidget *parent) -> QWidget * {
        auto *pill = new CallPill(model->calls(), [model = QPointer<AppModel>(model)] {
            if (model)
                model->windows()->showCallWindow();
        }, parent);
        // The pill can outlive the store it was made with, so it is handed the current one at each
        // change. As the connection's context it also bounds the lambda's use of the pill pointer.
        QObject::connect(model, &AppModel::callsChanged, pill,
                         [pill, model] { pill->setStore(model->calls()); });
        return pill;
    };
}
