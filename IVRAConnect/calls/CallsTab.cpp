/*
 * Shows the call history as one page of a stack: a placeholder, a spinner, an error with a retry,
 * or a scrolling list of days. The state lives in CallHistory; the buttons and the filter call it,
 * and its changed signal leads to refresh, which picks the page and, for the list, builds the rows
 * anew. A palette change takes the same path, because symbols are drawn into pixmaps in a fixed
 * colour. Loading starts with the first show, not with construction.
 */
#include "calls/CallsTab.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include "calls/CallStore.h"
#include "calls/NewCallSheet.h"
#include "chat/ChatStore.h"
#include "viewkit/ModeFrame.h"
#include "viewkit/ModeSegment.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/StatusDot.h"
#include "viewkit/Theme.h"

// These three texts share the placeholder page; refresh picks one by whether calls are enabled and
// whether the filter is on Missed.
const QString CallsTab::callsOff = QStringLiteral("Calls aren't turned on for this organization yet.");
const QString CallsTab::noMissedCalls = QStringLiteral("No missed calls.");
const QString CallsTab::noCalls = QStringLiteral("No calls yet. Calls you make and get show up here.");

namespace {

// The rows of one day on a rounded panel, as an inset list draws them.
class InsetSection : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The fill is read from the palette at each paint, so the panel follows a palette change by
    // itself, unlike the symbols in its rows.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::quaternaryFill(palette()));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// A symbol drawn once in a fixed colour; its name stays in the "symbol" property.
QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    // The pixmap is made for the parent's pixel ratio, so that a size of 16 at ratio 2 has 32
    // device pixels a side and stays sharp. The colour is baked in: after a palette change the
    // label has to be made again.
    auto *label = new QLabel(parent);
    label->setProperty("symbol", symbol);
    label->setPixmap(Icons::icon(symbol, color).pixmap(QSize(size, size), parent->devicePixelRatioF()));
    return label;
}

QLabel *textLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default and would draw markup found in a text as rich text.
    // With this, a conversation titled "<b>Team</b>" is shown exactly as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Members are initialised in the order the class declares them: m_history gets showCallWindow
// while it still holds its target, and m_showCallWindow takes it over by move afterwards.
// Declaring m_showCallWindow before m_history would hand the history an emptied function.
CallsTab::CallsTab(CallStore *calls, ChatStore *chat, std::function<void()> showCallWindow, ImageCache *images,
                   QWidget *parent)
    : QWidget(parent), m_history(new CallHistory(calls, chat, showCallWindow, this)), m_calls(calls), m_chat(chat),
      m_showCallWindow(std::move(showCallWindow)), m_images(images)
{
    setObjectName(QStringLiteral("callsTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("divider"));
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);

    // refresh selects pages by pointer, not by index, so the order in which they are added here
    // has no effect.
    m_content = new QStackedWidget(this);
    m_content->addWidget(buildPlaceholder());
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::regular, this);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    auto *spinnerPage = new QWidget(this);
    spinnerPage->setObjectName(QStringLiteral("loading"));
    auto *centre = new QVBoxLayout(spinnerPage);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_content->addWidget(spinnerPage);
    m_content->addWidget(buildError());
    m_content->addWidget(buildList());
    column->addWidget(m_content, 1);

    // Over the text background; set once the parts exist, as it reaches changeEvent. The parts
    // keep the window's roles, so that their texts take the window text colour and its shades.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    for (QWidget *part : std::initializer_list<QWidget *> {m_header, m_content, m_list->widget()})
        part->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setBackgroundRole(QPalette::Base);
    m_list->viewport()->setAutoFillBackground(true);
    Shade::refresh(this);
    // Later updates arrive through this signal; the direct call after it gives the tab a valid
    // page and button state before the first one.
    connect(m_history, &CallHistory::changed, this, &CallsTab::refresh);
    refresh();
}

