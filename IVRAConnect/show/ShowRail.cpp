#include "show/ShowRail.h"

ShowRail::ShowRail(ShowImages &images, QWidget *parent) : QWidget(parent), m_images(images) { }

void ShowRail::setSlides(const QString &, const ShowTheme &, const QList<ShowSlide> &) { }

void ShowRail::setCurrent(qsizetype) { }
