// SingleInstance: one running program per user. The first launch takes a lock and listens on a
// local socket in the user's runtime folder; a later launch finds the lock taken, tells the
// first one to come forward and ends. The lock is the system's own lock on an open file, so it
// ends with its holder, however the holder ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `folder` holds the lock and the socket; the default is the user's runtime folder.
    explicit SingleInstance(const QString &name, const QString &folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens: true for the first instance. False when another instance
    // runs; it has then been asked to come forward (as far as it could be reached).
    bool claim();

    QString socketPath() const;

Q_SIGNALS:
    // Another launch asked this instance to come forward.
    void activationRequested();

private:
    void readRequest();
    bool askRunningInstance() const;

    QString m_folder;
    QString m_name;
    int m_lock = -1;  // the open lock file, while held
    QLocalServer *m_server = nullptr;
};
