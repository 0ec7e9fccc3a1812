// WriterSharingPanel: the list of shares, the add area, the save and the public link.
#include "writer/WriterSharingPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "service/APIError.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "writer/WriterStore.h"

using namespace WriterPanelText;

namespace {

const QString sharingDoneSymbol = QStringLiteral("checkmark.circle");

// Drops the names: a save sends just user id and access.
QList<WriterStore::ShareEntry> sharingEntries(const QList<WriterSharingPanel::Share> &shares)
{
    QList<WriterStore::ShareEntry> entries;
    entries.reserve(shares.size());
    for (const WriterSharingPanel::Share &share : shares)
        entries.append({share.userId, share.access});
    return entries;
}

} // namespace

// The order here is the order in the pickers. The wire value is what is stored and sent, the label
// is what the user reads.
const QList<WriterSharingPanel::Role> &WriterSharingPanel::roles()
{
    static const QList<Role> list {{QStringLiteral("view"), QStringLiteral("Can view")},
                                   {QStringLiteral("comment"), QStringLiteral("Can comment")},
                                   {QStringLiteral("edit"), QStringLiteral("Can edit")}};
    return list;
}

const QString &WriterSharingPanel::explanationText()
{
    static const QString text = QStringLiteral("Share with staff in your organization. Editors change the text, "
                                               "commenters add comments, viewers read. Only you can share or delete it.");
    return text;
}

// Builds the widgets first and fills them last, because refresh() touches the widgets of each
// section, those from buildAddArea() and buildDone() included. A binding may come without a
// getter; the panel then starts with no shares and no public link.
WriterSharingPanel::WriterSharingPanel(WriterStore &store, QString docId, WriterBinding<QList<WriterShare>> sharedWith,
                                       WriterBinding<std::optional<QString>> publicPath,
                                       PublicLinkControl::WebURL webURL, QWidget *parent)
    : QWidget(parent), m_store(&store), m_docId(std::move(docId)), m_sharedWith(std::move(sharedWith)),
      m_publicPath(std::move(publicPath))
{
    setObjectName(QStringLiteral("sharingPanel"));
    QVBoxLayout *column = columnOn(this, 10);
    column->addWidget(note(explanationText(), this));
    m_nobodyShared = note(QStringLiteral("Only you can open this document."), this);
    m_nobodyShared->setObjectName(QStringLiteral("nobodyShared"));
    column->addWidget(m_nobodyShared);
    // The rows have a container of their own, so rebuilding them leaves the rest of the column in
    // place.
    m_rows = new QWidget(this);
    m_rowColumn = columnOn(m_rows, 6);
    column->addWidget(m_rows);
    m_peopleProblemText = new ErrorText(QString(), this);
    m_peopleProblemText->setObjectName(QStringLiteral("peopleProblem"));
    column->addWidget(m_peopleProblemText);
    column->addWidget(buildAddArea());

    m_save = new QPushButton(QStringLiteral("Save sharing"), this);
    m_save->setObjectName(QStringLiteral("saveSharing"));
    // In a dialog, Enter pressed in another field could otherwise trigger this button.
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Runs on; its outcome shows in the panel's own state.
        QCoro::Task<> saving = save();
        Q_UNUSED(saving);
    });
    column->addWidget(m_save, 0, Qt::AlignLeft);
    column->addWidget(buildDone());
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problemText);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    Shade::set(divider, Shade::tertiary);
    column->addWidget(divider);
    column->addWidget(label(QStringLiteral("Public link"), this, Theme::TextStyle::headline, QFont::DemiBold));
    // The control gets the path once here and later through setPath() in savePublic(). The first
    // four arguments are bound now, and the control supplies `enabled` and `regenerate` with each
    // call. savePublic() is static and gets the panel as a QPointer, so a request may outlast the
    // panel.
    m_link = new PublicLinkControl(m_publicPath.get ? m_publicPath.get() : std::nullopt, QStringLiteral("document"),
                                   std::move(webURL),
                                   std::bind_front(&WriterSharingPanel::savePublic, m_store, m_docId, m_publicPath,
                                                   QPointer<WriterSharingPanel>(this)),
                                   this);
    m_link->setObjectName(QStringLiteral("publicLink"));
    column->addWidget(m_link);
    column->addStretch(1);

    m_shares = rows(m_sharedWith.get ? m_sharedWith.get() : QList<WriterShare>());
    rebuildRows();
    refresh();
    // Comes last because the coroutine starts running at once and may reach refresh() before this
    // constructor returns. Dropping the task does not stop it.
    QCoro::Task<> loading = loadPeople();
    Q_UNUSED(loading);
}

