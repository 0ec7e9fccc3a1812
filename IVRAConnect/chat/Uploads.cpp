// Uploads: limits, reading files, the upload requests and what their replies change.
#include "chat/Uploads.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include "chat/ChatStore.h"
#include "service/Graphemes.h"
#include "service/APIError.h"
#include "viewkit/ActionOutcome.h"

namespace {

// Thumbnails are kept small: the chip shows them 30 points wide.
constexpr int uploadsThumbnailSide = 120;

QString uploadsTooLarge(const QString &name)
{
    return name + QStringLiteral(" is larger than 25 MB, so it can't be sent.");
}

// Returns a null image when the bytes can't be decoded, and the item is still added, just without
// a picture. Expanding the aspect ratio makes the shorter side 120, so 4000 x 3000 is decoded as
// 160 x 120 and can fill a square chip without gaps.
QImage uploadsThumbnail(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the image, without which a photo taken with the camera
    // turned would lie on its side.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Decoders that know the size can scale while decoding.
    if (full.isValid() && (full.width() > uploadsThumbnailSide || full.height() > uploadsThumbnailSide))
        reader.setScaledSize(full.scaled(uploadsThumbnailSide, uploadsThumbnailSide, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches images whose size the reader couldn't tell beforehand and which therefore arrive at
    // full size. The 160 x 120 of the example above stays below 240 on both sides and isn't scaled
    // a second time.
    if (image.width() > uploadsThumbnailSide * 2 || image.height() > uploadsThumbnailSide * 2)
        image = image.scaled(uploadsThumbnailSide, uploadsThumbnailSide, Qt::KeepAspectRatioByExpanding,
                             Qt::SmoothTransformation);
    return image;
}

} // namespace

const QString Uploads::pastedImageName = QStringLiteral("Pasted image.png");

Uploads::Uploads(QObject *parent) : QObject(parent) { }

// The pointer leads into m_items, so it must not be kept across anything that adds, removes or
// clears items.
const Uploads::Item *Uploads::item(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? nullptr : &m_items[index];
}

// Items are found by id because their positions shift when an earlier one is removed. Returns -1
// for an id that is no longer in the list.
qsizetype Uploads::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id)
            return i;
    return -1;
}

void Uploads::setError(std::optional<QString> error)
{
    // Listeners hear of real changes only, so setting the same text twice, or clearing when there
    // is no error, emits nothing.
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

bool Uploads::busy() const
{
    for (const Item &item : m_items)
        if (item.state == Item::State::uploading)
            return true;
    return false;
}

QList<Attachment> Uploads::ready() const
{
    QList<Attachment> attachments;
    for (const Item &item : m_items)
        if (item.state == Item::State::done && item.attachment)
            attachments.append(*item.attachment);
    return attachments;
}

QString Uploads::contentType(const QString &fileName)
{
    // Matching by extension never opens the file, so this also works for a bare name that exists
    // nowhere on disk: "photo.png" gives image/png.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

QStringList Uploads::localFiles(const QMimeData *data)
{
    QStringList paths;
    // Null data gives an empty list, so a drop without files ends up adding nothing.
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    return paths;
}

void Uploads::add(const QStringList &paths, ChatStore *chat, const QString &conversationId)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const QString name = info.fileName().isEmpty() ? path : info.fileName();
        // The size first, so that a file over the limit is never read.
        if (info.exists() && info.isFile() && info.size() > sizeLimit) {
            setError(uploadsTooLarge(name));
            continue;
        }
        QFile file(path);
        if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
            setError(QStringLiteral("Couldn't read ") + name + QLatin1Char('.'));
            continue;
        }
        // One byte past the limit is enough to refuse a file that grew since its size was read.
        const QByteArray data = file.read(sizeLimit + 1);
        // A failed read and an empty file both give no bytes, and only the error state tells them
        // apart. An empty file is accepted and becomes an item of size 0.
        if (file.error() != QFileDevice::NoError) {
            setError(QStringLiteral("Couldn't read ") + name + QLatin1Char('.'));
            continue;
        }
        add(data, name, contentType(name), chat, conversationId);
    }
}

