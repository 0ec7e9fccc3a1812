// WriterCommentsPanel: the header, the composer, the list of comments and their requests.
#include "writer/WriterCommentsPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "service/APIError.h"
#include "service/Graphemes.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Shade.h"
#include "writer/Writer.h"
#include "writer/WriterStore.h"

using namespace WriterPanelText;

namespace {

// Built once per refresh(), so that the excerpt of each row is a hash lookup and not a walk
// through the document's blocks.
QHash<QString, WriterBlock> commentBlocksById(const QList<WriterBlock> &blocks)
{
    QHash<QString, WriterBlock> byId;
    for (const WriterBlock &block : blocks)
        byId.insert(block.id, block);  // ids are unique; were they not, the last block would win
    return byId;
}

} // namespace

WriterCommentsPanel::WriterCommentsPanel(WriterStore &store, QString docId, Blocks blocks,
                                         WriterBinding<QList<WriterComment>> comments,
                                         WriterBinding<std::optional<QString>> target, bool canComment,
                                         BeforeComment beforeComment, QWidget *parent)
    : QWidget(parent), m_store(&store), m_docId(std::move(docId)), m_blocks(std::move(blocks)),
      m_comments(std::move(comments)), m_target(std::move(target)), m_canComment(canComment),
      m_beforeComment(std::move(beforeComment))
{
    // The fixed widgets are made once here, from top to bottom; afterwards refresh() and
    // refreshControls() change their text and visibility, and the comment rows alone are rebuilt.
    setObjectName(QStringLiteral("commentsPanel"));
    QVBoxLayout *column = columnOn(this, 10);
    column->addWidget(buildHeader());
    m_hint = note(QStringLiteral("Use the speech bubble beside a block to comment on it or see its comments."), this);
    m_hint->setObjectName(QStringLiteral("hint"));
    column->addWidget(m_hint);
    column->addWidget(buildComposer());
    m_readOnly = note(QStringLiteral("You can read comments but not add them."), this);
    m_readOnly->setObjectName(QStringLiteral("readOnly"));
    column->addWidget(m_readOnly);
    m_resolvedToggle = new LinkButton(QString(), this);
    m_resolvedToggle->setObjectName(QStringLiteral("resolvedToggle"));
    connect(m_resolvedToggle, &QPushButton::clicked, this, [this] { setShowResolved(!m_showResolved); });
    column->addWidget(m_resolvedToggle, 0, Qt::AlignLeft);
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problemText);
    m_rows = new QWidget(this);
    m_rowColumn = columnOn(m_rows, 10);
    // The label shares the column with the comment rows and is used again after clearRows(), so it
    // has its own object name and not "comment".
    m_empty = note(QString(), m_rows);
    m_empty->setObjectName(QStringLiteral("empty"));
    m_rowColumn->addWidget(m_empty);
    column->addWidget(m_rows);
    column->addStretch(1);
    // Must stay last: it uses the header, composer, toggle, problem text and rows made above.
    refresh();
}

QWidget *WriterCommentsPanel::buildHeader()
{
    m_header = new WriterPanelBox({QPalette::WindowText, 0.05, std::nullopt, std::nullopt, 6, false}, this);
    m_header->setObjectName(QStringLiteral("selection"));
    QVBoxLayout *column = columnOn(m_header, 4, 8);
    m_on = label(QString(), m_header, Theme::TextStyle::body, QFont::DemiBold, true);
    m_on->setObjectName(QStringLiteral("on"));
    column->addWidget(m_on);
    auto *every = new LinkButton(QStringLiteral("Show comments on every block"), m_header);
    every->setObjectName(QStringLiteral("everyBlock"));
    connect(every, &QPushButton::clicked, this, [this] { setTarget(std::nullopt); });
    column->addWidget(every, 0, Qt::AlignLeft);
    return m_header;
}