// Holds three alternatives, of which refresh() shows at most one: the spinner, the note that
// nobody is left, or the form.
QWidget *WriterSharingPanel::buildAddArea()
{
    auto *area = new QWidget(this);
    QVBoxLayout *column = columnOn(area, 6);
    m_loading = new ProgressSpinner(ProgressSpinner::Size::small, area);
    m_loading->setObjectName(QStringLiteral("loadingPeople"));
    m_loading->setAccessibleName(QStringLiteral("Loading people"));
    column->addWidget(m_loading, 0, Qt::AlignLeft);
    m_nobodyLeft = note(QStringLiteral("There is no one else on your staff to add."), area);
    m_nobodyLeft->setObjectName(QStringLiteral("nobodyLeft"));
    column->addWidget(m_nobodyLeft);

    m_addForm = new QWidget(area);
    auto *grid = new QGridLayout(m_addForm);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    m_pickBox = new QComboBox(m_addForm);
    m_pickBox->setObjectName(QStringLiteral("pick"));
    m_pickBox->setAccessibleName(QStringLiteral("Add a person"));
    // The width follows the minimum length below, not the longest name, so a long name cannot
    // widen the panel.
    m_pickBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pickBox->setMinimumContentsLength(8);
    // `activated` comes from the user's choice and not from setCurrentIndex(), so refresh() can
    // set the box without calling back into setPick().
    connect(m_pickBox, &QComboBox::activated, this, [this](int index) { setPick(m_pickBox->itemData(index).toString()); });
    QLabel *pickLabel = label(QStringLiteral("Add a person"), m_addForm);
    pickLabel->setBuddy(m_pickBox);
    grid->addWidget(pickLabel, 0, 0);
    grid->addWidget(m_pickBox, 0, 1, 1, 2);

    m_pickAccessBox = rolePicker(m_addForm);
    m_pickAccessBox->setObjectName(QStringLiteral("pickAccess"));
    m_pickAccessBox->setAccessibleName(QStringLiteral("Access"));
    connect(m_pickAccessBox, &QComboBox::activated, this,
            [this](int index) { setPickAccess(m_pickAccessBox->itemData(index).toString()); });
    QLabel *accessLabel = label(QStringLiteral("Access"), m_addForm);
    accessLabel->setBuddy(m_pickAccessBox);
    m_add = new QPushButton(QStringLiteral("Add"), m_addForm);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &WriterSharingPanel::add);
    grid->addWidget(accessLabel, 1, 0);
    grid->addWidget(m_pickAccessBox, 1, 1);
    grid->addWidget(m_add, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    column->addWidget(m_addForm);
    return area;
}

QWidget *WriterSharingPanel::buildDone()
{
    m_doneRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_doneRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    m_doneSymbol = new QLabel(m_doneRow);
    m_doneSymbol->setObjectName(QStringLiteral("doneSymbol"));
    m_doneSymbol->setProperty("symbol", sharingDoneSymbol);
    m_doneText = label(QString(), m_doneRow, Theme::TextStyle::callout);
    m_doneText->setObjectName(QStringLiteral("done"));
    Shade::set(m_doneText, Shade::green);
    row->addWidget(m_doneSymbol);
    row->addWidget(m_doneText);
    row->addStretch(1);
    // Needs m_doneText to exist, since the symbol takes its size from that label's font.
    paintDoneSymbol();
    return m_doneRow;
}

// The wire value is kept as item data, so callers find and read a role by it and never by its
// label or position.
QComboBox *WriterSharingPanel::rolePicker(QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    for (const Role &role : roles())
        picker->addItem(role.label, role.wire);
    return picker;
}

