// ShowImages: the pictures of presentation slides, fetched once per presentation and image id,
// decoded and kept for every view that draws slides. A picture that failed is forgotten 30 s later
// so that the next request fetches it again.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <QCoroTask>

#include "show/ShowRecords.h"

class APIClient;
class Timers;

class ShowImages : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind { ready, loading, failed };
        Kind kind = Kind::loading;
        QImage image; // set when ready
    };

    // How long a failed picture is kept before a later want() fetches it again.
    static constexpr std::chrono::seconds failureKept {30};

    explicit ShowImages(APIClient &api, QObject *parent = nullptr);
    // With the timers that forget failed pictures (tests move their time by hand).
    ShowImages(APIClient &api, Timers &timers, QObject *parent = nullptr);
    ~ShowImages() override;

    // Starts a download for each picture of `slides` that has no entry yet; returns at once.
    void want(const QString &deck, const QList<ShowSlide> &slides);
    // The state of one picture; none when it was never asked for or was dropped.
    std::optional<State> state(const QString &deck, const QString &image) const;

Q_SIGNALS:
    // An entry was added, changed or dropped; views that draw slides repaint.
    void statesChanged();

private:
    QCoro::Task<> fetch(QString deck, QString image, QString key);
    void settle(const QString &key, const QImage &image);

    APIClient &m_api;
    std::unique_ptr<Timers> m_ownTimers;
    Timers &m_timers;
    QHash<QString, State> m_states;
};
