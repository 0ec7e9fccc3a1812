/*
 * Lays out the notebook as three columns: a sidebar of views, notebooks and tags, a list of note
 * cards, and a pane for the open note. State lives in the store: a click calls the store, and the
 * store's change signals lead back to `showSidebar`, `showList`, `showNotes` and `showDetail`,
 * which draw again from what it holds. The build methods therefore only create widgets, and must
 * all have run before the first show method does. Picking a card or starting a note first asks the
 * open pane through `mayLeave`, which can stop the step. Loading begins when the widget is first
 * shown, not when it is constructed.
 */
#include "notebook/NotebookContent.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "notebook/NoteAutosave.h"  // NoteDetail's saver getter needs the full type
#include "notebook/NoteCard.h"
#include "notebook/NoteDetail.h"
#include "notebook/NotebookEditor.h"
#include "notebook/NotebookRules.h"
#include "notebook/NotebookStore.h"
#include "service/Blanks.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/NoteColors.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/SearchField.h"
#include "viewkit/Theme.h"
#include "viewkit/VisualEffect.h"

namespace {

// These sizes fix where a row's text begins: at 8 + 16 + 6 = 30 after a symbol, at 8 + 9 + 6 = 23
// after a dot, and at 8 with neither. The sidebar headings use `rowInset` too, which lines them up
// with the rows.
constexpr int symbolBox = 16;
constexpr int rowDotSize = 9;
constexpr int rowSpacing = 6;
constexpr int rowInset = 8;

// Takes size and weight from the theme style but the family from `base`, so the small text in a
// row keeps the typeface of the row's own font.
QFont rowFont(Theme::TextStyle style, const QFont &base, QFont::Weight weight = QFont::Normal)
{
    QFont font = Theme::font(style, weight);
    font.setFamily(base.family());
    return font;
}

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    // `paintColors` finds labels by this property. A label made after it has run keeps the normal
    // text colour until the next palette change.
    label->setProperty("secondary", true);
    return label;
}

// One line of text that ends in "…" when it does not fit.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A minimum width of 0 lets the layout squeeze the label below the width of its text. QLabel's
    // own hint would let a long text push its neighbours aside.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Draws the text itself and does not call QLabel's painting, so the alignment, word wrap or
    // text format set on the label has no effect here. Text that fits comes back from `elidedText`
    // unchanged.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    // `paintColors` looks the dividers up by this name to give them the separator colour.
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::VLine);
    // A plain frame is drawn in the palette's WindowText colour, which is the one role
    // `paintColors` changes for it.
    line->setFrameShadow(QFrame::Plain);
    return line;
}

void clear(QVBoxLayout *layout)
{
    // A row may be the one whose click got us here: it goes once that click is over.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding it the old row would stay
            // visible among the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // `takeAt` hands the layout item to the caller. Deleting it frees only the item; the
        // widget it pointed to goes separately through `deleteLater`.
        delete item;
    }
}

} // namespace

