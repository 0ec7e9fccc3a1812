// WriterStore: every server operation of the word processor's screens and panels, over the
// session's client. The screens keep the records and failure texts in their own state, as they
// are dropped with the screen; an operation gives its record or throws the client's APIError.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "service/SuitePerson.h"
#include "writer/WriterAutosave.h"
#include "writer/WriterRecords.h"

class APIClient;
class WriterImages;

class WriterStore : public QObject {
    Q_OBJECT

public:
    // One person's access as the sharing panel sends it.
    struct ShareEntry {
        QString userId;
        QString access;
    };

    explicit WriterStore(APIClient &api, QObject *parent = nullptr);
    ~WriterStore() override;

    // The documents the user owns and those shared with the user, in the server's order.
    QCoro::Task<QList<WriterSummary>> documents();
    // A new document with the title as given (the caller trims it).
    QCoro::Task<WriterDocument> create(QString title);
    QCoro::Task<> remove(QString id);
    // The whole document; none when the server answers without one.
    QCoro::Task<std::optional<WriterDocument>> document(QString id);
    // The autosave's send for the document.
    WriterAutosave::Send sender(const QString &id);
    // The loader and cache of the document's images, for as long as the document is open.
    std::unique_ptr<WriterImages> images(const QString &id, QObject *parent = nullptr);

    QCoro::Task<QList<WriterComment>> comments(QString docId);
    QCoro::Task<WriterComment> addComment(QString docId, QString blockId, QString body);
    QCoro::Task<WriterComment> setResolved(QString docId, QString commentId, bool resolved);

    // Newest first, as the server sends them.
    QCoro::Task<QList<WriterVersionSummary>> versions(QString docId);
    QCoro::Task<std::optional<WriterVersion>> version(QString docId, QString versionId);
    // `current` is the version the editor holds; the reply is the restored document.
    QCoro::Task<WriterDocument> restore(QString docId, QString versionId, qint64 current);

    // The colleagues a document can be shared with.
    QCoro::Task<QList<SuitePerson>> people();
    QCoro::Task<WriterDocument> share(QString docId, QList<ShareEntry> shares);
    QCoro::Task<WriterDocument> setPublic(QString docId, bool enabled, bool regenerate);

    // The web address of a document's public path.
    QUrl webURL(const QString &path) const;

private:
    APIClient &m_api;
};
