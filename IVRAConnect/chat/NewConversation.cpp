// NewConversation: the form, the directory search and the create requests.
#include "chat/NewConversation.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <algorithm>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "chat/DirectorySearch.h"
#include "chat/NewConversationParts.h"
#include "viewkit/ModeFrame.h"
#include "viewkit/ModeSegment.h"
#include "viewkit/SheetLayout.h"
#include "chat/SheetTasks.h"
#include "session/SessionStore.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/FlowChips.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

using namespace std::chrono_literals;

namespace {

// Compared exactly and with case. It decides both whether the signed-in user gets channel mode and
// which people a channel offers.
const QString staffKind = QStringLiteral("staff");

// Line breaks and other Unicode spaces are not blank here, so groupName() trims less than
// QString::trimmed() would.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Plain text matters because these labels quote the typed query and error texts. QLabel would
// otherwise guess the format and render anything that looks like markup.
QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The mode is settled before the widgets are built, since buildModePicker() checks the segment
// that matches m_channel. The first rebuildRows() and refresh() come last because between them
// they touch widgets from every build method.
NewConversation::NewConversation(ChatNavigation *navigation, bool startAsChannel, QWidget *parent)
    : QDialog(parent), m_navigation(navigation), m_tasks(std::make_shared<SheetTasks>(navigation)),
      m_directory(new DirectorySearch(this))
{
    setObjectName(QStringLiteral("newConversation"));
    connect(m_directory, &DirectorySearch::finished, this,
            [this](const QList<DirectoryPerson> &people, const std::optional<QString> &failure) {
                // Both results are overwritten on each reply, so a later success clears an earlier
                // failure. Once m_people holds a value, even an empty list, the spinner goes. Rows
                // are rebuilt before refresh() because refresh() ends by chaining the tab order
                // through m_rows.
                m_people = people;
                m_searchError = failure;
                rebuildRows();
                refresh();
            });
    // A request to start as a channel falls back to chat mode when the user is not known to be
    // staff.
    m_channel = startAsChannel && isStaff();

    QVBoxLayout *stack = SheetLayout::stack(this, sheetWidth, margin, 12);
    m_title = SheetLayout::title(QString(), this);
    stack->addWidget(m_title);
    stack->addWidget(buildModePicker());
    stack->addWidget(buildChannelForm());
    stack->addWidget(buildPeople());
    m_groupName = new QLineEdit(this);
    m_groupName->setObjectName(QStringLiteral("groupName"));
    m_groupName->setPlaceholderText(QStringLiteral("Group name (optional)"));
    m_groupName->setAccessibleName(QStringLiteral("Group name (optional)"));
    stack->addWidget(m_groupName);
    m_errorLine = new ErrorText(QString(), this);
    m_errorLine->setObjectName(QStringLiteral("error"));
    stack->addWidget(m_errorLine);
    stack->addWidget(buildButtons());

    // The membership can change while the sheet is open, and refresh() then shows or hides the
    // mode picker to match.
    if (SessionStore *session = navigation ? navigation->session() : nullptr)
        connect(session, &SessionStore::contextChanged, this, &NewConversation::refresh);
    Shade::refresh(this);
    rebuildRows();
    refresh();
}

NewConversation::~NewConversation()
{
    // A create() still running shares ownership of m_tasks, so that object can outlive the sheet
    // and has to be told that the sheet is gone.
    m_tasks->sheetGone(this);
}

QWidget *NewConversation::buildModePicker()
{
    m_modePicker = new ModeFrame(this);
    m_modePicker->setObjectName(QStringLiteral("modePicker"));
    m_modePicker->setAccessibleName(QStringLiteral("Start"));
    auto *row = new QHBoxLayout(m_modePicker);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    m_modes = new QButtonGroup(m_modePicker);
    const QStringList titles {QStringLiteral("Message or group"), QStringLiteral("Channel")};
    for (int index = 0; index < titles.size(); ++index) {
        auto *segment = new ModeSegment(titles.at(index), m_modePicker);
        segment->setObjectName(index == 0 ? QStringLiteral("chatMode") : QStringLiteral("channelMode"));
        m_modes->addButton(segment, index);
        row->addWidget(segment);
    }
    m_modes->button(m_channel ? 1 : 0)->setChecked(true);
    // idClicked comes only from a click, not from setChecked(). That lets refresh() check the
    // segment of the current mode without coming back into setChannel(). The ids are the loop's
    // indexes: 0 is chat, 1 is channel.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { setChannel(id == 1); });
    return m_modePicker;
}

QWidget *NewConversation::buildChannelForm()
{
    m_channelForm = new QWidget(this);
    m_channelForm->setObjectName(QStringLiteral("channelForm"));
    auto *column = new QVBoxLayout(m_channelForm);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_channelName = new QLineEdit(m_channelForm);
    m_channelName->setObjectName(QStringLiteral("channelName"));
    m_channelName->setAccessibleName(QStringLiteral("Channel name"));
    m_channelName->setPlaceholderText(QStringLiteral("e.g. sales-team"));
    // The create button depends on whether this field is empty, so each edit re-evaluates it.
    connect(m_channelName, &QLineEdit::textChanged, this, &NewConversation::refresh);
    m_nameError = captionLabel(QString(), m_channelForm);
    m_nameError->setObjectName(QStringLiteral("nameError"));
    m_nameError->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(m_nameError, Shade::red);
    m_topic = new QLineEdit(m_channelForm);
    m_topic->setObjectName(QStringLiteral("topic"));
    m_topic->setAccessibleName(QStringLiteral("Topic (optional)"));
    m_topic->setPlaceholderText(QStringLiteral("Topic (optional)"));

    auto *visibility = new QWidget(m_channelForm);
    visibility->setObjectName(QStringLiteral("visibility"));
    auto *row = new QHBoxLayout(visibility);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(10);
    auto *label = new QLabel(QStringLiteral("Who can find it"), visibility);
    auto *choices = new QVBoxLayout();
    choices->setSpacing(4);
    m_public = new QRadioButton(QStringLiteral("Public · anyone on the team can find and join it"), visibility);
    m_public->setObjectName(QStringLiteral("publicChannel"));
    m_private = new QRadioButton(QStringLiteral("Private · only people added can see it"), visibility);
    m_private->setObjectName(QStringLiteral("privateChannel"));
    // Public is the default. start() reads only m_private, so whatever is not checked as private
    // is sent as "public".
    m_public->setChecked(true);
    auto *group = new QButtonGroup(visibility);
    group->addButton(m_public);
    group->addButton(m_private);
    choices->addWidget(m_public);
    choices->addWidget(m_private);
    label->setBuddy(m_public);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addLayout(choices, 1);

    column->addWidget(m_channelName);
    column->addWidget(m_nameError);
    column->addWidget(m_topic);
    column->addWidget(visibility);
    return m_channelForm;
}

QWidget *NewConversation::buildPeople()
{
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("people"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_peopleLabel = new QLabel(block);
    m_peopleLabel->setObjectName(QStringLiteral("peopleLabel"));
    m_peopleLabel->setFont(Theme::font(Theme::TextStyle::callout, QFont::Medium));
    m_search = new QLineEdit(block);
    m_search->setObjectName(QStringLiteral("searchPeople"));
    m_search->setPlaceholderText(QStringLiteral("Search people"));
    m_search->setAccessibleName(QStringLiteral("Search people"));
    m_search->setClearButtonEnabled(true);
    m_peopleLabel->setBuddy(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &NewConversation::setQuery);
    // The chip hands back the user id that refresh() put in its item, so two picked people with
    // the same name are still told apart.
    m_chips = new FlowChips({}, [this](const QString &userId) { removePicked(userId); }, block);
    m_chips->setObjectName(QStringLiteral("chips"));
    // The chips keep their room while no one is picked, so the first pick moves no row under the pointer.
    QSizePolicy chipsRoom = m_chips->sizePolicy();
    chipsRoom.setRetainSizeWhenHidden(true);
    m_chips->setSizePolicy(chipsRoom);

    // This call also provides m_listColumn, the column inside the scroll area, so it has to come
    // before the inserts below.
    m_list = SheetLayout::list(listHeight, m_listColumn, block);
    m_list->setObjectName(QStringLiteral("peopleList"));
    QWidget *content = m_list->widget();
    m_loading = new ProgressSpinner(ProgressSpinner::Size::small, content);
    m_loading->setObjectName(QStringLiteral("loading"));
    m_loading->setAccessibleName(QStringLiteral("Loading people"));
    m_nobody = captionLabel(QString(), content);
    m_nobody->setObjectName(QStringLiteral("nobodyMatches"));
    Shade::set(m_nobody, Shade::secondary);
    m_listError = new ErrorText(QString(), content);
    m_listError->setObjectName(QStringLiteral("searchError"));
    // The spinner, the empty note and the error hold the first three places of the column.
    // rebuildRows() puts the people right after m_listError, so with the error at index 2 the
    // first row goes to index 3.
    m_listColumn->insertWidget(0, m_loading, 0, Qt::AlignHCenter);
    m_listColumn->insertWidget(1, m_nobody);
    m_listColumn->insertWidget(2, m_listError);
    m_listColumn->setContentsMargins(4, 4, 4, 4);

    column->addWidget(m_peopleLabel);
    column->addWidget(m_search);
    column->addWidget(m_chips);
    column->addWidget(m_list);
    return block;
}

QWidget *NewConversation::buildButtons()
{
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), buttons);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a QDialog are auto-default, and Cancel would become the button that Return
    // presses whenever it had focus. Turning that off leaves the create button as the default.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_create = new ProminentButton(QString(), buttons);
    m_create->setObjectName(QStringLiteral("create"));
    m_create->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, &NewConversation::start);
    // Both buttons one height; the prominent one sizes to its title.
    const int height = qMax(cancel->sizeHint().height(), 28);
    cancel->setFixedHeight(height);
    m_create->setFixedHeight(height);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(m_create);
    return buttons;
}