QWidget *CallsTab::buildHeader()
{
    auto *header = new QWidget(this);
    m_header = header;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    auto *title = textLabel(QStringLiteral("Calls"), header);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));

    auto *filter = new ModeFrame(header);
    filter->setObjectName(QStringLiteral("filter"));
    filter->setAccessibleName(QStringLiteral("Show"));
    filter->setFixedWidth(160);
    auto *segments = new QHBoxLayout(filter);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    m_all = new ModeSegment(QStringLiteral("All"), filter);
    m_all->setObjectName(QStringLiteral("all"));
    m_missed = new ModeSegment(QStringLiteral("Missed"), filter);
    m_missed->setObjectName(QStringLiteral("missed"));
    // A button group is exclusive by default, so checking one segment unchecks the other. The ids
    // are what the handler below compares: 0 for All, 1 for Missed.
    auto *group = new QButtonGroup(filter);
    group->addButton(m_all, 0);
    group->addButton(m_missed, 1);
    m_all->setChecked(true);
    segments->addWidget(m_all);
    segments->addWidget(m_missed);
    // idClicked follows clicks and not setChecked, so the initial check of All above does not
    // reach the history.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_history->setMissedOnly(id == 1); });

    m_newCall = new QPushButton(QStringLiteral("New call"), header);
    m_newCall->setObjectName(QStringLiteral("newCall"));
    Icons::apply(m_newCall, QStringLiteral("phone.badge.plus"));
    connect(m_newCall, &QPushButton::clicked, this, &CallsTab::openNewCall);

    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(filter);
    row->addWidget(m_newCall);
    return header;
}

// Text and pixmap are left empty here. refresh fills both whenever it shows this page, as the text
// depends on the state and the symbol's colour on the palette.
QWidget *CallsTab::buildPlaceholder()
{
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("placeholder"));
    auto *column = new QVBoxLayout(m_placeholder);
    column->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which keeps symbol and
    // text in the vertical middle.
    column->addStretch(1);
    m_placeholderSymbol = new QLabel(m_placeholder);
    m_placeholderSymbol->setProperty("symbol", QStringLiteral("phone"));
    m_placeholderText = textLabel(QString(), m_placeholder);
    m_placeholderText->setObjectName(QStringLiteral("placeholderText"));
    m_placeholderText->setAlignment(Qt::AlignCenter);
    m_placeholderText->setWordWrap(true);
    Shade::set(m_placeholderText, Shade::secondary);
    column->addWidget(m_placeholderSymbol, 0, Qt::AlignHCenter);
    column->addWidget(m_placeholderText, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_placeholder;
}

QWidget *CallsTab::buildError()
{
    m_errorPage = new QWidget(this);
    m_errorPage->setObjectName(QStringLiteral("failure"));
    auto *column = new QVBoxLayout(m_errorPage);
    column->setSpacing(10);
    column->addStretch(1);
    m_error = new ErrorText(QString(), m_errorPage);
    m_error->setObjectName(QStringLiteral("error"));
    auto *retry = new QPushButton(QStringLiteral("Try again"), m_errorPage);
    retry->setObjectName(QStringLiteral("tryAgain"));
    // The retry passes true, where "Load more" in rebuildList passes false. The page itself is not
    // changed here; that waits for the history's changed signal.
    connect(retry, &QPushButton::clicked, this, [this] { m_history->load(true); });
    column->addWidget(m_error, 0, Qt::AlignHCenter);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_errorPage;
}

QWidget *CallsTab::buildList()
{
    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("history"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so rows stretch with the tab and no horizontal
    // scroll bar is needed.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_list);
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(14, 10, 14, 14);
    m_sections->setSpacing(6);
    // This stretch stays the last item of m_sections for good. It keeps a short history at the
    // top, and rebuildList relies on it: it clears the layout down to one item and inserts before
    // it.
    m_sections->addStretch(1);
    m_list->setWidget(content);
    return m_list;
}

void CallsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A tab can be hidden and shown many times; the flag lets the history start on the first show
    // alone.
    if (!m_started) {
        m_started = true;
        m_history->start();
    }
}

void CallsTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Shade::refresh deals with the shaded labels, while refresh redraws what holds a colour of
    // its own: the divider, the placeholder symbol and the symbols in the rows.
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        refresh();
    }
}

NewCallSheet *CallsTab::newCallSheet() const { return m_sheet; }

