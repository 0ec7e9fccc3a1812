// AboutSettings: the "About" tab: the program's mark, name and version, a badge on development
// builds, the way to the service's website and a manual update check.
#pragma once

#include <QJsonObject>
#include <QWidget>

#include "settings/SettingsHooks.h"

class SessionStore;

class AboutSettings : public QWidget {
    Q_OBJECT

public:
    AboutSettings(SessionStore *session, SettingsHooks hooks, QWidget *parent = nullptr);

    // "<short version> (<build number>)" from an information file; "1.0" and "1" stand in for
    // a value that is missing or not text.
    static QString version(const QJsonObject &info);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    SessionStore *m_session;
    SettingsHooks m_hooks;
};

// The capsule that marks a development build.
class ChannelBadge : public QWidget {
    Q_OBJECT

public:
    explicit ChannelBadge(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
