// Collects the lines logged in one category ("*": every category) while it lives; other lines
// pass on as before.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString text;
    };

    explicit LogCapture(const char *category = "app");
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Line> lines() const { return m_lines; }
    // The texts of the lines of one level, in order.
    QStringList texts(QtMsgType type) const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QByteArray m_category;
    QList<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
    LogCapture *m_outer = nullptr;
};
