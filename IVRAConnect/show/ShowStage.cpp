/*
 * Connects the editing canvas to the editor and draws the frame around it. The canvas's callbacks
 * call editor operations, and the editor's signals lead to refresh, which hands the canvas a copy
 * of the current slide with its colours, image lookup and selection. The stage itself changes no
 * slide. slideRect is shared by the layout and the painting, so canvas, border and shadow stay
 * aligned.
 */
#include "show/ShowStage.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "show/ShowEditor.h"
#include "show/ShowImages.h"
#include "show/ShowLogic.h"
#include "show/ShowRules.h"
#include "show/StageView.h"

namespace {

// Room for the outline around the canvas and the shadow under it.
constexpr int outline = 1;
constexpr int shadow = 1;

} // namespace

ShowStage::ShowStage(ShowEditor &editor, ShowImages &images, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_images(images), m_view(new StageView(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Focus given to the stage goes on to the canvas, which is where the keys are handled.
    setFocusProxy(m_view);
    m_view->setLogic(&editor.logic());
    m_view->setEditing(true);
    m_view->onSelect = [this](const std::optional<QString> &id) { m_editor.setSelected(id); };
    m_view->onChange = [this](const ShowElement &element) { m_editor.setElement(element); };
    m_view->onRemove = [this](const QString &id) { m_editor.remove(id); };
    m_view->onEditContent = [this] { m_editor.requestEditContent(); };
    connect(&editor, &ShowEditor::deckChanged, this, &ShowStage::refresh);
    connect(&editor, &ShowEditor::selectionChanged, this, &ShowStage::refresh);
    connect(&editor, &ShowEditor::metaChanged, this, &ShowStage::refresh);
    connect(&images, &ShowImages::statesChanged, m_view, qOverload<>(&QWidget::update));
    refresh();
}

void ShowStage::refresh()
{
    const ShowEditor::Deck &deck = m_editor.deck();
    const qsizetype at = m_editor.at();
    std::optional<ShowSlide> slide;
    // An empty deck leaves the optional empty; looking up the position would be out of range.
    if (!deck.slides.isEmpty())
        slide = deck.slides[at];
    m_view->setSlide(slide);
    m_view->setColors(m_editor.logic().colors(deck.theme));
    const QString presentation = m_editor.meta().id;
    const QPointer<ShowImages> images(&m_images);
    // The canvas keeps this lookup beyond refresh, so it holds the loader weakly and answers with
    // no state once that is gone. The presentation's id is copied in, and a new refresh replaces
    // it.
    m_view->setImageLookup([images, presentation](const QString &image) {
        return images ? images->state(presentation, image) : std::nullopt;
    });
    m_view->setSelected(m_editor.selected());
    m_view->setAccessibleName(slide ? ShowRules::slideLabel(*slide, at) : QString());
    m_view->update();
    // After this update: the loader's own change signal must not land in the middle of it.
    if (slide)
        QTimer::singleShot(0, this, [this, presentation, wanted = *slide] { m_images.want(presentation, {wanted}); });
}

int ShowStage::heightForWidth(int width) const
{
    // At 642 wide the canvas is 640 by 360; two outline pixels and one for the shadow make 363.
    return (width - 2 * outline) * 9 / 16 + 2 * outline + shadow;
}

QSize ShowStage::sizeHint() const { return {642, heightForWidth(642)}; }

QSize ShowStage::minimumSizeHint() const { return {162, heightForWidth(162)}; }

QRect ShowStage::slideRect() const
{
    const QRect room = rect().adjusted(outline, outline, -outline, -outline - shadow);
    // The tighter side decides. In a room of 640 by 270 the height allows 270 * 16 / 9 = 480, so
    // the canvas is 480 by 270 at the top left. A room without space gives 0, not a negative
    // width.
    const int width = std::max(0, std::min(room.width(), room.height() * 16 / 9));
    return QRect(room.topLeft(), QSize(width, width * 9 / 16));
}

void ShowStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(slideRect());
}

void ShowStage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel outwards puts the middle of the 1-pixel pen on the pixels just around the
    // canvas, so the canvas does not cover the line.
    const QRectF frame = QRectF(slideRect()).adjusted(-0.5, -0.5, 0.5, 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 15));
    painter.drawRoundedRect(frame.translated(0, shadow), 4, 4);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(frame, 4, 4);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 4, 4);
}
