// DetailsPanel: layout, the record it follows, the about and actions sections and their
// requests.
#include "chat/DetailsPanel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QToolButton>

#include "chat/AddPeople.h"
#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "chat/ConversationBits.h"
#include "service/APIError.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Avatar.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Shade.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

namespace {

// The figure is written out, so it has to change together with photoLimit.
const QString photoTooBigText = QStringLiteral("Photos can be up to 5 MB.");

// Auto-default is off so that, inside a dialog, Return does not press one of these buttons merely
// because it has the focus.
QPushButton *smallPanelButton(const QString &title, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(Theme::font(Theme::TextStyle::callout));
    button->setAutoDefault(false);
    return button;
}

// Only a public channel can be joined again without help. Private channels and every other kind of
// conversation get the second text. The result is also part of the key in refreshActions(), so a
// channel that turns private gets a new button with the right warning.
QString leaveConfirmationText(const Conversation &conversation)
{
    if (conversation.kind == ConversationKind::channel && !conversation.isPrivateChannel())
        return QStringLiteral("You can join it again from Browse channels.");
    return QStringLiteral("An admin will have to add you again.");
}

} // namespace

const QStringList &DetailsPanel::photoTypes()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList types {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                    QStringLiteral("image/webp"), QStringLiteral("image/gif")};
    return types;
}

// Builds the sections first and fills them with refresh() at the end, which uses their widgets
// unchecked. Without a navigation there is no store either: the panel then shows the record it was
// given and follows no changes.
DetailsPanel::DetailsPanel(ChatNavigation *navigation, Conversation conversation, std::function<void()> onClose,
                           QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_chat(navigation ? navigation->chat() : nullptr),
      m_conversation(std::move(conversation)), m_onClose(std::move(onClose)),
      m_images(navigation && navigation->images() ? navigation->images() : ImageCache::shared())
{
    setObjectName(QStringLiteral("detailsPanel"));

    // Has no parent yet; the scroll area takes ownership in setWidget().
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("detailsContent"));
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(16, 16, 16, 16);
    sections->setSpacing(14);
    sections->addWidget(buildAbout());
    sections->addWidget(ConversationBits::divider(Qt::Horizontal, content));
    sections->addWidget(buildPeople());
    sections->addWidget(ConversationBits::divider(Qt::Horizontal, content));
    sections->addWidget(buildActions());
    sections->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The host's background shows through (setWidget had the content fill its own).
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(ConversationBits::divider(Qt::Horizontal, this));
    column->addWidget(scroll, 1);

    if (m_chat) {
        // The record can come from the stored details or from the conversation list, so changes to
        // either lead to follow(). The details signal names a conversation and is filtered by id.
        // The list signal is not, and follow() itself finds out whether this record changed.
        connect(m_chat, &ChatStore::detailsChanged, this, [this](const QString &id) {
            if (id == m_conversation.id)
                follow();
        });
        connect(m_chat, &ChatStore::conversationsChanged, this, &DetailsPanel::follow);
        // Presence goes straight to the rows, with no refresh of the panel. A member the store has
        // no presence for gets no status at all, where value() alone would give a default one that
        // looks like a real answer.
        connect(m_chat, &ChatStore::presenceChanged, this, [this] {
            for (MemberRow *row : std::as_const(m_rows))
                row->setStatus(m_chat->presence().contains(row->member().userId)
                                   ? std::optional(m_chat->presence().value(row->member().userId))
                                   : std::nullopt);
        });
    }
    // Avatar, action buttons, texts and the visibility of each optional row are first set here.
    refresh();
}

