// NoteOrganize: the controls of a note's details, their one-field changes, and the summary.
#include "notebook/NoteOrganize.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <variant>

#include "notebook/NotebookRules.h"
#include "service/APIError.h"
#include "viewkit/ColorChoice.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Format.h"
#include "viewkit/FailureText.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/TintedPanel.h"

namespace {

// Compared with the access of both notes and notebooks: an owned note shows all the controls, an
// owned notebook is listed without its owner's name.
const QString ownerAccess = QStringLiteral("owner");
// Notebooks with this access are left out of the picker.
const QString viewAccess = QStringLiteral("view");
// Joins the tags both in the summary and in the edit field, whose text goes back through
// NotebookRules::tags.
const QString tagSeparator = QStringLiteral(", ");
// How long the trash keeps a note, as the server purges it.
constexpr int trashKeptDays = 30;
// A reminder not yet set is offered this far ahead.
constexpr qint64 reminderLead = 3600;

// Plain text, because these lines show names and tags that people typed; markup in them appears as
// written.
QLabel *plainLine(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *captionLine(const QString &name, const QString &text, QWidget *parent)
{
    QLabel *label = plainLine(name, parent);
    label->setText(text);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(label, Shade::secondary);
    return label;
}

QPushButton *button(const QString &name, const QString &title, QWidget *parent)
{
    auto *pushButton = new QPushButton(title, parent);
    pushButton->setObjectName(name);
    // Keeps Enter in a field from pressing one of these buttons when the section sits in a dialog.
    pushButton->setAutoDefault(false);
    return pushButton;
}

// A field error about the tags says more than the general message, so it wins.
QString problemText(const std::exception &error)
{
    // The key is matched by its start, so one that goes on after "tags", such as an entry for a
    // single tag, counts too. The first match is returned; any other error falls through to
    // failureText.
    if (const auto *api = dynamic_cast<const APIError *>(&error))
        for (auto field = api->fieldErrors.cbegin(); field != api->fieldErrors.cend(); ++field)
            if (field.key().startsWith(QLatin1String("tags")))
                return field.value();
    return failureText(error);
}

} // namespace

NoteOrganize::NoteOrganize(NotebookStore *store, const Note &note, bool canEdit, bool unsaved, Changed changed,
                           QWidget *parent)
    : QWidget(parent), m_store(store), m_note(note), m_canEdit(canEdit), m_unsaved(unsaved),
      m_changed(std::move(changed))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSummary());
    column->addWidget(buildForm());
    // Has to be in place before the form is first shown, since the filter fills the fields on that
    // event.
    m_form->installEventFilter(this);
    // The list of notebooks can change while the note is open; the picker is then built anew.
    connect(m_store, &NotebookStore::booksChanged, this, &NoteOrganize::fillBooks);
    fillBooks();
    Shade::refresh(this);
    // Comes last because it reads widgets from both halves and decides which half is visible.
    refresh();
}

// The read-only half: refresh shows it in place of the form when the user cannot edit.
QWidget *NoteOrganize::buildSummary()
{
    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    auto *lines = new QVBoxLayout(m_summary);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    m_ownerLine = plainLine(QStringLiteral("ownerLine"), m_summary);
    m_bookLine = plainLine(QStringLiteral("notebookLine"), m_summary);
    m_tagsLine = plainLine(QStringLiteral("tagsLine"), m_summary);
    m_accessLine = plainLine(QStringLiteral("accessLine"), m_summary);
    Shade::set(m_accessLine, Shade::secondary);
    for (QLabel *line : {m_ownerLine, m_bookLine, m_tagsLine, m_accessLine})
        lines->addWidget(line);
    return m_summary;
}