QWidget *WriterCommentsPanel::buildComposer()
{
    m_composer = new QWidget(this);
    m_composer->setObjectName(QStringLiteral("composer"));
    QVBoxLayout *column = columnOn(m_composer, 6);
    column->addWidget(label(QStringLiteral("New comment"), m_composer, Theme::TextStyle::callout));

    auto *frame = new WriterPanelBox({QPalette::WindowText, 0, std::nullopt, 0.15, 5, false}, m_composer);
    QVBoxLayout *inFrame = columnOn(frame, 0, 1);
    m_editor = new QPlainTextEdit(frame);
    m_editor->setObjectName(QStringLiteral("draft"));
    m_editor->setAccessibleName(QStringLiteral("New comment"));
    m_editor->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the button instead of putting a tab character into the comment.
    m_editor->setTabChangesFocus(true);
    m_editor->setMinimumHeight(70);
    m_editor->setFixedHeight(84);
    // Neither the editor nor its viewport paints a background, so the frame around it shows
    // through.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    inFrame->addWidget(m_editor);
    // Typing takes the same way as a call from code, so the limit holds for both.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { setDraft(m_editor->toPlainText()); });
    column->addWidget(frame);

    m_send = new QPushButton(QStringLiteral("Comment"), m_composer);
    m_send->setObjectName(QStringLiteral("send"));
    // Keeps Return in a surrounding dialog from pressing this button by default.
    m_send->setAutoDefault(false);
    connect(m_send, &QPushButton::clicked, this, [this] {
        // Runs on; its outcome shows in the panel's own state.
        QCoro::Task<> sending = submit();
        Q_UNUSED(sending);
    });
    column->addWidget(m_send, 0, Qt::AlignLeft);
    return m_composer;
}

// Cuts the text to the limit, brings the editor in line with it and then keeps it as the draft. A
// paste that makes the text 2005 characters long leaves the first 2000 in both the editor and
// m_draft.
void WriterCommentsPanel::setDraft(const QString &draft)
{
    const QString kept = Graphemes::prefix(draft, limit);
    // Written back just when it differs: setPlainText() resets the cursor and the undo history,
    // which would disturb ordinary typing.
    if (m_editor->toPlainText() != kept) {
        // Without the blocker setPlainText() would emit textChanged and enter setDraft() again
        // from within itself.
        const QSignalBlocker quiet(m_editor);
        m_editor->setPlainText(kept);
        m_editor->moveCursor(QTextCursor::End);
    }
    // An unchanged draft sends no changed(), so a listener may hand the same text back without
    // starting a loop.
    if (kept == m_draft)
        return;
    m_draft = kept;
    refreshControls();
}

void WriterCommentsPanel::setShowResolved(bool show)
{
    if (m_showResolved == show)
        return;
    m_showResolved = show;
    refresh();
}

// Writes the selection through the workspace's binding, then redraws, since the header, the
// composer and the list of rows all depend on it.
void WriterCommentsPanel::setTarget(const std::optional<QString> &target)
{
    if (m_target.set)
        m_target.set(target);
    refresh();
}

// With block "a" selected and resolved comments hidden, an open comment on "a" is listed, while a
// resolved one on "a" and an open one on "b" are not. Without a target the block test passes for
// every comment.
QList<WriterComment> WriterCommentsPanel::visible(const QList<WriterComment> &comments, bool showResolved,
                                                  const std::optional<QString> &target)
{
    QList<WriterComment> shown;
    for (const WriterComment &comment : comments)
        if ((showResolved || !comment.resolved) && (!target || *target == comment.blockId))
            shown.append(comment);
    return shown;
}

// Counts regardless of the selected block, so the number on the toggle can be larger than the
// number of rows it brings into view.
int WriterCommentsPanel::resolvedCount(const QList<WriterComment> &comments)
{
    return int(std::count_if(comments.cbegin(), comments.cend(), [](const WriterComment &c) { return c.resolved; }));
}

// The fallback text serves two cases: the id is not among the current blocks, or the block is
// there but Writer::excerpt() gives nothing for it.
QString WriterCommentsPanel::excerpt(const QHash<QString, WriterBlock> &byId, const QString &blockId)
{
    const auto found = byId.constFind(blockId);
    if (found == byId.cend())
        return QStringLiteral("Removed text");
    return Writer::excerpt(*found).value_or(QStringLiteral("Removed text"));
}

