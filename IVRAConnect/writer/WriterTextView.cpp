/*
 * Edits the text of one block in a view that grows with its text instead of scrolling. The binder
 * loads an item into the view, and each later change or caret move goes back to the model through
 * typed() and selected(). While it loads, m_loading silences those two paths so that the model
 * does not hear its own content as typing. Keys are offered to the model before the text edit
 * handles them, and the model may replace the view while it does so. A change of content or width
 * leads to contentsResized(), which announces a new height only when it differs from the last one.
 */
#include "writer/WriterTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <cmath>

#include "writer/Writer.h"
#include "writer/WriterSpelling.h"
#include "writer/WriterStyle.h"

namespace {

// Room around the text: wide for code, which sits in a box, slim for text.
QMargins textViewInset(bool code)
{
    return code ? QMargins(12, 10, 12, 10) : QMargins(2, 2, 2, 2);
}

} // namespace

WriterTextView::WriterTextView(bool code, QWidget *parent)
    : QTextEdit(parent)
    , m_code(code)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(!code);
    setAcceptDrops(false);
    // Tab moves the focus out of a text block; in a code block it stays a key for the text.
    setTabChangesFocus(!code);
    setUndoRedoEnabled(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Must come before applyInset(), which puts the view's own margins on the root frame.
    document()->setDocumentMargin(0);
    if (code) {
        setFont(WriterStyle::font(QStringLiteral("code"), std::nullopt, {}));
        document()->setDefaultFont(font());
    } else {
        new WriterSpelling(document());
    }
    applyInset();
    // Connected last, so the set-up above cannot announce a height.
    connect(document(), &QTextDocument::contentsChanged, this, &WriterTextView::contentsResized);
}

WriterTextView::~WriterTextView()
{
    // The model pointer is guarded and is null when the model went first.
    if (m_model)
        m_model->unregisterView(m_blockId, this);
}

qsizetype WriterTextView::textLength() const
{
    // A document counts its closing paragraph separator too: an empty one has 1 character and
    // length 0, "abc" has 4 and length 3.
    return document()->characterCount() - 1;
}

qsizetype WriterTextView::selectionStart() const
{
    return textCursor().selectionStart();
}

qsizetype WriterTextView::selectionEnd() const
{
    return textCursor().selectionEnd();
}

bool WriterTextView::hasMarkedText() const
{
    // Uncommitted input lives in the layout of the caret's block and not in the document, so
    // textLength() and toPlainText() do not include it.
    const QTextLayout *layout = textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

void WriterTextView::placeCaret(qsizetype start, qsizetype end)
{
    // The focus comes first because the binder ignores cursor moves in a view that does not have
    // it.
    setFocus(Qt::OtherFocusReason);
    QTextCursor cursor(document());
    // `start` becomes the anchor and `end` the caret, so 5 and 2 select backwards with the caret
    // at 2. Both must lie within 0..textLength(); nothing here clamps them.
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor)) {
            area->ensureWidgetVisible(this, 0, 0);
            break;
        }
    }
}

int WriterTextView::heightForWidth(int width) const
{
    // Although const, this lays the document out at the asked width and leaves it so. The text
    // width includes the insets, because they are margins of the root frame: a text block at 300
    // wraps at 296 within 300. At least 20 px stay for the text, so a code block asked for width
    // 10 is measured at 20 + 24 = 44. The half-pixel tolerance spares a new layout when the width
    // is the same.
    const QMargins inset = textViewInset(m_code);
    const int usable = std::max(20, width - inset.left() - inset.right());
    QTextDocument *text = document();
    const qreal wanted = usable + inset.left() + inset.right();
    if (std::abs(text->textWidth() - wanted) > 0.5)
        text->setTextWidth(wanted);
    return int(std::ceil(text->documentLayout()->documentSize().height()));
}

