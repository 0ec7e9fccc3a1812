// NoteEditor: the fields bound to the saver, the checklist rows and the status.
#include "notebook/NoteEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCoroTask>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "notebook/NoteAutosave.h"
#include "notebook/NotebookRules.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/TintedPanel.h"

using State = NoteAutosave::State;

namespace {

// The one kind that gets checklist rows. A note of any other kind is edited as plain body text.
const QString checklistKind = QStringLiteral("checklist");
// Up to this many wrapped lines the title field grows with its text; beyond it the height stays
// and the field scrolls.
constexpr int titleMaxLines = 4;
constexpr int bodyMinHeight = 220;
constexpr int bodyPadding = 6;

// The words for the status line. A conflict and an error read the same here, because showState()
// tells them apart by showing the banner for one and the error text for the other.
QString statusText(State state)
{
    switch (state) {
    case State::saved:
        return QStringLiteral("All changes saved");
    case State::dirty:
        return QStringLiteral("Unsaved changes");
    case State::saving:
        return QStringLiteral("Saving…");
    case State::conflict:
    case State::error:
        return QStringLiteral("Not saved");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new state is not handled.
    return {};
}

// A small grey label. Its format is fixed to plain text, so text that looks like markup is shown
// as it stands.
QLabel *secondaryCaption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(label, Shade::secondary);
    return label;
}

// Fields drawn straight on the editor, without a box of their own.
void clearBackground(QWidget *field)
{
    QPalette colors = field->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(colors);
    field->setAutoFillBackground(false);
}

// Leaves the widget alone when the font already fits, as setting a font causes a change event and
// a new layout. showItem() calls this for every row on each refill.
void setStrikeOut(QWidget *widget, bool strike)
{
    if (widget->font().strikeOut() == strike)
        return;
    QFont font = widget->font();
    font.setStrikeOut(strike);
    widget->setFont(font);
}

// Puts `text` into `field` only when it differs, keeping the caret and the scroll position.
void replaceText(QPlainTextEdit *field, const QString &text)
{
    if (field->toPlainText() == text)
        return;
    // setPlainText() puts the caret back to the start and drops the selection, so both ends of the
    // selection and the scroll value are read first.
    const int anchor = field->textCursor().anchor();
    const int position = field->textCursor().position();
    const int scroll = field->verticalScrollBar()->value();
    field->setPlainText(text);
    // characterCount() includes the closing paragraph separator, so the last valid caret position
    // is one less. With the caret at 6 in "abcdef" and the new text "abc", the count is 4, end is
    // 3 and the caret lands at 3.
    const int end = field->document()->characterCount() - 1;
    QTextCursor cursor(field->document());
    cursor.setPosition(std::min(anchor, end));
    // The first setPosition() placed the anchor; KeepAnchor moves only the caret, which restores a
    // selection in the direction it was made.
    cursor.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    // Comes last, because setting the cursor may scroll the field to make the caret visible.
    field->verticalScrollBar()->setValue(scroll);
}

// The title: plain text that wraps, between one and four lines high as its text needs.
class TitleField final : public QPlainTextEdit {
public:
    explicit TitleField(QWidget *parent) : QPlainTextEdit(parent)
    {
        setObjectName(QStringLiteral("title"));
        setAccessibleName(QStringLiteral("Title"));
        setPlaceholderText(QStringLiteral("Untitled"));
        setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
        setFrameShape(QFrame::NoFrame);
        setBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        clearBackground(this);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next field instead of putting a tab character into the title.
        setTabChangesFocus(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        document()->setDocumentMargin(2);
        // The height depends on the text and on the width, so fit() runs here for the text and in
        // resizeEvent() for the width.
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        fit();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return ends the line of a title field; it never starts a new one.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Accepting the event stops it here; otherwise it could travel on to a parent that
            // acts on Return.
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    // Sets the fixed height from the wrapped lines. With 6 lines measuring 120 pixels, a line is
    // 20 high, 4 are shown, and the height is 80 + 2 * 2 for the document margin + 1, plus the
    // frame margins; the other two lines are reached by scrolling.
    void fit()
    {
        // Lays each block out at the current width and counts its wrapped lines.
        int lines = 0;
        qreal pixels = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            // The height is asked for before the line count: this call lays the block out if that
            // has not been done yet, and only then does lineCount() tell the wrapped lines.
            pixels += document()->documentLayout()->blockBoundingRect(block).height();
            lines += std::max(1, block.layout()->lineCount());
        }
        const int shown = std::clamp(lines, 1, titleMaxLines);
        // The average measured line height. The font's line spacing stands in when nothing could
        // be measured, which also avoids a division by zero.
        const qreal perLine = lines > 0 && pixels > 0 ? pixels / lines : fontMetrics().lineSpacing();
        setVerticalScrollBarPolicy(lines > titleMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const QMargins frame = contentsMargins();
        const int height = int(std::ceil(shown * perLine)) + 2 * int(document()->documentMargin()) + frame.top()
                           + frame.bottom() + 1;
        // Setting the height resizes the field, which runs fit() again through resizeEvent(). The
        // comparison ends that circle once the height is right.
        if (minimumHeight() != height || maximumHeight() != height)
            setFixedHeight(height);
    }
};

// The faint rounded panel behind the body text.
class BodyPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A thin layer of the text colour darkens a light window slightly and lightens a dark one,
        // so one value serves both themes.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.04f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};


} // namespace

namespace NoteEditorParts {

// One line of the checklist editor: its tick, its text and its remove button. Rows stay in place
// while the number of lines is unchanged; each shows the line at its own position.
// Fusion draws a check box's frame in the window colour, darkened, which vanishes on a dark
// window: there the frame takes the secondary text colour instead.
void showFrame(QCheckBox *box, const QPalette &inherited)
{
    // The colours are judged by the palette passed in, not the box's own, since an earlier call
    // may have put an override into the latter.
    if (!Theme::isDark(inherited)) {
        // An empty palette takes back an earlier override, so the box follows its parent's colours
        // again after a change from dark to light.
        box->setPalette(QPalette());
        return;
    }
    QPalette colors;
    colors.setColor(QPalette::Window, Theme::secondaryText(inherited));
    box->setPalette(colors);
}

// A row keeps no copy of its line: showItem() pushes the values in, and NoteEditor::showItems()
// connects to the three child widgets directly, which is why they are public. What the user does
// here reaches the saver's content first and the row shows it from there.
class ChecklistRow final : public QWidget {
public:
    explicit ChecklistRow(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("item"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        done = new QCheckBox(this);
        done->setObjectName(QStringLiteral("done"));
        showFrame(done, parent ? parent->palette() : QApplication::palette());
        text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("text"));
        text->setFrame(false);
        clearBackground(text);
        remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setAutoRaise(true);
        remove->setIconSize(QSize(12, 12));
        Icons::apply(remove, QStringLiteral("xmark"));
        row->addWidget(done);
        row->addWidget(text, 1);
        row->addWidget(remove);
    }

