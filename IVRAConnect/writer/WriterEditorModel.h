// WriterEditorModel: one open text document while it is edited. Every change passes through it:
// typing arrives through typed(), structural edits through apply(), and the editor's keyboard
// rules live here, asked by each block's text view before it handles a key itself. Each block
// carries a revision that changes only when the model replaces its content from outside its text
// view, so a structural edit reloads only the blocks it touched. Main thread only; knows nothing
// of the network.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "service/Timers.h"
#include "writer/WriterEdits.h"
#include "writer/WriterRecords.h"

class QKeyEvent;
class WriterTextView;

// One block as the editor holds it.
struct WriterItem {
    WriterBlock b;
    qint64 rev = 0;  // a new number whenever the model replaces the block from outside its view

    friend bool operator==(const WriterItem &, const WriterItem &) = default;
};

class WriterEditorModel : public QObject {
    Q_OBJECT

public:
    // Offsets count UTF-16 units of the block's text.
    struct Selection {
        QString id;
        qsizetype start = 0;
        qsizetype end = 0;
        friend bool operator==(const Selection &, const Selection &) = default;
    };
    struct LinkForm {
        QString id;
        qsizetype start = 0;
        qsizetype end = 0;
        QString href;  // the address being edited
        friend bool operator==(const LinkForm &, const LinkForm &) = default;
    };

    // The pause after the last change before the word count follows.
    static constexpr std::chrono::milliseconds wordDelay {300};
    // The longest link address accepted, in UTF-16 units.
    static constexpr qsizetype linkLimit = 2000;

    // Items get the revisions 1, 2, 3, … in order. Without `timers` the word count waits on real time.
    WriterEditorModel(const QString &title, const QList<WriterBlock> &blocks, Timers *timers = nullptr,
                      QObject *parent = nullptr);
    ~WriterEditorModel() override;

    const QList<WriterItem> &items() const { return m_items; }
    // The blocks of items(), in order, without revisions.
    QList<WriterBlock> blocks() const;
    const QString &title() const { return m_title; }
    // The document screens write the title and then call changed().
    void setTitle(const QString &title);
    const std::optional<QString> &activeId() const { return m_activeId; }
    // The text type of the active block; none without one or when it has left the document.
    std::optional<WriterTextType> activeType() const;
    const std::optional<QString> &hint() const { return m_hint; }
    const std::optional<LinkForm> &link() const { return m_link; }
    // Cancel and Escape close the form with none.
    void setLink(const std::optional<LinkForm> &link);
    // An edit of the form's address; dropped while no form is open.
    void setLinkHref(const QString &href);
    const std::optional<QString> &linkError() const { return m_linkError; }
    qint64 words() const { return m_words; }
    const std::optional<QString> &scrollTarget() const { return m_scrollTarget; }
    // The editor view clears the target after scrolling.
    void clearScrollTarget();
    const std::optional<Selection> &selection() const { return m_selection; }

    // Called after every change of the text or the title; does nothing until set.
    void setOnChange(std::function<void()> action) { m_onChange = std::move(action); }
    // Called for Ctrl+S.
    void setOnSaveNow(std::function<void()> action) { m_onSaveNow = std::move(action); }

    // The one way structural edits enter: unchanged blocks keep their revisions, changed and new
    // ones get new revisions, missing ones are gone; then the caret target, then changed().
    // None does nothing.
    void apply(const std::optional<WriterEditResult> &result);
    // One block's content as its text view now holds it (runs for a text block, the text for a
    // code block). Keeps the revision, since the view already shows it.
    void typed(const QString &id, const std::optional<QList<WriterRun>> &runs, const std::optional<QString> &code);
    // Calls the change action and restarts the word count.
    void changed();

    // The view's selection becomes the model's; the hint goes.
    void selected(WriterTextView *view);
    // Held weakly; a waiting caret target for the block is placed on the next turn.
    void registerView(const QString &id, WriterTextView *view);
    // Only when `view` is the one registered for the id.
    void unregisterView(const QString &id, WriterTextView *view);

    // The editing keys and the Ctrl shortcuts; true when handled, and the view then does nothing
    // more with the key. Both refuse while the view has uncommitted input-method text.
    bool handleKey(WriterTextView *view, const QKeyEvent *event);
    bool handleShortcut(WriterTextView *view, const QKeyEvent *event);
    // Whether handleShortcut() would take the key, without doing anything; the view claims such
    // keys before the window's own shortcuts see them.
    bool acceptsShortcut(const WriterTextView *view, const QKeyEvent *event) const;

    // The toolbar's operations.
    void setType(WriterTextType type);
    void applyMark(const QString &mark);
    void openLink();
    void applyLink();
    void removeLink();

    static QString clickIntoParagraphHint();
    static QString selectTextHint();
    static QString selectLinkTextHint();
    static QString linkRefusedMessage();

Q_SIGNALS:
    // items() changed: blocks came, went or were replaced (revisions may have changed).
    void itemsChanged();
    // One block's content changed by typing in its own view; its revision is unchanged.
    void itemTyped(const QString &id);
    void titleChanged();
    void activeIdChanged();
    void hintChanged();
    void linkChanged();
    void linkErrorChanged();
    void wordsChanged();
    void scrollTargetChanged();
    void selectionChanged();

private:
    enum class Shortcut { bold, italic, underline, strike, link, save, paragraph, h1, h2, h3, numbered, bullet };
    std::optional<Shortcut> shortcutFor(const WriterTextView *view, const QKeyEvent *event) const;
    qsizetype indexOf(const QString &id) const;
    void focus(const WriterFocus &target);
    void scheduleFocus();
    void applyFocus();
    bool focusBlock(qsizetype index, int step);
    void softBreak(const QString &id, qsizetype start, qsizetype end);
    void setHint(const std::optional<QString> &hint);
    void setLinkError(const std::optional<QString> &error);
    void setActiveId(const QString &id);
    void relink(const std::optional<QString> &href);

    QList<WriterItem> m_items;
    QString m_title;
    std::optional<QString> m_activeId;
    std::optional<QString> m_hint;
    std::optional<LinkForm> m_link;
    std::optional<QString> m_linkError;
    qint64 m_words = 0;
    std::optional<QString> m_scrollTarget;
    std::optional<Selection> m_selection;
    std::optional<WriterFocus> m_focusNext;
    qint64 m_revSeq = 0;
    QHash<QString, QPointer<WriterTextView>> m_views;
    std::unique_ptr<Timers> m_ownTimers;
    Timers &m_timers;
    Timers::Id m_wordTask = 0;
    bool m_focusScheduled = false;
    std::function<void()> m_onChange = [] {};
    std::function<void()> m_onSaveNow = [] {};
};
