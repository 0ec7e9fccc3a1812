// SlideCanvas: one slide, read only, at 16:9 fitted inside the room its parent gives, with the
// theme's colours and the pictures of the shared loader. The rail, the viewer, presenter mode and
// the list's cards show slides through it. Assistive technology skips it: hosts label the slide.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "show/ShowRecords.h"

class ShowImages;
class SlideView;

class SlideCanvas : public QWidget {
    Q_OBJECT

public:
    explicit SlideCanvas(ShowImages &images, QWidget *parent = nullptr);

    // Asks the loader for the slide's pictures when the slide changes and when shown.
    void setSlide(const ShowSlide &slide);
    void setTheme(const ShowTheme &theme);
    // The presentation id under which the loader files its pictures.
    void setDeck(const QString &deck);
    // Placeholders and empty image spots show only while editing.
    void setEditing(bool editing);

    const ShowSlide &slide() const { return m_slide; }
    SlideView *view() const { return m_view; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The largest 16:9 rectangle inside `room`, centred in it.
    static QRectF fitted(const QRectF &room);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void wantPictures();
    void picturesChanged();

    ShowImages &m_images;
    SlideView *m_view;
    ShowSlide m_slide;
    std::optional<ShowTheme> m_theme;  // none until set: no colours, nothing drawn
    QString m_deck;
    bool m_hasPictures = false;
};
