/*
 * Builds the two faces of presenter mode, the slide stage and the speaker notes, and the top-level
 * window that can end the show. Clicks go to the presenter's next, previous and stop; the views
 * change nothing themselves, but redraw from the presenter's slides and index when indexChanged
 * arrives. Both keep a plain reference to the presenter, so it must outlive them. Each refresh
 * reads the slide at the current index unchecked, so the deck must hold at least one slide and the
 * index must lie within it.
 */
#include "show/PresenterViews.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "show/ShowPresenter.h"
#include "show/ShowRules.h"
#include "show/SlideCanvas.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

constexpr int stageInset = 8;

// Stands where the next slide would be once the last one shows.
class PresenterEnd final : public QWidget {
public:
    explicit PresenterEnd(QWidget *parent) : QWidget(parent)
    {
        // Layouts ask for heightForWidth only when the size policy carries this flag.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setObjectName(QStringLiteral("presenterEnd"));
        setAccessibleName(QStringLiteral("End"));
    }
    bool hasHeightForWidth() const override { return true; }
    // Whole-number 16:9, in step with the size hint: a width of 240 gives 240 * 9 / 16 = 135.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {240, 135}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF card = SlideCanvas::fitted(QRectF(rect()));
        QColor fill = palette().color(QPalette::WindowText);
        // Five percent of the text colour gives a faint card on light and dark palettes alike.
        fill.setAlphaF(0.05f);
        painter.fillRect(card, fill);
        painter.setPen(Theme::secondaryText(palette()));
        painter.setFont(Theme::font(Theme::TextStyle::body));
        painter.drawText(card, Qt::AlignCenter, QStringLiteral("End"));
    }
};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Has no parent widget and is therefore a top-level window; whoever creates it must also see to
// its deletion.
PresenterWindow::PresenterWindow(ShowPresenter *presenter) : QWidget(nullptr), m_presenter(presenter) { }

void PresenterWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Null after release() or once the presenter is destroyed; then closing only closes, and stop
    // is not called back into a presenter that is already shutting the window.
    if (m_presenter)
        m_presenter->stop();
}

PresenterStage::PresenterStage(ShowPresenter &presenter, QWidget *parent)
    : QAbstractButton(parent), m_presenter(presenter), m_canvas(new SlideCanvas(presenter.images(), this))
{
    setObjectName(QStringLiteral("presenterStage"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleDescription(QStringLiteral("Next slide"));
    // The canvas covers nearly the whole button and would take the clicks itself; letting them
    // through makes a click on the slide reach the button and move on.
    m_canvas->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_canvas->setTheme(presenter.theme());
    m_canvas->setDeck(presenter.deck());
    connect(this, &QAbstractButton::clicked, &m_presenter, &ShowPresenter::next);
    connect(&m_presenter, &ShowPresenter::indexChanged, this, &PresenterStage::refresh);
    // Fills the canvas once by hand, as indexChanged arrives only on a later move.
    refresh();
}

void PresenterStage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void PresenterStage::resizeEvent(QResizeEvent *)
{
    // The canvas is placed by hand, with no layout: a 1920 by 1080 stage gives it 1904 by 1064 at
    // (8, 8), and the black of paintEvent shows around it.
    m_canvas->setGeometry(rect().adjusted(stageInset, stageInset, -stageInset, -stageInset));
}

void PresenterStage::refresh()
{
    const qsizetype index = m_presenter.index();
    m_canvas->setSlide(m_presenter.slides().at(index));
    // The spoken name follows the slide, so a screen reader meets the current slide rather than a
    // fixed button text.
    setAccessibleName(ShowRules::slideLabel(m_presenter.slides().at(index), index));
}

PresenterNotes::PresenterNotes(ShowPresenter &presenter, QWidget *parent) : QWidget(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("presenterNotes"));
    setMinimumSize(420, 360);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(buildSlides());

    auto *heading = new QLabel(QStringLiteral("Speaker notes"), this);
    heading->setFont(Theme::font(Theme::TextStyle::headline));
    column->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("presenterNotesScroll"));
    // The label takes the viewport's width, so long notes wrap and scroll downwards only.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes = new QLabel(scroll);
    m_notes->setObjectName(QStringLiteral("presenterNotesText"));
    m_notes->setFont(Theme::font(Theme::TextStyle::title3));
    // Notes are the user's own text; as plain text, characters such as < and & appear as typed.
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setWordWrap(true);
    m_notes->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Selectable with the mouse only, so that the keys stay with the presenter.
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notes->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(m_notes);
    column->addWidget(scroll, 1);

    column->addWidget(buildButtons());
    auto *hint = caption(QStringLiteral("Arrows move · Esc stops"), this);
    m_secondary.append(hint);
    column->addWidget(hint);

    connect(&m_presenter, &ShowPresenter::indexChanged, this, &PresenterNotes::refresh);
    recolour();
    // Must come after both builders, since it writes to the canvases, the end card, the buttons
    // and the position label they create.
    refresh();
}

