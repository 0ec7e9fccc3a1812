// ShowViewer: a presentation for someone who may only view it: the way back, its title with the
// access, owner and last change, the slides as thumbnails beside the chosen slide at 16:9 with its
// speaker notes, and "Present", which starts presenter mode from the chosen slide.
#pragma once

#include <QWidget>

#include "show/ShowRecords.h"

class QLabel;
class GroupBox;
class ShowImages;
class ShowRail;
class ShowSlideFrame;
class SlideCanvas;

class ShowViewer : public QWidget {
    Q_OBJECT

public:
    // `images` outlives the viewer.
    ShowViewer(const ShowPresentation &deck, ShowImages &images, QWidget *parent = nullptr);

    const ShowPresentation &deck() const { return m_deck; }
    // The position of the shown slide, limited to the last slide.
    qsizetype current() const;
    void setCurrent(qsizetype index);
    // Presents the slides from the shown one; the viewer then shows the slide presenting ended on.
    void present();

    // "Last edited " with the date and time, then " by " and who when known.
    static QString lastEdited(const QDateTime &updatedAt, const std::optional<QString> &updatedBy);

Q_SIGNALS:
    // "All presentations".
    void closed();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *topBar();
    QWidget *header();
    QWidget *body();
    void showCurrent();

    const ShowPresentation m_deck;
    ShowImages &m_images;
    qsizetype m_index = 0;
    ShowRail *m_rail = nullptr;
    ShowSlideFrame *m_frame = nullptr;
    SlideCanvas *m_canvas = nullptr;
    GroupBox *m_notesBox = nullptr;
    QLabel *m_notes = nullptr;
};
