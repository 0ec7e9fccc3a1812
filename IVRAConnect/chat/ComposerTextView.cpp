// ComposerTextView: keys, pasting, the character limit and the measured height.
#include "chat/ComposerTextView.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <cmath>

#include "chat/ConversationBits.h"
#include "service/Graphemes.h"

namespace {

// Dragged text is welcome; files, links and pictures go to the conversation around the field.
bool composerAcceptsDrag(const QMimeData *data)
{
    // Files and links often carry a text form as well, so hasText() alone would let them in.
    return data && data->hasText() && !data->hasUrls() && !data->hasImage();
}

} // namespace

ComposerTextView::ComposerTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("composerText"));
    setFrameShape(QFrame::NoFrame);
    // Tab arrives as a key press instead of moving the focus, so the owner can use it to pick a
    // mention.
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The composer's box shows through.
    setBackgroundVisible(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(3);
    setViewportMargins(2, 0, 2, 0);

    connect(this, &QPlainTextEdit::textChanged, this, &ComposerTextView::contentsChanged);
    setFontPoints(basePoints);
}

void ComposerTextView::setPlaceholder(const QString &text)
{
    setPlaceholderText(text);
    setAccessibleName(text);
}

void ComposerTextView::setFontPoints(qreal points)
{
    setFont(ConversationBits::font(points));
    measure();
}

// Replaces the text as a single edit, which keeps the undo history that setPlainText() would
// clear. The edited signal goes out when the block ends, before the caret is placed, so listeners
// briefly see the new text with another caret position.
void ComposerTextView::replaceText(const QString &text, int caret)
{
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    QTextCursor placed = textCursor();
    // characterCount() includes the closing paragraph mark, so the last valid position is one
    // less: "abc" counts 4 and allows 0 to 3, and an empty document allows 0.
    placed.setPosition(std::clamp(caret, 0, static_cast<int>(document()->characterCount() - 1)));
    setTextCursor(placed);
}

std::optional<ComposerKey> ComposerTextView::keyFor(const QKeyEvent *event)
{
    // Caps Lock and the keypad do not count as held; Shift, Ctrl, Alt and Meta do.
    const bool held = event->modifiers()
                      & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With a modifier held the owner is not asked, and keyPressEvent() goes on to insert a
        // line break. This is how Shift+Return starts a new line.
        return held ? std::nullopt : std::optional(ComposerKey::enter);
    case Qt::Key_Tab:
        return held ? std::nullopt : std::optional(ComposerKey::tab);
    case Qt::Key_Up:
        return held ? std::nullopt : std::optional(ComposerKey::up);
    case Qt::Key_Down:
        return held ? std::nullopt : std::optional(ComposerKey::down);
    case Qt::Key_Escape:
        return ComposerKey::escape;
    default:
        return std::nullopt;
    }
}

bool ComposerTextView::offersFiles(const QMimeData *data)
{
    if (!data)
        return false;
    // Web links do not count as files; one local file among the addresses is enough.
    if (data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                return true;
    return data->hasFormat(QStringLiteral("image/png")) || data->hasFormat(QStringLiteral("image/tiff"))
           || data->hasImage();
}

void ComposerTextView::keyPressEvent(QKeyEvent *event)
{
    // While an input method is composing, Return, Tab and the arrows belong to the composition.
    // Offering them to the owner could send a half-written word.
    if (m_composing) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (const std::optional<ComposerKey> key = keyFor(event); key && onKey && onKey(*key)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A plain line break whatever the modifiers, so the text holds "\n" and nothing else.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerTextView::inputMethodEvent(QInputMethodEvent *event)
{
    // The preedit text is empty once the composition is committed or cancelled, which ends the
    // state.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

bool ComposerTextView::canInsertFromMimeData(const QMimeData *source) const
{
    // Without the first test, a clipboard holding just a picture would be refused before
    // insertFromMimeData() could offer it to the owner.
    return offersFiles(source) || QPlainTextEdit::canInsertFromMimeData(source);
}

void ComposerTextView::insertFromMimeData(const QMimeData *source)
{
    if (onPasteFiles && onPasteFiles(source))
        return;
    if (source && source->hasText())
        insertPlainText(source->text());
}

void ComposerTextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (composerAcceptsDrag(event->mimeData()))
        QPlainTextEdit::dragEnterEvent(event);
    else
        event->ignore();
}

void ComposerTextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (composerAcceptsDrag(event->mimeData()))
        QPlainTextEdit::dragMoveEvent(event);
    else
        event->ignore();
}

void ComposerTextView::dropEvent(QDropEvent *event)
{
    if (!composerAcceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Dropped text is inserted as text, never offered to the owner as a paste.
    const auto paste = std::exchange(onPasteFiles, nullptr);
    // The base class inserts a drop through insertFromMimeData(), which finds no callback and
    // falls through to the text. The callback is put back right after.
    QPlainTextEdit::dropEvent(event);
    onPasteFiles = paste;
}

void ComposerTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the lines differently and so changes the height needed. The height set by
    // measure() causes another resize, which ends there because the height then matches.
    measure();
}

void ComposerTextView::contentsChanged()
{
    // Cutting the text below sends textChanged again; this guard stops the nested call, and the
    // outer one goes on to measure and signal once.
    if (m_limiting)
        return;
    const QString all = toPlainText();
    // size() counts UTF-16 units, and a visible character takes at least one, so text within the
    // limit by this count needs no slower look. Text with many two-unit emoji may pass this test
    // and still be kept whole by the next one.
    if (all.size() > characterLimit) {
        const qsizetype keep = Graphemes::prefixLength(all, characterLimit);
        if (keep < all.size()) {
            m_limiting = true;
            QTextCursor cut(document());
            // Joins the cut to the edit that caused it, so one undo takes back both.
            cut.joinPreviousEditBlock();
            cut.setPosition(static_cast<int>(keep));
            cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cut.removeSelectedText();
            cut.endEditBlock();
            m_limiting = false;
        }
    }
    measure();
    Q_EMIT edited();
}

int ComposerTextView::contentHeight() const
{
    // The document margin applies at the top and the bottom: a margin of 3 adds 6. Each block's
    // rectangle covers all its wrapped lines.
    qreal height = 2 * document()->documentMargin();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        height += blockBoundingRect(block).height();
    const QMargins margins = contentsMargins();
    // Rounded up so that a fraction of a pixel does not clip the last line: 23.2 becomes 24.
    return static_cast<int>(std::ceil(height)) + margins.top() + margins.bottom();
}

void ComposerTextView::measure()
{
    // Beyond the maximum the field stops growing and the vertical scroll bar appears.
    const int height = std::clamp(contentHeight(), minimumTextHeight, maximumTextHeight);
    // The second test covers a widget that happens to have the right height but has not been fixed
    // to it yet.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}
