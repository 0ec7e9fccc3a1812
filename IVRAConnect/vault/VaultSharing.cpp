// VaultSharing: the panel's widgets, drawn from VaultItemAccess and rebuilt where its lists change.
#include "vault/VaultSharing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "vault/VaultItemAccess.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

constexpr int sharingSpacing = 10;
constexpr int permissionPickerWidth = 180;

// Plain text is forced because these labels also carry names and log details from the vault's
// records. QLabel's default would render anything that looks like HTML as markup.
QLabel *sharingLabel(const QString &text, QWidget *parent, Theme::TextStyle style = Theme::TextStyle::body,
                     QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style, weight));
    return label;
}

// Installs the column on `owner`. With zero margins, nested columns share one left edge and only
// `spacing` separates their parts.
QVBoxLayout *sharingColumn(QWidget *owner, int spacing = sharingSpacing)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout *sharingLine(QWidget *owner)
{
    auto *line = new QHBoxLayout(owner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    return line;
}

// The panel's small buttons: a smaller type than the body's.
template <typename Button>
Button *smallSharingButton(Button *button, const QString &name)
{
    button->setObjectName(name);
    button->setFont(Theme::font(Theme::TextStyle::callout));
    // In a dialog, an auto-default button can be pressed by Return while the focus is elsewhere.
    // These buttons remove people and cancel shares, so they must be pressed on purpose.
    button->setAutoDefault(false);
    return button;
}

// Takes the rows out at once; they are deleted once the event that may have come from one of
// them is over.
void clearSharingList(QVBoxLayout *list)
{
    // takeAt returns null once the layout is empty, which ends the loop. It only unlinks the item:
    // the row stays a child of its parent widget and would stay on screen if it were not hidden.
    while (QLayoutItem *item = list->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        // takeAt hands the layout item to the caller. Deleting it frees the wrapper only, not the
        // row widget.
        delete item;
    }
}

// Walks the layouts depth first, so `into` receives the widgets in drawing order. Spacers and
// stretches have neither a layout nor a widget and fall through both branches.
void collectFocusable(QLayout *layout, QList<QWidget *> &into)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *inner = item->layout()) {
            collectFocusable(inner, into);
        } else if (QWidget *widget = item->widget()) {
            // A hidden widget is skipped together with everything inside it. isHidden reads the
            // widget's own flag; isVisible would be false for everything while the panel is not
            // yet on screen, as when the constructor builds the first chain.
            if (widget->isHidden())
                continue;
            if (widget->focusPolicy() & Qt::TabFocus)
                into.append(widget);
            if (widget->layout())
                collectFocusable(widget->layout(), into);
        }
    }
}

} // namespace

