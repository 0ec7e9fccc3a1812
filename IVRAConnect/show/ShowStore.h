// ShowStore: the presentations list of the signed-in user while the app's screen is shown, with
// loading, creating and deleting, and the search filter the list screen applies. The server holds
// the presentations; nothing is kept on disk.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "show/ShowRecords.h"

class APIClient;

class ShowStore : public QObject {
    Q_OBJECT

public:
    explicit ShowStore(APIClient &api, QObject *parent = nullptr);

    // In the server's order; none until a load succeeded, and again after a null reply.
    const std::optional<QList<ShowSummary>> &decks() const { return m_decks; }
    // The text of the last failed load or delete; a successful load clears it.
    const std::optional<QString> &problem() const { return m_problem; }
    // "Deleted “<title>”." after a delete; cleared when the next delete starts.
    const std::optional<QString> &message() const { return m_message; }

    // Replaces the list, or sets `problem` and keeps the list shown. Never fails.
    QCoro::Task<> load();
    // Creates a presentation with the title trimmed of white space and line breaks; throws the
    // request's failure. The list is not changed: the caller opens the new presentation.
    QCoro::Task<ShowPresentation> create(QString title, QString themeId);
    // Deletes the presentation, then drops it from the list; a failure sets `problem`. Never fails.
    QCoro::Task<> remove(ShowSummary summary);

    // One whole presentation, for the deck screen; none when the server answers null. Throws the
    // request's failure.
    static QCoro::Task<std::optional<ShowPresentation>> fetch(APIClient &api, QString id);

    // The summaries whose title, else whose owner's name, holds the search text trimmed of white
    // space and line breaks, in any case; all of them for an empty search.
    static QList<ShowSummary> filter(const QList<ShowSummary> &decks, const QString &search);

Q_SIGNALS:
    void decksChanged();
    void problemChanged();
    void messageChanged();

private:
    void setProblem(const std::optional<QString> &problem);
    void setMessage(const std::optional<QString> &message);

    APIClient &m_api;
    std::optional<QList<ShowSummary>> m_decks;
    std::optional<QString> m_problem;
    std::optional<QString> m_message;
};
