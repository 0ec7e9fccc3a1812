// SettingsParts: the settings window's content and the update checker, handed to the application:
// the window shows SettingsView over the model's session and settings, the launch starts the
// periodic checks and the menus' "Check for updates…" asks for a manual one.
#pragma once

#include "settings/SettingsHooks.h"

class AppModel;
class IVRAConnectApp;

// What the settings window asks of the program, over `model`.
SettingsHooks settingsHooks(AppModel *model);

// Installs the settings content and the update checks into `app`.
void installSettingsParts(IVRAConnectApp &app);
