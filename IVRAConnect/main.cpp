// Entry point of the IVRA Connect desktop client.
#include "shell/AppModel.h"
#include "shell/AppsParts.h"
#include "shell/CalendarParts.h"
#include "shell/CallParts.h"
#include "shell/CallsTabParts.h"
#include "shell/ChatParts.h"
#include "shell/IVRAConnectApp.h"
#include "shell/NotificationParts.h"
#include "shell/SearchParts.h"
#include "shell/SettingsParts.h"

// Hands control to IVRAConnectApp::main() with a callback that equips the app. The parts for the
// main view are collected first and moved in as a whole, so anything that fills `parts` must come
// before setMainViewParts(). The last two installers take the app itself.
int main(int argc, char *argv[])
{
    return IVRAConnectApp::main(argc, argv, [](IVRAConnectApp &app) {
        MainViewParts parts;
        installChatParts(parts);
        installNotificationParts(parts);
        installSearchParts(parts);
        installCallsTabParts(parts);
        installCalendarParts(parts);
        installAppsParts(parts);
        installCallPill(parts);
        app.setMainViewParts(std::move(parts));
        installSettingsParts(app);
        installCallParts(app);
    });
}