// The model is a QObject child of the panel, so it lives as long as the panel and needs no delete.
VaultSharing::VaultSharing(VaultStore &store, OpenVaultItem item, QWidget *parent)
    : QWidget(parent), m_model(new VaultItemAccess(store, std::move(item), this))
{
    setObjectName(QStringLiteral("vaultSharing"));
    QVBoxLayout *column = sharingColumn(this);
    QLabel *heading = sharingLabel(QStringLiteral("Who can open it"), this, Theme::TextStyle::headline);
    heading->setObjectName(QStringLiteral("heading"));
    column->addWidget(heading);
    column->addWidget(statusPart());

    // Must exist before sharePart and activityPart run, because both use it as the parent of what
    // they build.
    m_loaded = new QWidget(this);
    m_loaded->setObjectName(QStringLiteral("loaded"));
    QVBoxLayout *loaded = sharingColumn(m_loaded);
    auto *accessRows = new QWidget(m_loaded);
    // Each list has a widget of its own, so clearSharingList can empty it without touching its
    // neighbours. An empty list can then be hidden through parentWidget().
    m_accessList = sharingColumn(accessRows);
    loaded->addWidget(accessRows);

    m_pendingPart = new QWidget(m_loaded);
    QVBoxLayout *pending = sharingColumn(m_pendingPart);
    pending->addWidget(sharingLabel(QStringLiteral("Waiting for them to set up a vault"), m_pendingPart,
                                    Theme::TextStyle::subheadline, QFont::DemiBold));
    auto *pendingRows = new QWidget(m_pendingPart);
    m_pendingList = sharingColumn(pendingRows);
    pending->addWidget(pendingRows);
    loaded->addWidget(m_pendingPart);

    loaded->addWidget(sharePart());
    m_everyone = sharingLabel(QStringLiteral("Everyone in your organization already has access or has been asked."),
                              m_loaded, Theme::TextStyle::caption);
    m_everyone->setObjectName(QStringLiteral("everyoneAsked"));
    m_everyone->setWordWrap(true);
    Shade::set(m_everyone, Shade::secondary);
    loaded->addWidget(m_everyone);

    QLabel *caption = sharingLabel(
        QStringLiteral("Colleagues without a vault get a notification asking them to set one up. Until they do, the "
                       "secret is not shared: IVRA cannot encrypt it for someone who has no key."),
        m_loaded, Theme::TextStyle::caption);
    caption->setObjectName(QStringLiteral("explanation"));
    caption->setWordWrap(true);
    Shade::set(caption, Shade::secondary);
    loaded->addWidget(caption);

    m_problem = new ErrorText(QString(), m_loaded);
    m_problem->setObjectName(QStringLiteral("problem"));
    loaded->addWidget(m_problem);
    m_note = sharingLabel(QString(), m_loaded, Theme::TextStyle::callout);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    Shade::set(m_note, Shade::green);
    loaded->addWidget(m_note);
    loaded->addWidget(activityPart());
    column->addWidget(m_loaded);
    column->addStretch(1);

    // Loading, sharing, removing and cancelling return nothing to this class. Their outcome comes
    // back through these four signals, and each handler redraws its part from the model's current
    // state.
    connect(m_model, &VaultItemAccess::listsChanged, this, &VaultSharing::showLists);
    connect(m_model, &VaultItemAccess::choiceChanged, this, &VaultSharing::showChoice);
    connect(m_model, &VaultItemAccess::messagesChanged, this, &VaultSharing::showMessages);
    connect(m_model, &VaultItemAccess::activityChanged, this, &VaultSharing::showActivity);
    // The signals report later changes only, so the first drawing is done by hand. It comes last
    // because these methods touch nearly every widget built above. showLists also calls showChoice
    // and showState.
    showLists();
    showActivity();
    showMessages();
}

// The flag is set before load() and never cleared, so hiding and showing the panel again does not
// reload it. After a failure, "Try again" is the way to load once more.
void VaultSharing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // A QCoro coroutine starts at once and runs on after its Task object is destroyed, so dropping
    // the task at the end of the scope does not cancel the load.
    QCoro::Task<> loading = m_model->load();
    Q_UNUSED(loading);
}

// Builds the spinner, the error and the retry button side by side. showState decides which of them
// can be seen.
QWidget *VaultSharing::statusPart()
{
    m_status = new QWidget(this);
    QVBoxLayout *column = sharingColumn(m_status);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, m_status);
    m_spinner->setObjectName(QStringLiteral("loading"));
    column->addWidget(m_spinner, 0, Qt::AlignLeft);
    m_loadError = new ErrorText(QString(), m_status);
    m_loadError->setObjectName(QStringLiteral("loadProblem"));
    column->addWidget(m_loadError);
    m_tryAgain = new QPushButton(QStringLiteral("Try again"), m_status);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    m_tryAgain->setAutoDefault(false);
    column->addWidget(m_tryAgain, 0, Qt::AlignLeft);
    // Calls load() directly, past m_loadStarted, which guards only the automatic load in
    // showEvent.
    connect(m_tryAgain, &QPushButton::clicked, this, [this] {
        QCoro::Task<> loading = m_model->load();
        Q_UNUSED(loading);
    });
    return m_status;
}

