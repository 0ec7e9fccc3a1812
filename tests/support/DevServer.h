// Starts the stand-in server (devserver/) on a free loopback port for one test and stops it after.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QUrl>

class DevServer {
public:
    DevServer() = default;
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Starts the server with its test hooks on and waits until it answers; false when it did not.
    bool start(const QStringList &extraArgs = {});
    void stop();

    int port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    QUrl rootUrl() const;  // http://127.0.0.1:<port>
    QUrl apiUrl() const;   // http://127.0.0.1:<port>/api/v1
    QString output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
    int m_port = 0;
};
