// AppsParts: the apps section of the main window, the suite apps of the session's organization.
#pragma once

struct MainViewParts;

void installAppsParts(MainViewParts &parts);