// The people list starts empty and is filled by showLists. The picker and the button are made once
// and kept up to date by showChoice.
QWidget *VaultSharing::sharePart()
{
    m_sharePart = new QWidget(m_loaded);
    QVBoxLayout *column = sharingColumn(m_sharePart);
    column->addWidget(
        sharingLabel(QStringLiteral("Share with"), m_sharePart, Theme::TextStyle::subheadline, QFont::DemiBold));
    auto *people = new QWidget(m_sharePart);
    m_peopleList = sharingColumn(people);
    column->addWidget(people);

    auto *controls = new QWidget(m_sharePart);
    QHBoxLayout *line = sharingLine(controls);
    auto *picker = new QWidget(controls);
    picker->setFixedWidth(permissionPickerWidth);
    QHBoxLayout *pickerLine = sharingLine(picker);
    QLabel *theyCan = sharingLabel(QStringLiteral("They can"), picker);
    pickerLine->addWidget(theyCan);
    m_permission = new QComboBox(picker);
    m_permission->setObjectName(QStringLiteral("permission"));
    // Each entry pairs the shown word with the value the model works with. Choosing "Edit"
    // activates index 1, whose data "edit" goes to setPermission; showChoice later finds "edit"
    // and selects index 1 again.
    m_permission->addItem(QStringLiteral("View"), QStringLiteral("view"));
    m_permission->addItem(QStringLiteral("Edit"), QStringLiteral("edit"));
    m_permission->setAccessibleName(QStringLiteral("They can"));
    theyCan->setBuddy(m_permission);
    pickerLine->addWidget(m_permission, 1);
    line->addWidget(picker);
    m_share = new QPushButton(m_model->shareTitle(), controls);
    m_share->setObjectName(QStringLiteral("share"));
    m_share->setAutoDefault(false);
    line->addWidget(m_share);
    line->addStretch(1);
    column->addWidget(controls);

    // activated fires only when the user picks an entry, so showChoice can set the current index
    // without the choice being sent back to the model.
    connect(m_permission, &QComboBox::activated, this,
            [this](int index) { m_model->setPermission(m_permission->itemData(index).toString()); });
    connect(m_share, &QPushButton::clicked, this, [this] {
        QCoro::Task<> sharing = m_model->share();
        Q_UNUSED(sharing);
    });
    return m_sharePart;
}

// Here the group is built closed. setActivityOpen needs both the toggle and the body, so it is
// called at the end.
QWidget *VaultSharing::activityPart()
{
    m_activityPart = new QWidget(m_loaded);
    QVBoxLayout *column = sharingColumn(m_activityPart, 6);
    m_activityToggle = new QToolButton(m_activityPart);
    m_activityToggle->setObjectName(QStringLiteral("activityToggle"));
    m_activityToggle->setText(QStringLiteral("Activity"));
    m_activityToggle->setAutoRaise(true);
    m_activityToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A tool button takes the focus by Tab only; this lets a click give it the focus as well.
    m_activityToggle->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(m_activityToggle, 0, Qt::AlignLeft);

    m_activityBody = new QWidget(m_activityPart);
    m_activityBody->setObjectName(QStringLiteral("activity"));
    QVBoxLayout *body = sharingColumn(m_activityBody, 4);
    // Indented under the toggle's title, past its chevron.
    body->setContentsMargins(22, 0, 0, 0);
    auto *rows = new QWidget(m_activityBody);
    m_activityList = sharingColumn(rows, 4);
    body->addWidget(rows);
    m_showOlder = smallSharingButton(new QPushButton(QStringLiteral("Show older entries"), m_activityBody),
                                     QStringLiteral("showOlder"));
    body->addWidget(m_showOlder, 0, Qt::AlignLeft);
    column->addWidget(m_activityBody);

    // Not a checkable button: its pressed look would stay on while the group is open.
    connect(m_activityToggle, &QToolButton::clicked, this, [this] { setActivityOpen(m_activityBody->isHidden()); });
    // The older entries arrive through activityChanged, and showActivity then redraws the whole
    // list, not just the new part.
    connect(m_showOlder, &QPushButton::clicked, this, [this] {
        QCoro::Task<> paging = m_model->older();
        Q_UNUSED(paging);
    });
    setActivityOpen(false);
    return m_activityPart;
}

// Whether the body is hidden is the only record of open or closed; the toggle's click reads it
// back. The focus order is rebuilt because a closed body takes its button out of the Tab chain.
void VaultSharing::setActivityOpen(bool open)
{
    Icons::apply(m_activityToggle, open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_activityBody->setVisible(open);
    orderFocus();
}

// The row is created without a parent and gets one when showLists adds it to the list's layout.
QWidget *VaultSharing::accessRow(const VaultAccess &entry)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("accessRow"));
    row->setProperty("userId", entry.userId);
    QHBoxLayout *line = sharingLine(row);
    QLabel *name = sharingLabel(entry.name, row);
    name->setObjectName(QStringLiteral("name"));
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addStretch(1);
    QLabel *permission = sharingLabel(VaultItemAccess::accessText(entry.permission), row, Theme::TextStyle::caption);
    permission->setObjectName(QStringLiteral("permission"));
    Shade::set(permission, Shade::secondary);
    line->addWidget(permission, 0, Qt::AlignVCenter);
    // The owner's row gets no Remove button; every other permission does.
    if (entry.permission != u"owner") {
        VaultItemAccess *model = m_model;
        // The button is given the question, the explanation and the action together. The action
        // holds its own copy of `entry`, since the list showLists iterates is a temporary that is
        // gone once its loop ends.
        auto *remove = new ConfirmingButton(
            QStringLiteral("Remove"), QStringLiteral("Remove ") + entry.name + u'?',
            QStringLiteral("They can no longer open it: it is re-encrypted with a new key for everyone else. If they "
                           "may have copied the password, change it too."),
            QStringLiteral("Remove access"), [model, entry] { return model->remove(entry); }, row);
        smallSharingButton(remove, QStringLiteral("remove"));
        line->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return row;
}

