#include "show/SlideCanvas.h"

#include "show/ShowImages.h"
#include "show/SlideView.h"

SlideCanvas::SlideCanvas(ShowImages &images, QWidget *parent)
    : QWidget(parent), m_images(images), m_view(new SlideView(this))
{
}

void SlideCanvas::setSlide(const ShowSlide &slide) { m_slide = slide; }
void SlideCanvas::setTheme(const ShowTheme &theme) { m_theme = theme; }
void SlideCanvas::setDeck(const QString &deck) { m_deck = deck; }
void SlideCanvas::setEditing(bool editing) { m_view->setEditing(editing); }

int SlideCanvas::heightForWidth(int width) const { return width * 9 / 16; }

QSize SlideCanvas::sizeHint() const { return {320, 180}; }
