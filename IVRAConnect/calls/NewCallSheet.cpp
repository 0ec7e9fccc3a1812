/*
 * Searches the people directory and starts a voice or video call with the person picked. Typed
 * text goes through setQuery() to the directory search, whose finished signal replaces m_people,
 * rebuilds the rows and asks for the people's statuses; a presence change rebuilds the rows again.
 * No search runs before the sheet is first shown. A row's button leads to callTask(), a coroutine
 * that opens the direct conversation, closes the sheet, shows the call window and starts the call,
 * in that order, and that can outlive the sheet.
 */
#include "calls/NewCallSheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>

#include "calls/CallStore.h"
#include "chat/ChatStore.h"
#include "chat/DirectorySearch.h"
#include "viewkit/SheetLayout.h"
#include "viewkit/Avatar.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

// The button shows only an icon, so the label serves as both tooltip and accessible name.
QToolButton *callButton(const QString &symbol, const QString &label, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setIconSize(QSize(16, 16));
    Icons::apply(button, symbol);
    return button;
}

} // namespace

NewCallSheet::NewCallSheet(CallStore *calls, ChatStore *chat, std::function<void()> showCallWindow,
                           ImageCache *images, QWidget *parent)
    : QDialog(parent), m_calls(calls), m_chat(chat), m_showCallWindow(std::move(showCallWindow)), m_images(images),
      m_directory(new DirectorySearch(searchDelay, this))
{
    setObjectName(QStringLiteral("newCallSheet"));
    // A failed search empties the list without a word.
    connect(m_directory, &DirectorySearch::finished, this, [this] {
        m_people = m_directory->people();
        // The rows appear at once with the statuses known so far; those that come in later are
        // drawn through presenceChanged.
        rebuildRows();
        QStringList ids;
        for (const DirectoryPerson &person : std::as_const(m_people))
            ids.append(person.userId);
        if (m_chat)
            m_chat->askStatus(ids);
    });
    setWindowTitle(QStringLiteral("New call"));
    QVBoxLayout *stack = SheetLayout::stack(this, sheetWidth, 20, 10);

    auto *title = new QLabel(QStringLiteral("New call"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    stack->addWidget(title);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchPeople"));
    m_search->setPlaceholderText(QStringLiteral("Search people"));
    m_search->setAccessibleName(QStringLiteral("Search people"));
    connect(m_search, &QLineEdit::textChanged, this, &NewCallSheet::setQuery);
    stack->addWidget(m_search);

    // Also sets m_rows through its second argument: the layout that rebuildRows() fills and that
    // must exist before the first result arrives.
    m_list = SheetLayout::list(listHeight, m_rows, this);
    m_list->setObjectName(QStringLiteral("people"));
    stack->addWidget(m_list);

    m_errorLine = new ErrorText(QString(), this);
    m_errorLine->setObjectName(QStringLiteral("error"));
    m_errorLine->hide();
    stack->addWidget(m_errorLine);

    auto *buttons = new QHBoxLayout();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    stack->addLayout(buttons);

    if (chat)
        connect(chat, &ChatStore::presenceChanged, this, &NewCallSheet::rebuildRows);
}

void NewCallSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window.
    // Together with m_shown this keeps focus and first search to the first real opening, so a
    // sheet shown again keeps its results.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        m_search->setFocus(Qt::OtherFocusReason);
        scheduleSearch();
    }
}

void NewCallSheet::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    // Before the first show the query is only stored; showEvent() then searches for it once.
    if (m_shown)
        scheduleSearch();
}

void NewCallSheet::scheduleSearch()
{
    m_directory->schedule(m_chat, m_query);
}