    // Fills the row from a line and touches only what differs. setChecked() does not emit clicked
    // and setText() does not emit textEdited, the signals the editor listens to, so a refill is
    // not taken for an edit by the user.
    void showItem(qsizetype index, const NoteItem &item)
    {
        if (done->isChecked() != item.done)
            done->setChecked(item.done);
        // While the user types, the field already holds the text that comes back from the saver,
        // so it is left alone and keeps its caret and undo history.
        if (text->text() != item.text) {
            const int caret = text->cursorPosition();
            text->setText(item.text);
            // setText() moves the caret to the end. It goes back to where it was, or to the end of
            // a shorter text: caret 5 with the new text "abc" gives 3.
            text->setCursorPosition(std::min(caret, int(item.text.size())));
        }
        setStrikeOut(text, item.done);
        // Positions count from zero but are shown from one, so index 0 reads "Item 1".
        const QString placeholder = QStringLiteral("Item %1").arg(index + 1);
        if (text->placeholderText() != placeholder)
            text->setPlaceholderText(placeholder);
        const QString doneName = QStringLiteral("Done: ")
                                 + (item.text.isEmpty() ? QStringLiteral("empty item") : item.text);
        if (done->accessibleName() != doneName)
            done->setAccessibleName(doneName);
        const QString removeName = QStringLiteral("Remove ") + item.text;
        if (remove->accessibleName() != removeName)
            remove->setAccessibleName(removeName);
    }

