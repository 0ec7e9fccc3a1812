#include "service/DocumentsRequests.h"

QMap<QString, QString> DocumentsRequests::contents(const std::optional<QString> &, const QString &)
{
    return {};
}

QString DocumentsRequests::contentType(const QUrl &)
{
    return QStringLiteral("application/octet-stream");
}

QJsonObject DocumentsRequests::update(const QString &, const QString &, const QStringList &)
{
    return {};
}

QString DocumentsRequests::download(const QString &, std::optional<qint64>)
{
    return {};
}

const QStringList &DocumentsRequests::accept()
{
    static const QStringList none;
    return none;
}