void CallsTab::openNewCall()
{
    // The method is public, so it checks again what the button's state already says. A second call
    // while a sheet is open does nothing.
    if (m_sheet || !m_newCall->isEnabled())
        return;
    m_sheet = new NewCallSheet(m_calls, m_chat, m_showCallWindow, m_images, this);
    // The sheet deletes itself on closing, and m_sheet, a QPointer, then turns null by itself.
    // That is what lets the next call open a new one.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

// Brings the whole tab in line with the current state; it keeps nothing from the previous run, so
// it can be called at any time after construction. The order of the cases matters. Loading and
// error take the page only while there are no items: with 20 calls loaded, a failed load of more
// leaves the list standing. With those 20 calls, none missed and the filter on Missed, shown is
// empty and the text is noMissedCalls.
void CallsTab::refresh()
{
    // m_calls is a QPointer and may have become null; calls then count as turned off.
    const bool enabled = m_calls && m_calls->enabled();
    const bool inCall = m_calls && m_calls->hasView();
    m_newCall->setEnabled(enabled && !inCall);
    // The divider fills itself with its Window colour, so the separator colour is put into that
    // role of its own palette. It is worked out from the tab's palette, not from the divider's
    // already changed one.
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, Theme::separator(palette()));
    m_divider->setPalette(line);
    const QList<CallHistoryItem> shown = m_history->shown();

    QString placeholder;
    // A page that stays null means the placeholder, with the text set in the same branch.
    QWidget *page = nullptr;
    if (!enabled) {
        placeholder = callsOff;
    } else if (m_history->loading() && m_history->items().isEmpty()) {
        // Adding the spinner to the layout in the constructor made the "loading" page its parent,
        // so this is the page in the stack.
        page = m_spinner->parentWidget();
    } else if (m_history->error() && m_history->items().isEmpty()) {
        m_error->setText(*m_history->error());
        page = m_errorPage;
    } else if (!shown.isEmpty()) {
        page = m_list;
    } else {
        placeholder = m_history->missedOnly() ? noMissedCalls : noCalls;
    }
    if (!page) {
        m_placeholderText->setText(placeholder);
        m_placeholderSymbol->setPixmap(Icons::icon(QStringLiteral("phone"), Theme::tertiaryText(palette()))
                                           .pixmap(QSize(40, 40), devicePixelRatioF()));
        page = m_placeholder;
    }
    m_content->setCurrentWidget(page);
    // Rows are rebuilt just when the list is the page shown. Behind another page the old rows stay
    // until the list comes back.
    if (page == m_list)
        rebuildList();
}

// Throws away all day sections and builds them again from the history's groups. Pointers to row
// widgets must therefore not be kept across a call.
void CallsTab::rebuildList()
{
    // Read before the rows go, since a shrinking range pulls the scroll bar's value down with it.
    const int scrolled = m_list->verticalScrollBar()->value();
    // Stops at the one item left, the trailing stretch from buildList. A layout item does not own
    // its widget, so both are deleted.
    while (m_sections->count() > 1) {
        QLayoutItem *item = m_sections->takeAt(0);
        delete item->widget();
        delete item;
    }
    QWidget *content = m_list->widget();
    // The next insert position, which stays in front of the stretch. Two days give heading 0,
    // section 1, heading 2, section 3, then the "Load more" line at 4 and the stretch at 5.
    int at = 0;
    for (const CallHistory::Group &group : m_history->groups()) {
        auto *heading = textLabel(Format::day(group.day), content);
        heading->setObjectName(QStringLiteral("dayHeading"));
        heading->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
        // Later days get 8 extra pixels above their heading; the first one relies on the list's
        // own top margin.
        heading->setContentsMargins(4, at == 0 ? 0 : 8, 0, 0);
        Shade::set(heading, Shade::secondary);
        m_sections->insertWidget(at++, heading);
        auto *section = new InsetSection(content);
        section->setObjectName(QStringLiteral("daySection"));
        auto *rows = new QVBoxLayout(section);
        rows->setContentsMargins(10, 4, 10, 4);
        rows->setSpacing(0);
        for (const CallHistoryItem &item : group.items)
            rows->addWidget(row(item));
        m_sections->insertWidget(at++, section);
    }
    if (m_history->more() && !m_history->missedOnly()) {
        auto *more = new QPushButton(QStringLiteral("Load more"), content);
        more->setObjectName(QStringLiteral("loadMore"));
        // Disabled during a load, so that a second click cannot ask again; the rebuild after the
        // next change sets it anew.
        more->setEnabled(!m_history->loading());
        connect(more, &QPushButton::clicked, this, [this] { m_history->load(false); });
        auto *line = new QWidget(content);
        auto *centre = new QHBoxLayout(line);
        centre->setContentsMargins(0, 6, 0, 0);
        centre->addStretch(1);
        centre->addWidget(more);
        centre->addStretch(1);
        m_sections->insertWidget(at++, line);
    }
    content->layout()->activate();
    // The scroll bar cuts the value to its range at this moment, so an old position beyond the end
    // lands on the end.
    m_list->verticalScrollBar()->setValue(scrolled);
}