// False while the navigation, session or context is missing, so channel mode stays closed until a
// staff membership is known.
bool NewConversation::isStaff() const
{
    SessionStore *session = m_navigation ? m_navigation->session() : nullptr;
    return session && session->context() && session->context()->membership.kind == staffKind;
}

// Before the first reply the list is empty. People are matched by user id against the picks. Say
// the reply is A (staff), B (not staff), C (staff) and A is picked: chat mode offers B and C, a
// channel offers only C.
QList<DirectoryPerson> NewConversation::candidates() const
{
    QList<DirectoryPerson> offered;
    for (const DirectoryPerson &person : m_people.value_or(QList<DirectoryPerson>())) {
        const bool picked = std::any_of(m_selected.cbegin(), m_selected.cend(),
                                        [&](const DirectoryPerson &entry) { return entry.userId == person.userId; });
        if (!picked && (!m_channel || person.kind == staffKind))
            offered.append(person);
    }
    return offered;
}

// For example, a typed "  Sales " gives "Sales". A typed "   " with "Ann Lee" and "Bob Ray" picked
// gives "Ann, Bob".
QString NewConversation::groupName(const QString &typed, const QList<DirectoryPerson> &selected)
{
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && isBlank(typed.at(start)))
        ++start;
    // Stopping at start keeps the range valid for text that is all blanks: the first loop has
    // already moved start to end, so nothing is left and the picked names are used.
    while (end > start && isBlank(typed.at(end - 1)))
        --end;
    if (end > start)
        return typed.mid(start, end - start);
    QStringList words;
    // Skipping empty parts ignores leading and doubled spaces in a name. value(0) yields an empty
    // string for a name with no words, where first() would be out of range.
    for (const DirectoryPerson &person : selected)
        words << person.name.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    return words.join(QStringLiteral(", "));
}

