/*
 * Shows a fixed copy of a presentation and lets the user move through its slides. The constructor
 * builds the rows from top to bottom, and showCurrent then fills the slide area. A pick in the
 * rail and the end of presenting both go through setCurrent, so rail, canvas and notes change
 * together. The stored index may lie outside the list; current() brings it into range wherever it
 * is used. The image loader is shared with the rail, the canvas and the presenter.
 */
#include "show/ShowViewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "show/ShowControls.h"
#include "viewkit/GroupBox.h"
#include "show/ShowPresenter.h"
#include "show/ShowRail.h"
#include "show/ShowRules.h"
#include "show/ShowSlideFrame.h"
#include "show/SlideCanvas.h"
#include "viewkit/Buttons.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

QLabel *viewerLabel(const QString &text, QWidget *parent, Theme::TextStyle style, bool secondary)
{
    auto *label = new QLabel(text, parent);
    // Titles and names are data, so they are shown as typed: a title holding "<b>" keeps those
    // characters instead of turning bold.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style));
    if (secondary)
        Shade::set(label, Shade::secondary);
    return label;
}

} // namespace

ShowViewer::ShowViewer(const ShowPresentation &deck, ShowImages &images, QWidget *parent)
    : QWidget(parent), m_deck(deck), m_images(images)
{
    setObjectName(QStringLiteral("showViewer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(topBar());
    QLabel *about = viewerLabel(
        QStringLiteral("You can view and present this presentation. Ask the owner for edit access to change it."), this,
        Theme::TextStyle::callout, true);
    about->setWordWrap(true);
    column->addWidget(about);
    column->addWidget(header());
    column->addWidget(body(), 1);
    // This comes last, because showCurrent uses the rail, frame, canvas and notes that body()
    // creates.
    showCurrent();
}

QWidget *ShowViewer::topBar()
{
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("allPresentations"));
    back->setAutoRaise(true);
    back->setText(QStringLiteral("All presentations"));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setIconSize(QSize(14, 14));
    Icons::apply(back, QStringLiteral("chevron.left"));
    // The viewer does not close itself; it signals, and whoever shows it decides what follows.
    connect(back, &QToolButton::clicked, this, &ShowViewer::closed);
    return back;
}

QWidget *ShowViewer::header()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel *title = viewerLabel(m_deck.title, box, Theme::TextStyle::title2, false);
    title->setObjectName(QStringLiteral("deckTitle"));
    title->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    title->setWordWrap(true);
    titles->addWidget(title);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    // The second argument is true for the owner's access alone and sets the badge's accent.
    auto *badge = new ShowBadge(ShowRules::accessLabel(m_deck.access), m_deck.access == QLatin1StringView("owner"), box);
    badge->setObjectName(QStringLiteral("access"));
    facts->addWidget(badge, 0, Qt::AlignVCenter);
    QLabel *owner = viewerLabel(QStringLiteral("Owner: ") + m_deck.owner.name, box, Theme::TextStyle::callout, true);
    owner->setObjectName(QStringLiteral("owner"));
    facts->addWidget(owner, 0, Qt::AlignVCenter);
    QLabel *edited = viewerLabel(lastEdited(m_deck.updatedAt, m_deck.updatedBy), box, Theme::TextStyle::callout, true);
    edited->setObjectName(QStringLiteral("lastEdited"));
    facts->addWidget(edited, 0, Qt::AlignVCenter);
    facts->addStretch(1);
    titles->addLayout(facts);
    row->addLayout(titles, 1);
    auto *present = new ProminentButton(QStringLiteral("Present"), box);
    present->setObjectName(QStringLiteral("present"));
    present->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(present, &QPushButton::clicked, this, &ShowViewer::present);
    row->addWidget(present, 0, Qt::AlignBottom);
    return box;
}