SideRow::SideRow(QString title, std::optional<QString> symbol, std::optional<QString> dot, std::optional<qint64> count,
                 bool selected, std::optional<QString> note, QWidget *parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_dot(std::move(dot)), m_count(count), m_note(std::move(note))
{
    setText(title);
    setCheckable(true);
    // The checked state is how a row shows that it is selected; `paintEvent` reads it for the
    // background.
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    // A mouse click gives the row no focus, only the Tab key does. `showSidebar` relies on this
    // when it treats the focused row as one chosen from the keyboard.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The height is the text line or the symbol, whichever is taller, plus 12: a font 19 high gives
// 31, one 14 high gives 16 + 12 = 28. The 20 taken off the width matches the margins of 10 on both
// sides of the sidebar column.
QSize SideRow::sizeHint() const
{
    const int line = std::max(fontMetrics().height(), symbolBox);
    return {NotebookContent::sidebarWidth - 20, line + 2 * 2 + 8};
}

// Width 0 lets a long title shrink with the sidebar, since `paintEvent` shortens it; the height
// stays fixed.
QSize SideRow::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

// Works inwards from both edges: `left` moves past the symbol and the dot, `right` moves back past
// the count, and the title and the note share what is between them. The order matters, because
// each part uses the edges the earlier ones have left.
void SideRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colors = palette();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked() || isDown()) {
        // The Active colour group is named outright, so a row looks the same when its window is
        // not the active one.
        QColor wash = colors.color(QPalette::Active, QPalette::Highlight);
        // Selected wins over pressed: a selected row keeps 0.15 while it is held down, and 0.08
        // shows only on one that is not selected.
        wash.setAlphaF(isChecked() ? 0.15 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(frame, 5, 5);
    }
    if (hasFocus()) {
        QColor ring = colors.color(QPalette::Active, QPalette::Highlight);
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The further inset of 1 puts the middle of the 2 wide pen at 1.5 from the widget's edge.
        // The stroke then covers 0.5 to 2.5 and is not cut off.
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
    }
    const QColor ink = colors.color(QPalette::Active, QPalette::WindowText);
    const QColor secondary = Theme::secondaryText(colors);
    const int middle = height() / 2;
    int left = rowInset;
    int right = width() - rowInset;
    if (m_symbol) {
        Icons::icon(*m_symbol, colors.color(QPalette::Active, QPalette::Highlight))
            .paint(&painter, QRect(left, middle - symbolBox / 2, symbolBox, symbolBox));
        left += symbolBox + rowSpacing;
    }
    if (m_dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(NoteColors::color(*m_dot, colors));
        painter.drawEllipse(QRectF(left, middle - rowDotSize / 2.0, rowDotSize, rowDotSize));
        left += rowDotSize + rowSpacing;
    }
    const QFont caption = rowFont(Theme::TextStyle::caption, font());
    const QFontMetrics captionMetrics(caption);
    // An empty count draws nothing, while 0 is drawn as "0". In a row 200 wide with a count 14
    // wide, `right` goes from 192 to 192 - (14 + 6) = 172.
    if (m_count) {
        const QString count = QString::number(*m_count);
        const int width = captionMetrics.horizontalAdvance(count);
        painter.setFont(caption);
        painter.setPen(secondary);
        painter.drawText(QRect(right - width, 0, width, height()), Qt::AlignRight | Qt::AlignVCenter, count);
        right -= width + rowSpacing;
    }
    const QFontMetrics metrics(font());
    // The limit of 0 covers a row too narrow for its marks, where `right` would lie left of
    // `left`.
    const int room = std::max(0, right - left);
    // The title first; the note takes what is left after it.
    const QString title = metrics.elidedText(text(), Qt::ElideRight, room);
    painter.setFont(font());
    painter.setPen(ink);
    const int titleWidth = metrics.horizontalAdvance(title);
    painter.drawText(QRect(left, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (m_note) {
        const int start = left + titleWidth + rowSpacing;
        // With `left` 23, `right` 172 and a title 100 wide, the note starts at 129 and has 43. A
        // title that fills all 149 puts the start at 178, past `right`, and the note is left out.
        const int noteRoom = right - start;
        if (noteRoom > 0) {
            painter.setFont(caption);
            painter.setPen(secondary);
            painter.drawText(QRect(start, 0, noteRoom, height()), Qt::AlignLeft | Qt::AlignVCenter,
                             captionMetrics.elidedText(*m_note, Qt::ElideRight, noteRoom));
        }
    }
}

// Builds the columns from left to right, then connects the store, then draws once from its present
// state. The detail column gets the stretch, so it takes the width that the two fixed columns
// leave.
NotebookContent::NotebookContent(NotebookStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // This widget becomes the store's parent and deletes it along with its other children, so the
    // store has to be on the heap and must not be owned elsewhere.
    m_store->setParent(this);
    setObjectName(QStringLiteral("notebook"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = buildSidebar();
    m_sidebar->setFixedWidth(sidebarWidth);
    row->addWidget(m_sidebar);
    row->addWidget(divider(this));
    m_list = buildList();
    m_list->setFixedWidth(listWidth);
    row->addWidget(m_list);
    row->addWidget(divider(this));
    m_detailColumn = buildDetail();
    row->addWidget(m_detailColumn, 1);

    connect(m_store, &NotebookStore::viewChanged, this, &NotebookContent::showSidebar);
    connect(m_store, &NotebookStore::bookIdChanged, this, &NotebookContent::showSidebar);
    connect(m_store, &NotebookStore::tagChanged, this, &NotebookContent::showSidebar);
    connect(m_store, &NotebookStore::booksChanged, this, &NotebookContent::showSidebar);
    connect(m_store, &NotebookStore::tagsChanged, this, &NotebookContent::showSidebar);
    // The braced list needs signals of one and the same type; one with another signature would not
    // fit and needs its own connection. View, notebook and tag changes redraw both the sidebar and
    // the list heading.
    for (auto signal : {&NotebookStore::viewChanged, &NotebookStore::bookIdChanged, &NotebookStore::tagChanged, &NotebookStore::booksChanged,
                        &NotebookStore::queryChanged, &NotebookStore::problemChanged})
        connect(m_store, signal, this, &NotebookContent::showList);
    connect(m_store, &NotebookStore::notesChanged, this, &NotebookContent::showNotes);
    connect(m_store, &NotebookStore::openChanged, this, &NotebookContent::showDetail);

    // The signals report only later changes, so the first state is drawn by hand. `showNotes`
    // includes `showList`, and `paintColors` comes last because it reaches only labels that
    // already exist.
    showSidebar();
    showNotes();
    showDetail();
    paintColors();
}

NotebookContent::~NotebookContent() = default;

// Null while no note is open.
NoteDetail *NotebookContent::detail() const
{
    return m_detail;
}

NotebookEditor *NotebookContent::newBookSheet() const
{
    return m_newBook;
}

NotebookEditor *NotebookContent::bookSheet() const
{
    return m_bookSettings;
}

SideRow *NotebookContent::sideRow(const QString &title, const std::optional<QString> &symbol,
                                  const std::optional<QString> &dot, const std::optional<qint64> &count, bool selected,
                                  const std::optional<QString> &note, std::function<void()> action, QWidget *parent)
{
    auto *row = new SideRow(title, symbol, dot, count, selected, note, parent);
    // The row is both sender and context, so the connection and the action it holds end with the
    // row. The action usually makes the store change, which rebuilds the sidebar during this very
    // click; `clear` delays the deletion for that reason.
    QObject::connect(row, &QAbstractButton::clicked, row, [action = std::move(action)] {
        // Calling an empty `std::function` throws, so a row without an action simply does nothing.
        if (action)
            action();
    });
    return row;
}

// A key with no branch here, "notes" among them, gets the note symbol, so a new view has an icon
// even before it is given its own.
QString NotebookContent::viewSymbol(const QString &view)
{
    if (view == u"shared")
        return QStringLiteral("person.2");
    if (view == u"reminders")
        return QStringLiteral("bell");
    if (view == u"archived")
        return QStringLiteral("archivebox");
    if (view == u"trash")
        return QStringLiteral("trash");
    return QStringLiteral("note.text");
}

// Makes the fixed parts: headings, the add button and three empty row layouts, which `showSidebar`
// fills and empties again.
QWidget *NotebookContent::buildSidebar()
{
    auto *background = new VisualEffect(VisualEffect::Material::sidebar, VisualEffect::Blending::withinWindow, this);
    background->setObjectName(QStringLiteral("sidebar"));
    auto *outer = new QVBoxLayout(background);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(background);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, so rows shrink and shorten their text where they
    // would otherwise run past the edge with no scroll bar to reach them.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);

    // Adds an empty layout at the current end of the column, so the order of the calls sets the
    // place on screen. The layout stays when its rows are replaced, which keeps each group under
    // its own heading.
    auto section = [column]() {
        auto *rows = new QVBoxLayout();
        rows->setSpacing(2);
        column->addLayout(rows);
        return rows;
    };
    auto header = [body](const QString &text) {
        auto *label = new QLabel(text, body);
        label->setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
        label->setProperty("secondary", true);
        return label;
    };

    m_viewRows = section();
    column->addSpacing(12);
    auto *bookHeader = new QHBoxLayout();
    bookHeader->setContentsMargins(rowInset, 0, 0, 0);
    bookHeader->addWidget(header(QStringLiteral("Notebooks")));
    bookHeader->addStretch(1);
    auto *add = new QToolButton(body);
    add->setObjectName(QStringLiteral("newBook"));
    add->setAutoRaise(true);
    add->setToolTip(QStringLiteral("New notebook"));
    add->setAccessibleName(QStringLiteral("New notebook"));
    add->setIconSize(QSize(14, 14));
    Icons::apply(add, QStringLiteral("plus"));
    connect(add, &QToolButton::clicked, this, &NotebookContent::newBook);
    bookHeader->addWidget(add);
    column->addLayout(bookHeader);
    m_bookRows = section();
    // Its parent is also where `showSidebar` finds the widget that new view and notebook rows
    // belong to, so it has to stay a direct child of `body`.
    m_noBooks = captionLabel(QStringLiteral("No notebooks yet."), body);
    m_noBooks->setObjectName(QStringLiteral("noBooks"));
    m_noBooks->setContentsMargins(rowInset, 2, 0, 2);
    column->addWidget(m_noBooks);

    // Heading and tag rows share a widget of their own, so one call hides them together when there
    // are no tags.
    m_tagSection = new QWidget(body);
    m_tagSection->setObjectName(QStringLiteral("tags"));
    auto *tagColumn = new QVBoxLayout(m_tagSection);
    tagColumn->setContentsMargins(0, 12, 0, 0);
    tagColumn->setSpacing(2);
    auto *tagHeader = header(QStringLiteral("Tags"));
    tagHeader->setContentsMargins(rowInset, 0, 0, 4);
    tagColumn->addWidget(tagHeader);
    m_tagRows = new QVBoxLayout();
    m_tagRows->setSpacing(2);
    tagColumn->addLayout(m_tagRows);
    column->addWidget(m_tagSection);
    column->addStretch(1);
    return background;
}

// Returns a bare layout; the widgets already belong to `page`, and `buildList` puts the layout
// into its column. `showList` fills in the texts and decides whether the button shows.
QHBoxLayout *NotebookContent::buildListHeading(QWidget *page)
{
    auto *headingRow = new QHBoxLayout();
    headingRow->setSpacing(6);
    // The heading can give up width where the caption and the button beside it cannot, so a long
    // notebook name is shortened first.
    m_heading = new ElidedLabel(page);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    m_heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    headingRow->addWidget(m_heading, 0, Qt::AlignVCenter);
    m_headingNote = captionLabel(QString(), page);
    m_headingNote->setObjectName(QStringLiteral("headingNote"));
    headingRow->addWidget(m_headingNote, 0, Qt::AlignVCenter);
    headingRow->addStretch(1);
    m_settings = new QToolButton(page);
    m_settings->setObjectName(QStringLiteral("bookSettings"));
    m_settings->setAutoRaise(true);
    m_settings->setToolTip(QStringLiteral("Notebook settings"));
    m_settings->setAccessibleName(QStringLiteral("Notebook settings"));
    Icons::apply(m_settings, QStringLiteral("gearshape"));
    connect(m_settings, &QToolButton::clicked, this, &NotebookContent::bookSettings);
    headingRow->addWidget(m_settings, 0, Qt::AlignVCenter);
    return headingRow;
}

QWidget *NotebookContent::buildCreateRow(QWidget *page)
{
    m_createRow = new QWidget(page);
    m_createRow->setObjectName(QStringLiteral("createRow"));
    auto *createRow = new QHBoxLayout(m_createRow);
    createRow->setContentsMargins(0, 0, 0, 0);
    createRow->setSpacing(6);
    // `kind` is captured by value because the click comes long after this call. The click goes
    // through `newNote`, so the open pane is asked first.
    auto createButton = [this](const QString &name, const QString &title, const QString &symbol, const QString &kind) {
        auto *button = new QPushButton(title, m_createRow);
        button->setObjectName(name);
        button->setFont(Theme::font(Theme::TextStyle::callout));
        button->setIconSize(QSize(14, 14));
        Icons::apply(button, symbol);
        connect(button, &QPushButton::clicked, this, [this, kind] { newNote(kind); });
        return button;
    };
    createRow->addWidget(createButton(QStringLiteral("newNote"), QStringLiteral("New note"), QStringLiteral("plus"), QStringLiteral("text")));
    createRow->addWidget(createButton(QStringLiteral("newChecklist"), QStringLiteral("New checklist"),
                                      QStringLiteral("checklist"), QStringLiteral("checklist")));
    createRow->addStretch(1);
    return m_createRow;
}

QWidget *NotebookContent::buildTrashHint(QWidget *page)
{
    m_trashHint = new QWidget(page);
    m_trashHint->setObjectName(QStringLiteral("trashHint"));
    auto *trashRow = new QHBoxLayout(m_trashHint);
    trashRow->setContentsMargins(0, 0, 0, 0);
    trashRow->setSpacing(8);
    // The 30 is only wording; nothing in this class counts the days.
    auto *trashText = captionLabel(QStringLiteral("Notes stay in the trash for %1 days, then are deleted for good.").arg(30), m_trashHint);
    trashText->setObjectName(QStringLiteral("trashText"));
    trashText->setWordWrap(true);
    trashRow->addWidget(trashText, 1);
    // The lambda runs `emptyTrash` and passes its result back to the button. It may hold `this`,
    // since the button is a descendant of this widget and does not outlive it.
    m_emptyTrash = new ConfirmingButton(QStringLiteral("Empty trash"), QStringLiteral("Empty the trash?"),
                                        QStringLiteral("Every note in the trash, with its history and files, is deleted for good."),
                                        QStringLiteral("Delete for good"), [this]() { return m_store->emptyTrash(); }, m_trashHint);
    m_emptyTrash->setObjectName(QStringLiteral("emptyTrash"));
    m_emptyTrash->setFont(Theme::font(Theme::TextStyle::callout));
    trashRow->addWidget(m_emptyTrash, 0, Qt::AlignVCenter);
    return m_trashHint;
}

QListView *NotebookContent::buildCards(QWidget *page)
{
    // A view does not take ownership of its model or delegate, so both get this widget as their
    // parent.
    m_model = new NoteCardModel(this);
    m_delegate = new NoteCardDelegate(this);
    m_cards = new QListView(page);
    m_cards->setObjectName(QStringLiteral("cards"));
    m_cards->setModel(m_model);
    m_cards->setItemDelegate(m_delegate);
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setUniformItemSizes(false);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards->setResizeMode(QListView::Adjust);
    // The list marks no selection of its own; the open note is marked through the model's
    // `setOpen`, which follows the store.
    m_cards->setSelectionMode(QAbstractItemView::NoSelection);
    // Cards are laid out 40 at a time with a return to the event loop in between, so a long list
    // does not hold up the window.
    m_cards->setLayoutMode(QListView::Batched);
    m_cards->setBatchSize(40);
    m_cards->setAutoFillBackground(false);
    m_cards->viewport()->setAutoFillBackground(false);
    m_cards->viewport()->setCursor(Qt::PointingHandCursor);
    // An index without a note gives null and is ignored. One click can emit both `clicked` and
    // `activated`; once the first has opened the note, `pick` finds it already open and returns.
    auto clicked = [this](const QModelIndex &index) {
        if (const NoteSummary *note = m_model->note(index))
            pick(note->id);
    };
    connect(m_cards, &QAbstractItemView::clicked, this, clicked);
    connect(m_cards, &QAbstractItemView::activated, this, clicked);
    return m_cards;
}

// Creates the parts for every state of the list at once, from top to bottom; `showList` then shows
// those that fit the state.
QWidget *NotebookContent::buildList()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("noteList"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    column->addLayout(buildListHeading(page));

    column->addWidget(buildCreateRow(page));

    m_search = new SearchField(QStringLiteral("Search notes"), 0, page);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // `showList` writes the store's query back into this field. The comparison stops that text
        // from being sent to the store again as if it had been typed.
        if (text != m_store->query())
            m_store->setQuery(text);
    });
    column->addWidget(m_search);

    column->addWidget(buildTrashHint(page));

    m_remindersHint = captionLabel(QStringLiteral("Reminders list your notes here, soonest first. IVRA does not send reminder "
                                                  "notifications yet, so check this list."),
                                   page);
    m_remindersHint->setObjectName(QStringLiteral("remindersHint"));
    m_remindersHint->setWordWrap(true);
    column->addWidget(m_remindersHint);

    m_problem = new ErrorText(QString(), page);
    m_problem->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problem);

    m_loading = new ProgressSpinner(ProgressSpinner::Size::small, page);
    m_loading->setObjectName(QStringLiteral("loading"));
    column->addWidget(m_loading, 0, Qt::AlignHCenter);

    m_emptyLine = new QLabel(page);
    m_emptyLine->setObjectName(QStringLiteral("emptyLine"));
    m_emptyLine->setTextFormat(Qt::PlainText);
    m_emptyLine->setAlignment(Qt::AlignCenter);
    m_emptyLine->setWordWrap(true);
    m_emptyLine->setProperty("secondary", true);
    m_emptyLine->setContentsMargins(0, 20, 0, 0);
    column->addWidget(m_emptyLine);

    column->addWidget(buildCards(page), 1);

    // Uses the same `listLimit` that `showList` compares the list with, so the number shown and
    // the test agree.
    m_limitLine = captionLabel(QStringLiteral("Showing the newest %1. Search to find older notes.").arg(listLimit), page);
    m_limitLine->setObjectName(QStringLiteral("limitLine"));
    m_limitLine->setWordWrap(true);
    column->addWidget(m_limitLine);
    // Keeps the parts at the top while no cards take the height.
    column->addStretch(0);
    return page;
}

// Holds only the prompt at first. `showDetail` adds the pane for a note to the same layout and
// hides the prompt meanwhile.
QWidget *NotebookContent::buildDetail()
{
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("detailColumn"));
    column->setBackgroundRole(QPalette::Base);
    column->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    m_prompt = new QLabel(QStringLiteral("Choose a note, or start a new one."), column);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setWordWrap(true);
    m_prompt->setProperty("secondary", true);
    layout->addWidget(m_prompt, 1);
    return column;
}

void NotebookContent::showSidebar()
{
    // The rows are made anew; a row chosen from the keyboard hands its focus to its successor.
    qsizetype focused = -1;
    // The position counts through views, notebooks and tags as one list, in the order in which
    // they are added below.
    for (qsizetype index = 0; index < m_sideRows.size(); ++index)
        if (m_sideRows[index]->hasFocus())
            focused = index;
    // Emptied before the layouts are, so the list never holds rows already on their way out.
    m_sideRows.clear();
    clear(m_viewRows);
    clear(m_bookRows);
    clear(m_tagRows);
    QWidget *body = m_noBooks->parentWidget();
    const std::optional<QString> &bookId = m_store->bookId();
    const std::optional<QString> &tag = m_store->tag();
    for (const NotebookRules::View &view : NotebookRules::views()) {
        const QString key = view.key;
        // A view row is selected only while neither a notebook nor a tag is chosen, because
        // choosing either also sets the view to "notes".
        SideRow *row = sideRow(view.title, viewSymbol(key), std::nullopt, std::nullopt,
                               !bookId && !tag && m_store->view() == key, std::nullopt,
                               [this, key] { m_store->go(key, std::nullopt, std::nullopt); }, body);
        m_viewRows->addWidget(row);
        m_sideRows.append(row);
    }
    for (const Notebook &book : m_store->books()) {
        const QString id = book.id;
        // Only a notebook of someone else carries a note, the owner's name; one's own shows just
        // title and count.
        const std::optional<QString> note =
            book.access == u"owner" ? std::nullopt : std::optional<QString>(book.owner.name + QStringLiteral("’s"));
        // An empty `bookId` equals no id, so no notebook row is selected then. The action holds a
        // copy of the id, as `book` does not last beyond this loop.
        SideRow *row = sideRow(book.name, std::nullopt, book.color, book.noteCount, bookId == id, note,
                               [this, id] { m_store->go(QStringLiteral("notes"), id, std::nullopt); }, body);
        m_bookRows->addWidget(row);
        m_sideRows.append(row);
    }
    m_noBooks->setVisible(m_store->books().isEmpty());
    for (const QString &name : m_store->tags()) {
        const bool selected = tag == name;
        SideRow *row = sideRow(u'#' + name, std::nullopt, std::nullopt, std::nullopt, selected, std::nullopt,
                               [this, name, selected] {
                                   // Clicking the selected tag again drops it and leads back to
                                   // all notes; clicking another one replaces it.
                                   m_store->go(QStringLiteral("notes"), std::nullopt,
                                               selected ? std::nullopt : std::optional<QString>(name));
                               },
                               m_tagSection);
        m_tagRows->addWidget(row);
        m_sideRows.append(row);
    }
    m_tagSection->setVisible(!m_store->tags().isEmpty());
    if (focused >= 0) {
        // If there are now fewer rows than the old position, the first row takes the focus:
        // position 7 of only 6 rows falls back to row 0.
        SideRow *heir = m_sideRows.value(focused, m_sideRows.value(0));
        heir->show();  // a hidden widget takes no focus
        heir->setFocus(Qt::TabFocusReason);
    }
}

// Sets everything around the cards from the store: heading, hints, failure text and which parts
// show. The cards themselves come from `showNotes`, which ends with a call to this.
void NotebookContent::showList()
{
    const std::optional<Notebook> book = m_store->book();
    m_heading->setText(m_store->heading());
    m_heading->setToolTip(m_store->heading());
    // True for a notebook owned by someone else. It then gets the owner and the access in the
    // caption, and no settings button.
    const bool borrowed = book && book->access != u"owner";
    m_headingNote->setText(borrowed ? book->owner.name + QStringLiteral("’s, ")
                                          + (book->access == u"edit" ? QStringLiteral("can edit") : QStringLiteral("view only"))
                                    : QString());
    m_headingNote->setVisible(borrowed);
    m_settings->setVisible(book && book->access == u"owner");
    m_createRow->setVisible(m_store->canAdd());
    m_search->showText(m_store->query());
    m_search->setPlaceholderText(book ? QStringLiteral("Search ") + book->name : QStringLiteral("Search notes"));

    // The hints for trash and reminders belong to a view, so a chosen notebook hides them whatever
    // the view key says.
    const bool inView = !m_store->bookId();
    const std::optional<QList<NoteSummary>> &notes = m_store->notes();
    m_trashHint->setVisible(inView && m_store->view() == u"trash");
    m_emptyTrash->setVisible(notes && !notes->isEmpty());
    m_remindersHint->setVisible(inView && m_store->view() == u"reminders");
    m_problem->setText(m_store->problem().value_or(QString()));
    m_problem->setVisible(m_store->problem().has_value());

    // No list at all means it is still to come; an empty list means there is nothing in it. Of the
    // spinner, the empty line and the cards, exactly one shows in each case.
    m_loading->setVisible(!notes);
    const bool empty = notes && notes->isEmpty();
    m_emptyLine->setVisible(empty);
    if (empty) {
        const QString &query = m_store->query();
        m_emptyLine->setText(query.isEmpty() ? QStringLiteral("Nothing here yet.")
                                             : QStringLiteral("No notes match “") + Blanks::trimmed(query) + QStringLiteral("”."));
    }
    m_cards->setVisible(notes && !notes->isEmpty());
    // A list of exactly `listLimit` notes is treated as cut off, since its length alone cannot
    // tell it from one that just fits.
    m_limitLine->setVisible(notes && notes->size() == listLimit);
}

void NotebookContent::showNotes()
{
    const std::optional<QList<NoteSummary>> &notes = m_store->notes();
    // While there is no list the model is emptied, so no cards of an earlier view remain behind
    // the spinner.
    m_model->setNotes(notes.value_or(QList<NoteSummary>()));
    m_model->setOpen(m_store->open());
    showList();
}

// Brings the pane in line with the store's open note: keeps it, replaces it or removes it.
void NotebookContent::showDetail()
{
    const std::optional<QString> &open = m_store->open();
    m_model->setOpen(open);
    // A pane that already shows this note stays, so a repeated signal does not throw away the
    // editor with its cursor and unsaved text.
    if (m_detail && open && m_detail->id() == *open)
        return;
    if (m_detail) {
        // It saves what is pending as it goes; a click inside it may still be on the stack.
        m_detail->hide();
        m_detail->deleteLater();
        // From here on `mayLeave` no longer asks the pane that is going, and `detail` no longer
        // returns it.
        m_detail = nullptr;
    }
    if (open) {
        m_detail = new NoteDetail(m_store, *open, m_detailColumn);
        m_detailColumn->layout()->addWidget(m_detail);
    }
    m_prompt->setVisible(!open);
}

// Gives marked labels and the dividers their colours from the current palette. It sets palettes on
// children only, so it does not set off this widget's own `changeEvent` again.
void NotebookContent::paintColors()
{
    const QPalette colors = palette();
    const QColor secondary = Theme::secondaryText(colors);
    for (QLabel *label : findChildren<QLabel *>()) {
        if (!label->property("secondary").toBool())
            continue;
        // Starts from the label's own palette and changes one role, which leaves its other colours
        // as they are.
        QPalette shade = label->palette();
        shade.setColor(QPalette::WindowText, secondary);
        label->setPalette(shade);
    }
    QPalette line = colors;
    line.setColor(QPalette::WindowText, Theme::separator(colors));
    for (QFrame *frame : findChildren<QFrame *>(QStringLiteral("divider")))
        frame->setPalette(line);
}

void NotebookContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintColors();
}