// Lowers everything first, then raises the first letter after each whitespace: "EXTERNAL partner"
// becomes "External Partner", while "co-owner" becomes "Co-owner" because a hyphen starts no word.
QString NewConversation::capitalized(const QString &kind)
{
    QString text = kind.toLower();
    bool wordStart = true;
    for (QChar &c : text) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        // Any non-space character ends the word start, a digit too, so "2nd" keeps its small n.
        wordStart = c.isSpace();
    }
    return text;
}

// The mode changes who may be offered, so the rows are filtered again from the reply already held,
// without a new search.
void NewConversation::setChannel(bool channel)
{
    if (m_channel == channel)
        return;
    m_channel = channel;
    rebuildRows();
    refresh();
}

// Before the sheet is first shown the query is only stored, and showEvent() starts the first
// search with it. refresh() runs at once because the empty note quotes the query.
void NewConversation::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    refresh();
    if (m_shown)
        scheduleSearch();
}

// No check for duplicates is needed, as the rows come from candidates(), which leaves out those
// already picked. The person passed in lives in the clicked row's handler, which is why
// rebuildRows() must not delete that row at once.
void NewConversation::pick(const DirectoryPerson &person)
{
    m_selected.append(person);
    rebuildRows();
    refresh();
}

// The person comes back at their old place in the list if the last reply contains them, as
// candidates() follows the reply's order.
void NewConversation::removePicked(const QString &userId)
{
    m_selected.removeIf([&](const DirectoryPerson &person) { return person.userId == userId; });
    rebuildRows();
    refresh();
}

void NewConversation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored. Together with m_shown this limits the focus change and the first search to the
    // first real show, so a later one does not pull the focus away.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        // Typing starts in the first field of the mode.
        (m_channel ? m_channelName : m_search)->setFocus(Qt::OtherFocusReason);
        scheduleSearch();
    }
}

void NewConversation::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

void NewConversation::scheduleSearch()
{
    m_directory->schedule(m_navigation ? m_navigation->chat() : nullptr, m_query);
}

