// SearchPanel: building the body from the model, the rows of each kind, the selection that
// follows the keyboard and the pointer, and the card with its shadow.
#include "settings/SearchPanel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "chat/ChatStore.h"
#include "chat/ConversationBits.h"
#include "chat/MessageResultRow.h"
#include "chat/NewConversation.h"
#include "service/Blanks.h"
#include "viewkit/Avatar.h"
#include "viewkit/CountBadge.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/VisualEffect.h"

namespace {

// Room around the card for its shadow, which falls 8 points down.
constexpr int shadowSide = 18;
// The widest shadow ring reaches 16 points out and is moved 8 down, so it needs 16 at the sides
// and 24 below; 18 and 26 leave 2 points to spare. A change to the rings or the drop in paintEvent
// needs these margins changed too.
constexpr int shadowBelow = 26;
constexpr qreal cardRadius = 12;
constexpr qreal rowRadius = 7;
constexpr int avatarSize = 26;

// Plain text format keeps QLabel from reading markup in names and queries: a name holding "<b>" is
// shown with those characters.
QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QLabel *secondaryLabel(const QString &text, Theme::TextStyle style, QWidget *parent)
{
    QLabel *label = textLabel(text, Theme::font(style), parent);
    Shade::set(label, Shade::secondary);
    return label;
}

// A message hit, drawn by the shared result row; its height follows its width.
class MessageHit final : public QWidget {
public:
    // The arguments have been moved into the members by the time the body runs, so it reads
    // m_message and m_name. The fonts are taken once, so that measuring and painting use the same
    // ones.
    MessageHit(Message message, QString conversationName, QWidget *parent)
        : QWidget(parent), m_message(std::move(message)), m_name(std::move(conversationName)),
          m_fonts(MessageResultRow::fonts())
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setAccessibleName(MessageResultRow::accessibility(m_message, m_name));
    }

    bool hasHeightForWidth() const override { return true; }
    // Measured in a rectangle of zero height, since just the width matters, and rounded up so that
    // a fractional height such as 51.2 gets 52 points and the last line is not cut.
    int heightForWidth(int width) const override
    {
        return qCeil(MessageResultRow::geometry(m_message, QRectF(0, 0, width, 0), m_fonts).height);
    }
    // A hint has to assume some width; 300 gives a height that fits it, and layouts then ask
    // heightForWidth for the real one.
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        MessageResultRow::paint(painter, QRectF(rect()), m_message, m_name, m_fonts, palette(), false);
    }

private:
    Message m_message;
    QString m_name;
    MessageResultRow::Fonts m_fonts;
};

} // namespace

// `position` is the row's number over all groups, not within its own, and is what the model's
// selection is compared with. The row has no size code: its height comes from the layout that
// addGroup puts in it.
SearchResultRow::SearchResultRow(SearchModel::Result result, int position, QWidget *parent)
    : QAbstractButton(parent), m_result(std::move(result)), m_position(position)
{
    setObjectName(QStringLiteral("searchResult"));
    setProperty("resultId", m_result.id());
    // Reached with Tab, but a click leaves the keyboard focus where it was, so typing can go on in
    // the field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// refreshSelection calls this on every row at each change, so the early return limits the repaint
// to the rows that gain or lose the highlight.
void SearchResultRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setProperty("selected", selected);
    update();
}

// Draws just the highlight behind the row; the text and pictures are child widgets painted over
// it. An unselected row draws nothing and lets the card show.
void SearchResultRow::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Taken from the active group, so the highlight keeps its colour when the window is not the
    // active one.
    QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
    fill.setAlphaF(0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), rowRadius, rowRadius);
}

void SearchResultRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // The row does not select itself: the panel passes the position to the model, whose
    // selectedChanged comes back through refreshSelection and moves the highlight.
    Q_EMIT entered(m_position);
}

