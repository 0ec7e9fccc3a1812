// DetailsPanel: the column beside an open group or channel: its photo, title, topic and
// visibility, the rename form, the members with the add-people search, and leaving or deleting.
// Every change is an operation of the chat store, which keeps the record the server returns, and
// the panel shows the stored record as it changes, so it always shows the server's version.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "chat/ChatStore.h"
#include "chat/MemberRow.h"
#include "service/ChatRecords.h"

class AddPeople;
class ChatNavigation;
class ChatStore;
class ConfirmingButton;
class ConversationAvatar;
class ErrorText;
class ImageCache;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class DetailsPanel : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<>()>;

    // The largest photo accepted: 5 MB.
    static constexpr qint64 photoLimit = 5 * 1024 * 1024;
    static const QStringList &photoTypes();

    DetailsPanel(ChatNavigation *navigation, Conversation conversation, std::function<void()> onClose,
                 QWidget *parent = nullptr);

    // The record shown: the one given, then the store's as it changes.
    const Conversation &conversation() const { return m_conversation; }
    // The viewer administers the conversation.
    bool isAdmin() const { return m_conversation.isAdmin.value_or(false); }
    const std::optional<QString> &error() const { return m_error; }
    bool renaming() const { return m_renaming; }
    bool adding() const { return m_adding; }
    AddPeople *addPeople() const { return m_addPeople; }

    // Runs the action; its success clears the error line, its failure fills it. Nothing waits
    // or is disabled meanwhile, and the action ends even when the panel goes first.
    // `done` follows a success while the panel is still there.
    QCoro::Task<> run(Action action, std::function<void()> done = {});

    // The rename form: opened with the record's texts; saving sends them exactly as typed.
    void startRenaming();
    void cancelRenaming();
    void saveRenaming();
    void setAdding(bool adding);
    // Asks for a photo file and uploads it.
    void pickPhoto();
    void removePhoto();
    // What a member row's action does.
    void act(const ConversationMember &member, MemberRow::Action action);
    // Leaving and deleting, as their confirmations do.
    QCoro::Task<> leave();
    QCoro::Task<> deleteConversation();
    ConfirmingButton *leaveButton() const { return m_leave; }
    ConfirmingButton *deleteButton() const { return m_delete; }

    // The members in their order: owners first, then by name lower-cased; ties keep the record's order.
    static QList<ConversationMember> members(const Conversation &conversation);
    // "<n> MEMBERS", or "1 MEMBER".
    static QString membersTitle(qint64 count);
    // A photo's content type by its file name's extension; "image/png" when none is known.
    static QByteArray photoType(const QString &fileName);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildAbout();
    QWidget *buildPhotoRow(QWidget *parent);
    QWidget *buildRenameForm(QWidget *parent);
    QWidget *buildTitleRow(QWidget *parent);
    QWidget *buildVisibilityRow(QWidget *parent);
    QWidget *buildPeople();
    QWidget *buildActions();
    void follow();
    void refresh();
    void refreshAvatar();
    void refreshMembers();
    void refreshActions();
    void paintSymbols();
    void setError(std::optional<QString> error);

    // The store's operation, with these arguments, as an action; it ends in the store whatever
    // becomes of the panel. None without a store.
    template <typename Operation, typename... Arguments>
    Action operation(Operation operation, Arguments... arguments) const
    {
        const QPointer<ChatStore> chat = m_chat;
        if (!chat)
            return {};
        return [chat, operation, arguments...] { return std::invoke(operation, chat.get(), arguments...); };
    }
    // Leaving or deleting: the store's operation (which forgets the conversation), then the
    // panel's host closes it and the chat shows none.
    using Departure = QCoro::Task<> (ChatStore::*)(QString);
    static QCoro::Task<> goAway(QPointer<ChatStore> chat, QPointer<ChatNavigation> navigation, Departure departure,
                                QString id, std::function<void()> onClose);
    QString membersKey() const;

    QPointer<ChatNavigation> m_navigation;
    QPointer<ChatStore> m_chat;
    Conversation m_conversation;
    std::function<void()> m_onClose;
    ImageCache *m_images;

    bool m_renaming = false;
    bool m_adding = false;
    std::optional<QString> m_error;

    QVBoxLayout *m_aboutColumn;
    ConversationAvatar *m_avatar = nullptr;
    QString m_avatarKey;
    QWidget *m_photoRow;
    QPushButton *m_removePhoto;
    QWidget *m_renameForm;
    QLineEdit *m_name;
    QLineEdit *m_topic;
    QWidget *m_titleRow;
    QLabel *m_title;
    QToolButton *m_rename;
    QLabel *m_topicLabel;
    QWidget *m_visibilityRow;
    QLabel *m_visibilitySymbol;
    QLabel *m_visibilityText;
    ErrorText *m_errorText;

    QLabel *m_membersTitle;
    QToolButton *m_addToggle;
    QVBoxLayout *m_peopleColumn;
    AddPeople *m_addPeople = nullptr;
    QWidget *m_memberRows;
    QList<MemberRow *> m_rows;
    QString m_membersKey;

    QVBoxLayout *m_actionsColumn;
    ConfirmingButton *m_leave = nullptr;
    ConfirmingButton *m_delete = nullptr;
    QString m_actionsKey;
};
