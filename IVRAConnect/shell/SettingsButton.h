// SettingsButton: a button that opens the settings window through the opener the application
// installs once.
#pragma once

#include <QToolButton>
#include <functional>

class SettingsButton : public QToolButton {
    Q_OBJECT

public:
    // With the "gearshape" symbol when `symbol` is left empty and no text is given.
    explicit SettingsButton(const QString &text = {}, const QString &symbol = {}, QWidget *parent = nullptr);

    static void setOpener(std::function<void()> opener);
    // Opens the settings window; nothing before the application installed an opener.
    static void openSettings();
};