// The channel test comes first, so a channel with one person picked does not turn into a direct
// chat. In chat mode one pick makes a direct chat and more make a group; refresh() keeps the
// button disabled when nobody is picked.
void NewConversation::start()
{
    // A second press while a request is running would create the conversation twice.
    if (m_pending)
        return;
    m_pending = true;
    m_error.reset();

    QStringList memberIds;
    for (const DirectoryPerson &person : std::as_const(m_selected))
        memberIds << person.userId;
    QString path;
    JSONValue::Object body;
    if (m_channel) {
        path = QStringLiteral("/messaging/channels");
        body = {{QStringLiteral("name"), m_channelName->text()},
                {QStringLiteral("topic"), m_topic->text()},
                {QStringLiteral("visibility"), m_private->isChecked() ? QStringLiteral("private") : QStringLiteral("public")},
                {QStringLiteral("memberIds"), JSONValue::strings(memberIds)}};
    } else if (m_selected.size() == 1) {
        path = QStringLiteral("/messaging/conversations/direct");
        body = {{QStringLiteral("userId"), m_selected.first().userId}};
    } else {
        path = QStringLiteral("/messaging/conversations/group");
        body = {{QStringLiteral("name"), groupName(m_groupName->text(), m_selected)},
                {QStringLiteral("memberIds"), JSONValue::strings(memberIds)}};
    }
    // Clears the old error line and shows the button busy before the request begins.
    refresh();
    ChatStore *store = m_navigation ? m_navigation->chat() : nullptr;
    // Going through createFailed() also resets m_pending; returning without it would leave the
    // button disabled for good.
    if (!store) {
        createFailed(APIError::client(APIError::genericMessage));
        return;
    }
    // Runs on when the sheet closes; a success still lands in the store and opens.
    QCoro::Task<> running = create(this, m_tasks, store, path, body);
    // Dropping the task does not cancel it: a QCoro task starts at once and keeps running after
    // its Task object is destroyed.
    Q_UNUSED(running);
}

// Static, with all parameters by value, because the sheet and the caller's locals may be gone when
// the coroutine resumes. The QPointers turn null if their objects are deleted meanwhile.
QCoro::Task<> NewConversation::create(QPointer<NewConversation> sheet, std::shared_ptr<SheetTasks> tasks,
                                      QPointer<ChatStore> store, QString path, JSONValue body)
{
    // Lives in the coroutine's frame, so it lasts across the wait and is released however create()
    // ends.
    const SheetTasks::Running running(tasks);
    std::optional<Conversation> made;
    // Stays empty when the request is cancelled. createFailed() then gets no error and merely
    // enables the button again, with no message.
    std::optional<APIError> error;
    try {
        // The store is used before the first suspension, and start() has just checked it. After
        // the wait neither the store nor the sheet can be assumed to exist.
        made = co_await store->api().post<Conversation>(path, body);
    } catch (const RequestCancelled &) {
    } catch (const APIError &failure) {
        error = failure;
    } catch (const std::exception &failure) {
        // Other exceptions are turned into an APIError too, so refresh() has a single error type
        // to show.
        error = APIError::client(failureText(failure));
    }
    if (made) {
        // Runs whether or not the sheet still exists. The sheet is tested only afterwards, so one
        // that goes away during this call is not touched.
        tasks->finish(store, sheet, *made);
        if (sheet) {
            sheet->m_pending = false;
            sheet->refresh();
        }
    } else if (sheet) {
        sheet->createFailed(error);
    }
}

// Without an error this only ends the pending state. refresh() comes last because it reads both
// members.
void NewConversation::createFailed(std::optional<APIError> error)
{
    m_error = std::move(error);
    m_pending = false;
    refresh();
}