// Builds one row from a share. The object name must match the one rebuildRows() passes to
// dropRows().
QWidget *WriterSharingPanel::shareRow(const Share &share)
{
    auto *row = new QWidget(m_rows);
    row->setObjectName(QStringLiteral("share"));
    row->setProperty("userId", share.userId);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel *name = label(share.name, row, Theme::TextStyle::body, QFont::Normal, true);
    name->setObjectName(QStringLiteral("name"));
    name->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    line->addWidget(name, 1);
    QComboBox *picker = rolePicker(row);
    picker->setObjectName(QStringLiteral("access"));
    picker->setAccessibleName(share.name);
    // An access outside the roles shows no role chosen and is sent back as it came.
    picker->setCurrentIndex(picker->findData(share.access));
    name->setBuddy(picker);
    // The handlers keep a copy of the id, as `share` refers to an element of m_shares, which may
    // be changed or replaced while the row lives.
    const QString userId = share.userId;
    connect(picker, &QComboBox::activated, this,
            [this, picker, userId](int index) { setAccess(userId, picker->itemData(index).toString()); });
    line->addWidget(picker);
    auto *removing = new QPushButton(QStringLiteral("Remove"), row);
    removing->setObjectName(QStringLiteral("remove"));
    removing->setFlat(true);
    removing->setAutoDefault(false);
    removing->setAccessibleName(QStringLiteral("Remove ") + share.name);
    // This leads through remove() to rebuildRows(), which drops the row while its button is still
    // emitting, so dropRows() must not delete it on the spot.
    connect(removing, &QPushButton::clicked, this, [this, userId] { remove(userId); });
    line->addWidget(removing);
    return row;
}

QList<WriterSharingPanel::Share> WriterSharingPanel::rows(const QList<WriterShare> &shares)
{
    QList<Share> list;
    list.reserve(shares.size());
    for (const WriterShare &share : shares)
        list.append({share.id, share.name, share.access});
    return list;
}

// People without a share yet, in the order they were loaded: with A, B and C loaded and B shared,
// A and C are left. A list not loaded also gives an empty result, so callers check `people` to
// tell the two apart.
QList<SuitePerson> WriterSharingPanel::leftToAdd(const std::optional<QList<SuitePerson>> &people,
                                                 const QList<Share> &shares)
{
    QList<SuitePerson> left;
    if (!people)
        return left;
    for (const SuitePerson &person : *people)
        if (std::none_of(shares.cbegin(), shares.cend(), [&](const Share &share) { return share.userId == person.id; }))
            left.append(person);
    return left;
}

void WriterSharingPanel::setPick(const QString &userId)
{
    m_pick = userId;
    refresh();
}

void WriterSharingPanel::setPickAccess(const QString &access)
{
    m_pickAccess = access;
    refresh();
}

// Changes the panel's own list; the server learns of it with save(). The pick is looked up among
// those left, so someone already shared cannot be added twice, and a pick not found there does
// nothing.
void WriterSharingPanel::add()
{
    const QList<SuitePerson> left = leftToAdd(m_people, m_shares);
    const auto person =
        std::find_if(left.cbegin(), left.cend(), [this](const SuitePerson &candidate) { return candidate.id == m_pick; });
    if (person == left.cend())
        return;
    m_shares.append({person->id, person->name, m_pickAccess});
    // Sends the box back to its first entry and disables Add. The chosen access stays for the next
    // person.
    m_pick.clear();
    rebuildRows();
    refresh();
}

// Does not rebuild the rows: the picker already shows the choice, and rebuilding would drop it
// while it is emitting.
void WriterSharingPanel::setAccess(const QString &userId, const QString &access)
{
    for (Share &share : m_shares)
        if (share.userId == userId)
            share.access = access;
    refresh();
}

// The person appears in the add box again, if among the loaded people, because refresh() works out
// anew who is left.
void WriterSharingPanel::remove(const QString &userId)
{
    m_shares.removeIf([&](const Share &share) { return share.userId == userId; });
    rebuildRows();
    refresh();
}

QCoro::Task<> WriterSharingPanel::loadPeople()
{
    // The panel may be destroyed during the wait; no member may be touched after it until this
    // pointer has been checked.
    const QPointer<WriterSharingPanel> self(this);
    const ActionResult<QList<SuitePerson>> loaded = co_await resultOf(m_store, &WriterStore::people);
    if (!self)
        co_return;
    // On failure m_people stays unset, so the add form remains hidden and the problem text takes
    // the spinner's place.
    if (loaded.value)
        m_people = *loaded.value;
    else
        m_peopleProblem = loaded.failure;
    refresh();
}

