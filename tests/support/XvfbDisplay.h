// A private X server for tests that need a real X11 display (screen capture, input injection).
// While it lives, DISPLAY names it for this process and the programs it starts.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>

#include "support/ChildProcess.h"

namespace TestSupport {

class XvfbDisplay {
public:
    explicit XvfbDisplay(QSize size = {1280, 800})
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        m_previous = qgetenv("DISPLAY");
        m_hadPrevious = qEnvironmentVariableIsSet("DISPLAY");
        // -displayfd 1: the server picks a free display and writes its number once it accepts clients.
        // -noreset: by default the server resets whenever its last client goes, which takes a
        // moment, turns away clients that connect meanwhile and can leave one waiting for ever.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        endWithThisProcess(m_server);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height())});
        if (!m_server.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty())
            return;
        m_name = ':' + number;
        qputenv("DISPLAY", m_name);
    }
    ~XvfbDisplay()
    {
        if (!m_name.isEmpty()) {
            if (m_hadPrevious)
                qputenv("DISPLAY", m_previous);
            else
                qunsetenv("DISPLAY");
        }
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool started() const { return !m_name.isEmpty(); }
    QByteArray name() const { return m_name; }

private:
    QProcess m_server;
    QByteArray m_name;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

}
