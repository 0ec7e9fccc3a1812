// AddPeople: the debounced directory search, the candidates and adding one of them.
#include "chat/AddPeople.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QHideEvent>
#include <QShowEvent>
#include <algorithm>

#include "chat/ChatStore.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "viewkit/Avatar.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/SearchField.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// A candidate: avatar, name and a plus, pressed as one button.
QPushButton *candidateButton(const DirectoryPerson &person, ImageCache *images, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("candidate"));
    button->setProperty("userId", person.userId);
    button->setAccessibleName(QStringLiteral("Add ") + person.name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(28);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(4, 0, 6, 0);
    row->setSpacing(8);
    // In a slot as wide as a member row's, so the names of both lists line up.
    auto *avatar = new QWidget(button);
    avatar->setFixedSize(Avatar::geometry(24, true).widget.width(), 20);
    new Avatar(person.name, std::nullopt, 20, std::nullopt, images, avatar);
    auto *name = new QLabel(person.name, button);
    // Names come from the directory, so characters that look like markup are shown as they are.
    name->setTextFormat(Qt::PlainText);
    name->setFont(Theme::font(Theme::TextStyle::callout));
    // The label's width hint is ignored, so a long name can't widen the row or push the plus out
    // of it.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *plus = new QLabel(button);
    plus->setProperty("symbol", QStringLiteral("plus"));
    plus->setPixmap(Icons::icon(QStringLiteral("plus"), Theme::secondaryText(button->palette()))
                        .pixmap(QSize(12, 12), button->devicePixelRatioF()));
    // The parts let mouse events through to the button, so a press anywhere on the row counts as a
    // click on it.
    for (QWidget *part : {static_cast<QWidget *>(avatar), static_cast<QWidget *>(name), static_cast<QWidget *>(plus)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    row->addWidget(name, 1);
    row->addWidget(plus, 0, Qt::AlignVCenter);
    return button;
}

} // namespace

AddPeople::AddPeople(ChatStore *chat, Conversation conversation, std::function<void(const Conversation &)> apply,
                     ImageCache *images, QWidget *parent)
    : QWidget(parent), m_chat(chat), m_timers(chat ? chat->timers() : nullptr), m_conversation(std::move(conversation)),
      m_apply(std::move(apply)), m_images(images)
{
    setObjectName(QStringLiteral("addPeople"));
    m_field = new SearchField(QStringLiteral("Search people to add"), 0, this);
    m_field->setObjectName(QStringLiteral("peopleSearch"));
    m_field->setClearButtonEnabled(true);
    // Fires for typing and for setQuery() alike, so both go through the same delay.
    connect(m_field, &QLineEdit::textChanged, this, [this] { schedule(); });

    m_waiting = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_waiting->setObjectName(QStringLiteral("searching"));
    m_waiting->setAccessibleName(QStringLiteral("Searching"));
    m_list = new QWidget(this);
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    m_nobody = new QLabel(QStringLiteral("Nobody to add."), this);
    m_nobody->setObjectName(QStringLiteral("nobodyToAdd"));
    m_nobody->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(m_nobody, Shade::secondary);
    m_errorText = new ErrorText(QString(), this);
    m_errorText->setObjectName(QStringLiteral("addError"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_field);
    column->addWidget(m_waiting, 0, Qt::AlignLeft);
    column->addWidget(m_list);
    column->addWidget(m_nobody);
    column->addWidget(m_errorText);
    // Needs all the widgets above. No search starts here; showEvent() starts one when m_searchDue
    // is set.
    refresh();
}

AddPeople::~AddPeople()
{
    // A search still waiting for its moment ends with the view.
    if (m_timers && m_pending)
        m_timers->cancel(m_pending);
}

void AddPeople::setConversation(const Conversation &conversation)
{
    m_conversation = conversation;
    // Filters the people already fetched against the new member list without another request, so
    // somebody just added leaves the candidates at once.
    refresh();
}

QString AddPeople::query() const
{
    return m_field->text();
}

void AddPeople::setQuery(const QString &query)
{
    m_field->setText(query);
}

QList<DirectoryPerson> AddPeople::candidates(const QList<DirectoryPerson> &people, const Conversation &conversation)
{
    QSet<QString> members;
    // When the member list isn't known, nobody is left out as a member.
    for (const ConversationMember &member : conversation.members.value_or(QList<ConversationMember>()))
        members.insert(member.userId);
    const bool channel = conversation.kind == ConversationKind::channel;
    QList<DirectoryPerson> offered;
    for (const DirectoryPerson &person : people) {
        // The limit counts people offered, not people looked at: members who are skipped don't use
        // up places, and those further down the reply move up.
        if (offered.size() == shownCandidates)
            break;
        // Channels take staff only; in other kinds of conversation the person's kind doesn't
        // matter.
        if (members.contains(person.userId) || (channel && person.kind != QLatin1String("staff")))
            continue;
        offered.append(person);
    }
    return offered;
}

void AddPeople::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_searchDue) {
        m_searchDue = false;
        // Raising the counter asks the field to take the focus each time the view comes back after
        // being hidden.
        m_field->setFocusRequest(m_field->focusRequest() + 1);
        schedule();
    }
}

void AddPeople::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous event comes from the window system, as when the window is minimized; the view
    // still counts as shown and its search goes on.
    if (event->spontaneous())
        return;
    // Off screen nothing is searched; a search waiting or under way is dropped and asked again
    // when the view comes back.
    if (m_timers && m_pending)
        m_timers->cancel(m_pending);
    m_pending = 0;
    // Cancelling the timer doesn't stop a request already sent; the new generation makes search()
    // discard its reply.
    ++m_generation;
    m_searchDue = true;
}

