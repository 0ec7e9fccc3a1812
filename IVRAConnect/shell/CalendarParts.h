// CalendarParts: the calendar section of the main window, which joins scheduled calls through the
// application model and takes the calendar links it is handed.
#pragma once

struct MainViewParts;

void installCalendarParts(MainViewParts &parts);
