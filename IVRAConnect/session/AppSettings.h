// AppSettings: the user's preferences, each read once from the settings store and written back
// under its own key the moment it changes; plus whether the program starts at login.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <optional>

#include "service/JSON.h"
#include "session/LoginItem.h"

class QSettings;

class AppSettings : public QObject {
    Q_OBJECT

public:
    enum class Appearance { system, light, dark };
    Q_ENUM(Appearance)

    // The accepted text scales, smallest first; 1.0 is the actual size.
    static constexpr std::array<double, 5> zoomSteps {0.85, 1.0, 1.15, 1.3, 1.5};

    // Reads every setting from `defaults`, which must outlive this object.
    explicit AppSettings(QSettings *defaults, QObject *parent = nullptr);
    AppSettings(QSettings *defaults, LoginItem loginItem, QObject *parent = nullptr);

    QSettings *defaults() const { return m_defaults; }

    bool startInBackground() const { return m_startInBackground; }
    void setStartInBackground(bool value);
    bool keepRunningWhenClosed() const { return m_keepRunningWhenClosed; }
    void setKeepRunningWhenClosed(bool value);
    Appearance appearance() const { return m_appearance; }
    void setAppearance(Appearance value);
    bool messageNotifications() const { return m_messageNotifications; }
    void setMessageNotifications(bool value);
    bool notificationSounds() const { return m_notificationSounds; }
    void setNotificationSounds(bool value);
    bool showBadge() const { return m_showBadge; }
    void setShowBadge(bool value);
    bool callNotifications() const { return m_callNotifications; }
    void setCallNotifications(bool value);
    // Device ids; none means the system's device.
    std::optional<QString> microphone() const { return m_microphone; }
    void setMicrophone(const std::optional<QString> &value);
    std::optional<QString> speaker() const { return m_speaker; }
    void setSpeaker(const std::optional<QString> &value);
    std::optional<QString> camera() const { return m_camera; }
    void setCamera(const std::optional<QString> &value);
    double textScale() const { return m_textScale; }
    void setTextScale(double value);
    bool pinOnTop() const { return m_pinOnTop; }
    void setPinOnTop(bool value);

    bool openAtLogin() const { return m_openAtLogin; }
    std::optional<QString> loginItemProblem() const { return m_loginItemProblem; }

    // Moves the text scale by whole steps through zoomSteps, stopping at either end; 0 (or a
    // scale that is not one of the steps) gives the actual size.
    void zoom(int steps);
    // Adds or removes the autostart entry; a failure lands in loginItemProblem, never here.
    void setOpenAtLogin(bool enabled);

Q_SIGNALS:
    void startInBackgroundChanged(bool value);
    void keepRunningWhenClosedChanged(bool value);
    void appearanceChanged(AppSettings::Appearance value);
    void messageNotificationsChanged(bool value);
    void notificationSoundsChanged(bool value);
    void showBadgeChanged(bool value);
    void callNotificationsChanged(bool value);
    void microphoneChanged(const std::optional<QString> &value);
    void speakerChanged(const std::optional<QString> &value);
    void cameraChanged(const std::optional<QString> &value);
    void textScaleChanged(double value);
    void pinOnTopChanged(bool value);
    void openAtLoginChanged(bool value);
    void loginItemProblemChanged(const std::optional<QString> &value);

private:
    bool readBool(const char *key, bool fallback) const;
    std::optional<QString> readText(const char *key) const;
    double readTextScale() const;
    void writeBool(const char *key, bool value);
    void writeText(const char *key, const std::optional<QString> &value);
    template <typename T, typename Signal>
    void assign(T &field, const T &value, Signal changed);

    QSettings *m_defaults;
    LoginItem m_loginItem;
    bool m_startInBackground;
    bool m_keepRunningWhenClosed;
    Appearance m_appearance;
    bool m_messageNotifications;
    bool m_notificationSounds;
    bool m_showBadge;
    bool m_callNotifications;
    std::optional<QString> m_microphone;
    std::optional<QString> m_speaker;
    std::optional<QString> m_camera;
    double m_textScale;
    bool m_pinOnTop;
    bool m_openAtLogin;
    std::optional<QString> m_loginItemProblem;
};

template <>
struct WireNames<AppSettings::Appearance> {
    static constexpr std::array names {std::pair {AppSettings::Appearance::system, "system"},
                                       std::pair {AppSettings::Appearance::light, "light"},
                                       std::pair {AppSettings::Appearance::dark, "dark"}};
};
