#include "documents/DocumentsStore.h"

#include "service/APIClient.h"

DocumentsStore::DocumentsStore(APIClient *api, QObject *parent) : QObject(parent), m_api(api)
{
}

void DocumentsStore::setFolder(const std::optional<QString> &folder)
{
    m_folder = folder;
    Q_EMIT folderChanged();
}

void DocumentsStore::setQuery(const QString &query)
{
    m_query = query;
    Q_EMIT queryChanged();
}

void DocumentsStore::setProblem(std::optional<QString> problem)
{
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void DocumentsStore::reload()
{
}

QCoro::Task<> DocumentsStore::upload(QUrl, QString, QString, Progress)
{
    co_return;
}

QCoro::Task<QList<SuitePerson>> DocumentsStore::people()
{
    co_return {};
}
