#include "vault/VaultClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include "service/Timers.h"

void VaultClipboard::put(const QString &text, std::chrono::milliseconds clearAfter, Timers *timers)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(secretFormat), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data);

    // Another program's copy lacks the mark, and a later copy of ours holds another text: either
    // way the clipboard changed meanwhile and is left alone.
    const auto clear = [text] {
        if (holds(text))
            QGuiApplication::clipboard()->clear();
    };
    if (timers)
        timers->after(clearAfter, clear);
    else
        QTimer::singleShot(clearAfter, clipboard, clear);
}

bool VaultClipboard::holds(const QString &text)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(secretFormat)) && data->text() == text;
}
