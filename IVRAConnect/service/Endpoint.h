// Endpoint: one REST request as a request module describes it (method, path, query, body), and
// the call that sends it, so that each endpoint's shape is written once and stores only send it.
#pragma once

#include <QCoroTask>
#include <QString>

#include "service/APIClient.h"
#include "service/JSONValue.h"

struct Endpoint {
    enum class Method { get, post, put, patch, del };

    Method method = Method::get;
    QString path;
    APIClient::Query query;
    JSONValue body;
};

// Sends `endpoint` and decodes the reply's data as T. Throws what the client throws.
template <typename T>
QCoro::Task<T> call(APIClient &api, Endpoint endpoint)
{
    switch (endpoint.method) {
    case Endpoint::Method::get:
        co_return co_await api.get<T>(std::move(endpoint.path), std::move(endpoint.query));
    case Endpoint::Method::post:
        co_return co_await api.post<T>(std::move(endpoint.path), std::move(endpoint.body));
    case Endpoint::Method::put:
        co_return co_await api.put<T>(std::move(endpoint.path), std::move(endpoint.body));
    case Endpoint::Method::patch:
        co_return co_await api.patch<T>(std::move(endpoint.path), std::move(endpoint.body));
    case Endpoint::Method::del:
        co_return co_await api.del<T>(std::move(endpoint.path));
    }
    throw APIError::client(QStringLiteral("Unknown request method."));
}