void NewCallSheet::rebuildRows()
{
    // Leaves the layout's last item in place, since new rows are inserted before it. With three
    // rows and that item the count is 4, and three items are taken.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        // takeAt() hands over the item, and deleting an item does not delete its widget, so both
        // are deleted. The row's child widgets go with it.
        delete item->widget();
        delete item;
    }
    QWidget *content = m_list->widget();
    for (const DirectoryPerson &person : std::as_const(m_people)) {
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("person"));
        row->setProperty("userId", person.userId);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(6, 4, 4, 4);
        line->setSpacing(8);
        // Stays empty without a chat store or when the person has no presence entry, so the avatar
        // is given no status rather than an assumed one.
        std::optional<PresenceState> status;
        if (m_chat) {
            const auto state = m_chat->presence().constFind(person.userId);
            if (state != m_chat->presence().constEnd())
                status = *state;
        }
        auto *avatar = new Avatar(person.name, std::nullopt, 24, status, m_images, row);
        auto *name = new QLabel(person.name, row);
        // Keeps a name that contains markup from being rendered as rich text.
        name->setTextFormat(Qt::PlainText);
        QToolButton *voice = callButton(QStringLiteral("phone"), QStringLiteral("Voice call ") + person.name, row);
        voice->setObjectName(QStringLiteral("voiceCall"));
        QToolButton *video = callButton(QStringLiteral("video"), QStringLiteral("Video call ") + person.name, row);
        video->setObjectName(QStringLiteral("videoCall"));
        // Captures a copy of the person: the loop's reference points into m_people, which the next
        // search result replaces.
        connect(voice, &QToolButton::clicked, this, [this, person] { call(person, QStringLiteral("audio")); });
        connect(video, &QToolButton::clicked, this, [this, person] { call(person, QStringLiteral("video")); });
        line->addWidget(avatar, 0, Qt::AlignVCenter);
        line->addWidget(name, 1, Qt::AlignVCenter);
        line->addWidget(voice, 0, Qt::AlignVCenter);
        line->addWidget(video, 0, Qt::AlignVCenter);
        // Inserting before the last item keeps the order of m_people: the first row goes to index
        // 0, the second to index 1.
        m_rows->insertWidget(m_rows->count() - 1, row);
    }
}

void NewCallSheet::call(const DirectoryPerson &person, const QString &kind)
{
    callTask(this, m_calls, m_chat, m_showCallWindow, person.userId, kind);
}

// Static, with guarded pointers and copies as parameters, because the sheet closes halfway through
// and either store may go away during a wait. Each pointer is checked again after a wait before it
// is used.
QCoro::Task<> NewCallSheet::callTask(QPointer<NewCallSheet> sheet, QPointer<CallStore> calls, QPointer<ChatStore> chat,
                                     std::function<void()> showCallWindow, QString userId, QString kind)
{
    if (!chat)
        co_return;
    // The store puts the conversation first in the list.
    const ActionResult<Conversation> opened = co_await resultOf(chat, &ChatStore::openDirect, userId);
    // Without a conversation no call is started and the sheet stays open. The reason is shown if
    // there is one; a result with neither value nor failure ends silently.
    if (!opened.value) {
        if (sheet && opened.failure) {
            sheet->m_error = opened.failure;
            sheet->m_errorLine->setText(*opened.failure);
            sheet->m_errorLine->show();
        }
        co_return;
    }
    // Refers into opened, which lives in the coroutine's frame, so it stays valid across the wait
    // below.
    const Conversation &conversation = *opened.value;
    // A sheet destroyed during the wait does not stop the call; only the closing is skipped.
    if (sheet)
        sheet->accept();
    // Comes before start() is awaited, so the window is requested without waiting for the call to
    // be set up.
    if (showCallWindow)
        showCallWindow();
    if (!calls)
        co_return;
    // call() drops the task, so no caller would receive an exception; it has to be handled here.
    try {
        co_await calls->start(conversation.id, conversation.title(), kind);
    } catch (const std::exception &error) {
        // The sheet has closed; the call engine shows its own failures.
        qInfo("starting a call failed: %s", error.what());
    }
}
