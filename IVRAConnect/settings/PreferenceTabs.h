// The first three tabs of the settings window: General (start-up and the window), Appearance
// (the look and the text size) and Notifications. Each control reads and writes AppSettings and
// follows its changes.
#pragma once

#include <QWidget>
#include <optional>

#include "settings/SettingsForm.h"
#include "settings/SettingsHooks.h"

class AppSettings;
class QAbstractButton;
class QLabel;
class QPushButton;
class ToggleSwitch;

class GeneralSettings : public SettingsForm {
    Q_OBJECT

public:
    static constexpr int height = 280;

    explicit GeneralSettings(AppSettings *settings, QWidget *parent = nullptr);

private:
    void refresh();

    AppSettings *m_settings;
    ToggleSwitch *m_openAtLogin;
    QWidget *m_problemRow;
    QLabel *m_problem;
};

class AppearanceSettings : public SettingsForm {
    Q_OBJECT

public:
    static constexpr int height = 160;

    explicit AppearanceSettings(AppSettings *settings, QWidget *parent = nullptr);

    // The text scale as a whole percentage: "115%".
    static QString percent(double scale);

private:
    QWidget *buildAppearancePicker();
    QWidget *buildTextSize();
    void refresh();

    AppSettings *m_settings;
    QList<QAbstractButton *> m_segments;  // system, light, dark
    QLabel *m_percent = nullptr;
};

class NotificationSettings : public SettingsForm {
    Q_OBJECT

public:
    static constexpr int height = 220;

    NotificationSettings(AppSettings *settings, SettingsHooks hooks, QWidget *parent = nullptr);

    // Empty until the desktop answers, then whether it shows our notifications.
    std::optional<bool> allowed() const { return m_allowed; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setAllowed(quint64 generation, bool allowed);
    void refresh();

    AppSettings *m_settings;
    SettingsHooks m_hooks;
    std::optional<bool> m_allowed;
    // Each showing reads anew; an answer for an earlier showing is dropped.
    quint64 m_reading = 0;
    QWidget *m_notice;
};
