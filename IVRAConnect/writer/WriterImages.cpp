// The document image cache: one download per image id, a retry for failed ones, and uploads.
#include "writer/WriterImages.h"

#include <QPointer>

#include "service/APIClient.h"
#include "service/WriterRequests.h"

WriterImages::WriterImages(APIClient &api, const QString &docId, QObject *parent)
    : QObject(parent), m_api(api), m_docId(docId)
{
}

WriterImages::~WriterImages() = default;

QCoro::Task<> WriterImages::load(QString imageId)
{
    if (m_loaded.contains(imageId) || m_loading.contains(imageId))
        co_return;
    m_loading.insert(imageId);
    const QPointer<WriterImages> self(this);
    const QUrl url = WriterRequests::imageURL(m_api.baseURL(), m_docId, imageId);
    QImage image;
    try {
        const QByteArray bytes = co_await m_api.download(url);
        image = QImage::fromData(bytes);
    } catch (...) {
        // Every failure of the request counts alike: the image is marked failed, nothing is shown.
    }
    // The document may have been closed while the image came.
    if (self)
        settle(imageId, image);
}

void WriterImages::settle(const QString &imageId, const QImage &image)
{
    m_loading.remove(imageId);
    if (image.isNull()) {
        m_failed.insert(imageId);
    } else {
        m_loaded.insert(imageId, image);
        m_failed.remove(imageId);
    }
    Q_EMIT imageChanged(imageId);
}

std::optional<QImage> WriterImages::loaded(const QString &imageId) const
{
    const auto found = m_loaded.constFind(imageId);
    if (found == m_loaded.cend())
        return std::nullopt;
    return *found;
}

QCoro::Task<QString> WriterImages::upload(QByteArray bytes, QString contentType)
{
    const QString path = WriterRequests::imagesPath(m_docId);
    const WriterUploaded reply = co_await m_api.upload<WriterUploaded>(path, std::move(bytes), contentType.toUtf8(),
                                                                       APIClient::Query(), QByteArrayLiteral("POST"));
    co_return reply.id;
}
