/*
 * Finds a header by scanning the list in order; the first duplicate wins.
 */
#include "service/HTTPTransport.h"

QByteArray headerValue(const HTTPHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}
