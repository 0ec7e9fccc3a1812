// DocumentsStore: the documents app while its screen is open: the open folder, the search text,
// the last listing and the text of the last failed load. Only the newest load applies; a search
// runs 0.3 s after the last change of its text.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "service/DocumentRecords.h"
#include "service/SuitePerson.h"

class APIClient;

class DocumentsStore : public QObject {
    Q_OBJECT

public:
    // Bytes sent so far and in all.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    explicit DocumentsStore(APIClient *api, QObject *parent = nullptr);

    APIClient *api() const { return m_api; }
    const std::optional<QString> &folder() const { return m_folder; }
    // Clears the search and lists the folder at once; none is the top level.
    void setFolder(const std::optional<QString> &folder);
    const QString &query() const { return m_query; }
    // Lists with the text 0.3 s after its last change.
    void setQuery(const QString &query);
    const std::optional<FolderContents> &contents() const { return m_contents; }
    const std::optional<QString> &problem() const { return m_problem; }
    // The browser's own failures (an open, a download, a folder delete) show here too.
    void setProblem(std::optional<QString> problem);

    // Starts a load of the open folder with the search text; returns at once.
    void reload();
    // Stores the local file as a new document in the open folder, then reloads. Throws on failure.
    QCoro::Task<> upload(QUrl file, QString name, QString visibility, Progress progress = {});
    // The colleagues a document can be shared with, in the server's order. Throws on failure.
    QCoro::Task<QList<SuitePerson>> people();

Q_SIGNALS:
    void folderChanged();
    void queryChanged();
    void contentsChanged();
    void problemChanged();

private:
    APIClient *const m_api;
    std::optional<QString> m_folder;
    QString m_query;
    std::optional<FolderContents> m_contents;
    std::optional<QString> m_problem;
    quint64 m_token = 0;
};
