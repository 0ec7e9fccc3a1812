/*
 * Keeps one entry per deck and picture, moving from loading to ready or failed. A request enters
 * the missing pictures and starts a coroutine for each; when its download ends, the result is
 * settled into the same entry and the views are told. Failed entries are removed by a timer, which
 * makes them eligible for the next request, while ready ones stay for the life of the object.
 */
#include "show/ShowImages.h"

#include <QPointer>

#include "service/APIClient.h"
#include "service/ShowRequests.h"
#include "service/Timers.h"

namespace {

QString imageKey(const QString &deck, const QString &image)
{
    return deck + u':' + image;
}

} // namespace

// The reference is bound to the owned timers, which works because m_ownTimers is declared, and so
// initialised, before m_timers.
ShowImages::ShowImages(APIClient &api, QObject *parent)
    : QObject(parent), m_api(api), m_ownTimers(std::make_unique<SystemTimers>()), m_timers(*m_ownTimers)
{
}

ShowImages::ShowImages(APIClient &api, Timers &timers, QObject *parent)
    : QObject(parent), m_api(api), m_timers(timers)
{
}

ShowImages::~ShowImages() = default;

void ShowImages::want(const QString &deck, const QList<ShowSlide> &slides)
{
    bool added = false;
    for (const ShowSlide &slide : slides) {
        for (const ShowElement &element : slide.elements) {
            if (!element.imageId)
                continue;
            const QString key = imageKey(deck, *element.imageId);
            if (m_states.contains(key))
                continue;
            // Entered before the next id is looked at, so a picture named twice is fetched once.
            m_states.insert(key, State {State::Kind::loading, {}});
            added = true;
            QCoro::Task<> running = fetch(deck, *element.imageId, key);
        }
    }
    if (added)
        Q_EMIT statesChanged();
}

std::optional<ShowImages::State> ShowImages::state(const QString &deck, const QString &image) const
{
    const auto found = m_states.constFind(imageKey(deck, image));
    if (found == m_states.cend())
        return std::nullopt;
    return *found;
}

// Takes its strings by value because the coroutine outlives the caller's references once it
// suspends.
QCoro::Task<> ShowImages::fetch(QString deck, QString image, QString key)
{
    const QPointer<ShowImages> self(this);
    // Stays null when the download throws or the bytes cannot be decoded, and settle() takes null
    // as failure.
    QImage picture;
    try {
        const QByteArray bytes = co_await m_api.download(ShowRequests::imageURL(m_api.baseURL(), deck, image));
        picture = QImage::fromData(bytes);
    } catch (...) {
        // Whatever went wrong, the picture counts as failed; nothing is shown or logged here.
    }
    if (self)
        settle(key, picture);
}

void ShowImages::settle(const QString &key, const QImage &image)
{
    if (!image.isNull()) {
        m_states.insert(key, State {State::Kind::ready, image});
    } else {
        m_states.insert(key, State {State::Kind::failed, {}});
        // Injected timers may outlive this loader.
        m_timers.after(failureKept, [self = QPointer<ShowImages>(this), key] {
            // remove() returns false when the entry is already gone, and then no signal is sent.
            if (self && self->m_states.remove(key))
                Q_EMIT self->statesChanged();
        });
    }
    Q_EMIT statesChanged();
}