QSize WriterTextView::sizeHint() const
{
    // A view of 20 px or less has most likely not been placed yet; measuring there would wrap
    // nearly every word and give a huge height, so 400 is used.
    return {400, heightForWidth(width() > 20 ? width() : 400)};
}

QSize WriterTextView::minimumSizeHint() const
{
    return {40, heightForWidth(width() > 20 ? width() : 400)};
}

bool WriterTextView::event(QEvent *event)
{
    // Claim the editor's own shortcuts before the window's actions see them.
    if (event->type() == QEvent::ShortcutOverride && isEditable() && m_model
        && m_model->acceptsShortcut(this, static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches handleShortcut() in keyPressEvent().
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void WriterTextView::keyPressEvent(QKeyEvent *event)
{
    if (isEditable() && m_model) {
        // The model may replace this very view's row; keep a guard across its calls.
        const QPointer<WriterTextView> alive(this);
        // handleKey() is asked only when the shortcut was declined and both the view and the model
        // still exist.
        if (m_model->handleShortcut(this, event) || (alive && m_model && m_model->handleKey(this, event))) {
            event->accept();
            return;
        }
        // The model declined the key but the view is gone, so the base class must not be called on
        // it.
        if (!alive)
            return;
    }
    QTextEdit::keyPressEvent(event);
}

bool WriterTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void WriterTextView::insertFromMimeData(const QMimeData *source)
{
    if (source->hasText())
        pastePlain(source->text());
}

void WriterTextView::pastePlain(const QString &text)
{
    if (!isEditable() || text.isEmpty())
        return;
    if (m_code) {
        QString lines = text;
        // The pair goes first: "a\r\nb\rc" becomes "a\nb\nc", while replacing the single "\r"
        // first would turn "\r\n" into two line breaks.
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        textCursor().insertText(lines);
        return;
    }
    if (!m_model)
        return;
    m_model->selected(this);
    // A paste into a text block is an edit of the model's whole block list, not an insertion at
    // the cursor. The selection is passed along for the edit to work on.
    m_model->apply(WriterEdits::paste(m_model->blocks(), m_blockId, selectionStart(), selectionEnd(), text));
}

void WriterTextView::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    tint(true);
    // A click that lands where the caret already was moves no cursor; the block is active all the same.
    if (m_model && isEditable())
        m_model->selected(this);
}

void WriterTextView::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    tint(false);
}

void WriterTextView::tint(bool focused)
{
    if (m_code)
        return;
    const bool on = focused && isEditable();
    // The tint is derived from the highlight colour each time, so repeated focus changes do not
    // build it up. On leaving, the tinted Base stays in the palette and is just no longer filled.
    if (on) {
        QPalette palette = viewport()->palette();
        QColor accent = palette.color(QPalette::Highlight);
        accent.setAlphaF(0.06);
        palette.setColor(QPalette::Base, accent);
        viewport()->setPalette(palette);
    }
    viewport()->setAutoFillBackground(on);
    viewport()->update();
}

void WriterTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Another width wraps the text differently, so the height is measured again after the base
    // class has resized.
    contentsResized();
}

void WriterTextView::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void WriterTextView::dropEvent(QDropEvent *event)
{
    event->ignore();
}

void WriterTextView::applyInset()
{
    const QMargins inset = textViewInset(m_code);
    QTextFrameFormat format = document()->rootFrame()->frameFormat();
    format.setLeftMargin(inset.left());
    format.setRightMargin(inset.right());
    format.setTopMargin(inset.top());
    format.setBottomMargin(inset.bottom());
    document()->rootFrame()->setFrameFormat(format);
}

void WriterTextView::contentsResized()
{
    const int height = heightForWidth(width() > 20 ? width() : 400);
    // Most keystrokes leave the height as it is. Stopping here spares the layouts above and ends
    // the round of resize, measure and resize. m_lastHeight starts at -1, so the first measurement
    // is announced.
    if (height == m_lastHeight)
        return;
    m_lastHeight = height;
    updateGeometry();
    Q_EMIT heightChanged();
}

