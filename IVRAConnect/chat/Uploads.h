// Uploads: the files attached to the message being written in one conversation. Each is uploaded
// the moment it is added, so that sending needs only the ids of the finished ones.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "service/ChatRecords.h"

class ChatStore;
class QMimeData;

class Uploads : public QObject {
    Q_OBJECT

public:
    struct Item {
        enum class State { uploading, done, failed };

        QUuid id;
        QString name;  // shown, and sent (cut to nameLimit)
        qint64 size = 0;
        QString contentType;
        QByteArray data;  // the whole file, kept for a retry
        State state = State::uploading;
        std::optional<Attachment> attachment;  // the server's record, once done
        QString failure;                       // the text shown, once failed
        QImage thumbnail;                      // null unless the data is a readable image
    };

    static constexpr int itemLimit = 10;
    static constexpr qint64 sizeLimit = 25 * 1024 * 1024;
    static constexpr qsizetype nameLimit = 255;  // characters of the name sent
    // The name pasted image data gets.
    static const QString pastedImageName;

    explicit Uploads(QObject *parent = nullptr);

    const QList<Item> &items() const { return m_items; }
    const Item *item(const QUuid &id) const;
    // The text of the last refused or unreadable file.
    const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> error);

    // An upload is still running.
    bool busy() const;
    // The attachments of the finished items, in the order they were added.
    QList<Attachment> ready() const;

    // Local files, one after another in the given order; each is refused, or added and uploaded.
    void add(const QStringList &paths, ChatStore *chat, const QString &conversationId);
    // Bytes under a name and a MIME type, as pasted image data comes.
    void add(const QByteArray &data, const QString &name, const QString &contentType, ChatStore *chat,
             const QString &conversationId);
    // The local files among what was dropped, in drop order; anything else is skipped.
    void add(const QMimeData *dropped, ChatStore *chat, const QString &conversationId);
    // Uploads a failed item again with the same bytes; other states are left alone.
    void retry(const QUuid &id, ChatStore *chat, const QString &conversationId);
    // Takes the item out, whatever its state; a finished upload is deleted on the server, and one
    // still running is deleted when it finishes.
    void remove(const QUuid &id, ChatStore *chat);
    // After a send: no items and no error; nothing is deleted, the attachments went with the message.
    void clear();

    // The MIME type for a file name's extension; "application/octet-stream" when there is none.
    static QString contentType(const QString &fileName);
    // The local files that a drop or a paste carries, in order.
    static QStringList localFiles(const QMimeData *data);

Q_SIGNALS:
    void itemsChanged();
    void errorChanged();

private:
    qsizetype indexOf(const QUuid &id) const;
    void upload(const QUuid &id, ChatStore *chat, const QString &conversationId);
    QCoro::Task<> send(QUuid id, QPointer<ChatStore> chat, QString conversationId, QString name,
                       QByteArray data, QString contentType);

    QList<Item> m_items;
    std::optional<QString> m_error;
};
