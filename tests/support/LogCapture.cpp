/*
 * Keeps the log lines of one category through a process-wide Qt message handler; being static, the
 * handler finds its object through the file's `current` pointer.
 */
#include "support/LogCapture.h"

#include <QStringList>

namespace {
LogCapture *current = nullptr;
}

LogCapture::LogCapture(const char *category) : m_category(category), m_outer(current)
{
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    // Captures must end in the reverse order of their making, as each puts back what it found.
    current = m_outer;
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList texts;
    for (const Line &line : m_lines)
        if (line.type == type)
            texts.append(line.text);
    return texts;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    LogCapture *capture = current;
    // A line whose category is null is not kept, even under "*".
    if (capture && context.category && (capture->m_category == "*" || capture->m_category == context.category)) {
        capture->m_lines.append({type, text});
        return;
    }
    if (capture && capture->m_previous)
        capture->m_previous(type, context, text);
}