void AddPeople::schedule()
{
    // Each change of the query supersedes the search before it, waiting or under way.
    const quint64 generation = ++m_generation;
    if (!m_timers)
        return;
    if (m_pending)
        m_timers->cancel(m_pending);
    const QPointer<AddPeople> self(this);
    m_pending = m_timers->after(searchDelay, [self, generation] {
        if (!self || generation != self->m_generation)
            return;
        // The timer has fired, so its id is cleared and won't be cancelled later.
        self->m_pending = 0;
        // The task runs on by itself after this local handle is gone; search() handles its own
        // exceptions and checks that the view still exists.
        QCoro::Task<> searching = self->search(generation, self->query());
        Q_UNUSED(searching);
    });
}

QCoro::Task<> AddPeople::search(quint64 generation, QString query)
{
    // The view, the store or both may be destroyed while the request is under way, so they are
    // held by guarded pointers. The query is taken by value for the same reason: it must outlive
    // the caller.
    const QPointer<AddPeople> self(this);
    const QPointer<ChatStore> chat = m_chat;
    if (!chat)
        co_return;
    APIClient::Query entries;
    // An empty field asks for the directory without a filter.
    if (!query.isEmpty())
        entries.insert(QStringLiteral("q"), query);
    std::optional<QList<DirectoryPerson>> reply;
    std::optional<QString> failure;
    try {
        reply = co_await chat->api().get<std::optional<QList<DirectoryPerson>>>(QStringLiteral("/messaging/directory"),
                                                                                 entries);
    } catch (const RequestCancelled &) {
        // A cancelled request is neither an answer nor a failure, so the list and any message stay
        // as they are.
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // self is tested first, because m_generation can't be read once the view is gone.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        // The failure is said as such, never as an empty directory.
        m_people.clear();
        m_search = Search::failed;
        m_error = failure;
        // Remembers that the message came from the search, so that the next search that succeeds
        // may remove it. A message left by add() is kept.
        m_errorFromSearch = true;
    } else {
        // A null reply counts as an empty list.
        m_people = reply.value_or(QList<DirectoryPerson>());
        m_search = Search::answered;
        if (m_errorFromSearch) {
            m_error.reset();
            m_errorFromSearch = false;
        }
    }
    refresh();
}

QCoro::Task<> AddPeople::add(DirectoryPerson person)
{
    const QPointer<AddPeople> self(this);
    const QPointer<ChatStore> chat = m_chat;
    if (!chat)
        co_return;
    // The addition ends in the store even when this view is gone by then.
    const auto apply = m_apply;
    // The path is built before the wait, so the person goes to the conversation that was shown at
    // the click, even if setConversation() brings another one meanwhile.
    const QString path = QStringLiteral("/messaging/conversations/") + APIClient::segment(m_conversation.id)
        + QStringLiteral("/members");
    const JSONValue body = JSONValue::Object {{QStringLiteral("userIds"), JSONValue::strings({person.userId})}};
    try {
        const Conversation updated = co_await chat->api().post<Conversation>(path, body);
        // Only the store's callback is told. The row goes when the updated conversation reaches
        // setConversation().
        if (chat && apply)
            apply(updated);
    } catch (const RequestCancelled &) {
    } catch (const APIError &error) {
        if (self) {
            m_error = error.message;
            // Marks the message as the addition's own, so a later successful search doesn't wipe
            // it.
            m_errorFromSearch = false;
            refresh();
        }
    } catch (const std::exception &) {
        if (self) {
            m_error.reset();
            refresh();
        }
    }
}

void AddPeople::refresh()
{
    // The keyboard stays in the list when its row goes (the person was added): it moves to the
    // row now in that place, else to the search field.
    int focusedRow = -1;
    // The focused row has to be found before the rows are removed, since hiding a widget takes its
    // focus away.
    for (int index = 0; index < m_listColumn->count(); ++index)
        if (QWidget *row = m_listColumn->itemAt(index)->widget(); row && row->hasFocus())
            focusedRow = index;
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop, and the old row would
            // otherwise stay visible beside the new ones. Deleting it directly could destroy a
            // button that is still handling its click.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from its widget and must be
        // deleted here.
        delete item;
    }
    const QList<DirectoryPerson> offered = candidates(m_people, m_conversation);
    for (const DirectoryPerson &person : offered) {
        QPushButton *button = candidateButton(person, m_images, m_list);
        // The person is captured by value, because m_people may be replaced by a later search
        // while the button still exists.
        connect(button, &QPushButton::clicked, this, [this, person] {
            QCoro::Task<> adding = add(person);
            Q_UNUSED(adding);
        });
        m_listColumn->addWidget(button);
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
    }
    m_list->setVisible(!offered.isEmpty());
    if (focusedRow >= 0) {
        const int rows = m_listColumn->count();
        // If the last of five rows, index 4, had the focus and four remain, the focus goes to
        // index 3. With no rows left it goes to the search field.
        QWidget *next = rows > 0 ? m_listColumn->itemAt(std::min(focusedRow, rows - 1))->widget() : m_field;
        next->setFocus(Qt::OtherFocusReason);
    }
    m_waiting->setVisible(m_search == Search::waiting);
    // Said only after a search has answered, so neither waiting nor a failure looks like an empty
    // directory. It also appears when everybody found is already a member.
    m_nobody->setVisible(m_search == Search::answered && offered.isEmpty());
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
}
