/*
 * Builds the errors the service layer throws: fixed ones with status 0 for failures without a
 * usable reply, and one read from a failed reply's body, which falls back on the status when the
 * body or parts of it are missing.
 */
#include "service/APIError.h"

const QString APIError::genericMessage = QStringLiteral("Something went wrong. Try again.");

const char *APIError::what() const noexcept
{
    // The bytes are kept in the object because the returned pointer must outlive this call; it
    // holds until the next what() or the error's end.
    m_what = message.toUtf8();
    return m_what.constData();
}

APIError APIError::network()
{
    return {0, QStringLiteral("NETWORK_ERROR"),
            QStringLiteral("Cannot reach the server. Check your connection and try again.")};
}

APIError APIError::client(const QString &message)
{
    return {0, QStringLiteral("CLIENT"), message};
}

APIError APIError::fromReply(const QByteArray &body, int status)
{
    ErrorEnvelope envelope;
    try {
        envelope = JSON::decode<ErrorEnvelope>(body);
    } catch (const DecodeError &) {
        // A body in another shape, such as a proxy's HTML page, leaves only the status: 502 gives
        // SERVICE_UNAVAILABLE, 404 INTERNAL_ERROR. A 2xx reply whose envelope did not decode also
        // comes here and gives INTERNAL_ERROR.
        if (status == 413)
            return {413, QStringLiteral("PAYLOAD_TOO_LARGE"), QStringLiteral("That file is too large to send.")};
        return {status, status >= 500 ? QStringLiteral("SERVICE_UNAVAILABLE") : QStringLiteral("INTERNAL_ERROR"),
                genericMessage};
    }
    const ErrorEnvelope::Body &error = envelope.error;
    QMap<QString, QString> fieldErrors;
    for (const ErrorEnvelope::Body::Detail &detail : error.details.value_or(QList<ErrorEnvelope::Body::Detail> {}))
        if (!fieldErrors.contains(detail.path))  // the first message for a path stays
            fieldErrors.insert(detail.path, detail.message);
    const QString fallbackCode = status >= 500 ? QStringLiteral("SERVICE_UNAVAILABLE") : QStringLiteral("INTERNAL_ERROR");
    return {status, error.code.value_or(fallbackCode), error.message.value_or(genericMessage), fieldErrors};
}