// Sends the whole list of shares, not the changes. The state is set and shown before the wait, so
// Save is disabled and an old message is gone while the request runs.
QCoro::Task<> WriterSharingPanel::save()
{
    const QPointer<WriterSharingPanel> self(this);
    m_busy = true;
    m_problem.reset();
    m_done.reset();
    refresh();
    // A save that ends after the panel has gone still gives the workspace the server's list.
    const WriterBinding<QList<WriterShare>> sharedWith = m_sharedWith;
    const ActionResult<WriterDocument> saved =
        co_await resultOf(m_store, &WriterStore::share, m_docId, sharingEntries(m_shares));
    // Uses the local copy of the binding, not the member, as this runs before the check that the
    // panel still exists.
    if (saved.value && sharedWith.set)
        sharedWith.set(saved.value->sharedWith);
    if (!self)
        co_return;
    if (saved.value) {
        // Takes over the list the server answered with, so the rows show what was stored even
        // where it differs from what was sent.
        m_shares = rows(saved.value->sharedWith);
        m_done = QStringLiteral("Sharing saved.");
        rebuildRows();
    } else {
        // The shares stay as edited, so the user can press Save again.
        m_problem = saved.failure;
    }
    m_busy = false;
    refresh();
}

// Takes its arguments by value so that they live in the coroutine's frame across the wait. A
// failed request throws out to the awaiting caller before the binding or the control is changed.
QCoro::Task<> WriterSharingPanel::savePublic(QPointer<WriterStore> store, QString docId,
                                             WriterBinding<std::optional<QString>> publicPath,
                                             QPointer<WriterSharingPanel> panel, bool enabled, bool regenerate)
{
    if (!store)
        throw RequestCancelled();
    // The store is needed just to start the request; after the wait it is not used again.
    QCoro::Task<WriterDocument> request = store->setPublic(docId, enabled, regenerate);
    const WriterDocument doc = co_await std::move(request);
    if (publicPath.set)
        publicPath.set(doc.publicPath);
    // The binding above is set whether or not the panel is still there; the control goes with the
    // panel.
    if (panel)
        panel->m_link->setPath(doc.publicPath);
}

// To be called when shares are added, removed or replaced. refresh() does not do it, so both are
// needed then, rows first.
void WriterSharingPanel::rebuildRows()
{
    dropRows(m_rows, m_rowColumn, QStringLiteral("share"));
    for (const Share &share : std::as_const(m_shares))
        m_rowColumn->addWidget(shareRow(share));
}

// Puts the state members on screen; each method that changes them ends here, and `changed` is
// emitted once per call.
void WriterSharingPanel::refresh()
{
    m_nobodyShared->setVisible(m_shares.isEmpty());
    m_rows->setVisible(!m_shares.isEmpty());
    m_peopleProblemText->setText(m_peopleProblem.value_or(QString()));
    m_peopleProblemText->setVisible(m_peopleProblem.has_value());

    const QList<SuitePerson> left = leftToAdd(m_people, m_shares);
    // With neither people nor a problem the spinner shows; with people, the note or the form,
    // depending on whether anyone is left; with a problem alone, none of the three.
    m_loading->setVisible(!m_people && !m_peopleProblem);
    m_nobodyLeft->setVisible(m_people && left.isEmpty());
    m_addForm->setVisible(m_people && !left.isEmpty());
    {
        // Clearing and refilling moves the current index, which listeners should not take for a
        // choice.
        const QSignalBlocker quiet(m_pickBox);
        m_pickBox->clear();
        m_pickBox->addItem(QStringLiteral("Choose someone"), QString());
        for (const SuitePerson &person : left)
            m_pickBox->addItem(person.name, person.id);
        // findData() gives -1 for a pick not in the list; the maximum turns that into 0, the
        // "Choose someone" entry.
        m_pickBox->setCurrentIndex(std::max(0, m_pickBox->findData(m_pick)));
    }
    {
        const QSignalBlocker quiet(m_pickAccessBox);
        // An access outside the roles gives -1, which leaves the box with nothing chosen.
        m_pickAccessBox->setCurrentIndex(m_pickAccessBox->findData(m_pickAccess));
    }
    m_add->setEnabled(!m_pick.isEmpty());

    m_save->setEnabled(!m_busy);
    m_doneText->setText(m_done.value_or(QString()));
    m_doneRow->setVisible(m_done.has_value());
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    Q_EMIT changed();
}

// The symbol is a pixmap with its colour painted in, so it has to be drawn again when the palette
// changes.
void WriterSharingPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        paintDoneSymbol();
    }
}

void WriterSharingPanel::paintDoneSymbol()
{
    const QColor green = Theme::color(Theme::SystemColor::green, palette());
    // As tall as a line of the text beside it. At a height of 16 and a pixel ratio of 2 the pixmap
    // is asked for at 32 by 32 device pixels, so it stays sharp.
    const int side = QFontMetrics(m_doneText->font()).height();
    m_doneSymbol->setPixmap(Icons::icon(sharingDoneSymbol, green).pixmap(QSize(side, side), devicePixelRatioF()));
}