// The other two overloads end here, so the limits hold for files, drops and pasted bytes alike.
// The item starts in the uploading state, and itemsChanged() goes out before the request starts.
void Uploads::add(const QByteArray &data, const QString &name, const QString &contentType, ChatStore *chat,
                  const QString &conversationId)
{
    setError(std::nullopt);
    // Failed items count towards the limit too, as they stay in the list until they are removed or
    // the list is cleared.
    if (m_items.size() >= itemLimit) {
        setError(QStringLiteral("You can send up to 10 files in one message."));
        return;
    }
    // Pasted bytes meet the size limit here for the first time. A file that grew after its size
    // was read arrives with 26214401 bytes, one over the limit of 26214400, and is refused here.
    if (data.size() > sizeLimit) {
        setError(uploadsTooLarge(name));
        return;
    }
    Item item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.size = data.size();
    item.contentType = contentType;
    item.data = data;
    if (contentType.startsWith(QLatin1String("image/")))
        item.thumbnail = uploadsThumbnail(data);
    m_items.append(item);
    Q_EMIT itemsChanged();
    upload(item.id, chat, conversationId);
}

void Uploads::add(const QMimeData *dropped, ChatStore *chat, const QString &conversationId)
{
    add(localFiles(dropped), chat, conversationId);
}

void Uploads::retry(const QUuid &id, ChatStore *chat, const QString &conversationId)
{
    const qsizetype index = indexOf(id);
    // Only a failed item: a second upload of one still running would leave a file behind.
    if (index < 0 || m_items[index].state != Item::State::failed)
        return;
    m_items[index].state = Item::State::uploading;
    m_items[index].failure.clear();
    Q_EMIT itemsChanged();
    upload(id, chat, conversationId);
}

void Uploads::remove(const QUuid &id, ChatStore *chat)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    // The reference dies with removeAt(), so the attachment's id has to be used before it. An item
    // still uploading has no attachment yet; send() finds it missing later and deletes the result.
    const Item &item = m_items[index];
    if (item.state == Item::State::done && item.attachment && chat)
        chat->removeUpload(item.attachment->id);
    m_items.removeAt(index);
    Q_EMIT itemsChanged();
}

void Uploads::clear()
{
    const bool had = !m_items.isEmpty();
    // Uploads still running are not stopped: when one finishes, send() finds no item for it and
    // deletes it on the server.
    m_items.clear();
    setError(std::nullopt);
    if (had)
        Q_EMIT itemsChanged();
}

void Uploads::upload(const QUuid &id, ChatStore *chat, const QString &conversationId)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    const Item &item = m_items[index];
    // Dropping the task does not cancel it; the coroutine runs on by itself. The arguments are
    // copied into it, so it doesn't depend on the item staying in the list.
    QCoro::Task<> task = send(id, chat, conversationId, Graphemes::prefix(item.name, nameLimit), item.data,
                              item.contentType);
    Q_UNUSED(task);
}

// The parameters are values and a QPointer because the coroutine outlives the call that started
// it. Without a chat nothing is sent, and the item goes straight to failed with the plain text.
QCoro::Task<> Uploads::send(QUuid id, QPointer<ChatStore> chat, QString conversationId, QString name,
                            QByteArray data, QString contentType)
{
    const QPointer<Uploads> self(this);
    std::optional<Attachment> attachment;
    QString failure = QStringLiteral("Upload failed.");
    if (chat) {
        const ActionResult<Attachment> uploaded = co_await resultOf(chat, &ChatStore::uploadAttachment,
                                                                     conversationId, name, data, contentType);
        attachment = uploaded.value;
        // The server's word; a failure of another kind keeps the plain text.
        if (uploaded.error)
            failure = uploaded.error->message;
    }
    // The item is looked up again: it may have been removed, or the list emptied by a send.
    if (!self)
        co_return;
    const qsizetype index = indexOf(id);
    // Nothing refers to this upload any more, so a finished one is removed from the server instead
    // of being left there unused.
    if (index < 0) {
        if (attachment && chat)
            chat->removeUpload(attachment->id);
        co_return;
    }
    // The reference holds because nothing suspends between the lookup and the last write. The
    // signal comes after those writes, since its listeners may change the list.
    Item &item = m_items[index];
    if (attachment) {
        item.state = Item::State::done;
        item.attachment = attachment;
    } else {
        item.state = Item::State::failed;
        item.failure = failure;
    }
    Q_EMIT itemsChanged();
}