// Builds one row as a snapshot: presence, title and the call-back state are read once, and later
// changes show up through a rebuild.
QWidget *CallsTab::row(const CallHistoryItem &item)
{
    // Empty when the history finds no conversation for the call. The row then has the title
    // "Conversation" and its call-back button is disabled.
    const std::optional<Conversation> conversation = m_history->conversationOf(item);
    const bool outgoing = m_history->outgoing(item);
    const bool video = item.kind == QLatin1StringView("video");
    const QPalette colors = palette();
    const QColor red = Theme::color(Theme::SystemColor::red, colors);
    const QColor secondary = Theme::secondaryText(colors);

    // Made without a parent; rebuildList adds it to a section's layout at once, which makes the
    // section its owner.
    auto *line = new QWidget();
    line->setObjectName(QStringLiteral("callRow"));
    line->setProperty("itemId", item.id);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 3 + 4, 0, 3 + 4);
    row->setSpacing(10);

    QLabel *kind = symbolLabel(video ? QStringLiteral("video.fill") : QStringLiteral("phone.fill"),
                               item.missed ? red : secondary, 16, line);
    kind->setObjectName(QStringLiteral("kind"));
    // Wider than the 16-pixel symbol and the same for both kinds, so that titles line up whether a
    // row shows a camera or a phone.
    kind->setFixedWidth(22);
    kind->setAlignment(Qt::AlignCenter);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *top = new QHBoxLayout();
    top->setSpacing(5);
    const QString titleText = conversation ? conversation->title() : QStringLiteral("Conversation");
    auto *title = textLabel(titleText, line);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::body, QFont::Medium));
    if (item.missed)
        Shade::set(title, Shade::red);
    auto *dot = new StatusDot(m_history->presenceOf(item), 8, true, line);
    dot->setObjectName(QStringLiteral("status"));
    top->addWidget(title);
    top->addWidget(dot, 0, Qt::AlignVCenter);
    top->addStretch(1);

    auto *bottom = new QHBoxLayout();
    bottom->setSpacing(4);
    QLabel *direction = symbolLabel(outgoing ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.left"),
                                    secondary, 11, line);
    direction->setObjectName(QStringLiteral("direction"));
    const QString detailText = CallHistory::detail(item, outgoing);
    auto *detail = textLabel(detailText, line);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(detail, Shade::secondary);
    bottom->addWidget(direction, 0, Qt::AlignVCenter);
    bottom->addWidget(detail);
    bottom->addStretch(1);
    texts->addLayout(top);
    texts->addLayout(bottom);

    const QString timeText = Format::skeleton(item.createdAt, "jmm");
    auto *time = textLabel(timeText, line);
    time->setObjectName(QStringLiteral("time"));
    time->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(time, Shade::secondary);

    auto *callBack = new QToolButton(line);
    callBack->setObjectName(QStringLiteral("callBack"));
    callBack->setAutoRaise(true);
    callBack->setToolTip(QStringLiteral("Call back"));
    callBack->setAccessibleName(QStringLiteral("Call back"));
    Icons::apply(callBack, video ? QStringLiteral("video") : QStringLiteral("phone"));
    callBack->setEnabled(conversation && !(m_calls && m_calls->hasView()));
    // The click comes after this method has returned, so the handler holds its own copy of the
    // item instead of the reference.
    connect(callBack, &QToolButton::clicked, this, [this, item] { m_history->callBack(item); });

    // Of the four parts, the texts alone have a stretch factor, so they take the spare width and
    // push time and button to the right edge.
    row->addWidget(kind, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(time, 0, Qt::AlignVCenter);
    row->addWidget(callBack, 0, Qt::AlignVCenter);
    // Read as one element.
    line->setAccessibleName(QStringList {titleText, detailText, timeText}.join(QStringLiteral(", ")));
    return line;
}