    QCheckBox *done;
    QLineEdit *text;
    QToolButton *remove;
};

} // namespace NoteEditorParts

using NoteEditorParts::ChecklistRow;

// Builds all widgets first and binds the saver last. The kind is fixed here for the editor's life,
// so exactly one of m_body and the checklist widgets exists; the others stay null, and later
// methods use that to tell the two apart.
NoteEditor::NoteEditor(NoteAutosave *saver, QString kind, std::function<void()> reload, QWidget *parent)
    : QWidget(parent), m_kind(std::move(kind)), m_reload(std::move(reload))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildStatus());
    column->addWidget(buildBanner());
    m_error = new ErrorText(QString(), this);
    m_error->setObjectName(QStringLiteral("error"));
    column->addWidget(m_error);
    m_title = new TitleField(this);
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        // Three cases write nothing: the field is being filled from the saver, there is no saver,
        // or the text is what the saver already holds. textChanged also fires for changes of
        // format, which the last test catches.
        if (m_showing || !m_saver || m_title->toPlainText() == m_saver->content().title)
            return;
        // Starts from the saver's current content and replaces the title alone, so the body and
        // the items go back unchanged.
        NoteContent content = m_saver->content();
        content.title = m_title->toPlainText();
        write(content);
    });
    column->addWidget(m_title);
    if (isChecklist()) {
        column->addWidget(buildChecklist());
        column->addStretch(1);
    } else {
        // The body takes all the spare height, whereas a checklist stays at its natural height
        // with the stretch below it.
        column->addWidget(buildBody(), 1);
    }
    Shade::refresh(this);
    // Must stay after the building: setSaver() fills the fields and the status at once and uses
    // their pointers without a null check.
    setSaver(saver);
}

NoteEditor::~NoteEditor() = default;

bool NoteEditor::isChecklist() const
{
    return m_kind == checklistKind;
}

QWidget *NoteEditor::buildStatus()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_status = secondaryCaption(box);
    m_status->setObjectName(QStringLiteral("status"));
    m_saveNow = new QPushButton(QStringLiteral("Save now"), box);
    m_saveNow->setObjectName(QStringLiteral("saveNow"));
    // Inside a dialog an auto-default button can be pressed by Return in another field; turning
    // that off keeps Return from starting a save.
    m_saveNow->setAutoDefault(false);
    m_saveNow->setFont(Theme::font(Theme::TextStyle::footnote));
    connect(m_saveNow, &QPushButton::clicked, this, &NoteEditor::saveNow);
    row->addWidget(m_status);
    row->addWidget(m_saveNow);
    row->addStretch(1);
    return box;
}

// The panel is built once with the editor. showState() alone decides whether it is visible and
// which text stands under the headline.
QWidget *NoteEditor::buildBanner()
{
    m_banner = new TintedPanel(Theme::SystemColor::red, 0.1, this);
    m_banner->setObjectName(QStringLiteral("conflict"));
    auto *stack = new QVBoxLayout(m_banner);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);
    auto *headline = new QLabel(QStringLiteral("Someone else saved this note after you opened it"), m_banner);
    headline->setObjectName(QStringLiteral("conflictHeadline"));
    headline->setFont(Theme::font(Theme::TextStyle::headline));
    headline->setWordWrap(true);
    m_conflictProblem = new QLabel(m_banner);
    m_conflictProblem->setObjectName(QStringLiteral("conflictProblem"));
    // The message comes from the saver, so it is shown literally, without reading markup in it.
    m_conflictProblem->setTextFormat(Qt::PlainText);
    m_conflictProblem->setWordWrap(true);
    auto *load = new QPushButton(QStringLiteral("Load their version"), m_banner);
    load->setObjectName(QStringLiteral("loadTheirs"));
    load->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, &NoteEditor::askReload);
    auto *buttonRow = new QHBoxLayout();
    buttonRow->addWidget(load);
    buttonRow->addStretch(1);
    stack->addWidget(headline);
    stack->addWidget(m_conflictProblem);
    stack->addLayout(buttonRow);
    return m_banner;
}

QWidget *NoteEditor::buildBody()
{
    auto *panel = new BodyPanel(this);
    auto *padding = new QVBoxLayout(panel);
    padding->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    m_body = new QPlainTextEdit(panel);
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setAccessibleName(QStringLiteral("Note"));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setBackgroundVisible(false);
    m_body->viewport()->setAutoFillBackground(false);
    clearBackground(m_body);
    m_body->setMinimumHeight(bodyMinHeight);
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The same round as for the title: a change by the user goes to the saver as whole content
    // with only the body replaced.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing || !m_saver)
            return;
        const QString body = m_body->toPlainText();
        if (body == m_saver->content().body)
            return;
        NoteContent content = m_saver->content();
        content.body = body;
        write(content);
    });
    padding->addWidget(m_body);
    return panel;
}

