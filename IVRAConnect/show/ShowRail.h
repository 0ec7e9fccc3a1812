// ShowRail: the slides of a presentation as numbered thumbnails in a column, the current one
// marked; picking one reports its position.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "show/ShowRecords.h"

class ShowImages;

class ShowRail : public QWidget {
    Q_OBJECT

public:
    explicit ShowRail(ShowImages &images, QWidget *parent = nullptr);

    void setSlides(const QString &deck, const ShowTheme &theme, const QList<ShowSlide> &slides);
    void setCurrent(qsizetype current);

Q_SIGNALS:
    void picked(qsizetype index);

private:
    ShowImages &m_images;
};
