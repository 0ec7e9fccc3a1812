// MessageActions: what the user can do with one message, offered four ways under one set of
// rules: the reaction chips under it, the small toolbar over its row, its context menu and its
// accessibility actions. React and remove go to the chat store through the row's `run`.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "chat/MessageRow.h"
#include "service/ChatRecords.h"

class AppSettings;
class EmojiPicker;

namespace MessageActions {

// The quick reactions, in this order, wherever they are offered.
const QStringList &quickReactions();

struct Action {
    enum class Kind { react, pick, reply, copy, edit, remove };
    Kind kind;
    QString emoji;  // react only
    // The toolbar's tooltip and the accessibility action's name ("React with 👍", "Add reaction",
    // "Reply", "Copy text", "Edit", "Delete").
    QString label;
    QString symbol;  // the toolbar's symbol; react shows its emoji instead
};

// The row's actions in their order: the quick reactions, the picker, Reply, then Copy text when
// the message has text, Edit when the row can edit, Delete for the sender or a moderator. None
// while the row is not actionable (deleted, pending or editing).
QList<Action> available(const MessageRow &row);
// Carries an action out on the row.
void trigger(MessageRow &row, const Action &action);

// The texts of a reaction chip: who reacted ("You" for the signed-in user, else the member's
// name, else "Someone"), and the accessible name ("👍 2, remove your reaction").
QString reactors(const Reaction &reaction, const QString &me, const QHash<QString, QString> &names);
QString accessibleName(const Reaction &reaction, bool own);

// The reactions, toolbar, menu and accessibility actions of every row; the picker remembers
// recent emoji in `settings`. Attachments are the caller's to add.
MessageRowParts parts(AppSettings *settings);

} // namespace MessageActions

// One reaction under a message: its emoji and count in a capsule, tinted when it is the user's
// own. Clicking toggles the user's reaction with that emoji.
class ReactionChip : public QAbstractButton {
    Q_OBJECT

public:
    ReactionChip(const Reaction &reaction, bool own, QWidget *parent = nullptr);

    const Reaction &reaction() const { return m_reaction; }
    bool own() const { return m_own; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Reaction m_reaction;
    bool m_own;
};

// A button of the message toolbar: an emoji or a symbol in a 26 by 24 frame that lights up under
// the pointer.
class ToolButton : public QAbstractButton {
    Q_OBJECT

public:
    // Shows `emoji` when it is not empty, else the symbol.
    ToolButton(const QString &label, const QString &symbol, const QString &emoji, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_symbol;
    QString m_emoji;
};

// The toolbar floating over a row: its actions as ToolButtons on a rounded panel with a soft
// shadow. "Add reaction" opens the emoji picker while the row is picking.
class MessageToolbar : public QWidget {
    Q_OBJECT

public:
    MessageToolbar(MessageRow &row, AppSettings *settings);
    ~MessageToolbar() override;

    EmojiPicker *picker() const;
    ToolButton *button(const QString &label) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followPicking(bool picking);

    QPointer<MessageRow> m_row;
    QPointer<AppSettings> m_settings;
    ToolButton *m_add = nullptr;
    QPointer<EmojiPicker> m_picker;
};