QWidget *NoteEditor::buildChecklist()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("checklist"));
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_summary = secondaryCaption(box);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_noItems = new QLabel(QStringLiteral("No items yet."), box);
    m_noItems->setObjectName(QStringLiteral("noItems"));
    Shade::set(m_noItems, Shade::secondary);
    // Starts without rows. showItems() adds and removes them in m_rowsColumn, apart from the
    // summary above and the entry field below.
    m_rowsBox = new QWidget(box);
    m_rowsColumn = new QVBoxLayout(m_rowsBox);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(2);

    auto *addRow = new QHBoxLayout();
    addRow->setSpacing(8);
    m_newItem = new QLineEdit(box);
    m_newItem->setObjectName(QStringLiteral("newItem"));
    m_newItem->setPlaceholderText(QStringLiteral("New item"));
    connect(m_newItem, &QLineEdit::returnPressed, this, &NoteEditor::add);
    m_add = new QPushButton(QStringLiteral("Add"), box);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &NoteEditor::add);
    addRow->addWidget(m_newItem, 1);
    addRow->addWidget(m_add);

    stack->addWidget(m_summary);
    stack->addWidget(m_noItems);
    stack->addWidget(m_rowsBox);
    stack->addLayout(addRow);
    return box;
}

// Moves the editor to another saver, or to none when null is given. The editor holds it by a
// QPointer and does not own it, so a saver deleted elsewhere reads as null here.
void NoteEditor::setSaver(NoteAutosave *saver)
{
    if (m_saver)
        disconnect(m_saver, nullptr, this, nullptr);
    m_saver = saver;
    if (saver) {
        connect(saver, &NoteAutosave::contentChanged, this, &NoteEditor::showContent);
        connect(saver, &NoteAutosave::stateChanged, this, &NoteEditor::showState);
        connect(saver, &NoteAutosave::problemChanged, this, &NoteEditor::showState);
    }
    // The signals report only later changes, so the present content and state are fetched here
    // once.
    showContent();
    showState();
}

void NoteEditor::showContent()
{
    const NoteContent content = m_saver ? m_saver->content() : NoteContent();
    // Filling the title and body emits textChanged immediately, inside replaceText(). The flag has
    // to stay set until both are done, or their handlers would write half-filled content back to
    // the saver.
    m_showing = true;
    replaceText(m_title, content.title);
    if (m_body)
        replaceText(m_body, content.body);
    else
        showItems(content.items);
    m_showing = false;
}

// Sets every part of the status from the saver's state and problem, so it can be called at any
// time and in any order. Without a saver the status text is empty and the button, the banner and
// the error are hidden.
void NoteEditor::showState()
{
    const bool known = !m_saver.isNull();
    const State state = known ? m_saver->state() : State::saved;
    const std::optional<QString> problem = known ? m_saver->problem() : std::nullopt;
    m_status->setText(known ? statusText(state) : QString());
    // Offered only when there is something to save and no save is running. In a conflict the
    // banner's button is offered instead.
    m_saveNow->setVisible(known && (state == State::dirty || state == State::error));
    m_conflictProblem->setText(problem.value_or(QString()));
    m_banner->setVisible(known && state == State::conflict);
    // The problem goes into both places, but at most one is visible, since the state cannot be
    // conflict and error at once.
    m_error->setText(problem.value_or(QString()));
    m_error->setVisible(known && state == State::error && problem);
}

QString NoteEditor::summary(const QList<NoteItem> &items)
{
    // NotebookRules::toSave() decides which lines count; the empty title and body only complete
    // the content it takes. If it keeps three lines and two are done, the result is "Checklist, 2
    // of 3 done".
    const QList<NoteItem> saved = NotebookRules::toSave({QString(), QString(), items}).items;
    const auto done = std::count_if(saved.cbegin(), saved.cend(), [](const NoteItem &item) { return item.done; });
    return QStringLiteral("Checklist, %1 of %2 done").arg(done).arg(saved.size());
}