// Builds the fixed parts once; only the list inside the scroll area is replaced later. Both
// `search` and `chat` may be null: without a model refresh returns at once and no list is built,
// and without a store the rows lack presence dots.
SearchPanel::SearchPanel(SearchModel *search, ChatStore *chat, ImageCache *images, QWidget *parent)
    : QWidget(parent), m_search(search), m_chat(chat), m_images(images)
{
    setObjectName(QStringLiteral("searchPanel"));
    setAccessibleName(QStringLiteral("Search results"));
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(panelWidth + 2 * shadowSide);

    auto *outer = new QVBoxLayout(this);
    // No margin at the top, so the card begins at the panel's upper edge and the part of the
    // shadow above it is cut off.
    outer->setContentsMargins(shadowSide, 0, shadowSide, shadowBelow);
    outer->setSpacing(0);
    // A bare widget that only holds the layout; its rounded shape, fill and border are painted by
    // the panel from its geometry.
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("searchCard"));
    outer->addWidget(m_card);

    // Inside the card's 1-point border.
    auto *stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(1, 1, 1, 1);
    stack->setSpacing(0);

    m_hint = secondaryLabel(QStringLiteral("Search for people, chats and messages."), Theme::TextStyle::body, m_card);
    m_hint->setObjectName(QStringLiteral("emptyHint"));
    m_hint->setContentsMargins(16, 16, 16, 16);
    stack->addWidget(m_hint);

    m_scroll = new QScrollArea(m_card);
    m_scroll->setObjectName(QStringLiteral("searchScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    stack->addWidget(m_scroll);

    stack->addWidget(ConversationBits::divider(Qt::Horizontal, m_card));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(12, 6, 12, 6);
    footer->setSpacing(8);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, m_card);
    m_keyHint = secondaryLabel(QStringLiteral("↑ ↓ to move, Return to open, Esc to close"), Theme::TextStyle::caption,
                               m_card);
    m_keyHint->setObjectName(QStringLiteral("keyHint"));
    footer->addWidget(m_spinner);
    footer->addWidget(m_keyHint);
    footer->addStretch(1);
    stack->addLayout(footer);

    if (m_search) {
        connect(m_search, &SearchModel::changed, this, [this] { refresh(); });
        // A moved selection only changes the highlight. Rebuilding here would replace the row
        // under the pointer while it is being hovered.
        connect(m_search, &SearchModel::selectedChanged, this, &SearchPanel::refreshSelection);
    }
    if (m_chat) {
        // Presence dots and the names of the messages' conversations come from the store.
        connect(m_chat, &ChatStore::presenceChanged, this, [this] { refresh(true); });
        // Both store signals force a rebuild, because Shown holds neither presence nor
        // conversation names: a plain refresh would find nothing changed and keep the old rows.
        connect(m_chat, &ChatStore::conversationsChanged, this, [this] { refresh(true); });
    }
    refresh(true);
}

QString SearchPanel::noMatchText(const QString &query)
{
    return QStringLiteral("Nothing matches “") + query + QStringLiteral("”.");
}

// The width is 520 + 2 * 18 = 556. The height is the layout's, which counts the scroll area at the
// fixed height fitList gave it, so fitList must set that before it calls adjustSize.
QSize SearchPanel::sizeHint() const
{
    return QSize(panelWidth + 2 * shadowSide, layout()->totalSizeHint().height());
}

// Finds the headings by object name in the current list, so the texts come back in capitals as
// addGroup made them. Empty while no list has been built.
QStringList SearchPanel::headings() const
{
    QStringList titles;
    if (m_list)
        for (QLabel *label : m_list->findChildren<QLabel *>(QStringLiteral("groupHeading")))
            titles << label->text();
    return titles;
}