// The row is tied to its share by a copy inside the click handler, so it does not depend on the
// model's list staying as it was when the row was drawn.
QWidget *VaultSharing::pendingRow(const VaultPending &share)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("pendingRow"));
    row->setProperty("pendingId", share.id);
    QHBoxLayout *line = sharingLine(row);
    line->addWidget(sharingLabel(share.recipient.name, row), 0, Qt::AlignVCenter);
    QLabel *status = sharingLabel(VaultItemAccess::pendingStatus(share), row, Theme::TextStyle::caption);
    status->setObjectName(QStringLiteral("status"));
    Shade::set(status, Shade::secondary);
    line->addWidget(status, 0, Qt::AlignVCenter);
    line->addStretch(1);
    auto *cancel = smallSharingButton(new QPushButton(QStringLiteral("Cancel"), row), QStringLiteral("cancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel share with ") + share.recipient.name);
    line->addWidget(cancel, 0, Qt::AlignVCenter);
    VaultItemAccess *model = m_model;
    // With the model as context, the connection ends when either the button or the model is
    // destroyed.
    connect(cancel, &QPushButton::clicked, model, [model, share] {
        QCoro::Task<> cancelling = model->cancel(share);
        Q_UNUSED(cancelling);
    });
    return row;
}

QWidget *VaultSharing::personRow(const VaultPersonDTO &person)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("personRow"));
    row->setProperty("userId", person.userId);
    QHBoxLayout *line = sharingLine(row);
    // No spacing here, because the "no vault yet" label brings its own gap with its two leading
    // spaces.
    line->setSpacing(0);
    auto *box = new QCheckBox(person.name, row);
    box->setObjectName(QStringLiteral("person"));
    box->setProperty("userId", person.userId);
    line->addWidget(box, 0, Qt::AlignVCenter);
    // Someone without a public key has no vault yet. The row says so, but the box stays enabled,
    // so that person can still be picked.
    if (!person.publicKey) {
        QLabel *noVault = sharingLabel(QStringLiteral("  no vault yet"), row, Theme::TextStyle::caption);
        noVault->setObjectName(QStringLiteral("noVault"));
        Shade::set(noVault, Shade::secondary);
        // Puts the hint on the box itself, so a screen reader announces it when the box has the
        // focus.
        box->setAccessibleDescription(QStringLiteral("no vault yet"));
        line->addWidget(noVault, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    // showChoice reaches the boxes through this list. The new box is unchecked until showChoice
    // sets it from the model.
    m_personBoxes.append(box);
    const QString userId = person.userId;
    // toggled also fires when code changes the box, which is why showChoice blocks signals before
    // it calls setChecked.
    connect(box, &QCheckBox::toggled, this, [this, userId](bool on) { m_model->setPicked(userId, on); });
    return row;
}

QWidget *VaultSharing::activityRow(const VaultActivity &entry)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("activityRow"));
    row->setProperty("activityId", entry.id);
    QHBoxLayout *line = sharingLine(row);
    // User "Ann", action "shared" and detail "View" give "Ann shared: View". With an empty detail
    // the line is "Ann shared", without the colon.
    QString what = entry.user + u' ' + entry.action;
    if (!entry.detail.isEmpty())
        what += QStringLiteral(": ") + entry.detail;
    QLabel *text = sharingLabel(what, row, Theme::TextStyle::caption);
    text->setObjectName(QStringLiteral("what"));
    text->setWordWrap(true);
    line->addWidget(text, 1, Qt::AlignVCenter);
    QLabel *at = sharingLabel(VaultItemAccess::when(entry.at), row, Theme::TextStyle::caption);
    at->setObjectName(QStringLiteral("at"));
    Shade::set(at, Shade::secondary);
    // Aligned to the top so the time stays level with the first line when the text beside it
    // wraps.
    line->addWidget(at, 0, Qt::AlignTop);
    return row;
}