// The editing half. The grid has labels in column 0 and fields in column 1; the actions, the wait
// caption and the colour row span both.
QWidget *NoteOrganize::buildForm()
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("form"));
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *group = new TintedPanel(Theme::SystemColor::gray, 0.1, m_form);
    group->setObjectName(QStringLiteral("group"));
    m_rows = new QGridLayout(group);
    m_rows->setContentsMargins(14, 12, 14, 12);
    // The colour row's own label keeps 12 px before its swatches; the other rows match it.
    m_rows->setHorizontalSpacing(12);
    m_rows->setVerticalSpacing(10);
    m_rows->setColumnStretch(1, 1);

    m_rows->addWidget(buildActions(group), 0, 0, 1, 2);
    m_trashWait = captionLine(QStringLiteral("trashWait"),
                              QStringLiteral("Wait for your latest changes to save before moving the note to the trash."), group);
    m_rows->addWidget(m_trashWait, 1, 0, 1, 2);

    m_book = new QComboBox(group);
    m_book->setObjectName(QStringLiteral("notebook"));
    m_book->setMinimumWidth(220);
    m_book->setMaximumWidth(360);
    m_book->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only when the user picks an entry, so filling the list in code sends no
    // change. An entry without an id takes the note out of its notebook.
    connect(m_book, &QComboBox::activated, this, [this](int index) {
        const QString id = m_book->itemData(index).toString();
        change(NoteChange::notebook(id.isEmpty() ? std::nullopt : std::optional<QString>(id)), QStringLiteral("Moved."));
    });
    // A wheel turned while the pane scrolls past the picker would move the note.
    m_book->installEventFilter(this);
    addField(2, QStringLiteral("Notebook"), m_book, m_book);

    m_color = new ColorChoice(QStringLiteral("Colour"), std::nullopt, true, group);
    m_color->setObjectName(QStringLiteral("color"));
    // A colour is sent as soon as it is picked and gets no confirmation text, as with pinning and
    // archiving.
    connect(m_color, &ColorChoice::valueChanged, this,
            [this](const std::optional<QString> &name) { change(NoteChange::color(name), std::nullopt); });
    m_rows->addWidget(m_color, 3, 0, 1, 2);

    QWidget *tagsField = buildTags(group);
    addField(4, QStringLiteral("Tags"), tagsField, m_tags);

    m_reminder = new QDateTimeEdit(QDateTime::currentDateTime(), group);
    m_reminder->setObjectName(QStringLiteral("reminder"));
    m_reminder->setCalendarPopup(true);
    // The format follows the field's own locale.
    m_reminder->setDisplayFormat(Format::dateTimeEditFormat(m_reminder->locale()));
    addField(5, QStringLiteral("Reminder"), m_reminder, m_reminder);
    m_rows->addWidget(buildReminderButtons(group), 6, 1);
    column->addWidget(group);

    m_messageText = plainLine(QStringLiteral("message"), m_form);
    m_messageText->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_messageText, Shade::green);
    m_problemText = new ErrorText(QString(), m_form);
    m_problemText->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_messageText);
    column->addWidget(m_problemText);
    // Needs all the labels, the one inside the colour row included, so it runs after the last
    // field is added.
    alignLabels();
    return m_form;
}

QWidget *NoteOrganize::buildActions(QWidget *parent)
{
    m_actions = new QWidget(parent);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The titles of this button and the archive button depend on the note, so refresh sets them.
    m_pin = button(QStringLiteral("pin"), QString(), m_actions);
    // Sends the opposite of the state last received, the same one the button's title is made from.
    connect(m_pin, &QPushButton::clicked, this, [this] { change(NoteChange::pinned(!m_note.pinned), std::nullopt); });
    m_archive = button(QStringLiteral("archive"), QString(), m_actions);
    connect(m_archive, &QPushButton::clicked, this,
            [this] { change(NoteChange::archived(!m_note.archived), std::nullopt); });
    m_trash = button(QStringLiteral("trash"), QStringLiteral("Move to trash"), m_actions);
    connect(m_trash, &QPushButton::clicked, this, [this] {
        // Checked here as well as through the disabled button, so the note does not go to the
        // trash ahead of its latest changes.
        if (!m_unsaved)
            change(NoteChange::trashed(true), QStringLiteral("Moved to the trash."));
    });
    row->addWidget(m_pin);
    row->addWidget(m_archive);
    row->addWidget(m_trash);
    row->addStretch(1);
    return m_actions;
}

