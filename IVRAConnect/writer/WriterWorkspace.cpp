/*
 * Runs the page of one open document: title, editor or read-only text, status line, banners and a
 * side panel with comments, history and sharing. Edits land in a shared model, which tells the
 * autosaver; the saver takes its snapshots from the model, and its state changes refresh the
 * status, the banners and the history panel. Model and saver are shared so that a save can finish
 * after the widget has gone. The coroutines therefore hold the workspace by a guarded pointer and
 * check it after a wait before touching members. Leaving and printing first wait for unsaved
 * changes to be saved.
 */
#include "writer/WriterWorkspace.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "service/Graphemes.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Hairline.h"
#include "viewkit/LeaveGuard.h"
#include "viewkit/ModeFrame.h"
#include "viewkit/ModeSegment.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"
#include "writer/AccessBadge.h"
#include "writer/Writer.h"
#include "writer/WriterBanners.h"
#include "writer/WriterCommentsPanel.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterEditorView.h"
#include "writer/WriterExport.h"
#include "writer/WriterHistoryPanel.h"
#include "writer/WriterImages.h"
#include "writer/WriterPanelParts.h"
#include "writer/WriterPrint.h"
#include "writer/WriterReadView.h"
#include "writer/WriterSharingPanel.h"
#include "writer/WriterStore.h"
#include "writer/WriterTopBar.h"

namespace {

// A save that outlives the workspace: the task holds the saver (which holds the model).
QCoro::Task<> finalWriterSave(std::shared_ptr<WriterAutosave> saver)
{
    // Callers start this task and do not wait for it, so nobody could handle an exception. The
    // outcome shows in the saver's status instead.
    try {
        co_await saver->saveNow();
    } catch (...) {
    }
}

// An editor's unsaved blocks reach the server before a comment points at one of them.
QCoro::Task<bool> saveBeforeComment(std::shared_ptr<WriterAutosave> saver, bool canEdit)
{
    if (!canEdit)
        co_return true;
    // False means the blocks did not reach the server. Without edit access there is nothing to
    // save, and the answer is true at once.
    co_return co_await saver->saveNow();
}

} // namespace