// An access list means loaded. Without one, a problem means the load failed, and no problem means
// it is still running. A problem that comes up after loading leaves the panel in place and is
// shown by m_problem instead.
void VaultSharing::showState()
{
    const bool loaded = m_model->access().has_value();
    const bool failed = !loaded && m_model->problem().has_value();
    m_status->setVisible(!loaded);
    m_spinner->setVisible(!loaded && !failed);
    m_loadError->setVisible(failed);
    m_tryAgain->setVisible(failed);
    if (failed)
        m_loadError->setText(*m_model->problem());
    m_loaded->setVisible(loaded);
}

// Rebuilds all three lists from the model, whichever of them changed.
void VaultSharing::showLists()
{
    clearSharingList(m_accessList);
    for (const VaultAccess &entry : m_model->access().value_or(QList<VaultAccess>()))
        m_accessList->addWidget(accessRow(entry));
    // A visible but empty widget would still take up the column's spacing, so the wrapper is
    // hidden when it has no rows.
    m_accessList->parentWidget()->setVisible(m_accessList->count() > 0);

    clearSharingList(m_pendingList);
    for (const VaultPending &share : m_model->pending())
        m_pendingList->addWidget(pendingRow(share));
    m_pendingPart->setVisible(!m_model->pending().isEmpty());

    clearSharingList(m_peopleList);
    // Must go together with clearing the people list: the old boxes are about to be deleted, and
    // showChoice would otherwise follow dangling pointers.
    m_personBoxes.clear();
    const QList<VaultPersonDTO> offered = m_model->offered();
    for (const VaultPersonDTO &person : offered)
        m_peopleList->addWidget(personRow(person));
    // Exactly one of the two shows: the share controls while someone can still be offered the
    // item, or the sentence that everyone has been asked.
    m_sharePart->setVisible(!offered.isEmpty());
    m_everyone->setVisible(offered.isEmpty());

    showState();
    // Runs after the rows are built, because new boxes start unchecked and take their state from
    // the model here.
    showChoice();
    Shade::refresh(this);
    // Comes last, since the chain leaves out hidden widgets and so depends on the visibility set
    // above.
    orderFocus();
}

void VaultSharing::showChoice()
{
    for (QCheckBox *box : std::as_const(m_personBoxes)) {
        // Without the blocker, setChecked would emit toggled and write the model's own state back
        // to it through setPicked.
        const QSignalBlocker quiet(box);
        box->setChecked(m_model->picked().contains(box->property("userId").toString()));
    }
    // findData gives -1 for a permission that is not in the picker; the first entry, "View", is
    // shown then.
    const int index = m_permission->findData(m_model->permission());
    m_permission->setCurrentIndex(index < 0 ? 0 : index);
    m_share->setText(m_model->shareTitle());
    m_share->setEnabled(m_model->canShare());
}

// Both messages are drawn here, and showState runs too because a problem that arrives before any
// access list turns the spinner into the error and the retry button.
void VaultSharing::showMessages()
{
    const std::optional<QString> &problem = m_model->problem();
    m_problem->setVisible(problem.has_value());
    m_problem->setText(problem.value_or(QString()));
    const std::optional<QString> &note = m_model->note();
    // An empty note counts as no note, so it leaves no blank line behind.
    m_note->setVisible(note && !note->isEmpty());
    m_note->setText(note.value_or(QString()));
    showState();
    orderFocus();
}

// Whether the group is open is not touched here, so it stays open while older entries are added.
void VaultSharing::showActivity()
{
    clearSharingList(m_activityList);
    for (const VaultActivity &entry : m_model->activity())
        m_activityList->addWidget(activityRow(entry));
    // With no entries the toggle disappears as well, not only the body under it.
    m_activityPart->setVisible(!m_model->activity().isEmpty());
    m_showOlder->setVisible(m_model->more());
    Shade::refresh(this);
    orderFocus();
}

// Links each widget to the next: for A, B and C it calls setTabOrder(A, B), then setTabOrder(B,
// C). With fewer than two widgets there is nothing to link. The pairs must go front to back, since
// each call places its second widget right after its first.
void VaultSharing::orderFocus()
{
    QList<QWidget *> chain;
    collectFocusable(layout(), chain);
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}
