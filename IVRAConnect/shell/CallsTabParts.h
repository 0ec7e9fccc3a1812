// CallsTabParts: the calls section of the main window, made anew for each pair of chat and call
// stores of the application model.
#pragma once

struct MainViewParts;

void installCallsTabParts(MainViewParts &parts);
