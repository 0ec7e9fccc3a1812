// SystemNotifications: the desktop's notifications and the unread count on the launcher icon, as
// the application model uses them; DBusNotifications is the real one, over the freedesktop
// notification service and the launcher entry signal that Linux docks read.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// One notification to show now.
struct NotificationRequest {
    QString identifier;  // a new random text for each chat notice, "call" for the call
    QString title;
    std::optional<QString> subtitle;
    QString body;
    QString thread;                         // groups the notices of one conversation
    QString category;                       // "call" offers Answer and Decline
    std::optional<QString> conversationId;  // user info
    std::optional<QString> callId;          // user info
    bool sound = false;

    friend bool operator==(const NotificationRequest &, const NotificationRequest &) = default;
};

// What the user did with a notification: "default" for a plain click, else the action's name.
struct NotificationResponse {
    std::optional<QString> conversationId;
    std::optional<QString> callId;
    QString action;

    friend bool operator==(const NotificationResponse &, const NotificationResponse &) = default;
};

class SystemNotifications : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Registers the call category and asks whether notifications may be shown; the answer is
    // only logged.
    virtual void requestAuthorization() = 0;
    // Shows the notification; a later one with the same identifier replaces it. A failure is
    // logged as "notification not shown: <error>" when `reportFailure` is set.
    virtual void add(const NotificationRequest &request, bool reportFailure) = 0;
    // Removes the shown notification with this identifier, if any.
    virtual void remove(const QString &identifier) = 0;
    // The unread count on the launcher icon; none removes it.
    virtual void setBadge(const std::optional<QString> &label, qint64 count) = 0;

Q_SIGNALS:
    void responded(const NotificationResponse &response);
};

class DBusNotifications final : public SystemNotifications {
    Q_OBJECT

public:
    explicit DBusNotifications(QObject *parent = nullptr);

    void requestAuthorization() override;
    void add(const NotificationRequest &request, bool reportFailure) override;
    void remove(const QString &identifier) override;
    void setBadge(const std::optional<QString> &label, qint64 count) override;

    // The body as sent: the subtitle leads it, and markup is escaped where the service reads it.
    static QString bodyText(const NotificationRequest &request, bool markup);

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    struct Shown {
        QString identifier;
        std::optional<QString> conversationId;
        std::optional<QString> callId;
    };

    bool m_markup = true;           // until the service says otherwise
    QHash<uint, Shown> m_shown;     // by the service's id
    QHash<QString, uint> m_ids;     // identifier -> the service's id
};