WriterBlockText::WriterBlockText(WriterTextView *view, WriterEditorModel *model)
    : QObject(view)
    , m_view(view)
    , m_model(model)
{
    // Caret and selection signals can both fire for one action, so the model may hear the same
    // selection twice.
    connect(view, &QTextEdit::textChanged, this, &WriterBlockText::textChanged);
    connect(view, &QTextEdit::cursorPositionChanged, this, &WriterBlockText::selectionChanged);
    connect(view, &QTextEdit::selectionChanged, this, &WriterBlockText::selectionChanged);
}

WriterTextView *WriterBlockText::make(const WriterItem &item, const QString &label, bool editable,
                                      WriterEditorModel *model, QWidget *parent)
{
    auto *view = new WriterTextView(item.b.type == QLatin1StringView("code"), parent);
    view->setModel(model);
    auto *binder = new WriterBlockText(view, model);
    binder->update(item, label, editable);
    return view;
}

WriterBlockText *WriterBlockText::of(WriterTextView *view)
{
    return view ? view->findChild<WriterBlockText *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void WriterBlockText::update(const WriterItem &item, const QString &label, bool editable)
{
    // A view reused for another item is taken off its old id before setBlockId() overwrites that
    // id.
    if (m_model && !m_view->blockId().isEmpty() && m_view->blockId() != item.b.id)
        m_model->unregisterView(m_view->blockId(), m_view);
    m_view->setBlockId(item.b.id);
    m_view->setReadOnly(!editable);
    // Comes after setReadOnly(), which sets interaction flags of its own; read-only text would
    // otherwise lose selection by keyboard.
    m_view->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const QString placeholder = !editable ? QString()
        : label == QLatin1StringView("Paragraph") ? QStringLiteral("Type here")
                                                 : label;
    if (m_view->placeholderText() != placeholder)
        m_view->setPlaceholderText(placeholder);
    m_view->setAccessibleName(label);
    // With an unchanged revision the text, caret and undo history stay untouched.
    if (m_rev != item.rev) {
        m_rev = item.rev;
        load(item.b);
    }
    // Registered last, when the id and the content are in place.
    if (m_model)
        m_model->registerView(item.b.id, m_view);
}

void WriterBlockText::load(const WriterBlock &block)
{
    m_loading = true;
    QTextDocument *document = m_view->document();
    if (m_view->isCode()) {
        m_view->setPlainText(block.text.value_or(QString()));
    } else {
        document->clear();
        QTextCursor cursor(document);
        const QList<WriterRun> runs = block.runs.value_or(QList<WriterRun> {});
        WriterStyle::append(cursor, runs, block.type, block.level, m_view->palette());
        // New text typed into the block takes the look of its first run.
        const WriterRun first = runs.value(0);
        m_view->setCurrentCharFormat(WriterStyle::charFormat(block.type, block.level, first.marks, first.href,
                                                             m_view->palette()));
    }
    // Clearing the document also drops its root frame's margins, so the inset is applied after
    // every load.
    m_view->applyInset();
    // Undo must not step back past the load into the content shown before.
    document->clearUndoRedoStacks();
    m_loading = false;
    m_view->contentsResized();
    m_view->viewport()->update();
}

void WriterBlockText::textChanged()
{
    if (m_loading || !m_model)
        return;
    if (m_view->isCode()) {
        m_model->typed(m_view->blockId(), std::nullopt, m_view->toPlainText());
        return;
    }
    // The runs read from the document are not normalised, so that is done before the model
    // receives them.
    m_model->typed(m_view->blockId(), Writer::normalize(WriterStyle::runs(*m_view->document())), std::nullopt);
}

void WriterBlockText::selectionChanged()
{
    // A reload moves the cursor; the caret is the model's to place then.
    if (m_model && !m_loading && m_view->hasFocus())
        m_model->selected(m_view);
}