// Goes through three stages: the check before sending, the request, and the update of the shared
// list and the panel. The panel may be destroyed during either wait, so no member is touched after
// one until `self` has been tested.
QCoro::Task<> WriterCommentsPanel::submit()
{
    // Text and target are taken before the first wait, so the comment goes to the block that was
    // selected at the click even if the selection moves meanwhile.
    const QString text = m_draft.trimmed();
    const std::optional<QString> target = m_target.get ? m_target.get() : std::nullopt;
    if (!target || text.isEmpty())
        co_return;
    const QPointer<WriterCommentsPanel> self(this);
    // Disables the button through refreshControls() while the request runs. A new early return
    // after this point has to reset the flag while the panel lives, or the button stays disabled.
    m_busy = true;
    m_problem.reset();
    refreshControls();

    // A local copy, because a lambda coroutine reads its captures from the function object; the
    // member would go with the panel while the call is still suspended.
    const BeforeComment before = m_beforeComment;
    bool go = true;
    if (before) {
        try {
            go = co_await before();
        } catch (const std::exception &) {
            go = false;  // as a save that did not go through: nothing is sent
        }
    }
    if (!self)
        co_return;
    // The draft stays in the editor and no problem text is set, so the user can press the button
    // again.
    if (!go) {
        m_busy = false;
        refreshControls();
        co_return;
    }

    // What the reply needs outlives the panel: the comment exists on the server either way.
    const WriterBinding<QList<WriterComment>> comments = m_comments;
    const ActionResult<WriterComment> added =
        co_await resultOf(m_store, &WriterStore::addComment, m_docId, *target, text);
    // The list is read after the reply, not before the request, so that changes made to it in the
    // meantime are not overwritten. This comes before the test of `self` because it uses the
    // copied binding alone.
    if (added.value && comments.get && comments.set) {
        QList<WriterComment> list = comments.get();
        list.append(*added.value);
        comments.set(list);
    }
    if (!self)
        co_return;
    // Success empties the draft; a failure leaves it in place for another try and keeps the reason
    // for the problem text.
    m_busy = false;
    if (added.value)
        setDraft(QString());
    else
        m_problem = added.failure;
    refresh();
}

// Takes the comment by value: the coroutine needs its own copy, as a refresh during the request
// can remove the row whose button started it.
QCoro::Task<> WriterCommentsPanel::resolve(WriterComment comment)
{
    const QPointer<WriterCommentsPanel> self(this);
    m_problem.reset();
    refreshControls();
    const WriterBinding<QList<WriterComment>> comments = m_comments;
    // The new state is the opposite of the one the row was drawn with: a click on "Reopen" sends
    // false, a click on "Resolve" sends true.
    const ActionResult<WriterComment> updated =
        co_await resultOf(m_store, &WriterStore::setResolved, m_docId, comment.id, !comment.resolved);
    if (updated.value && comments.get && comments.set) {
        QList<WriterComment> list = comments.get();
        bool found = false;
        // The entry is found again by id in the list as it is now and replaced where it stands,
        // which keeps the order. If it has left the list during the request, nothing is written
        // back.
        for (WriterComment &entry : list)
            if (entry.id == comment.id) {
                entry = *updated.value;
                found = true;
            }
        if (found)
            comments.set(list);
    }
    if (!self)
        co_return;
    if (!updated.value)
        m_problem = updated.failure;
    // Redraws after a failure too, which brings up the problem text.
    refresh();
}

// Reads the three bindings afresh and treats a missing getter as an empty list or no selection.
// The fixed widgets are set first, then the rows are rebuilt, and refreshControls() ends it with
// changed(). A listener of changed() must not call refresh() directly, since that would recurse
// without end.
void WriterCommentsPanel::refresh()
{
    const QList<WriterComment> comments = m_comments.get ? m_comments.get() : QList<WriterComment>();
    const std::optional<QString> target = m_target.get ? m_target.get() : std::nullopt;
    const QHash<QString, WriterBlock> byId = commentBlocksById(m_blocks ? m_blocks() : QList<WriterBlock>());

    m_header->setVisible(target.has_value());
    m_on->setText(target ? QStringLiteral("On: ") + excerpt(byId, *target) : QString());
    m_hint->setVisible(!target);
    // Writing needs both a selected block and the right to comment; the read-only note depends on
    // the right alone.
    m_composer->setVisible(target && m_canComment);
    m_readOnly->setVisible(!m_canComment);
    const int resolved = resolvedCount(comments);
    m_resolvedToggle->setVisible(resolved >= 1);
    m_resolvedToggle->setText(m_showResolved ? QStringLiteral("Hide resolved comments")
                                             : QStringLiteral("Show resolved comments (%1)").arg(resolved));
    // The two texts differ in length, so the layout is told to ask for the button's size again.
    m_resolvedToggle->updateGeometry();

    // The old rows go first; otherwise each refresh would add the whole list once more below them.
    clearRows();
    const QList<WriterComment> shown = visible(comments, m_showResolved, target);
    for (const WriterComment &comment : shown)
        m_rowColumn->addWidget(commentRow(comment, byId, target.has_value()));
    m_empty->setText(target ? QStringLiteral("No open comments on this block.") : QStringLiteral("No open comments."));
    m_empty->setVisible(shown.isEmpty());
    refreshControls();
}

