#include "show/ShowPresenter.h"

void ShowPresenter::start(const QString &, const QList<ShowSlide> &, const ShowTheme &, const QString &,
                          ShowImages &, qsizetype, std::function<void(qsizetype)>)
{
}

ShowPresenter *ShowPresenter::current() { return nullptr; }

void ShowPresenter::stop() { }
