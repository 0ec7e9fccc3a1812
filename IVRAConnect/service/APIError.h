// APIError: the one error of the service layer; stores show its message. A cancelled request is
// not an APIError: it passes on as RequestCancelled and is never shown.
#pragma once

#include <QMap>
#include <QString>
#include <exception>
#include <optional>

#include "service/JSON.h"

struct APIError : std::exception {
    int status = 0;  // the HTTP status, 0 when there was no reply
    QString code;
    QString message;
    QMap<QString, QString> fieldErrors;  // field path -> message

    APIError() = default;
    APIError(int status, QString code, QString message, QMap<QString, QString> fieldErrors = {})
        : status(status), code(std::move(code)), message(std::move(message)), fieldErrors(std::move(fieldErrors))
    {
    }

    const char *what() const noexcept override;
    friend bool operator==(const APIError &a, const APIError &b)
    {
        return a.status == b.status && a.code == b.code && a.message == b.message && a.fieldErrors == b.fieldErrors;
    }

    static const QString genericMessage;  // "Something went wrong. Try again."

    // The request got no usable reply.
    static APIError network();
    // A failure found in the client itself (realtime requests, sign-in, the keychain).
    static APIError client(const QString &message);
    // The error of a failed reply: its body read as the server's error body, else by status.
    static APIError fromReply(const QByteArray &body, int status);

private:
    mutable QByteArray m_what;
};

// A request whose waiting task or reply was cancelled.
struct RequestCancelled : std::exception {
    const char *what() const noexcept override { return "request cancelled"; }
};

// The server's error body {"error": {"code", "message", "details": [{"path", "message"}]}}.
struct ErrorEnvelope {
    struct Body {
        struct Detail {
            QString path;
            QString message;
            static constexpr auto fields = JSON::fields(
                JSON::required("path", &Detail::path),
                JSON::required("message", &Detail::message));
        };
        std::optional<QString> code;
        std::optional<QString> message;
        std::optional<QList<Detail>> details;
        static constexpr auto fields = JSON::fields(
            JSON::optional("code", &Body::code),
            JSON::optional("message", &Body::message),
            JSON::optional("details", &Body::details));
    };
    Body error;
    static constexpr auto fields = JSON::fields(JSON::required("error", &ErrorEnvelope::error));
};