QWidget *DetailsPanel::buildHeader()
{
    auto *header = new QWidget(this);
    header->setFixedHeight(44);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 10, 0);
    auto *title = new QLabel(QStringLiteral("Details"), header);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    auto *close = ConversationBits::symbolButton(QStringLiteral("xmark"), QStringLiteral("Close details"), header);
    close->setObjectName(QStringLiteral("closeDetails"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    // Escape anywhere in the panel closes it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Goes through the button, so the key and the click share one way of closing.
    connect(escape, &QShortcut::activated, close, &QToolButton::click);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(close);
    return header;
}

// The buttons that change and remove the conversation's photo.
QWidget *DetailsPanel::buildPhotoRow(QWidget *parent)
{
    // refresh() shows this row to admins only, and the Remove button in it only while there is a
    // photo. refreshAvatar() also relies on the row's parent to find the widget the avatar belongs
    // in.
    m_photoRow = new QWidget(parent);
    auto *photoButtons = new QHBoxLayout(m_photoRow);
    photoButtons->setContentsMargins(0, 0, 0, 0);
    photoButtons->setSpacing(6);
    QPushButton *change = smallPanelButton(QStringLiteral("Change photo"), "changePhoto", m_photoRow);
    m_removePhoto = smallPanelButton(QStringLiteral("Remove"), "removePhoto", m_photoRow);
    connect(change, &QPushButton::clicked, this, &DetailsPanel::pickPhoto);
    connect(m_removePhoto, &QPushButton::clicked, this, &DetailsPanel::removePhoto);
    photoButtons->addWidget(change);
    photoButtons->addWidget(m_removePhoto);
    return m_photoRow;
}

// The name and topic fields with their Save and Cancel buttons, shown while renaming.
QWidget *DetailsPanel::buildRenameForm(QWidget *parent)
{
    // The form is built once and then shown or hidden. startRenaming() fills the fields each time,
    // so text left from a cancelled edit does not come back.
    m_renameForm = new QWidget(parent);
    m_renameForm->setObjectName(QStringLiteral("renameForm"));
    auto *form = new QVBoxLayout(m_renameForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    m_name = new QLineEdit(m_renameForm);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_topic = new QLineEdit(m_renameForm);
    m_topic->setObjectName(QStringLiteral("topicField"));
    m_topic->setPlaceholderText(QStringLiteral("Topic"));
    auto *formButtons = new QHBoxLayout;
    formButtons->setSpacing(6);
    QPushButton *save = smallPanelButton(QStringLiteral("Save"), "saveRename", m_renameForm);
    // A default button answers Return only inside a dialog, which is why the fields are connected
    // to saving as well.
    save->setDefault(true);
    QPushButton *cancel = smallPanelButton(QStringLiteral("Cancel"), "cancelRename", m_renameForm);
    connect(save, &QPushButton::clicked, this, &DetailsPanel::saveRenaming);
    connect(cancel, &QPushButton::clicked, this, &DetailsPanel::cancelRenaming);
    // Return in either field saves, as the default button would.
    connect(m_name, &QLineEdit::returnPressed, this, &DetailsPanel::saveRenaming);
    connect(m_topic, &QLineEdit::returnPressed, this, &DetailsPanel::saveRenaming);
    formButtons->addStretch(1);
    formButtons->addWidget(save);
    formButtons->addWidget(cancel);
    formButtons->addStretch(1);
    form->addWidget(m_name);
    form->addWidget(m_topic);
    form->addLayout(formButtons);
    return m_renameForm;
}

// The conversation's name, centred, with the button that starts renaming.
QWidget *DetailsPanel::buildTitleRow(QWidget *parent)
{
    m_titleRow = new QWidget(parent);
    auto *titleLine = new QHBoxLayout(m_titleRow);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(4);
    m_title = new QLabel(m_titleRow);
    m_title->setObjectName(QStringLiteral("detailsTitle"));
    // Plain text, so a name that contains HTML tags is shown as typed and not rendered.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_rename = ConversationBits::symbolButton(QStringLiteral("pencil"), QStringLiteral("Rename"), m_titleRow);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    m_rename->setIconSize(QSize(14, 14));
    connect(m_rename, &QToolButton::clicked, this, &DetailsPanel::startRenaming);
    // The stretches on both sides keep the name and the pencil together in the middle. Without
    // them the row's spare width would be shared out between the two.
    titleLine->addStretch(1);
    titleLine->addWidget(m_title, 0);
    titleLine->addWidget(m_rename, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    return m_titleRow;
}

// Whether the channel is public or private, as a symbol and a caption.
QWidget *DetailsPanel::buildVisibilityRow(QWidget *parent)
{
    m_visibilityRow = new QWidget(parent);
    m_visibilityRow->setObjectName(QStringLiteral("visibility"));
    auto *visibility = new QHBoxLayout(m_visibilityRow);
    visibility->setContentsMargins(0, 0, 0, 0);
    visibility->setSpacing(4);
    // Symbol and text are left empty here: refresh() sets the caption and paintSymbols() draws the
    // symbol, since its colour depends on the palette.
    m_visibilitySymbol = new QLabel(m_visibilityRow);
    m_visibilitySymbol->setObjectName(QStringLiteral("visibilitySymbol"));
    m_visibilityText = new QLabel(m_visibilityRow);
    m_visibilityText->setObjectName(QStringLiteral("visibilityText"));
    m_visibilityText->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(m_visibilityText, Shade::secondary);
    visibility->addWidget(m_visibilitySymbol, 0, Qt::AlignVCenter);
    visibility->addWidget(m_visibilityText, 0, Qt::AlignVCenter);
    return m_visibilityRow;
}

QWidget *DetailsPanel::buildAbout()
{
    auto *about = new QWidget(this);
    about->setObjectName(QStringLiteral("about"));
    // Kept as a member because refreshAvatar() puts each new avatar at the top of this column.
    m_aboutColumn = new QVBoxLayout(about);
    m_aboutColumn->setContentsMargins(0, 0, 0, 0);
    m_aboutColumn->setSpacing(8);

    m_topicLabel = new QLabel(about);
    m_topicLabel->setObjectName(QStringLiteral("topic"));
    m_topicLabel->setTextFormat(Qt::PlainText);
    m_topicLabel->setFont(Theme::font(Theme::TextStyle::callout));
    m_topicLabel->setAlignment(Qt::AlignCenter);
    m_topicLabel->setWordWrap(true);
    Shade::set(m_topicLabel, Shade::secondary);

    m_errorText = new ErrorText(QString(), about);
    m_errorText->setObjectName(QStringLiteral("detailsError"));

    // The avatar goes first, in refreshAvatar().
    m_aboutColumn->addWidget(buildPhotoRow(about), 0, Qt::AlignHCenter);
    m_aboutColumn->addWidget(buildRenameForm(about));
    m_aboutColumn->addWidget(buildTitleRow(about));
    m_aboutColumn->addWidget(m_topicLabel);
    m_aboutColumn->addWidget(buildVisibilityRow(about), 0, Qt::AlignHCenter);
    m_aboutColumn->addWidget(m_errorText);
    return about;
}

// Makes just the empty column. The buttons carry the conversation's title and depend on the user's
// role, so refreshActions() creates them and replaces them when those change.
QWidget *DetailsPanel::buildActions()
{
    auto *actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("actions"));
    m_actionsColumn = new QVBoxLayout(actions);
    m_actionsColumn->setContentsMargins(0, 0, 0, 0);
    m_actionsColumn->setSpacing(4);
    return actions;
}

// Runs one request and shows how it ended. A failure goes to the error row; on success the old
// error is cleared first and then `done` is called. An outcome that is neither done nor failed
// changes nothing, so an earlier error stays on show.
QCoro::Task<> DetailsPanel::run(Action action, std::function<void()> done)
{
    // The panel can be deleted while the request is under way. After the co_await no member may be
    // touched before this pointer has been checked.
    const QPointer<DetailsPanel> self(this);
    const ActionOutcome outcome = co_await outcomeOf(std::move(action));
    if (!self || (!outcome.done && !outcome.failure))
        co_return;
    setError(outcome.failure);
    if (outcome.done && done)
        done();
}

// The error is kept as well as shown, because refresh() applies it again. With no error the row is
// hidden, so it takes no space in the column.
void DetailsPanel::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
}

// Leaves or deletes the conversation, then closes the panel and moves away from it. It uses no
// panel members and takes its arguments by value: they live in the coroutine's frame and stay
// valid even if closing destroys the panel.
QCoro::Task<> DetailsPanel::goAway(QPointer<ChatStore> chat, QPointer<ChatNavigation> navigation, Departure departure,
                                   QString id, std::function<void()> onClose)
{
    if (!chat)
        co_return;
    // Either ChatStore::leaveConversation or ChatStore::deleteConversation. If it throws, the
    // steps below are skipped, so the panel stays open and run() can show the failure.
    co_await std::invoke(departure, chat.get(), id);
    if (onClose)
        onClose();
    // Checked only now, since the navigation may have gone during the request.
    if (navigation)
        navigation->go(std::nullopt);
}

// ---- About -------------------------------------------------------------------------------------

void DetailsPanel::startRenaming()
{
    m_name->setText(m_conversation.name);
    m_topic->setText(m_conversation.topic);
    m_renaming = true;
    refresh();
    // Comes after refresh(), which has made the form visible.
    m_name->setFocus();
}

// Also the last step of a successful save. The typed text stays in the hidden fields until
// renaming starts again.
void DetailsPanel::cancelRenaming()
{
    m_renaming = false;
    refresh();
}

// The form stays open while the request runs and closes only when it succeeds, so after a failure
// the text is still there to correct or send again. The name is passed on exactly as typed, even
// when it is empty.
void DetailsPanel::saveRenaming()
{
    if (!m_renaming)
        return;
    // The name as typed, and for a channel the topic too.
    std::optional<QString> topic;
    // A group leaves the topic unset, which is different from an empty one: a channel whose topic
    // field was cleared sends an empty string.
    if (m_conversation.kind == ConversationKind::channel)
        topic = m_topic->text();
    // The task is not awaited. A QCoro coroutine starts at once and runs to its end even when its
    // task object is dropped, so letting `running` go out of scope does not stop the request.
    QCoro::Task<> running = run(operation(&ChatStore::rename, m_conversation.id, m_name->text(), topic),
                                [this] { cancelRenaming(); });
    Q_UNUSED(running);
}

// Judges by the extension alone and does not look at the contents: `cat.jpg` gives image/jpeg. A
// missing or unknown extension yields Qt's default type, which says nothing about the image, so
// PNG is sent in its place.
QByteArray DetailsPanel::photoType(const QString &fileName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QByteArrayLiteral("image/png");
    return type.name().toUtf8();
}

// Sends the chosen file as the new photo. Cancelling, or a file that cannot be opened or read,
// ends it without a message; only a file that is too big is reported.
void DetailsPanel::pickPhoto()
{
    const std::optional<QUrl> picked = SuiteFiles::pick(photoTypes(), this);
    if (!picked)
        return;
    QFile file(picked->toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file over the limit is refused before it is read.
    if (file.size() > photoLimit) {
        setError(photoTooBigText);
        return;
    }
    // The size is tested again after reading, because the file may have grown since the first
    // check. Asking for one byte more than the limit shows the difference: if the limit were 10, a
    // file of 10 bytes returns 10 and passes, while a longer one returns 11 and is refused. No
    // more than that is held in memory.
    const QByteArray bytes = file.read(photoLimit + 1);
    if (file.error() != QFileDevice::NoError)
        return;
    if (bytes.size() > photoLimit) {
        setError(photoTooBigText);
        return;
    }
    const QByteArray type = photoType(QFileInfo(file.fileName()).fileName());
    QCoro::Task<> running = run(operation(&ChatStore::setPhoto, m_conversation.id, bytes, type));
    Q_UNUSED(running);
}

// There is nothing to do on success: the avatar and the Remove button change when follow() picks
// up the new record from the store.
void DetailsPanel::removePhoto()
{
    QCoro::Task<> running = run(operation(&ChatStore::removePhoto, m_conversation.id));
    Q_UNUSED(running);
}

// ---- Actions -----------------------------------------------------------------------------------

QCoro::Task<> DetailsPanel::leave()
{
    const QPointer<ChatStore> chat = m_chat;
    const QPointer<ChatNavigation> navigation = m_navigation;
    return run(std::bind(&DetailsPanel::goAway, chat, navigation, &ChatStore::leaveConversation, m_conversation.id,
                         m_onClose));
}

// Takes the same path as leave() with another store method, so the panel closes only after the
// deletion has succeeded.
QCoro::Task<> DetailsPanel::deleteConversation()
{
    const QPointer<ChatStore> chat = m_chat;
    const QPointer<ChatNavigation> navigation = m_navigation;
    return run(std::bind(&DetailsPanel::goAway, chat, navigation, &ChatStore::deleteConversation, m_conversation.id,
                         m_onClose));
}

// ---- Showing the record ------------------------------------------------------------------------

void DetailsPanel::follow()
{
    if (!m_chat)
        return;
    std::optional<Conversation> stored;
    const auto details = m_chat->details().constFind(m_conversation.id);
    if (details != m_chat->details().cend())
        stored = *details;
    else if (const auto &list = m_chat->conversations())
        for (const Conversation &entry : *list)
            if (entry.id == m_conversation.id) {
                stored = entry;
                break;
            }
    // A conversation that is gone (left, deleted) keeps its last record until the panel closes.
    if (!stored || *stored == m_conversation)
        return;
    m_conversation = *stored;
    refresh();
}

// Brings every section in line with the record and with the renaming, adding and error states. It
// may run at any time, also during an edit, so it leaves the text in the name and topic fields
// alone. Most widgets are updated in place; the avatar and the action buttons are replaced only
// when something they show has changed.
void DetailsPanel::refresh()
{
    const bool admin = isAdmin();
    const bool channel = m_conversation.kind == ConversationKind::channel;

    refreshAvatar();
    m_photoRow->setVisible(admin);
    // An address that is set but empty counts as no photo.
    m_removePhoto->setVisible(m_conversation.avatarUrl && !m_conversation.avatarUrl->isEmpty());
    m_renameForm->setVisible(m_renaming);
    m_name->setPlaceholderText(channel ? QStringLiteral("Channel name") : QStringLiteral("Group name"));
    m_topic->setVisible(channel);
    m_titleRow->setVisible(!m_renaming);
    m_title->setText(m_conversation.title());
    m_rename->setVisible(admin);
    m_topicLabel->setText(m_conversation.topic);
    m_topicLabel->setVisible(!m_renaming && !m_conversation.topic.isEmpty());
    m_visibilityRow->setVisible(channel);
    m_visibilityText->setText(m_conversation.isPrivateChannel() ? QStringLiteral("Private: only members can find it")
                                                                : QStringLiteral("Public: anyone on the team can join"));
    // Shows or hides the row again from the stored error, so a refresh does not lose a message.
    setError(m_error);

    m_membersTitle->setText(membersTitle(m_conversation.memberCount));
    m_addToggle->setVisible(admin);
    ConversationBits::setSymbol(m_addToggle, m_adding ? QStringLiteral("xmark") : QStringLiteral("person.badge.plus"),
                                m_adding ? QStringLiteral("Done adding people") : QStringLiteral("Add people"));
    // A user who stops being an admin loses the section at once, although m_adding stays set. If
    // the role comes back, the section does too.
    const bool addingShown = m_adding && admin;
    if (addingShown && !m_addPeople) {
        m_addPeople = new AddPeople(m_chat, m_conversation, m_images, m_memberRows->parentWidget());
        // Index 1 places it directly below the first row of the people section.
        m_peopleColumn->insertWidget(1, m_addPeople);
        m_addPeople->show();
    } else if (!addingShown && m_addPeople) {
        // Deletion waits for the event loop, so the section is hidden first and does not linger on
        // screen. Clearing the pointer lets a later refresh create a new one.
        m_addPeople->hide();
        m_addPeople->deleteLater();
        m_addPeople = nullptr;
    }
    if (m_addPeople)
        m_addPeople->setConversation(m_conversation);
    refreshMembers();
    refreshActions();
    // Comes last because refreshActions() may just have created buttons that still need their
    // colours.
    paintSymbols();
}

// Replaces the avatar only when its name, photo address or kind differs, so other changes to the
// record do not load and draw the image again.
void DetailsPanel::refreshAvatar()
{
    const auto kind = ConversationBits::avatarKind(m_conversation);
    // The null character keeps the parts apart: without a separator, `ab` with `c` and `a` with
    // `bc` would give the same key.
    const QString key = QStringList {m_conversation.name, m_conversation.avatarUrl.value_or(QString()),
                                     QString::number(int(kind))}
                            .join(QChar(0));
    if (m_avatar && key == m_avatarKey)
        return;
    // Null on the first call, which delete accepts. Deleting the widget also takes it out of the
    // layout, so the new one can go in at index 0.
    delete m_avatar;
    m_avatar = new ConversationAvatar(m_conversation.name, m_conversation.avatarUrl, kind, 64, std::nullopt, m_images,
                                      m_photoRow->parentWidget());
    m_avatar->setObjectName(QStringLiteral("detailsAvatar"));
    m_aboutColumn->insertWidget(0, m_avatar, 0, Qt::AlignHCenter);
    m_avatar->show();
    m_avatarKey = key;
}

// The buttons receive their texts when they are made, so a new title or role calls for new
// buttons. The key holds everything they depend on; while it stays the same, the existing ones are
// left alone, with any confirmation in progress.
void DetailsPanel::refreshActions()
{
    const QString title = m_conversation.title();
    const bool channel = m_conversation.kind == ConversationKind::channel;
    const QString key = QStringList {title, leaveConfirmationText(m_conversation), isAdmin() ? QStringLiteral("admin") : QString(),
                                     channel ? QStringLiteral("channel") : QString()}
                            .join(QChar(0));
    // The key has four parts and so three separators even when parts are empty. It can never equal
    // an empty m_actionsKey, and the first call always builds the buttons.
    if (key == m_actionsKey)
        return;
    m_actionsKey = key;
    // A refresh can arrive while one of these buttons is still handling its own click, so they are
    // hidden now and deleted from the event loop.
    for (ConfirmingButton *button : {m_leave, m_delete})
        if (button) {
            button->hide();
            button->deleteLater();
        }
    m_leave = new ConfirmingButton(QStringLiteral("Leave…"), QStringLiteral("Leave %1?").arg(title),
                                   leaveConfirmationText(m_conversation), QStringLiteral("Leave"), [this] { return leave(); },
                                   m_actionsColumn->parentWidget());
    m_leave->setObjectName(QStringLiteral("leave"));
    // Stays null for everyone but admins; the loop below and paintSymbols() test for that.
    m_delete = nullptr;
    if (isAdmin()) {
        m_delete = new ConfirmingButton(channel ? QStringLiteral("Delete channel…") : QStringLiteral("Delete group…"),
                                        QStringLiteral("Delete %1?").arg(title),
                                        QStringLiteral("Every message and file in it is deleted for everyone. This "
                                                       "cannot be undone."),
                                        QStringLiteral("Delete"), [this] { return deleteConversation(); },
                                        m_actionsColumn->parentWidget());
        m_delete->setObjectName(QStringLiteral("delete"));
    }
    // The order of this list is the order on screen, with Leave above Delete.
    for (ConfirmingButton *button : {m_leave, m_delete})
        if (button) {
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            // As wide as its text, so that it reads as a link at the section's edge.
            button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 8);
            m_actionsColumn->addWidget(button, 0, Qt::AlignLeft);
            button->show();
        }
}

// Applies whatever has its colour fixed at the time of drawing: the symbol's pixmap and the
// palettes of fields and buttons. None of these follow a theme change by themselves, so this runs
// after each refresh and again from changeEvent().
void DetailsPanel::paintSymbols()
{
    const QColor secondary = Theme::secondaryText(palette());
    const QString symbol = m_conversation.isPrivateChannel() ? QStringLiteral("lock") : QStringLiteral("globe");
    m_visibilitySymbol->setProperty("symbol", symbol);
    // The symbol is as high as a line of the caption beside it. Its pixmap is requested at the
    // screen's pixel ratio, so that it stays sharp on dense displays.
    const int side = QFontMetrics(m_visibilityText->font()).height();
    m_visibilitySymbol->setPixmap(Icons::icon(symbol, secondary).pixmap(QSize(side, side), devicePixelRatioF()));
    // Text fields stand out from the text background the panel sits on by the window colour.
    for (QLineEdit *field : findChildren<QLineEdit *>()) {
        // Starts from the field's own palette, so that only the base colour changes.
        QPalette colors = field->palette();
        colors.setColor(QPalette::Base, palette().color(QPalette::Window));
        field->setPalette(colors);
    }
    // Link-styled actions: leaving in the accent colour, deleting in red.
    if (m_leave) {
        QPalette colors = m_leave->palette();
        colors.setColor(QPalette::ButtonText, palette().color(QPalette::Highlight));
        m_leave->setPalette(colors);
    }
    if (m_delete) {
        QPalette colors = m_delete->palette();
        colors.setColor(QPalette::ButtonText, Theme::color(Theme::SystemColor::red, palette()));
        m_delete->setPalette(colors);
    }
}

// Reacts to palette changes alone. paintSymbols() sets palettes on child widgets and not on the
// panel, so it does not bring the panel back here in a loop.
void DetailsPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        paintSymbols();
    }
}
