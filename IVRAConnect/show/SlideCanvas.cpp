/*
 * Hosts a SlideView child and feeds it the slide, the colours and the state of its pictures. The
 * setters return early when nothing changed; otherwise they pass the change to the view and
 * repaint it. Asking for pictures takes both a slide that uses them and a presentation id, so
 * setSlide, setDeck and showEvent each try, and the loader's statesChanged signal brings the
 * repaint.
 */
#include "show/SlideCanvas.h"

#include <QAccessibleWidget>
#include <cmath>

#include "show/ShowImages.h"
#include "show/ShowLogic.h"
#include "show/SlideView.h"

namespace {

// The slide is decoration for assistive technology; its host carries the slide's label.
class SlideCanvasAccessible final : public QAccessibleWidget {
public:
    explicit SlideCanvasAccessible(QWidget *canvas) : QAccessibleWidget(canvas, QAccessible::Graphic) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    // Without children, the SlideView inside is not offered to assistive technology either.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
};

// Qt tries the object's class name and then its base classes, so null leaves other widgets to
// their own interfaces.
QAccessibleInterface *slideCanvasAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("SlideCanvas") && object && object->isWidgetType())
        return new SlideCanvasAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

bool hasPictures(const ShowSlide &slide)
{
    for (const ShowElement &element : slide.elements)
        if (element.imageId)
            return true;
    return false;
}

} // namespace

SlideCanvas::SlideCanvas(ShowImages &images, QWidget *parent)
    : QWidget(parent), m_images(images), m_view(new SlideView(this))
{
    // The static initialiser installs the factory once per process, however many canvases are
    // built.
    static const bool accessible = (QAccessible::installFactory(slideCanvasAccessible), true);
    Q_UNUSED(accessible);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The lookup reads m_deck when it is called, so a new deck needs no new lookup, just a
    // repaint.
    m_view->setImageLookup([this](const QString &image) { return m_images.state(m_deck, image); });
    m_view->setSlide(m_slide);
    connect(&m_images, &ShowImages::statesChanged, this, &SlideCanvas::picturesChanged);
}

void SlideCanvas::setSlide(const ShowSlide &slide)
{
    if (slide == m_slide)
        return;
    m_slide = slide;
    m_hasPictures = hasPictures(slide);
    m_view->setSlide(slide);
    m_view->update();
    wantPictures();
}

void SlideCanvas::setTheme(const ShowTheme &theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    m_view->setColors(ShowLogic::shared().colors(theme));
    m_view->update();
}

void SlideCanvas::setDeck(const QString &deck)
{
    if (deck == m_deck)
        return;
    m_deck = deck;
    m_view->update();
    if (isVisible())
        wantPictures();
}

void SlideCanvas::setEditing(bool editing)
{
    if (editing == m_view->editing())
        return;
    m_view->setEditing(editing);
    m_view->update();
}

int SlideCanvas::heightForWidth(int width) const
{
    return int(std::lround(width * 9.0 / 16.0));
}

QSize SlideCanvas::sizeHint() const
{
    return {320, 180};
}

QRectF SlideCanvas::fitted(const QRectF &room)
{
    if (room.width() <= 0 || room.height() <= 0)
        return {room.center(), QSizeF(0, 0)};
    // The products compare the proportions without dividing. A room of 400 x 200 gives 3600 >
    // 3200, so the height decides: about 355.6 x 200, starting at x = 22.2.
    const QSizeF size = room.width() * 9 <= room.height() * 16 ? QSizeF(room.width(), room.width() * 9 / 16)
                                                                : QSizeF(room.height() * 16 / 9, room.height());
    return {room.center().x() - size.width() / 2, room.center().y() - size.height() / 2, size.width(), size.height()};
}

void SlideCanvas::resizeEvent(QResizeEvent *)
{
    // Each edge on its nearest whole pixel.
    const QRectF fit = fitted(QRectF(rect()));
    const QPoint topLeft(int(std::lround(fit.left())), int(std::lround(fit.top())));
    const QPoint bottomRight(int(std::lround(fit.right())), int(std::lround(fit.bottom())));
    // The size is the difference of the rounded edges: 22.2 and 377.8 become 22 and 378, so 356
    // wide. QRect's constructor from two points would count the last pixel in and add one.
    m_view->setGeometry(QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())));
}

void SlideCanvas::showEvent(QShowEvent *)
{
    wantPictures();
}

void SlideCanvas::wantPictures()
{
    // Without its presentation a canvas cannot name its pictures yet; setDeck asks then.
    if (m_hasPictures && !m_deck.isEmpty())
        m_images.want(m_deck, {m_slide});
}

void SlideCanvas::picturesChanged()
{
    if (m_hasPictures)
        m_view->update();
}
