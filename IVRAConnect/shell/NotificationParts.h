// NotificationParts: the bell's pop-over content in the main window, over the application model.
#pragma once

#include "shell/MainViewParts.h"

// Installs the notifications panel into `parts`.
void installNotificationParts(MainViewParts &parts);