QWidget *NoteOrganize::buildTags(QWidget *parent)
{
    auto *field = new QWidget(parent);
    field->setMaximumWidth(480);
    // The expanding width is what addField looks for: this field fills its column, up to the 480
    // px set above.
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_tags = new QLineEdit(field);
    m_tags->setObjectName(QStringLiteral("tags"));
    m_tags->setPlaceholderText(QStringLiteral("Separate tags with commas."));
    auto *save = button(QStringLiteral("saveTags"), QStringLiteral("Save tags"), field);
    connect(save, &QPushButton::clicked, this, &NoteOrganize::saveTags);
    row->addWidget(m_tags, 1);
    row->addWidget(save);
    return field;
}

QWidget *NoteOrganize::buildReminderButtons(QWidget *parent)
{
    // The buttons and the caption under them share one field, so the caption wraps to its width.
    m_reminderButtons = new QWidget(parent);
    auto *column = new QVBoxLayout(m_reminderButtons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    auto *set = button(QStringLiteral("setReminder"), QStringLiteral("Set reminder"), m_reminderButtons);
    connect(set, &QPushButton::clicked, this, [this] {
        // The time is read at the click, so edits to the field send nothing by themselves.
        const QDateTime at = m_reminder->dateTime();
        change(NoteChange::reminder(at), QStringLiteral("Reminder set."));
    });
    m_clearReminder = button(QStringLiteral("clearReminder"), QStringLiteral("Clear reminder"), m_reminderButtons);
    connect(m_clearReminder, &QPushButton::clicked, this,
            [this] { change(NoteChange::reminder(std::nullopt), QStringLiteral("Reminder cleared.")); });
    row->addWidget(set);
    row->addWidget(m_clearReminder);
    row->addStretch(1);
    column->addLayout(row);
    m_reminderCaption = captionLine(
        QStringLiteral("reminderCaption"),
        QStringLiteral("Lists the note under Reminders. IVRA does not send reminder notifications yet."), m_reminderButtons);
    column->addWidget(m_reminderCaption);
    return m_reminderButtons;
}

// The buddy may be a control inside the field: for the tags it is the line edit, not the container
// with the button. Refresh shows or hides the label by its buddy, so a row without one must not be
// added this way.
void NoteOrganize::addField(int row, const QString &title, QWidget *field, QWidget *buddy)
{
    // Shares the field's parent, the panel that holds the grid.
    auto *label = new QLabel(title, field->parentWidget());
    label->setBuddy(buddy);
    // Kept for alignLabels, which sets the widths, and refresh, which sets the visibility.
    m_labels.append(label);
    m_rows->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Fields keep their own width, from the left of their column; an expanding one takes the column
    // up to its maximum width.
    const bool wide = field->sizePolicy().expandingDirections() & Qt::Horizontal;
    // An empty alignment lets the field fill the cell, while an explicit one holds it at its size
    // hint.
    m_rows->addWidget(field, row, 1, wide ? Qt::Alignment() : Qt::AlignLeft | Qt::AlignVCenter);
}

// One width for every row label, the colour row's own included, so the controls line up.
void NoteOrganize::alignLabels()
{
    QList<QLabel *> labels = m_labels;
    // That label is not in m_labels, as the colour row brings its own; it is looked up among the
    // children.
    if (auto *colorLabel = m_color->findChild<QLabel *>())
        labels.append(colorLabel);
    int width = 0;
    // With hints of 60, 45 and 52 px, all three labels end up 60 px wide.
    for (QLabel *label : std::as_const(labels))
        width = qMax(width, label->sizeHint().width());
    for (QLabel *label : std::as_const(labels))
        label->setFixedWidth(width);
}

void NoteOrganize::setNote(const Note &note, bool canEdit)
{
    // Set before refresh, which may show the form and so fill its fields from this note.
    m_note = note;
    m_canEdit = canEdit;
    // The new note may lie in another notebook, which changes both the entries and the chosen one.
    // The other fields are not refilled here, only when the form comes into view.
    fillBooks();
    refresh();
}

void NoteOrganize::setUnsaved(bool unsaved)
{
    m_unsaved = unsaved;
    refresh();
}

bool NoteOrganize::eventFilter(QObject *watched, QEvent *event)
{
    // The form takes the note's values each time it comes into view, not when the window does.
    if (watched == m_form && event->type() == QEvent::Show && !event->spontaneous())
        fill();
    // The pane scrolls instead; a notebook is chosen from the opened list or with the keys.
    if (watched == m_book && event->type() == QEvent::Wheel) {
        // Returning true keeps the event from the picker, and ignoring it lets Qt pass it on to
        // the parent, where the pane can scroll.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NoteOrganize::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only a palette change calls for the shades to be worked out again.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

void NoteOrganize::fill()
{
    m_tags->setText(m_note.tags.join(tagSeparator));
    // A stored reminder is shown in local time, the time the user also enters. Without one, the
    // field offers an hour from now: opened at 14:10, it shows 15:10.
    m_reminder->setDateTime(m_note.reminderAt ? m_note.reminderAt->toLocalTime()
                                              : QDateTime::currentDateTime().addSecs(reminderLead));
    m_color->setValue(m_note.color);
}

void NoteOrganize::fillBooks()
{
    // Clearing and refilling moves the current index several times; no signal of that gets out.
    const QSignalBlocker quiet(m_book);
    m_book->clear();
    m_book->addItem(QStringLiteral("No notebook"), QStringLiteral(""));
    QList<Notebook> offered;
    for (const Notebook &book : m_store->books())
        if (book.access != viewAccess)
            offered.append(book);
    const std::optional<NoteSummary::Book> &current = m_note.notebook;
    // Tested against the offered list, so the note's own notebook is added by hand only when it
    // was left out, and does not appear twice.
    const bool listed = current && std::any_of(offered.cbegin(), offered.cend(),
                                               [&](const Notebook &book) { return book.id == current->id; });
    // A notebook the user may not file into stays shown while the note lies in it.
    if (current && !listed)
        m_book->addItem(current->name, current->id);
    for (const Notebook &book : std::as_const(offered)) {
        // A notebook "Recipes" that belongs to someone else is followed by the owner's name in
        // brackets, which tells it apart from one of the user's own with the same name.
        const QString label = book.access == ownerAccess
            ? book.name
            : book.name + QStringLiteral(" (") + book.owner.name + QStringLiteral("\u2019s)");
        m_book->addItem(label, book.id);
    }
    // The match is by id, since two notebooks may share a name.
    const QString chosen = current ? current->id : QString();
    for (int index = 0; index < m_book->count(); ++index)
        if (m_book->itemData(index).toString() == chosen) {
            m_book->setCurrentIndex(index);
            break;
        }
}

// Sets every text and visibility from the members and sends nothing, so it can be called after any
// change to them.
void NoteOrganize::refresh()
{
    const bool owner = m_note.access == ownerAccess;

    m_ownerLine->setText(QStringLiteral("Owner: ") + m_note.owner.name);
    m_bookLine->setText(m_note.notebook ? QStringLiteral("Notebook: ") + m_note.notebook->name : QString());
    m_bookLine->setVisible(m_note.notebook.has_value());
    QStringList tags;
    // Tags "home" and "tax" read "Tags: #home, #tax" here; the edit field shows them without the
    // signs.
    for (const QString &tag : std::as_const(m_note.tags))
        tags.append(u'#' + tag);
    m_tagsLine->setText(QStringLiteral("Tags: ") + (tags.isEmpty() ? QStringLiteral("None") : tags.join(tagSeparator)));
    // Seen only with the summary. A note in the trash gets the trash text, any other the view-only
    // text.
    m_accessLine->setText(m_note.trashedAt
                              ? QStringLiteral("Notes in the trash are kept for %1 days.").arg(trashKeptDays)
                              : QStringLiteral("You can view this note but not change it."));

    m_pin->setText(m_note.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin to top"));
    m_archive->setText(m_note.archived ? QStringLiteral("Move out of archive") : QStringLiteral("Archive"));
    m_trash->setEnabled(!m_unsaved);
    m_actions->setVisible(owner);
    // The wait caption keeps its room while hidden, so the controls under it stay put under the pointer.
    QSizePolicy waitRoom = m_trashWait->sizePolicy();
    // For anyone but the owner the room is given up too, since the buttons the caption belongs to
    // are hidden.
    waitRoom.setRetainSizeWhenHidden(owner);
    m_trashWait->setSizePolicy(waitRoom);
    m_trashWait->setVisible(owner && m_unsaved);
    // Filing and reminders are for the owner; others who may edit keep the colour and the tags.
    for (QWidget *ownerOnly : std::initializer_list<QWidget *> {m_book, m_reminder, m_reminderButtons})
        ownerOnly->setVisible(owner);
    for (QLabel *label : std::as_const(m_labels))
        label->setVisible(label->buddy()->isVisibleTo(m_form));
    m_clearReminder->setVisible(m_note.reminderAt.has_value());

    m_messageText->setText(m_message.value_or(QString()));
    m_messageText->setVisible(m_message.has_value());
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());

    // Exactly one half is visible: the form for those who can edit, the summary for the rest.
    m_summary->setVisible(!m_canEdit);
    // Showing the form fills it (eventFilter).
    m_form->setVisible(m_canEdit);
}

void NoteOrganize::saveTags()
{
    const std::variant<QStringList, NoteTagProblem> parsed = NotebookRules::tags(m_tags->text());
    // Refused text stays in the field to be corrected, and nothing is sent.
    if (const auto *refused = std::get_if<NoteTagProblem>(&parsed)) {
        m_problem = refused->message;
        refresh();
        return;
    }
    change(NoteChange::tags(std::get<QStringList>(parsed)), QStringLiteral("Tags saved."));
}

// The one way out for all the controls: clears the last outcome, then sends a single field. The
// confirmation is shown only on success; without one, success shows no text.
void NoteOrganize::change(NoteChange change, std::optional<QString> confirmation)
{
    m_problem.reset();
    m_message.reset();
    refresh();
    // The task gets its own copies of the id, the change and the callback, because it may still be
    // running when this widget is gone.
    send(this, m_store, m_note.id, std::move(change), std::move(confirmation), m_changed);
}

// Not serialised: quick changes run side by side and their replies apply as they arrive.
QCoro::Task<> NoteOrganize::send(QPointer<NoteOrganize> self, QPointer<NotebookStore> store, QString noteId,
                                 NoteChange change, std::optional<QString> confirmation, Changed changed)
{
    // The store may have gone before the request starts; nothing is sent then and no message
    // appears.
    if (!store)
        co_return;
    std::optional<Note> note;
    QString failure;
    try {
        // Either pointer can become null during this wait, so both are tested again afterwards.
        note = co_await store->change(noteId, change);
        if (!note)
            failure = APIError::genericMessage;  // a change is answered with the note
    } catch (const RequestCancelled &) {
        // A cancelled request is no failure to the user, so it leaves without a message.
        co_return;
    } catch (const std::exception &error) {
        failure = problemText(error);
    }
    // Told before self is tested, so the change is passed on even when the section has closed.
    // m_note is not set here; it changes only through setNote.
    if (note)
        changed(*note);
    // Tested after the callback, which may itself have closed the section.
    if (!self)
        co_return;
    if (!note) {
        self->m_problem = failure;
        self->fillBooks();  // the picker shows where the note still lies
        self->refresh();
        co_return;
    }
    // Shows the tags as the answer holds them, which may differ from what was typed.
    self->m_tags->setText(note->tags.join(tagSeparator));
    self->m_message = confirmation;
    self->refresh();
    // The callback and the refresh have run since the last wait, so the store is tested once more.
    // Nothing after this touches self.
    if (store)
        co_await store->loadSide();
}
