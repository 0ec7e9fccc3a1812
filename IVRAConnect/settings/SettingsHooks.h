// SettingsHooks: what the settings window asks of the program around it: opening links, the
// update check, the desktop's notification permission, and the tabs that later libraries add.
#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class QWidget;

struct SettingsHooks {
    // Opens an address in the browser.
    std::function<void(const QUrl &url)> openURL;
    // Starts a manual update check, whose answer the checker shows itself.
    std::function<void()> checkForUpdates;
    // Asks whether the desktop shows this program's notifications and calls `done` with the
    // answer, unless `context` is gone by then; it may never answer.
    std::function<void(QObject *context, std::function<void(bool allowed)> done)> readNotificationPermission;
    // Opens the desktop's notification settings; none: the notice offers no button.
    std::function<void()> openNotificationSettings;
    // The "Audio and video" tab's content; none: the tab is left out.
    std::function<QWidget *(QWidget *parent)> audioVideo;
};
