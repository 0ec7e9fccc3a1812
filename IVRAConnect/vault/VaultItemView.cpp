// VaultItemView: the header, the field rows with their buttons, the code row, the notes and, for
// the owner, the sharing panel.
#include "vault/VaultItemView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <chrono>

#include "service/Timers.h"
#include "vault/Totp.h"
#include "vault/VaultSharing.h"
#include "vault/VaultStore.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ExternalLinks.h"
#include "viewkit/Icons.h"
#include "viewkit/OneLineLabel.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

using namespace std::chrono_literals;

namespace {

// These keys name the copy buttons in m_copyButtons and select the value in copyValue();
// passwordKey is also the text reported when the password is shown.
const QString usernameKey = QStringLiteral("username");
const QString passwordKey = QStringLiteral("password");
const QString urlKey = QStringLiteral("url");
const QString ownerPermission = QStringLiteral("owner");
const QString viewPermission = QStringLiteral("view");
const QString emDash = QStringLiteral("—");

QLabel *itemCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Captions can carry a person's name. Plain text keeps QLabel from reading markup in it.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(label, Shade::secondary);
    return label;
}

// Someone who is not the owner sees whose item it is; the owner sees how far it is shared, such as
// "Shared with 3", or "Only you" for a count of zero.
QString sharingLine(const VaultItemDTO &dto)
{
    if (dto.permission != ownerPermission)
        return QStringLiteral("Shared by ") + dto.owner.name;
    if (dto.sharedWith < 1)
        return QStringLiteral("Only you");
    return QStringLiteral("Shared with ") + QString::number(dto.sharedWith);
}

// The notes, as typed, under their caption.
QWidget *notesBlock(const QString &notesText, QWidget *parent)
{
    auto *notes = new QWidget(parent);
    auto *notesColumn = new QVBoxLayout(notes);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(4);
    notesColumn->addWidget(itemCaption(QStringLiteral("Notes"), notes));
    auto *text = new QLabel(notesText, notes);
    text->setObjectName(QStringLiteral("notesValue"));
    // Notes are free text, so anything that looks like markup is shown as typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(Theme::font(Theme::TextStyle::body));
    notesColumn->addWidget(text);
    return notes;
}

} // namespace

// Passes an empty clock on to the other constructor, which then supplies its own timers.
VaultItemView::VaultItemView(VaultStore &store, OpenVaultItem item, std::function<void()> edit,
                             std::function<void()> deleted, QWidget *parent)
    : VaultItemView(store, std::move(item), std::move(edit), std::move(deleted), OneTimeCode::Clock {}, parent)
{
}

// Adds the username, password and website rows. It must run before refreshButtons(), which uses
// the m_reveal and m_passwordText set here and gives the copy buttons their icons.
void VaultItemView::addCredentials(QWidget *content, QVBoxLayout *column)
{
    const VaultSecret &secret = m_item.secret;
    QList<QWidget *> userActions;
    // An empty username shows a dash, and a button that copies nothing would be of no use.
    if (!secret.username.isEmpty())
        userActions.append(copyButton(content, usernameKey, QStringLiteral("Copy username"), QStringLiteral("Copied"),
                                      QStringLiteral("Copy username")));
    column->addWidget(field(content, QStringLiteral("usernameValue"), QStringLiteral("Username"),
                            secret.username.isEmpty() ? emDash : secret.username, false, userActions));

    m_reveal = imageButton(content, QStringLiteral("reveal"));
    connect(m_reveal, &QToolButton::clicked, this, [this] { reveal(); });
    QToolButton *copyPassword = copyButton(content, passwordKey, QStringLiteral("Copy password"),
                                           QStringLiteral("Copied for 30 seconds"), QStringLiteral("Copy password"));
    // The row starts with an empty value; refreshButtons() fills in the mask or the password, so
    // that choice is made in one place.
    QWidget *passwordRow = field(content, QStringLiteral("passwordValue"), QStringLiteral("Password"), QString(), true,
                                 {m_reveal, copyPassword});
    // Kept because the text changes with each press of the reveal button. The name must match the
    // one given to field() above.
    m_passwordText = passwordRow->findChild<OneLineLabel *>(QStringLiteral("passwordValue"));
    column->addWidget(passwordRow);

    QList<QWidget *> webActions;
    // The open button needs an address that httpURL() accepts, while the copy button below needs
    // only some text. An entry that is not a web address can thus still be copied.
    if (const std::optional<QUrl> url = ExternalLinks::httpURL(secret.url)) {
        QToolButton *open = imageButton(content, QStringLiteral("openWebsite"));
        Icons::apply(open, QStringLiteral("arrow.up.forward.square"));
        open->setToolTip(QStringLiteral("Open website"));
        // The address is captured by value, since `url` ends with this block.
        connect(open, &QToolButton::clicked, this, [target = *url] { ExternalLinks::open(target); });
        webActions.append(open);
    }
    if (!secret.url.isEmpty())
        webActions.append(copyButton(content, urlKey, QStringLiteral("Copy link"), QStringLiteral("Copied"),
                                     QStringLiteral("Copy link")));
    column->addWidget(field(content, QStringLiteral("websiteValue"), QStringLiteral("Website"),
                            secret.url.isEmpty() ? emDash : secret.url, false, webActions));
}

