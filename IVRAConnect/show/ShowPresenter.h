// ShowPresenter: presenter mode: the slides full screen (on the other screen when there are two)
// with a floating notes window; one presenter at a time.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "show/ShowRecords.h"

class ShowImages;

class ShowPresenter : public QObject {
    Q_OBJECT

public:
    // Starts presenting `slides` from `at` (limited to the slides); nothing without slides. A
    // running presenter is stopped first. `onClose` receives the position at which it ended.
    static void start(const QString &title, const QList<ShowSlide> &slides, const ShowTheme &theme,
                      const QString &deck, ShowImages &images, qsizetype at,
                      std::function<void(qsizetype)> onClose);
    // The running presenter, if any.
    static ShowPresenter *current();
    void stop();
};