WriterWorkspace::WriterWorkspace(WriterStore &store, const WriterDocument &doc, WriterPageCallbacks callbacks,
                                 QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_doc(doc)
    , m_callbacks(std::move(callbacks))
    , m_canEdit(WriterPanelAccess::canEdit(doc.access))
    , m_canComment(WriterPanelAccess::canComment(doc.access))
    , m_model(std::make_shared<WriterEditorModel>(doc.title, doc.blocks))
    , m_saver(std::make_shared<WriterAutosave>(doc.version, doc.updatedAt, WriterAutosave::workspaceDelay,
                                               store.sender(doc.id)))
    , m_images(store.images(doc.id))
    , m_sharedWith(doc.sharedWith)
    , m_publicPath(doc.publicPath)
{
    setObjectName(QStringLiteral("writerWorkspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new WriterTopBar(this);
    // leave() takes the callback by value, so the copy lives in the coroutine while the save runs.
    connect(bar, &WriterTopBar::backRequested, this, [this] { leave(m_callbacks.close); });
    connect(bar, &WriterTopBar::exportRequested, this, &WriterWorkspace::exportAs);
    connect(bar, &WriterTopBar::printRequested, this, [this] { print(); });
    column->addWidget(bar);
    m_banners = new WriterBanners(this);
    connect(m_banners, &WriterBanners::copyRequested, this, &WriterWorkspace::copyMyText);
    connect(m_banners, &WriterBanners::reloadRequested, this, [this] { reload(); });
    connect(m_banners, &WriterBanners::retryRequested, this, [this] { finalWriterSave(m_saver); });
    column->addWidget(m_banners);
    column->addWidget(new Hairline(Qt::Horizontal, this));
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(buildEditorColumn(doc), 1);
    row->addWidget(new Hairline(Qt::Vertical, this));
    row->addWidget(buildSidePanel());
    column->addLayout(row, 1);

    // Wiring and the first refreshes come after both columns are built, because they use the
    // labels, banners and panel area created there.
    wire();
    // The saver can outlive the workspace; with `this` as context the connection ends with the
    // widget.
    connect(m_saver.get(), &WriterAutosave::stateChanged, this, [this] {
        refreshStatus();
        refreshBanners();
        // Of the panels only the history depends on the save state: its list follows the last save
        // and restoring waits for one.
        if (m_panelShown == QLatin1StringView("history"))
            refreshPanel();
    });
    connect(m_model.get(), &WriterEditorModel::wordsChanged, this, &WriterWorkspace::refreshStatus);
    if (auto *page = qobject_cast<WriterDocumentPage *>(parent))
        connect(page, &WriterDocumentPage::noticeChanged, this, &WriterWorkspace::refreshBanners);
    refreshStatus();
    refreshBanners();
    refreshPanel();
}

WriterWorkspace::~WriterWorkspace()
{
    // What is left goes to the server after the workspace has gone; a conflicted saver sends nothing.
    if (m_saver->status() != WriterAutosave::Status::saved)
        finalWriterSave(m_saver);
}

QWidget *WriterWorkspace::make(const WriterDocument &doc, WriterStore &store, WriterPageCallbacks callbacks, QWidget *parent)
{
    return new WriterWorkspace(store, doc, std::move(callbacks), parent);
}

QString WriterWorkspace::name() const
{
    const QString trimmed = m_model->title().trimmed();
    // A title of nothing but spaces falls back to the one the document was opened with, so
    // exports, copies and printouts still have a name.
    return trimmed.isEmpty() ? m_doc.title : trimmed;
}

QHash<QString, int> WriterWorkspace::counts() const
{
    // Only unresolved comments count: two open ones and a resolved one on a block give 2. A block
    // without open comments has no entry, and before the comments are loaded the result is empty.
    QHash<QString, int> counts;
    if (m_comments) {
        for (const WriterComment &comment : *m_comments)
            if (!comment.resolved)
                ++counts[comment.blockId];
    }
    return counts;
}

QString WriterWorkspace::statusText() const
{
    switch (m_saver->status()) {
    case WriterAutosave::Status::saved: return QStringLiteral("Saved ") + WriterPanelText::dateTime(m_saver->savedAt());
    case WriterAutosave::Status::pending: return QStringLiteral("Unsaved changes");
    case WriterAutosave::Status::saving: return QStringLiteral("Saving…");
    // The status line does not tell an error from a conflict; the banners receive the status
    // itself and the error.
    case WriterAutosave::Status::error:
    case WriterAutosave::Status::conflict: return QStringLiteral("Not saved");
    }
    return {};
}

void WriterWorkspace::setTab(const QString &tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // The segments carry the tab's value as their object name. After a click the segment is
    // checked already; this matters when openComments() changes the tab from code.
    if (QAbstractButton *segment = findChild<QAbstractButton *>(tab))
        segment->setChecked(true);
    refreshPanel();
    Q_EMIT stateChanged();
}

void WriterWorkspace::wire()
{
    const std::shared_ptr<WriterEditorModel> model = m_model;
    // The snapshot holds the model strongly, while the model's callbacks below hold the saver
    // weakly. Strong references both ways would form a cycle, and neither object would ever be
    // freed.
    m_saver->setSnapshot([model] { return WriterAutosave::Snapshot {model->title(), model->blocks()}; });
    const std::weak_ptr<WriterAutosave> saver = m_saver;
    const QPointer<WriterWorkspace> self(this);
    // Runs on changes of the model, which may outlive the workspace; both pointers are therefore
    // checked on each call.
    m_model->setOnChange([saver, self] {
        if (const auto held = saver.lock())
            held->changed();
        if (self)
            self->clearNotice();
    });
    m_model->setOnSaveNow([saver] {
        if (const auto held = saver.lock())
            finalWriterSave(held);
    });
}

void WriterWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Comments are fetched when the page is first seen. The flag is set before the request, so
    // hiding and showing the page again does not send another.
    if (!m_commentsAsked) {
        m_commentsAsked = true;
        loadComments();
    }
}

QCoro::Task<> WriterWorkspace::loadComments()
{
    // The page may be closed while the request runs.
    const QPointer<WriterWorkspace> self(this);
    std::optional<QList<WriterComment>> comments;
    std::optional<QString> problem;
    try {
        comments = co_await m_store.comments(m_doc.id);
    } catch (const APIError &error) {
        problem = error.message;
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // Exactly one of the two is set after a request, so refreshPanel() finds either comments or a
    // problem and leaves the loading state.
    m_comments = comments;
    m_commentsProblem = problem;
    refreshCounts();
    refreshPanel();
    Q_EMIT stateChanged();
}

QCoro::Task<> WriterWorkspace::leave(std::function<void()> then)
{
    if (m_saver->status() == WriterAutosave::Status::saved) {
        // The callback may destroy this workspace, so nothing after it touches a member.
        then();
        co_return;
    }
    const QPointer<WriterWorkspace> self(this);
    // A local reference keeps the saver alive through the wait even when the workspace is
    // destroyed.
    const std::shared_ptr<WriterAutosave> saver = m_saver;
    const bool saved = co_await saver->saveNow();
    // After a failed save the page stays open, and the user still has the text.
    if (self && saved)
        then();
}

bool WriterWorkspace::mayLeave()
{
    // The counterpart of leave() for callers that need the answer at once: it waits for the save
    // within the call, and asks the user when the save fails.
    if (m_saver->status() == WriterAutosave::Status::saved)
        return true;
    // A decision already under way for this workspace keeps it.
    if (m_deciding)
        return false;
    const QPointer<WriterWorkspace> self(this);
    // The message box runs its own event loop, so a second request to leave can arrive before this
    // one is answered. The flag turns that one away instead of opening a second box.
    m_deciding = true;
    const std::shared_ptr<WriterAutosave> saver = m_saver;
    bool go = LeaveGuard::waitFor(saver->saveNow());
    if (self && !go) {
        QMessageBox box(QMessageBox::Warning, QString(),
                        QStringLiteral("Your latest changes are not saved. Leave without saving them?"),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("leaveDocument"));
        QPushButton *leaving = box.addButton(QStringLiteral("Leave"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Return and Escape both mean Cancel, so unsaved text is given up only by a deliberate
        // choice.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        // Any way of closing the box other than the Leave button counts as staying.
        go = box.clickedButton() == leaving;
    }
    if (self)
        m_deciding = false;
    // If the workspace went away during the wait, there is nothing left to keep and leaving is
    // allowed.
    return go || !self;
}

void WriterWorkspace::copyMyText()
{
    const QList<WriterBlock> blocks = m_model->blocks();
    // The joined text is the fallback for when Writer::plainText() gives no result, so the user
    // gets a copy in either case. It is taken from the model and so includes changes that were
    // never saved.
    const QString text = Writer::plainText(name(), blocks).value_or(joinedText(name(), blocks));
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
    // m_copied holds the message the banners show from now on.
    m_copied = copiedText();
    refreshBanners();
    Q_EMIT stateChanged();
}

QString WriterWorkspace::joinedText(const QString &title, const QList<WriterBlock> &blocks)
{
    // A title "Notes", a paragraph "Hi" and a divider give "Notes\n\nHi\n\n---\n". An image
    // becomes "[Image: …]" with its description, or "[Image]" when the description is missing or
    // empty; `*block.alt` is reached only when it holds text.
    QStringList parts {title};
    for (const WriterBlock &block : blocks) {
        if (block.type == QLatin1StringView("image"))
            parts.append(block.alt.value_or(QString()).isEmpty() ? QStringLiteral("[Image]")
                                                                  : QStringLiteral("[Image: %1]").arg(*block.alt));
        else if (block.type == QLatin1StringView("divider"))
            parts.append(QStringLiteral("---"));
        else
            parts.append(block.plainText());
    }
    return parts.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

QCoro::Task<> WriterWorkspace::reload()
{
    // Without a reload callback the request does nothing.
    if (!m_callbacks.reload)
        co_return;
    const QPointer<WriterWorkspace> self(this);
    const std::optional<QString> problem = co_await m_callbacks.reload();
    // A reload that worked replaced this workspace; one that failed leaves it as it was.
    if (!self)
        co_return;
    // An empty result also clears the message of an earlier failed reload.
    m_reloadProblem = problem;
    refreshBanners();
    Q_EMIT stateChanged();
}

void WriterWorkspace::exportAs(const QString &extension)
{
    // An export takes the model as it stands now, unsaved changes included; unlike print() it does
    // not wait for a save.
    WriterExport::run(extension, name(), m_model->blocks(), this);
}

QCoro::Task<> WriterWorkspace::print()
{
    const QPointer<WriterWorkspace> self(this);
    if (m_saver->status() != WriterAutosave::Status::saved) {
        const std::shared_ptr<WriterAutosave> saver = m_saver;
        const bool saved = co_await saver->saveNow();
        // A failed save ends the printing, so a printout never holds text that the saver could not
        // store.
        if (!self || !saved)
            co_return;
    }
    // Title and blocks are copied once, before the images load. What is typed during the loading
    // does not reach this printout.
    const QString title = name();
    const QList<WriterBlock> blocks = m_model->blocks();
    // A set, so that an image used in several blocks is requested once.
    QSet<QString> wanted;
    for (const WriterBlock &block : blocks)
        if (block.type == QLatin1StringView("image"))
            wanted.insert(block.imageId.value_or(QString()));
    for (const QString &imageId : std::as_const(wanted)) {
        // The images load one after another, and the page may close during each wait. Printing
        // uses what m_images holds at the end, so it must not start before the loop is done.
        co_await m_images->load(imageId);
        if (!self)
            co_return;
    }
    WriterPrint::run(title, blocks, m_images->loaded(), this);
}

std::optional<QString> WriterWorkspace::notice() const
{
    // The parent is looked up on each call; in a parent of another kind there is no notice.
    if (auto *page = qobject_cast<WriterDocumentPage *>(parentWidget()))
        return page->notice();
    return std::nullopt;
}

void WriterWorkspace::clearNotice()
{
    // Called on every edit, so the page is told to clear only when it has a notice.
    if (auto *page = qobject_cast<WriterDocumentPage *>(parentWidget()); page && page->notice())
        page->clearNotice();
}

QString WriterWorkspace::copiedText()
{
    return QStringLiteral("Your text is on the clipboard.");
}

QString WriterWorkspace::busyReasonText()
{
    return QStringLiteral("Wait until your changes are saved before restoring.");
}

QWidget *WriterWorkspace::buildEditorColumn(const WriterDocument &doc)
{
    auto *box = new QWidget(this);
    box->setMinimumWidth(480);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    if (m_canEdit) {
        m_title = new QLineEdit(m_model->title(), box);
        m_title->setObjectName(QStringLiteral("title"));
        m_title->setFrame(false);
        m_title->setPlaceholderText(QStringLiteral("Title"));
        m_title->setAccessibleName(QStringLiteral("Title"));
        m_title->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
        m_title->setTextMargins(16, 0, 16, 0);
        // A plain field: the title sits on the window, not in a box.
        QPalette plain = m_title->palette();
        plain.setColor(QPalette::Base, Qt::transparent);
        m_title->setPalette(plain);
        // textEdited fires for the user's typing and not for setText(), so shortening the title
        // below does not call this handler again.
        connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) {
            const QString kept = Graphemes::prefix(text, titleLimit);
            if (kept != text) {
                // setText() moves the cursor to the end. The old position is put back, limited to
                // the shortened text.
                const int cursor = std::min<int>(m_title->cursorPosition(), kept.size());
                m_title->setText(kept);
                m_title->setCursorPosition(cursor);
            }
            // The title is in the model before changed() is called, so a snapshot taken from then
            // on has it.
            m_model->setTitle(kept);
            m_model->changed();
        });
        column->addWidget(m_title);
    } else {
        auto *title = WriterPanelText::label(doc.title, box, Theme::TextStyle::title, QFont::DemiBold, true);
        title->setObjectName(QStringLiteral("title"));
        title->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        title->setContentsMargins(16, 0, 16, 0);
        title->setAccessibleDescription(QStringLiteral("Heading"));
        column->addWidget(title);
    }
    column->addWidget(buildStatusLine(doc));

    // The editor and the read-only view share this handler, so a comment request opens the side
    // panel at its block in both.
    const auto onComment = [this](const QString &blockId) { openComments(blockId); };
    // Exactly one of m_editor and m_reader is created, depending on the edit right. The editor's
    // branch returns here; the rest builds the read-only column.
    if (m_canEdit) {
        m_editor = new WriterEditorView(m_model.get(), m_images.get(), box);
        m_editor->setContentsMargins(12, 0, 12, 0);
        connect(m_editor, &WriterEditorView::commentRequested, this, onComment);
        column->addWidget(m_editor, 1);
        return box;
    }
    auto *line = WriterPanelText::secondary(
        m_canComment ? QStringLiteral("You can read and comment on this document. Ask the owner for edit access to change it.")
                     : QStringLiteral("You can read this document. Ask the owner for more access to comment or edit."),
        box, Theme::TextStyle::callout);
    line->setObjectName(QStringLiteral("accessLine"));
    line->setWordWrap(true);
    line->setContentsMargins(16, 0, 16, 0);
    column->addWidget(line);
    auto *scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("readScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Base);
    auto *canvas = new QWidget(scroll);
    canvas->setBackgroundRole(QPalette::Base);
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    // At most 820 wide with its margins, centred in the column.
    auto *sheet = new QWidget(canvas);
    sheet->setMaximumWidth(820);
    auto *margins = new QVBoxLayout(sheet);
    margins->setContentsMargins(28, 20, 28, 20);
    m_reader = new WriterReadView(m_model->blocks(), m_images.get(), {}, onComment, sheet);
    margins->addWidget(m_reader);
    margins->addStretch(1);
    // The sheet's factor of 820 against 1 on each side gives it nearly all of a narrow column.
    // Once it reaches its maximum the sides share the rest: a column 1000 wide leaves 90 on each.
    centre->addStretch(1);
    centre->addWidget(sheet, 820);
    centre->addStretch(1);
    scroll->setWidget(canvas);
    column->addWidget(scroll, 1);
    return box;
}

QWidget *WriterWorkspace::buildStatusLine(const WriterDocument &doc)
{
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("statusLine"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(new AccessBadge(doc.access, line));
    // The owner's name is shown to those who may not share the document.
    if (!WriterPanelAccess::canShare(doc.access)) {
        auto *owner = WriterPanelText::secondary(QStringLiteral("Owner: ") + doc.owner.name, line, Theme::TextStyle::callout);
        owner->setObjectName(QStringLiteral("owner"));
        row->addWidget(owner);
    }
    m_words = WriterPanelText::secondary(QString(), line, Theme::TextStyle::callout);
    m_words->setObjectName(QStringLiteral("words"));
    row->addWidget(m_words);
    // m_status and m_saveNow exist only with edit access; refreshStatus() returns before using
    // them otherwise.
    if (m_canEdit) {
        m_status = WriterPanelText::secondary(QString(), line, Theme::TextStyle::callout);
        m_status->setObjectName(QStringLiteral("saveStatus"));
        row->addWidget(m_status);
        m_saveNow = new QPushButton(QStringLiteral("Save now"), line);
        m_saveNow->setObjectName(QStringLiteral("saveNow"));
        m_saveNow->setToolTip(QStringLiteral("Save now (%1)").arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
        connect(m_saveNow, &QPushButton::clicked, this, [this] { finalWriterSave(m_saver); });
        row->addWidget(m_saveNow);
    } else if (doc.updatedBy) {
        // Both values go in with one arg() call, so a "%2" inside a person's name is not taken for
        // a placeholder.
        const QString text = QStringLiteral("Last edited by %1, %2").arg(*doc.updatedBy, WriterPanelText::dateTime(doc.updatedAt));
        auto *edited = WriterPanelText::secondary(text, line, Theme::TextStyle::callout);
        edited->setObjectName(QStringLiteral("lastEdited"));
        row->addWidget(edited);
    }
    row->addStretch(1);
    return line;
}

void WriterWorkspace::refreshStatus()
{
    // The count follows the user's locale: 1234 reads "1,234 words" in US English.
    m_words->setText(QLocale().toString(m_model->words()) + QStringLiteral(" words"));
    if (!m_canEdit)
        return;
    m_status->setText(statusText());
    // The button shows only while changes wait for their save; during a save, or after a failed
    // one, it is hidden.
    m_saveNow->setVisible(m_saver->status() == WriterAutosave::Status::pending);
}

void WriterWorkspace::refreshBanners()
{
    // The banners get the whole state each time, so a message disappears as soon as its value is
    // empty.
    m_banners->present({notice(), m_saver->status(), m_saver->error(), m_copied, m_reloadProblem});
}

QWidget *WriterWorkspace::buildSidePanel()
{
    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("documentTools"));
    side->setAccessibleName(QStringLiteral("Document tools"));
    side->setFixedWidth(320);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto *tabs = new ModeFrame(side);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setAccessibleName(QStringLiteral("Document tools"));
    auto *segments = new QHBoxLayout(tabs);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    m_tabs = new QButtonGroup(tabs);
    // Each pair is the visible title and the tab's value, which is also what m_tab holds.
    QList<std::pair<QString, QString>> choices {{QStringLiteral("Comments"), QStringLiteral("comments")},
                                                {QStringLiteral("History"), QStringLiteral("history")}};
    if (WriterPanelAccess::canShare(m_doc.access))
        choices.append({QStringLiteral("Sharing"), QStringLiteral("share")});
    for (const auto &[title, value] : choices) {
        auto *segment = new ModeSegment(title, tabs);
        // setTab() finds the segment by this name, so it must equal the tab's value.
        segment->setObjectName(value);
        segment->setChecked(value == m_tab);
        m_tabs->addButton(segment);
        segments->addWidget(segment);
        connect(segment, &QAbstractButton::clicked, this, [this, value] { setTab(value); });
    }
    column->addWidget(tabs);
    m_panelArea = new QScrollArea(side);
    m_panelArea->setObjectName(QStringLiteral("panelArea"));
    m_panelArea->setFrameShape(QFrame::NoFrame);
    m_panelArea->setWidgetResizable(true);
    m_panelArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_panelArea, 1);
    return side;
}

void WriterWorkspace::refreshPanel()
{
    const bool owner = WriterPanelAccess::canShare(m_doc.access);
    // A sharing tab without the right to share falls through to the comments. These have three
    // forms, tried in order: the loaded list, the problem, and the spinner while neither is there.
    QString shown = m_tab == QLatin1StringView("history") ? m_tab
        : m_tab == QLatin1StringView("share") && owner    ? m_tab
        : m_comments                                      ? QStringLiteral("comments")
        : m_commentsProblem                               ? QStringLiteral("commentsProblem")
                                                          : QStringLiteral("commentsLoading");
    // An open history panel is updated in place rather than built anew, so a save does not throw
    // it away. Only the time of the last save and the reason that blocks restoring change.
    if (shown == QLatin1StringView("history") && m_panelShown == shown) {
        auto *history = qobject_cast<WriterHistoryPanel *>(m_panelArea->widget());
        const bool saved = m_saver->status() == WriterAutosave::Status::saved;
        history->setRefreshKey(m_saver->savedAt());
        history->setBusyReason(saved ? std::nullopt : std::optional(busyReasonText()));
        return;
    }
    // A panel already shown stays as it is, with whatever the user has entered in it.
    if (shown == m_panelShown && shown != QLatin1StringView("commentsLoading"))
        return;
    m_panelShown = shown;
    QWidget *panel = nullptr;
    if (shown == QLatin1StringView("history")) {
        const std::shared_ptr<WriterAutosave> saver = m_saver;
        const bool saved = saver->status() == WriterAutosave::Status::saved;
        panel = new WriterHistoryPanel(m_store, m_doc.id, saver->savedAt(), m_canEdit,
                                       saved ? std::nullopt : std::optional(busyReasonText()),
                                       [saver] { return saver->version(); }, m_images.get(),
                                       m_callbacks.replace, m_panelArea);
    } else if (shown == QLatin1StringView("share")) {
        // The panel's replies may land after it closed: the bindings hold the workspace weakly.
        const QPointer<WriterWorkspace> self(this);
        panel = new WriterSharingPanel(
            m_store, m_doc.id,
            WriterBinding<QList<WriterShare>> {[self] { return self ? self->m_sharedWith : QList<WriterShare> {}; },
                                               [self](QList<WriterShare> shares) {
                                                   if (self)
                                                       self->m_sharedWith = std::move(shares);
                                               }},
            WriterBinding<std::optional<QString>> {[self] { return self ? self->m_publicPath : std::nullopt; },
                                                   [self](std::optional<QString> path) {
                                                       if (self)
                                                           self->m_publicPath = std::move(path);
                                                   }},
            [store = &m_store](const QString &path) { return store->webURL(path); }, m_panelArea);
    } else if (shown == QLatin1StringView("comments")) {
        panel = commentsArea();
    } else if (shown == QLatin1StringView("commentsProblem")) {
        // This form is chosen only when m_commentsProblem has a value.
        panel = new ErrorText(*m_commentsProblem, m_panelArea);
    } else {
        auto *spinner = new ProgressSpinner(ProgressSpinner::Size::small, m_panelArea);
        spinner->setAccessibleName(QStringLiteral("Loading comments"));
        panel = spinner;
    }
    panel->setObjectName(shown + QStringLiteral("Panel"));
    // The scroll area owns its widget and deletes the previous panel here, so no pointer to an old
    // panel may be kept across a refresh.
    m_panelArea->setWidget(panel);
}

QWidget *WriterWorkspace::commentsArea()
{
    const std::shared_ptr<WriterEditorModel> model = m_model;
    const std::shared_ptr<WriterAutosave> saver = m_saver;
    const bool canEdit = m_canEdit;
    // The panel's replies may land after it closed: the bindings hold the workspace weakly.
    const QPointer<WriterWorkspace> self(this);
    return new WriterCommentsPanel(
        m_store, m_doc.id, [model] { return model->blocks(); },
        WriterBinding<QList<WriterComment>> {[self] { return self ? self->m_comments.value_or(QList<WriterComment> {}) : QList<WriterComment> {}; },
                                             [self](QList<WriterComment> comments) {
                                                 if (!self)
                                                     return;
                                                 // A list changed by the panel updates the counts
                                                 // beside the blocks. The panel itself is not
                                                 // rebuilt, since this call comes from it.
                                                 self->m_comments = std::move(comments);
                                                 self->refreshCounts();
                                                 Q_EMIT self->stateChanged();
                                             }},
        WriterBinding<std::optional<QString>> {[self] { return self ? self->m_target : std::nullopt; },
                                               [self](std::optional<QString> target) {
                                                   if (self)
                                                       self->m_target = std::move(target);
                                               }},
        m_canComment, [saver, canEdit] { return saveBeforeComment(saver, canEdit); }, m_panelArea);
}

void WriterWorkspace::refreshCounts()
{
    const QHash<QString, int> open = counts();
    // Only one of the two views exists, depending on the edit right.
    if (m_editor)
        m_editor->setCounts(open);
    if (m_reader)
        m_reader->setCounts(open);
}

void WriterWorkspace::openComments(const QString &blockId)
{
    // The target is set before the tab changes, because a panel built by setTab() reads it through
    // its binding.
    m_target = blockId;
    setTab(QStringLiteral("comments"));
    // With the comments already open, setTab() returns early and the panel would not notice the
    // new target, so it is refreshed here. While the comments are still loading the cast gives
    // null, and the target waits for the panel to be built.
    if (auto *comments = qobject_cast<WriterCommentsPanel *>(m_panelArea->widget()))
        comments->refresh();
    Q_EMIT stateChanged();
}