QWidget *ShowViewer::body()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_rail = new ShowRail(m_images, box);
    m_rail->setObjectName(QStringLiteral("rail"));
    m_rail->setFixedWidth(180);
    m_rail->setSlides(m_deck.id, m_deck.theme, m_deck.slides);
    // The rail reports a pick, and setCurrent then tells the rail its new position as well, so the
    // slide and the marked thumbnail cannot drift apart.
    connect(m_rail, &ShowRail::picked, this, &ShowViewer::setCurrent);
    row->addWidget(m_rail);

    auto *scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("slideScroll"));
    // The content takes the width of the scroll area. The frame gets its height from that width,
    // and what does not fit below is reached by scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_frame = new ShowSlideFrame(4, 0.12, content);
    m_frame->setObjectName(QStringLiteral("slide"));
    // Made without a parent, because setCanvas below makes the frame its parent and owner.
    // m_canvas is a plain pointer for later updates and must not be deleted here.
    m_canvas = new SlideCanvas(m_images);
    m_canvas->setDeck(m_deck.id);
    m_canvas->setTheme(m_deck.theme);
    m_canvas->setEditing(false);
    m_frame->setCanvas(m_canvas);
    column->addWidget(m_frame);
    m_notesBox = new GroupBox(QStringLiteral("Speaker notes"), 6, 4, content);
    m_notesBox->setObjectName(QStringLiteral("speakerNotes"));
    m_notes = new QLabel(m_notesBox);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setWordWrap(true);
    // The notes cannot be edited here, but they can be selected and copied with mouse or keyboard.
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_notesBox->content()->addWidget(m_notes);
    column->addWidget(m_notesBox);
    // The stretch takes the spare height, so the slide and its notes stay together at the top when
    // the area is taller than both.
    column->addStretch(1);
    scroll->setWidget(content);
    row->addWidget(scroll, 1);
    return box;
}

qsizetype ShowViewer::current() const
{
    // With 5 slides the last position is 4, so an index of 9 gives 4 and one of -1 gives 0.
    // Without slides the upper limit would be -1; qMax lifts it to 0, which keeps the bounds in
    // order. The 0 returned then is no valid position, so callers have to check for an empty list
    // before they look up a slide.
    return qBound<qsizetype>(0, m_index, qMax<qsizetype>(0, m_deck.slides.size() - 1));
}

void ShowViewer::setCurrent(qsizetype index)
{
    // The index is kept as given, and current() limits it on reading, so a caller need not know
    // the number of slides.
    m_index = index;
    showCurrent();
}

void ShowViewer::showCurrent()
{
    const bool any = !m_deck.slides.isEmpty();
    // A presentation without slides shows its header and nothing to look at.
    m_frame->setVisible(any);
    m_rail->setCurrent(current());
    // The return must come before the lookup below, because current() gives 0 even for an empty
    // list.
    if (!any) {
        m_notesBox->hide();
        return;
    }
    const ShowSlide &slide = m_deck.slides.at(current());
    m_canvas->setSlide(slide);
    // The canvas leaves the slide's description to its host.
    m_frame->setAccessibleName(ShowRules::slideLabel(slide, current()));
    m_notes->setText(slide.notes);
    // A slide without notes hides the whole box, title included, and not just the text.
    m_notesBox->setVisible(!slide.notes.isEmpty());
}

void ShowViewer::present()
{
    // The callback may run after the viewer has been closed and deleted, so it holds the viewer
    // weakly and then does nothing.
    const QPointer<ShowViewer> self(this);
    ShowPresenter::start(m_deck.title, m_deck.slides, m_deck.theme, m_deck.id, m_images, current(),
                         [self](qsizetype at) {
                             if (self)
                                 self->setCurrent(at);
                         });
}

QString ShowViewer::lastEdited(const QDateTime &updatedAt, const std::optional<QString> &updatedBy)
{
    // The time is turned into local time before formatting, so readers see it in their own time
    // zone. Without a known editor the text ends after the time.
    QString text = QStringLiteral("Last edited ") + Format::skeleton(updatedAt.toLocalTime(), "yMMMdjmm");
    if (updatedBy)
        text += QStringLiteral(" by ") + *updatedBy;
    return text;
}

void ShowViewer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Shaded labels are given their shade when they are made, so a new palette has to be applied
    // to them again.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
