// ShowRail: the slides of a presentation as numbered thumbnails in a column, the current one
// marked; picking one reports its position. It keeps the current slide in view when that changes.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "show/ShowRecords.h"

class QScrollArea;
class QVBoxLayout;
class ShowImages;
class ShowRailRow;

class ShowRail : public QWidget {
    Q_OBJECT

public:
    explicit ShowRail(ShowImages &images, QWidget *parent = nullptr);

    void setSlides(const QString &deck, const ShowTheme &theme, const QList<ShowSlide> &slides);
    void setCurrent(qsizetype current);

    qsizetype current() const { return m_current; }
    qsizetype count() const { return m_rows.size(); }
    // The thumbnail button of the slide at `index` (its accessible name is the slide's label).
    QWidget *row(qsizetype index) const;
    QScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    void picked(qsizetype index);

private:
    void scrollToCurrent();

    ShowImages &m_images;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_list;
    QList<ShowRailRow *> m_rows;
    qsizetype m_current = 0;
};