// Replaces all rows with the current candidates and keeps the keyboard's place by index, since the
// widgets themselves do not survive.
void NewConversation::rebuildRows()
{
    // Has to be read before the old rows are hidden, because a hidden widget loses the focus.
    int focused = -1;
    for (int index = 0; index < m_rows.size(); ++index)
        if (m_rows.at(index)->hasFocus())
            focused = index;
    // A row may be the one being clicked: it goes once the click is over.
    for (QAbstractButton *row : std::as_const(m_rows)) {
        // Deletion waits for the event loop, so the old row is taken out of the layout and hidden
        // now. Otherwise it would still take up a place beside the new rows.
        m_listColumn->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    QWidget *content = m_list->widget();
    const int first = m_listColumn->indexOf(m_listError) + 1;
    for (const DirectoryPerson &person : candidates()) {
        auto *row = new PersonRow(person, m_navigation ? m_navigation->images() : nullptr, content);
        // The handler keeps its own copy of the person, as the list from candidates() is a
        // temporary that ends with the loop.
        connect(row, &QAbstractButton::clicked, this, [this, person] { pick(person); });
        m_listColumn->insertWidget(first + int(m_rows.size()), row);
        row->show();
        m_rows.append(row);
    }
    // After a pick the focus lands on the row that moved up. With five rows and the last one
    // picked (index 4), four remain and the focus goes to index min(4, 3) = 3.
    if (focused >= 0 && !m_rows.isEmpty())
        m_rows.at(qMin(focused, int(m_rows.size()) - 1))->setFocus(Qt::TabFocusReason);
}

// Derives what the sheet shows from its members, so each change sets the members first and then
// calls this. It edits no field whose textChanged is connected, so it does not trigger itself.
void NewConversation::refresh()
{
    const bool staff = isStaff();
    m_title->setText(m_channel ? QStringLiteral("New channel") : QStringLiteral("New chat"));
    setWindowTitle(m_title->text());
    m_modePicker->setVisible(staff);
    m_modes->button(m_channel ? 1 : 0)->setChecked(true);
    m_channelForm->setVisible(m_channel);
    m_peopleLabel->setText(m_channel ? QStringLiteral("Add people (optional)") : QStringLiteral("To"));

    QList<FlowChips::Item> items;
    for (const DirectoryPerson &person : std::as_const(m_selected))
        items.append({person.userId, person.name});
    // The chips are left alone when the picks are the same, for instance on every key typed into
    // the channel name.
    if (items != m_chips->items())
        m_chips->setItems(items);
    m_chips->setVisible(!m_selected.isEmpty());

    // No value means no reply has come yet, which differs from an empty reply. m_people is never
    // reset, so during later searches the previous people stay listed without a spinner.
    m_loading->setVisible(!m_people);
    m_listError->setText(m_searchError.value_or(QString()));
    m_listError->setVisible(m_people && m_searchError);
    m_nobody->setText(QStringLiteral("Nobody matches “%1”.").arg(m_query));
    // A failed search may also leave the people empty, so the error takes precedence over the
    // claim that nobody matches.
    m_nobody->setVisible(m_people && m_people->isEmpty() && !m_searchError);

    // One pick makes a direct chat, which is sent without a name, so the field appears with the
    // second pick.
    m_groupName->setVisible(!m_channel && m_selected.size() >= 2);

    // A field error on the name shows under the channel's name; in chat mode, which has no
    // name field, it takes the error line.
    const std::optional<QString> nameError = m_error && m_error->fieldErrors.contains(QStringLiteral("name"))
        ? std::optional<QString>(m_error->fieldErrors.value(QStringLiteral("name")))
        : std::nullopt;
    m_nameError->setText(nameError.value_or(QString()));
    m_nameError->setVisible(m_channel && nameError);
    std::optional<QString> line;
    // With a name error, channel mode leaves this line empty and chat mode shows that error here.
    // Any other failure shows its general message in both modes.
    if (m_error)
        line = nameError ? (m_channel ? std::nullopt : nameError) : std::optional<QString>(m_error->message);
    m_errorLine->setText(line.value_or(QString()));
    m_errorLine->setVisible(line.has_value());

    m_create->setText(m_channel                 ? QStringLiteral("Create channel")
                          : m_selected.size() < 2 ? QStringLiteral("Start conversation")
                                                  : QStringLiteral("Create group"));
    // A channel needs a name but no people; a chat needs at least one person.
    m_create->setEnabled(!m_pending && (m_channel ? !m_channelName->text().isEmpty() : !m_selected.isEmpty()));
    m_create->setBusy(m_pending);
    // The button has a fixed size policy, so the layout must be told that its size hint changed
    // with the title.
    m_create->updateGeometry();
    // Comes after the chips were updated, because the chain is built from the chips that exist
    // now.
    orderTabs();
}

void NewConversation::orderTabs()
{
    // Chips and rows come and go; the keyboard reaches them between the search and the group name.
    QList<QWidget *> chain {m_search};
    for (QAbstractButton *chip : m_chips->chips())
        chain << chip;
    for (QAbstractButton *row : std::as_const(m_rows))
        chain << row;
    chain << m_groupName;
    // setTabOrder() links only two widgets at a time, so the chain is joined pair by pair. With
    // one chip and two rows there are five widgets and four calls; with neither, the search leads
    // straight to the group name.
    for (int index = 1; index < chain.size(); ++index)
        QWidget::setTabOrder(chain.at(index - 1), chain.at(index));
}
