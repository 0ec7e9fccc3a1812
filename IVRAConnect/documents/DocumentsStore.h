// DocumentsStore: the documents app while its screen is open: the open folder, the search text,
// the last listing and the text of the last failed load. Only the newest load applies; a search
// runs 0.3 s after the last change of its text.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

#include "service/DocumentRecords.h"
#include "service/SuitePerson.h"

class APIClient;
class SessionStore;

class DocumentsStore : public QObject {
    Q_OBJECT

public:
    // Bytes sent so far and in all.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    explicit DocumentsStore(APIClient *api, QObject *parent = nullptr);
    // The store of the session's client.
    explicit DocumentsStore(SessionStore *session, QObject *parent = nullptr);

    const std::optional<QString> &folder() const { return m_folder; }
    // Clears the search and lists the folder at once; none is the top level.
    void setFolder(const std::optional<QString> &folder);
    const QString &query() const { return m_query; }
    // Lists with the text 0.3 s after its last change.
    void setQuery(const QString &query);
    const std::optional<FolderContents> &contents() const { return m_contents; }
    const std::optional<QString> &problem() const { return m_problem; }
    // The screen's problem line; the next successful load clears it.
    void setProblem(const std::optional<QString> &problem);

    // Starts a load of the open folder with the search text; returns at once.
    void reload();
    // Stores the local file as a new document in the open folder, then reloads. The name is the
    // given one without spaces and tabs at its ends, else the file's own name, cut to 160
    // characters as the user sees them. Throws on failure, before anything is sent when the
    // file cannot be read; the store does not change then.
    QCoro::Task<> upload(QUrl file, QString name, QString visibility, Progress progress = {});
    // The colleagues a document can be shared with, in the server's order. Throws on failure.
    QCoro::Task<QList<SuitePerson>> people();

    // The operations below throw on failure and reload the listing after a change.
    // Makes a folder in the open folder; the name goes trimmed of spaces and tabs.
    QCoro::Task<> newFolder(QString name);
    // Deletes a folder (only empty ones can be deleted).
    QCoro::Task<> deleteFolder(QString id);
    // Saves a document's name, visibility and the ids it is shared with.
    QCoro::Task<> updateFile(QString id, QString name, QString visibility, QStringList sharedWith);
    // Uploads the local file as a new version of the document named `name`.
    QCoro::Task<> addVersion(QString id, QString name, QString filePath, Progress progress = {});
    QCoro::Task<> deleteFile(QString id);
    // Downloads a document into a private temporary copy and gives that file.
    QCoro::Task<QUrl> temporaryCopy(QString id, QString name, Progress progress = {});
    // Downloads a document, or one of its versions, over the local file `target` once it is all in.
    QCoro::Task<> saveCopy(QString id, std::optional<qint64> version, QString target, Progress progress = {});

Q_SIGNALS:
    void folderChanged();
    void queryChanged();
    void contentsChanged();
    void problemChanged();

private:
    // Restarts the wait after which the listing is loaded with the search text.
    void searchSoon();
    // One load; applied only while `token` is still the newest.
    QCoro::Task<> load(quint64 token);
    // Reloads the listing when the store still exists.
    static void reloadIfAlive(const QPointer<DocumentsStore> &store);

    APIClient *const m_api;
    QTimer m_search;
    std::optional<QString> m_folder;
    QString m_query;
    std::optional<FolderContents> m_contents;
    std::optional<QString> m_problem;
    quint64 m_token = 0;
};