// A widget gets this event each time it is shown again, so `m_shown` limits the loading to the
// first time.
void NotebookContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The coroutine is already running when `start` returns, and letting go of the task does not
    // stop it.
    QCoro::Task<> running = start();
    Q_UNUSED(running);
}

// Waits for the side data and only then loads the notes. The widget can be deleted during the
// wait, so after it nothing of `this` may be touched until `self` has been tested.
QCoro::Task<> NotebookContent::start()
{
    const QPointer<NotebookContent> self(this);
    co_await m_store->loadSide();
    if (self)
        m_store->reload();
}

// True when no pane is open or the pane agrees. Ask before changing which note is open, because
// `showDetail` replaces the pane without a question.
bool NotebookContent::mayLeave()
{
    return !m_detail || m_detail->confirmLeave();
}

void NotebookContent::pick(const QString &noteId)
{
    // A copy: the id may live in the list, which a reply can replace while the pane asks.
    const QString id = noteId;
    // The open note is tested first, so clicking its card again asks nothing.
    if (m_store->open() == id || !mayLeave())
        return;
    // The pane is not built here: the store reports the change, and `showDetail` answers it.
    m_store->setOpen(id);
}

void NotebookContent::newNote(const QString &kind)
{
    if (!mayLeave())
        return;
    QCoro::Task<> running = m_store->newNote(kind);
    Q_UNUSED(running);
}

void NotebookContent::newBook()
{
    // A sheet still open is brought to the front, so what has been typed in it is kept and there
    // is never a second one.
    if (m_newBook) {
        m_newBook->raise();
        return;
    }
    m_newBook = new NotebookEditor(m_store, std::nullopt, this);
    // Closing deletes the sheet, so `m_newBook` must read as null afterwards for the test above to
    // work.
    m_newBook->setAttribute(Qt::WA_DeleteOnClose);
    m_newBook->open();
}

void NotebookContent::bookSettings()
{
    // A copy, so the sheet is built from a notebook that a later reply to the store cannot change
    // underneath it. It is empty when no notebook is chosen.
    const std::optional<Notebook> book = m_store->book();
    if (!book)
        return;
    // The open sheet may belong to another notebook, so unlike in `newBook` it is closed and built
    // again for the current one.
    if (m_bookSettings)
        m_bookSettings->close();
    m_bookSettings = new NotebookEditor(m_store, book, this);
    m_bookSettings->setAttribute(Qt::WA_DeleteOnClose);
    m_bookSettings->open();
}
