// WriterImages: the images of one open text document, downloaded once each, kept decoded for as
// long as the document is open, and the upload of a new one. Main thread only.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoroTask>
#include <optional>

#include "service/JSON.h"

class APIClient;

// The reply to an image upload: the id the server stored the image under.
struct WriterUploaded {
    QString id;

    static constexpr auto fields = JSON::fields(JSON::required("id", &WriterUploaded::id));
    friend bool operator==(const WriterUploaded &, const WriterUploaded &) = default;
};

class WriterImages : public QObject {
    Q_OBJECT

public:
    WriterImages(APIClient &api, const QString &docId, QObject *parent = nullptr);
    ~WriterImages() override;

    const QString &docId() const { return m_docId; }

    // Downloads and decodes the image unless it is loaded or already loading (then returns at
    // once, without waiting for that download). A failed image is tried again. Never throws:
    // any failure, and bytes that are no image, mark the id failed.
    QCoro::Task<> load(QString imageId);

    std::optional<QImage> loaded(const QString &imageId) const;
    const QHash<QString, QImage> &loaded() const { return m_loaded; }
    // The last attempt failed and no attempt has succeeded since.
    bool failed(const QString &imageId) const { return m_failed.contains(imageId); }
    bool isLoading(const QString &imageId) const { return m_loading.contains(imageId); }

    // Sends the file's bytes as a new image of the document; gives the stored image's id.
    // Throws APIError.
    QCoro::Task<QString> upload(QByteArray bytes, QString contentType);

Q_SIGNALS:
    // The image became loaded or failed.
    void imageChanged(const QString &imageId);

private:
    void settle(const QString &imageId, const QImage &image);

    APIClient &m_api;
    const QString m_docId;
    QHash<QString, QImage> m_loaded;
    QSet<QString> m_failed;
    QSet<QString> m_loading;
};
