#include "show/ShowImages.h"

ShowImages::ShowImages(APIClient &api, QObject *parent) : QObject(parent), m_api(api) { }

void ShowImages::want(const QString &, const QList<ShowSlide> &) { }

std::optional<ShowImages::State> ShowImages::state(const QString &deck, const QString &image) const
{
    const auto found = m_states.constFind(deck + u':' + image);
    if (found == m_states.cend())
        return std::nullopt;
    return *found;
}