// Adds only what the item has: the one-time code, the folder and the notes. Unlike the
// credentials, an empty entry gets no row.
void VaultItemView::addDetails(QWidget *content, QVBoxLayout *column)
{
    const VaultSecret &secret = m_item.secret;
    // The key as stored, untrimmed; one that does not parse shows nothing.
    if (!secret.totp.isEmpty())
        if (std::optional<Totp> totp = Totp::parse(secret.totp)) {
            // A copy made from the code row comes back through copyCode(), so it is reported like
            // a password copy.
            auto *code = new OneTimeCode(*totp, [this](const QString &text) { copyCode(text); }, m_clock, content);
            code->setObjectName(QStringLiteral("oneTimeCode"));
            column->addWidget(code);
        }

    if (!secret.folder.isEmpty())
        column->addWidget(field(content, QStringLiteral("folderValue"), QStringLiteral("Folder"), secret.folder, false, {}));

    if (!secret.notes.isEmpty())
        column->addWidget(notesBlock(secret.notes, content));
}

VaultItemView::VaultItemView(VaultStore &store, OpenVaultItem item, std::function<void()> edit,
                             std::function<void()> deleted, OneTimeCode::Clock clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_item(std::move(item)), m_edit(std::move(edit)),
      m_deleted(std::move(deleted)), m_clock(std::move(clock))
{
    // A caller may pass its own timers, and then keeps ownership of them. Otherwise the view
    // creates some and holds them in m_ownTimers, while m_clock has just the pointer. This has to
    // be settled before addDetails() hands the clock to the code row.
    if (!m_clock.timers) {
        m_ownTimers = std::make_unique<SystemTimers>();
        m_clock.timers = m_ownTimers.get();
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("itemScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Long notes and names wrap to the width, and one-line values are shortened in the middle, so
    // sideways scrolling is not needed.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("itemContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(buildHeader(content));
    addCredentials(content, column);
    addDetails(content, column);

    m_problemText = new ErrorText(QString(), content);
    m_problemText->setObjectName(QStringLiteral("problem"));
    // Takes no space until setProblem() is given a text.
    m_problemText->hide();
    column->addWidget(m_problemText);

    // The sharing panel is built for the owner alone; the others see just the line under the
    // item's name.
    if (m_item.dto.permission == ownerPermission) {
        auto *divider = new QFrame(content);
        divider->setObjectName(QStringLiteral("sharingDivider"));
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        column->addWidget(divider);
        column->addWidget(new VaultSharing(m_store, m_item, content));
    }

    // Set after the column is complete, because QScrollArea expects the widget's layout to be in
    // place by then.
    scroll->setWidget(content);
    // Gives the buttons their first icons and tooltips and the password row its mask.
    refreshButtons();
    Shade::refresh(this);
}

VaultItemView::~VaultItemView() = default;

// Builds the title, the sharing line and the buttons that the permission allows. "view" gets only
// the removal, "edit" gets Edit and the removal, and "owner" gets Edit and Delete.
QWidget *VaultItemView::buildHeader(QWidget *parent)
{
    const VaultSecret &secret = m_item.secret;
    const QString &permission = m_item.dto.permission;
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto *name = new QLabel(secret.name, header);
    name->setObjectName(QStringLiteral("itemName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    QLabel *sharing = itemCaption(sharingLine(m_item.dto), header);
    sharing->setObjectName(QStringLiteral("sharingLine"));
    titles->addWidget(name);
    titles->addWidget(sharing);
    row->addLayout(titles, 1);

    if (permission != viewPermission) {
        auto *edit = new QPushButton(QStringLiteral("Edit"), header);
        edit->setObjectName(QStringLiteral("edit"));
        connect(edit, &QPushButton::clicked, this, [this] {
            if (m_edit)
                m_edit();
        });
        row->addWidget(edit, 0, Qt::AlignTop);
    }
    ConfirmingButton *finishing = nullptr;
    if (permission == ownerPermission) {
        // The owner's button deletes the item for everyone, the other one gives up only the user's
        // own access. Both end in finish(), told apart by its argument.
        finishing = new ConfirmingButton(QStringLiteral("Delete"), QStringLiteral("Delete ") + secret.name + u'?',
                                         QStringLiteral("It is deleted for everyone it is shared with."),
                                         QStringLiteral("Delete item"), [this] { return finish(true); }, header);
        finishing->setObjectName(QStringLiteral("delete"));
    } else {
        finishing = new ConfirmingButton(
            QStringLiteral("Remove from my vault"), QStringLiteral("Remove ") + secret.name + QStringLiteral(" from your vault?"),
            m_item.dto.owner.name + QStringLiteral(" keeps it and can share it with you again."), QStringLiteral("Remove"),
            [this] { return finish(false); }, header);
        finishing->setObjectName(QStringLiteral("leave"));
    }
    row->addWidget(finishing, 0, Qt::AlignTop);
    return header;
}

// Lays out a caption over a one-line value, with the buttons at the right in the order given.
// `name` becomes the value label's object name, by which addCredentials() finds the password
// label.
QWidget *VaultItemView::field(QWidget *parent, const QString &name, const QString &label, const QString &value,
                              bool mono, const QList<QWidget *> &actions)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(itemCaption(label, row));
    auto *text = new OneLineLabel(value, row);
    text->setObjectName(name);
    // Shortening in the middle keeps both ends of a long address or username readable.
    text->setElideMode(Qt::ElideMiddle);
    text->setFont(mono ? Theme::monospaced(Theme::TextStyle::body) : Theme::font(Theme::TextStyle::body));
    texts->addWidget(text);
    line->addLayout(texts, 1);
    for (QWidget *action : actions) {
        // The buttons were created under the content widget; from here the row owns them and they
        // are destroyed with it.
        action->setParent(row);
        line->addWidget(action, 0, Qt::AlignVCenter);
    }
    return row;
}

QToolButton *VaultItemView::imageButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    return button;
}

// `help` is the tooltip at rest and `copiedHelp` the one after a copy. The icon is not set here
// but by refreshButtons(), which goes through m_copyButtons.
QToolButton *VaultItemView::copyButton(QWidget *parent, const QString &key, const QString &help,
                                       const QString &copiedHelp, const QString &accessible)
{
    QToolButton *button = imageButton(parent, QStringLiteral("copy_") + key);
    button->setAccessibleName(accessible);
    connect(button, &QToolButton::clicked, this, [this, key] { copyValue(key); });
    // The key must be unique within the view: a second button under the same key would replace
    // this entry and no longer be refreshed.
    m_copyButtons.insert(key, CopyButton {button, help, copiedHelp});
    return button;
}

void VaultItemView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The shaded colours come from the palette, so they are worked out again when it changes, for
    // example on a switch to dark mode.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

void VaultItemView::copyValue(const QString &key)
{
    const VaultSecret &secret = m_item.secret;
    // Copying the password is reported to the store together with the item's id; copying the
    // username or the link is not.
    if (key == passwordKey) {
        m_store.copy(secret.password);
        m_store.revealed(m_item.dto.id, QStringLiteral("copied password"));
    } else {
        // Any key other than the two names means the link, so a new copy button needs its own case
        // here.
        m_store.copy(key == usernameKey ? secret.username : secret.url);
    }
    flash(key);
}

// The code comes as a parameter because it changes with time; the row passes the one to copy.
// There is no flash, since the code row is not in m_copyButtons.
void VaultItemView::copyCode(const QString &code)
{
    m_store.copy(code);
    m_store.revealed(m_item.dto.id, QStringLiteral("copied code"));
}

void VaultItemView::reveal()
{
    // Tested before the toggle: false means that the password is about to be shown. Hiding it
    // again is not reported.
    if (!m_show)
        m_store.revealed(m_item.dto.id, passwordKey);
    m_show = !m_show;
    refreshButtons();
}

// Only one value is marked at a time. Copy the username at 0 s and the password at 1 s: the first
// timer fires at 2 s, finds the password's key and does nothing, and the second clears the mark at
// 3 s.
void VaultItemView::flash(const QString &key)
{
    m_copied = key;
    refreshButtons();
    // A later copy of another value keeps its own check mark.
    m_clock.timers->after(2s, [self = QPointer<VaultItemView>(this), key] {
        if (!self || self->m_copied != key)
            return;
        self->m_copied.reset();
        self->refreshButtons();
    });
}

// Derives the look of the buttons and the password text from m_copied and m_show alone, so those
// two are set first and this is called after each change.
void VaultItemView::refreshButtons()
{
    for (auto entry = m_copyButtons.cbegin(); entry != m_copyButtons.cend(); ++entry) {
        // An empty m_copied equals no key, so all buttons then show the copy icon.
        const bool flashing = m_copied == entry.key();
        Icons::apply(entry->button, flashing ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
        entry->button->setToolTip(flashing ? entry->copiedHelp : entry->help);
    }
    const QString help = m_show ? QStringLiteral("Hide password") : QStringLiteral("Show password");
    Icons::apply(m_reveal, m_show ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    m_reveal->setToolTip(help);
    m_reveal->setAccessibleName(help);
    // The mask has a fixed number of bullets, so it does not give away the password's length.
    m_passwordText->setText(m_show ? m_item.secret.password : QString(maskLength, QChar(0x2022)));
}

// None hides the line; a text shows it below the fields.
void VaultItemView::setProblem(const std::optional<QString> &problem)
{
    m_problem = problem;
    m_problemText->setText(problem.value_or(QString()));
    m_problemText->setVisible(problem.has_value());
}

// Runs the delete for the owner or the leave for anyone else, after ConfirmingButton has asked.
QCoro::Task<> VaultItemView::finish(bool owned)
{
    const QPointer<VaultItemView> self(this);
    // Clears the text of an earlier attempt, so it is not taken for the result of this one.
    setProblem(std::nullopt);
    const QPointer<VaultStore> store(&m_store);
    // A copy that lives in the coroutine, because the view and its item may be gone before the
    // request ends.
    const QString id = m_item.dto.id;
    QCoro::Task<ActionOutcome> running = owned ? outcomeOf(store, &VaultStore::remove, id)
                                               : outcomeOf(store, &VaultStore::leave, id);
    const ActionOutcome outcome = co_await std::move(running);
    // The reload after a delete may already have replaced this view; then there is nobody to tell.
    if (!self)
        co_return;
    // The callback may lead to this view being replaced, so nothing after it touches a member.
    if (outcome.done) {
        if (m_deleted)
            m_deleted();
    } else if (outcome.failure) {
        // An outcome that is neither done nor has a failure text changes nothing in the view.
        setProblem(outcome.failure);
    }
}