// The name has to stay the same as the object name commentRow() gives its rows.
void WriterCommentsPanel::clearRows()
{
    dropRows(m_rows, m_rowColumn, QStringLiteral("comment"));
}

// The light part of a refresh, run on each change of the draft: it leaves the rows alone, so
// typing does not rebuild the list.
void WriterCommentsPanel::refreshControls()
{
    // A draft of spaces or line breaks counts as empty, by the same trimming as in submit().
    m_send->setEnabled(!m_busy && !m_draft.trimmed().isEmpty());
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    Q_EMIT changed();
}

QWidget *WriterCommentsPanel::commentRow(const WriterComment &comment, const QHash<QString, WriterBlock> &byId,
                                         bool blockSelected)
{
    auto *row = new WriterPanelBox({QPalette::WindowText, 0.03, std::nullopt, 0.10, 6, false}, m_rows);
    row->setObjectName(QStringLiteral("comment"));
    row->setProperty("commentId", comment.id);
    QVBoxLayout *column = columnOn(row, 4, 8);
    column->addWidget(rowTitle(comment, row));
    // With a block selected, the listed comments are all on that block and the header already
    // names it, so the link is left out.
    if (!blockSelected) {
        QLabel *on = link(QStringLiteral("On: ") + excerpt(byId, comment.blockId), comment.blockId, row);
        on->setObjectName(QStringLiteral("onBlock"));
        on->setFont(Theme::font(Theme::TextStyle::callout));
        // The link carries the block's id, which arrives here as the argument. The click leads
        // through setTarget() and refresh() to clearRows(), so this row is taken away while its
        // own signal is being delivered.
        connect(on, &QLabel::linkActivated, this, [this](const QString &blockId) { setTarget(blockId); });
        column->addWidget(on);
    }
    QLabel *body = label(comment.body, row, Theme::TextStyle::body, QFont::Normal, true);
    body->setObjectName(QStringLiteral("body"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(body);
    // A resolved comment may come without the name of who resolved it; then just the tag in the
    // title tells.
    if (comment.resolved && comment.resolvedBy) {
        QLabel *by = label(QStringLiteral("Resolved by ") + *comment.resolvedBy, row, Theme::TextStyle::caption);
        by->setObjectName(QStringLiteral("resolvedBy"));
        Shade::set(by, Shade::secondary);
        column->addWidget(by);
    }
    if (m_canComment) {
        auto *flip = new QPushButton(comment.resolved ? QStringLiteral("Reopen") : QStringLiteral("Resolve"), row);
        flip->setObjectName(QStringLiteral("flip"));
        flip->setAutoDefault(false);
        flip->setFont(Theme::font(Theme::TextStyle::callout));
        // Captures the comment as it was drawn. After a change the rebuilt row gets a new button
        // with the new state.
        connect(flip, &QPushButton::clicked, this, [this, comment] {
            QCoro::Task<> resolving = resolve(comment);
            Q_UNUSED(resolving);
        });
        column->addWidget(flip, 0, Qt::AlignLeft);
    }
    return row;
}

QWidget *WriterCommentsPanel::rowTitle(const WriterComment &comment, QWidget *row)
{
    auto *title = new QWidget(row);
    auto *line = new QHBoxLayout(title);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    QLabel *author = label(comment.author.name, title, Theme::TextStyle::callout, QFont::DemiBold);
    author->setObjectName(QStringLiteral("author"));
    line->addWidget(author, 0, Qt::AlignVCenter);
    QLabel *when = label(dateTime(comment.createdAt), title, Theme::TextStyle::callout);
    when->setObjectName(QStringLiteral("createdAt"));
    Shade::set(when, Shade::secondary);
    line->addWidget(when, 0, Qt::AlignVCenter);
    if (comment.resolved) {
        QWidget *resolved =
            tag(QStringLiteral("Resolved"), {QPalette::WindowText, 0.18, Theme::SystemColor::green, std::nullopt, 0, true},
                title);
        resolved->setObjectName(QStringLiteral("resolvedTag"));
        line->addWidget(resolved, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so that the name, time and tag stay together at the left.
    line->addStretch(1);
    return title;
}

// Shades set on labels are worked out again when the palette changes, for instance on a switch
// between light and dark.
void WriterCommentsPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
