// CallParts: the call engine as the running program has it: the call store of each session with
// its media, tones and control host, and the call window's content.
#pragma once

class AppModel;
class IncomingCallPanel;
class IVRAConnectApp;
struct MainViewParts;

void installCallParts(IVRAConnectApp &app);
// Gives the model its incoming-call panel, which follows the ringing call; the model owns it.
IncomingCallPanel *installIncomingCallPanel(AppModel *model);
// The call pill over the main window's content.
void installCallPill(MainViewParts &parts);