// Takes a snapshot of the model and rebuilds the body only if it differs from the last one or
// `rebuild` is set; otherwise just the highlight is brought up to date. This keeps the rows, and
// the scroll position with them, through signals that change nothing shown.
void SearchPanel::refresh(bool rebuild)
{
    // Showing and hiding parts sends the pointer's enter events, which may select a row: that
    // comes back here while the body is being built.
    if (!m_search || m_building)
        return;
    Shown now;
    // A query of blanks alone counts as empty. The other fields then keep their defaults, so
    // results that change behind the hint do not cause a rebuild.
    now.empty = Blanks::trimmedUnicodeSpaces(m_search->query()).isEmpty();
    if (!now.empty) {
        now.results = m_search->results();
        now.query = m_search->query();
        now.loading = m_search->loading();
        now.error = m_search->error();
    }
    // Set before the comparison and straight from the model, so the spinner also follows loading
    // while the query is blank.
    m_spinner->setVisible(m_search->loading());
    if (!rebuild && m_shown == now) {
        refreshSelection();
        return;
    }
    // Stored first, since rebuildBody reads everything from m_shown. The flag then stops nested
    // refreshes and hover selections until the new list is in place.
    m_shown = now;
    m_building = true;
    rebuildBody();
    m_building = false;
    // The new rows start unselected, so the highlight is put back from the model.
    refreshSelection();
}

// Fills a new list completely, swaps it into the scroll area, then sets what is visible and fits
// the height, in that order: fitList measures the new list and depends on whether the scroll area
// is shown.
void SearchPanel::rebuildBody()
{
    const bool empty = m_shown->empty;
    // These pointers lead into the old list, which is about to go, so they are cleared before
    // anything can read them.
    m_rows.clear();
    m_noMatch = nullptr;
    m_error = nullptr;
    // The old list goes with the scroll area's widget.
    m_list = new QWidget();
    m_list->setObjectName(QStringLiteral("searchList"));
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 6, 6, 6);
    m_listLayout->setSpacing(2);
    if (!empty) {
        int position = 0;
        // Sorted by kind, keeping the model's order within each. Rows are numbered as displayed: 2
        // people, 1 chat and 3 messages get 0 to 1, 2, and 3 to 5. The highlight compares these
        // numbers with the model's selected(), so both must count in the same order.
        QList<SearchModel::Result> people, chats, messages;
        for (const SearchModel::Result &result : std::as_const(m_shown->results)) {
            switch (result.kind()) {
            case SearchModel::Result::Kind::person: people << result; break;
            case SearchModel::Result::Kind::chat: chats << result; break;
            case SearchModel::Result::Kind::message: messages << result; break;
            }
        }
        addGroup(QStringLiteral("People"), people, position);
        addGroup(QStringLiteral("Chats"), chats, position);
        addGroup(QStringLiteral("Messages"), messages, position);
        // Held back while loading, so the line does not appear before the answer does. An error is
        // shown apart from this and can stand below results or below the no-match line.
        if (m_shown->results.isEmpty() && !m_shown->loading) {
            m_noMatch = secondaryLabel(noMatchText(m_shown->query), Theme::TextStyle::body, m_list);
            m_noMatch->setObjectName(QStringLiteral("noMatch"));
            m_noMatch->setWordWrap(true);
            m_noMatch->setContentsMargins(14, 14, 14, 14);
            m_listLayout->addWidget(m_noMatch);
        }
        if (m_shown->error) {
            m_error = new ErrorText(*m_shown->error, m_list);
            m_error->setContentsMargins(12, 12, 12, 12);
            m_listLayout->addWidget(m_error);
        }
    }
    m_listLayout->addStretch(1);
    // The old list may be the sender of what brought us here.
    if (QWidget *old = m_scroll->takeWidget()) {
        // The old list is taken out first because setWidget deletes the widget it replaces at
        // once; deleteLater waits until the event loop runs again.
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(m_list);
    m_hint->setVisible(empty);
    m_scroll->setVisible(!empty);
    // The list had no parent while its labels were shaded, so the shades are refreshed now that it
    // belongs to the panel.
    Shade::refresh(this);
    fitList();
}

