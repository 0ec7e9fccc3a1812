/*
 * Builds a small form around a plain text field and reports the outcome through signals only. Each
 * change of the text passes through `cut`, which trims it to the limit, so `save` reads a text
 * that already fits. The save button and the keyboard shortcuts share one path; saving and
 * deleting both emit the note first and then ask to be closed, while cancelling only asks to be
 * closed.
 */
#include "sheets/SheetNoteEditor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"

namespace {

// The plain editor with a thin rounded outline drawn inside its bounds.
class NoteField : public QPlainTextEdit {
public:
    explicit NoteField(QWidget *parent) : QPlainTextEdit(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setFixedSize(260, 90);
        // Tab moves on to the buttons instead of typing a tab into the note.
        setTabChangesFocus(true);
        document()->setDocumentMargin(5);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The text is painted first so that the outline lies on top of it.
        QPlainTextEdit::paintEvent(event);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QColor stroke = palette().color(QPalette::Text);
        stroke.setAlphaF(0.2);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen one unit wide is centred on its path, so the half-unit inset keeps the whole line
        // inside the viewport.
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// Where the first `count` characters, as the user sees them, end; -1 when the text is shorter.
qsizetype endOfCharacters(const QString &text, qsizetype count)
{
    // A visible character takes at least one UTF-16 unit, so a text with no more units than
    // `count` cannot be too long; this spares short notes the boundary search.
    if (text.size() <= count)
        return -1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype seen = 0; seen < count; ++seen)
        if (finder.toNextBoundary() == -1)
            return -1;
    // A text of exactly `count` characters ends at this boundary and also gives -1, as nothing has
    // to be removed.
    return finder.position() < text.size() ? finder.position() : -1;
}

} // namespace

SheetNoteEditor::SheetNoteEditor(const QString &cell, const QString &note, QWidget *parent) : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_editor = new NoteField(this);
    m_editor->setAccessibleName(QStringLiteral("Note on ") + cell);
    stack->addWidget(SheetCaption::labeled(QStringLiteral("Note on ") + cell, m_editor, this));
    stack->addWidget(buttonRow(!note.isEmpty()));
    setFocusProxy(m_editor);

    // Connected before the text is set, so a note that is already too long is cut on opening too.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &SheetNoteEditor::cut);
    m_editor->setPlainText(note);
    m_editor->moveCursor(QTextCursor::End);
}

QWidget *SheetNoteEditor::buttonRow(bool noted)
{
    auto *row = new QWidget(this);
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *save = new QPushButton(QStringLiteral("Save note"), row);
    save->setToolTip(QStringLiteral("Save note (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText)));
    buttons->addWidget(save);
    connect(save, &QPushButton::clicked, this, &SheetNoteEditor::save);
    // Return and the keypad's Enter are different keys in Qt, so each needs its own shortcut.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        // The shortcut works only while the focus is in this editor or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &SheetNoteEditor::save);
    }
    if (noted) {
        m_delete = new QPushButton(QStringLiteral("Delete note"), row);
        buttons->addWidget(m_delete);
        connect(m_delete, &QPushButton::clicked, this, &SheetNoteEditor::deleteNote);
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), row);
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &SheetNoteEditor::closeRequested);
    buttons->addStretch(1);
    // Runs after the last button is added, since it reaches only existing children. Without it,
    // Return in a surrounding dialog could press one of these buttons.
    for (QPushButton *button : row->findChildren<QPushButton *>())
        button->setAutoDefault(false);
    return row;
}

QString SheetNoteEditor::text() const
{
    return m_editor->toPlainText();
}

void SheetNoteEditor::save()
{
    // A note of white space alone trims to the empty text and so removes the note, just as
    // `deleteNote` does.
    Q_EMIT saveRequested(text().trimmed());
    Q_EMIT closeRequested();
}

void SheetNoteEditor::deleteNote()
{
    Q_EMIT saveRequested(QString());
    Q_EMIT closeRequested();
}

void SheetNoteEditor::cut()
{
    const QString typed = text();
    const qsizetype end = endOfCharacters(typed, limit);
    if (end < 0)
        return;
    // Only the tail goes, so the typing before it keeps its undo steps; the removal comes back
    // here once more, then within the limit.
    QTextCursor tail(m_editor->document());
    // The offset found in the plain text serves as a document position, since a paragraph break
    // counts as one in both.
    tail.setPosition(int(end));
    tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    tail.removeSelectedText();
}