void NoteEditor::showItems(const QList<NoteItem> &items)
{
    m_summary->setText(summary(items));
    // This looks at the lines as they are edited, not as they would be saved, so a row that is on
    // screen hides the text even if the summary does not count it.
    m_noItems->setVisible(items.isEmpty());
    m_add->setEnabled(NotebookRules::canAddItem(items));

    // Rows come and go only at the end; the others are refilled in place, so typing in a long
    // list neither rebuilds it nor takes the caret away.
    const bool resizing = m_rows.size() != items.size();
    if (resizing)
        m_rowsBox->setUpdatesEnabled(false);
    while (m_rows.size() < items.size()) {
        const qsizetype index = m_rows.size();
        auto *row = new ChecklistRow(m_rowsBox);
        connect(row->done, &QCheckBox::clicked, this, [this, index](bool checked) {
            editItem(index, [checked, index](QList<NoteItem> &list) { list[index].done = checked; });
        });
        connect(row->text, &QLineEdit::textEdited, this, [this, index](const QString &text) {
            // The text is captured by reference, which is sound only because editItem() runs the
            // edit before it returns.
            editItem(index, [&text, index](QList<NoteItem> &list) { list[index].text = text; });
        });
        connect(row->remove, &QToolButton::clicked, this, [this, index] {
            editItem(index, [index](QList<NoteItem> &list) { list.removeAt(index); });
        });
        m_rowsColumn->addWidget(row);
        m_rows.append(row);
    }
    while (m_rows.size() > items.size()) {
        // Possibly the row whose button is being clicked: it goes once that click is over.
        ChecklistRow *row = m_rows.takeLast();
        // Hidden at once, since deleteLater() leaves the row alive until control is back in the
        // event loop.
        row->hide();
        m_rowsColumn->removeWidget(row);
        row->deleteLater();
    }
    for (qsizetype index = 0; index < items.size(); ++index)
        m_rows[index]->showItem(index, items[index]);
    if (resizing)
        m_rowsBox->setUpdatesEnabled(true);
}

// Each edit by the user ends here, and this is the only place that changes the saver's content.
void NoteEditor::write(const NoteContent &content)
{
    if (m_saver)
        m_saver->setContent(content);
}

// Applies one change to a copy of the saver's items and writes the whole content back. The index
// is checked against the saver's present list, as that list may be shorter than the rows were when
// the click came; the edit itself can then index without a check.
void NoteEditor::editItem(qsizetype index, const std::function<void(QList<NoteItem> &)> &edit)
{
    if (!m_saver || index >= m_saver->content().items.size())
        return;
    NoteContent content = m_saver->content();
    edit(content.items);
    write(content);
}

void NoteEditor::add()
{
    // A text note has no entry field, so there this call does nothing.
    if (!m_saver || !m_newItem)
        return;
    NoteContent content = m_saver->content();
    // The one rule for adding a line: blank text and a full list add nothing.
    std::optional<QList<NoteItem>> items = NotebookRules::addItem(content.items, m_newItem->text());
    if (!items)
        return;
    content.items = std::move(*items);
    write(content);
    // Only after the line has been written; a refused text stays in the field for the user to
    // change.
    m_newItem->clear();
}

void NoteEditor::saveNow()
{
    if (!m_saver)
        return;
    // Left running; the saver reports through its state.
    QCoro::Task<> running = m_saver->save();
    Q_UNUSED(running);
}

QMessageBox *NoteEditor::reloadQuestion() const
{
    return m_question;
}

void NoteEditor::askReload()
{
    // The box deletes itself on closing, but a little later. Until then m_question still points to
    // it, so visibility is tested as well and a new question can follow at once.
    if (m_question && m_question->isVisible())
        return;
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Load the latest version?"));
    box->setInformativeText(
        QStringLiteral("Your unsaved changes here are discarded. Copy anything you want to keep first."));
    QPushButton *discard = box->addButton(QStringLiteral("Discard my changes"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return never throws the changes away by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // open() returns without waiting, so the answer arrives through this signal. Only the discard
    // button has an effect; Cancel and Escape just close the box.
    connect(box, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton *button) {
        // After the alert has closed: the host may replace this editor while it reloads.
        if (button == discard)
            QTimer::singleShot(0, this, [this] {
                if (m_reload)
                    m_reload();
            });
    });
    m_question = box;
    box->open();
}

void NoteEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!Shade::isPaletteChange(event))
        return;
    Shade::refresh(this);
    // The frame colour was written into each box's own palette and does not follow the theme by
    // itself, so it is worked out anew from the editor's palette.
    for (NoteEditorParts::ChecklistRow *row : std::as_const(m_rows))
        NoteEditorParts::showFrame(row->done, palette());
}