// Adds a heading and its rows to the list. `position` runs on from group to group through the
// reference; an empty group adds no heading and uses up no number.
void SearchPanel::addGroup(const QString &title, const QList<SearchModel::Result> &results, int &position)
{
    if (results.isEmpty())
        return;
    QLabel *heading = textLabel(title.toUpper(), ConversationBits::font(10.5, QFont::DemiBold), m_list);
    heading->setObjectName(QStringLiteral("groupHeading"));
    Shade::set(heading, Shade::secondary);
    heading->setContentsMargins(10, 8, 10, 2);
    m_listLayout->addWidget(heading);
    for (const SearchModel::Result &result : results) {
        auto *row = new SearchResultRow(result, position++, m_list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(10);
        // The content must be in the row before the loop below, which reaches only children that
        // exist by then, at any depth.
        line->addWidget(rowContent(result, row), 1);
        // The row takes every click and hover.
        for (QWidget *child : row->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(row, &SearchResultRow::clicked, this, [this, result] { openLater(result); });
        // Ignored during a rebuild, when enter events come from widgets appearing under a resting
        // pointer and not from a choice by the user.
        connect(row, &SearchResultRow::entered, this, [this](int at) {
            if (m_search && !m_building)
                m_search->setSelected(at);
        });
        m_listLayout->addWidget(row);
        m_rows << row;
    }
}

// Makes the inside of a row and names the row itself, `parent`, for accessibility, as the button
// is what takes the focus. A message returns early with a self-drawn widget; people and chats
// share the avatar and text line.
QWidget *SearchPanel::rowContent(const SearchModel::Result &result, QWidget *parent)
{
    if (const Message *message = result.message()) {
        const std::optional<QList<Conversation>> none;
        const QString name = MessageResultRow::conversationName(*message, m_chat ? m_chat->conversations() : none);
        parent->setAccessibleName(MessageResultRow::accessibility(*message, name));
        return new MessageHit(*message, name, parent);
    }
    auto *content = new QWidget(parent);
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    if (const DirectoryPerson *person = result.person()) {
        // Left without a value when there is no store or it has no entry for the person, which
        // keeps "not known" apart from an actual state.
        std::optional<PresenceState> status;
        if (m_chat && m_chat->presence().contains(person->userId))
            status = m_chat->presence().value(person->userId);
        line->addWidget(new Avatar(person->name, std::nullopt, avatarSize, status, m_images, content),
                        0, Qt::AlignVCenter);
        line->addWidget(textLabel(person->name, Theme::font(Theme::TextStyle::body), content), 0, Qt::AlignVCenter);
        if (person->kind != QLatin1String("staff")) {
            QLabel *kind = secondaryLabel(NewConversation::capitalized(person->kind), Theme::TextStyle::caption, content);
            kind->setObjectName(QStringLiteral("kind"));
            line->addWidget(kind, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        // A plain label, not a button: a click on it goes to the row like any other.
        line->addWidget(secondaryLabel(QStringLiteral("Message"), Theme::TextStyle::caption, content), 0,
                        Qt::AlignVCenter);
        parent->setAccessibleName(person->name);
    } else if (const Conversation *conversation = result.chat()) {
        line->addWidget(new ConversationAvatar(conversation->name, conversation->avatarUrl,
                                               ConversationBits::avatarKind(*conversation), avatarSize, std::nullopt,
                                               m_images, content),
                        0, Qt::AlignVCenter);
        QLabel *title = textLabel(conversation->title(), Theme::font(Theme::TextStyle::body), content);
        title->setObjectName(QStringLiteral("title"));
        line->addWidget(title, 0, Qt::AlignVCenter);
        line->addStretch(1);
        if (conversation->unreadCount > 0)
            line->addWidget(new CountBadge(conversation->unreadCount, content), 0, Qt::AlignVCenter);
        parent->setAccessibleName(conversation->title());
    }
    return content;
}

// Gives the scroll area a fixed height from the list's content, then shrinks or grows the panel
// around it. With the hint showing there is no list to measure and only the panel is resized.
void SearchPanel::fitList()
{
    // Asked relative to the panel, because isVisible would be false whenever the panel itself is
    // hidden, and the list is also built then.
    if (!m_scroll->isVisibleTo(this)) {
        adjustSize();
        return;
    }
    // As tall as the list, up to the cap; taller lists scroll.
    const int width = panelWidth - 2;
    // Message rows take more height when narrower, so the list is measured at 520 - 2 = 518, the
    // width inside the border. A list of 250 points gets 250, one of 900 gets 420 and scrolls.
    const int wanted = m_list->hasHeightForWidth() ? m_list->heightForWidth(width) : m_list->sizeHint().height();
    m_scroll->setFixedHeight(std::min(wanted, maximumListHeight));
    adjustSize();
}

// Goes over all rows, since the old highlight has to be removed as well as the new one set. If the
// selected number matches no row, none is highlighted and nothing scrolls.
void SearchPanel::refreshSelection()
{
    if (!m_search)
        return;
    const int selected = m_search->selected();
    SearchResultRow *chosen = nullptr;
    for (SearchResultRow *row : std::as_const(m_rows)) {
        row->setSelected(row->position() == selected);
        if (row->position() == selected)
            chosen = row;
    }
    if (chosen && m_scroll->isVisibleTo(this)) {
        // Fresh rows have no positions until the layout has run; without this the scrolling would
        // aim at stale geometry.
        m_list->layout()->activate();
        // With no extra margin a row already in full view does not move the list, so hovering does
        // not make it jump.
        m_scroll->ensureWidgetVisible(chosen, 0, 0);
    }
}

void SearchPanel::openLater(const SearchModel::Result &result)
{
    // The result is copied into the call, as the row that held it may be gone when it runs. With
    // the model as context Qt drops the call if the model is destroyed first.
    QMetaObject::invokeMethod(
        m_search,
        [search = m_search, result] {
            if (search)
                search->open(result);
        },
        Qt::QueuedConnection);
}

// The panel takes no focus of its own, so keys arrive here from a focused row that left them
// unhandled. Escape is used up by returning without the base class; everything else is passed on.
void SearchPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_search) {
        // Unlike Escape in the field, the focus stays where it is.
        QMetaObject::invokeMethod(
            m_search,
            [search = m_search] {
                if (!search)
                    return;
                search->setOpen(false);
                search->setQuery(QString());
            },
            Qt::QueuedConnection);
        return;
    }
    QWidget::keyPressEvent(event);
}

void SearchPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point inwards, so the 1-point border falls on whole pixels instead of blurring over
    // two.
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A soft shadow 8 points below the card: rings fading outwards.
    painter.setPen(Qt::NoPen);
    constexpr int rings = 16;
    // The rings overlap, so their faint alphas add up towards the card and thin out at the edge.
    for (int ring = rings; ring >= 1; --ring) {
        const qreal spread = ring;
        // Ring 16 gets 0.18 * (1 - 16/17) / 5, about 0.002 or 1 of 255; ring 1 gets about 0.034 or
        // 9 of 255.
        const qreal alpha = 0.18 * (1.0 - qreal(ring) / (rings + 1)) / 5.0;
        painter.setBrush(QColor(0, 0, 0, qRound(255 * alpha)));
        // The corner radius grows with the ring, up to 12 + 16 = 28, which keeps the corners
        // concentric with the card's.
        painter.drawRoundedRect(card.translated(0, 8).adjusted(-spread, -spread, spread, spread), cardRadius + spread,
                                cardRadius + spread);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, cardRadius, cardRadius);
    // Filled after the rings, which also cover the card's area, and outlined last so the fill does
    // not hide the border.
    painter.fillPath(shape, VisualEffect::fill(VisualEffect::Material::windowBackground, palette()));
    painter.setPen(QPen(Theme::separator(palette()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// Only the shaded labels need this; the card and the highlight read the palette each time they are
// painted.
void SearchPanel::changeEvent(QEvent *event)
{
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
    QWidget::changeEvent(event);
}