QWidget *PresenterNotes::buildSlides()
{
    auto *row = new QWidget(this);
    auto *columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(10);
    // Sets the canvas member through the reference and returns the column, so that the caller can
    // add more below the canvas.
    const auto addColumn = [&](const QString &title, SlideCanvas *&canvas) {
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        QLabel *label = caption(title, row);
        m_secondary.append(label);
        column->addWidget(label);
        canvas = new SlideCanvas(m_presenter.images(), row);
        canvas->setTheme(m_presenter.theme());
        canvas->setDeck(m_presenter.deck());
        column->addWidget(canvas);
        columns->addLayout(column, 1);
        // Works only after addLayout, because the row looks the column up among its own items.
        columns->setAlignment(column, Qt::AlignTop);
        return column;
    };
    addColumn(QStringLiteral("Now"), m_now);
    m_now->setObjectName(QStringLiteral("presenterNow"));
    QVBoxLayout *next = addColumn(QStringLiteral("Next"), m_next);
    m_next->setObjectName(QStringLiteral("presenterNext"));
    // Shares the column with the next-slide canvas; refresh shows exactly one of the two.
    m_end = new PresenterEnd(row);
    next->addWidget(m_end);
    return row;
}

QWidget *PresenterNotes::buildButtons()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto button = [bar](const QString &text, const QString &symbol, const QString &name) {
        auto *made = new QPushButton(text, bar);
        made->setObjectName(name);
        // A click must not move the keyboard focus to the button, or the arrow keys would go there
        // instead of to the presenter.
        made->setFocusPolicy(Qt::NoFocus);
        Icons::apply(made, symbol);
        return made;
    };
    m_previousButton = button(QStringLiteral("Previous"), QStringLiteral("chevron.left"), QStringLiteral("presenterPrevious"));
    connect(m_previousButton, &QPushButton::clicked, &m_presenter, &ShowPresenter::previous);
    row->addWidget(m_previousButton);
    m_position = new QLabel(bar);
    m_position->setObjectName(QStringLiteral("presenterPosition"));
    // Keeps the buttons beside it from shifting as short texts such as "9 of 12" and "10 of 12"
    // alternate.
    m_position->setMinimumWidth(70);
    m_position->setAlignment(Qt::AlignCenter);
    row->addWidget(m_position);
    m_nextButton = button(QStringLiteral("Next"), QStringLiteral("chevron.right"), QStringLiteral("presenterNextButton"));
    connect(m_nextButton, &QPushButton::clicked, &m_presenter, &ShowPresenter::next);
    row->addWidget(m_nextButton);
    row->addStretch(1);
    QPushButton *stop = button(QStringLiteral("Stop presenting"), QStringLiteral("xmark"), QStringLiteral("presenterStop"));
    connect(stop, &QPushButton::clicked, &m_presenter, &ShowPresenter::stop);
    row->addWidget(stop);
    return bar;
}

void PresenterNotes::refresh()
{
    const QList<ShowSlide> &slides = m_presenter.slides();
    const qsizetype index = m_presenter.index();
    // With 5 slides, index 3 still has a next slide at 4, while index 4 gives 4 + 1 >= 5 and is
    // the last. The canvas is then hidden with its old slide, as there is none to read at index +
    // 1.
    const bool last = index + 1 >= slides.size();
    m_now->setSlide(slides.at(index));
    if (!last)
        m_next->setSlide(slides.at(index + 1));
    m_next->setVisible(!last);
    m_end->setVisible(last);
    const QString &notes = slides.at(index).notes;
    m_notes->setText(notes.isEmpty() ? QStringLiteral("No notes on this slide.") : notes);
    m_previousButton->setEnabled(index > 0);
    m_nextButton->setEnabled(!last);
    // The index counts from 0 and the display from 1: index 3 of 12 slides reads "4 of 12".
    const QString position = QString::number(index + 1) + QStringLiteral(" of ") + QString::number(slides.size());
    m_position->setText(position);
    m_position->setAccessibleName(ShowRules::slideLabel(slides.at(index), index) + QStringLiteral(", ") + position);
}

void PresenterNotes::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // recolour sets palettes on the child labels only, so it does not bring this event back to
    // this widget.
    if (event->type() == QEvent::PaletteChange)
        recolour();
}

void PresenterNotes::recolour()
{
    for (QLabel *label : std::as_const(m_secondary)) {
        QPalette colours = label->palette();
        // The colour is taken from this widget's palette, not the label's, whose own text colour
        // was already replaced by an earlier pass.
        colours.setColor(QPalette::WindowText, Theme::secondaryText(palette()));
        label->setPalette(colours);
    }
}
