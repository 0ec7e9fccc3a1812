// The editor column: toolbar, hint and error lines, link form and the block list, and the image upload.
#include "writer/WriterEditorView.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "service/APIError.h"
#include "service/DocumentsRequests.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"
#include "writer/WriterEditorList.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterEditorRow.h"
#include "writer/WriterImages.h"
#include "writer/WriterPanelParts.h"

namespace {

// A toolbar tool: a borderless button whose label sits in a frame at least 22 px square, on an
// accent tint while pressed. It never takes the focus, so marks apply to the text's selection,
// and a click does not toggle it: its pressed state is the model's.
class WriterToolButton : public QToolButton {
public:
    explicit WriterToolButton(QWidget *parent) : QToolButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        // Needed for the pressed look: setChecked() has no effect on a button that is not
        // checkable.
        setCheckable(true);
        setAutoRaise(true);
        setCursor(Qt::ArrowCursor);
    }

    // Measures the label in the button's current font, so the bold B is measured as bold. A label
    // 7 by 15 px gives 22 by 22, since 15 and 19 are below the floor; one 30 px wide gives a width
    // of 38.
    QSize sizeHint() const override
    {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return QSize(std::max(22, text.width() + 8), std::max(22, text.height() + 4));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // QAbstractButton calls this on a click to flip the checked state. With it empty, clicked() is
    // still emitted, but the state changes only through setChecked(), as in showActiveType().
    void nextCheckState() override { }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stays invalid when the button is neither checked nor held down, and then no background
        // is drawn. The checked tint wins when both apply.
        QColor tint;
        if (isChecked()) {
            tint = palette().color(QPalette::Highlight);
            tint.setAlphaF(0.18);
        } else if (isDown()) {
            tint = palette().color(QPalette::Text);
            tint.setAlphaF(0.08);
        }
        if (tint.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        // Picks the greyed text colour while the tool is disabled, as the image tool is during an
        // upload.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A vertical line 18 px high with 4 px either side.
class WriterToolSeparator : public QWidget {
public:
    // The width of 9 is 4 px of space, the 1 px line that paintEvent() draws at x = 4, and 4 px of
    // space.
    explicit WriterToolSeparator(QWidget *parent) : QWidget(parent) { setFixedSize(9, 18); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(4, 0, 1, height(), Theme::separator(palette())); }
};

QString editorShortcut(QKeyCombination keys)
{
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}

// "Heading 1" with its keys becomes the name followed by the key combination in brackets, in the
// platform's notation; "Quote", which has no keys, stays as it is.
QString editorHelp(const QString &name, std::optional<QKeyCombination> keys)
{
    return keys ? name + QStringLiteral(" (") + editorShortcut(*keys) + QStringLiteral(")") : name;
}

// One entry of the table behind the block type buttons. The keys here only feed the tooltip; the
// key presses are handled by the model's handleShortcut(), so a changed combination has to be
// changed in both places and in shortcutsHint().
struct EditorTypeTool {
    WriterTextType type;
    // Read as UTF-8, because the bulleted list's label contains a bullet character; the name below
    // is read as Latin-1 and must stay within it.
    const char *label;
    const char *name;
    std::optional<QKeyCombination> keys;
};

// The order of the entries is the order of the buttons in the toolbar. Each type appears once, so
// showActiveType() checks one button at most.
const QList<EditorTypeTool> &editorTypeTools()
{
    static const QList<EditorTypeTool> tools {
        {WriterTextType::paragraph, "Text", "Paragraph", Qt::CTRL | Qt::ALT | Qt::Key_0},
        {WriterTextType::h1, "H1", "Heading 1", Qt::CTRL | Qt::ALT | Qt::Key_1},
        {WriterTextType::h2, "H2", "Heading 2", Qt::CTRL | Qt::ALT | Qt::Key_2},
        {WriterTextType::h3, "H3", "Heading 3", Qt::CTRL | Qt::ALT | Qt::Key_3},
        {WriterTextType::bullet, "\u2022 List", "Bulleted list", Qt::CTRL | Qt::SHIFT | Qt::Key_8},
        {WriterTextType::numbered, "1. List", "Numbered list", Qt::CTRL | Qt::SHIFT | Qt::Key_7},
        {WriterTextType::quote, "Quote", "Quote", std::nullopt},
        {WriterTextType::code, "Code", "Code", std::nullopt},
    };
    return tools;
}

} // namespace

// Builds all the widgets before connecting the model, because the show functions use them without
// a null check. The four calls at the end bring the view up to a model that may already have an
// active block, a hint or an open link form.
WriterEditorView::WriterEditorView(WriterEditorModel *model, WriterImages *images, QWidget *parent)
    : QWidget(parent), m_model(model), m_images(images)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildToolbar());
    m_hint = WriterPanelText::secondary(QString(), this, Theme::TextStyle::callout, QFont::Normal, true);
    m_hint->setObjectName(QStringLiteral("hint"));
    column->addWidget(m_hint);
    m_uploadError = new ErrorText(QString(), this);
    m_uploadError->setObjectName(QStringLiteral("uploadError"));
    m_uploadError->hide();
    column->addWidget(m_uploadError);
    column->addWidget(buildLinkForm());
    m_list = new WriterEditorList(model, images, this);
    m_list->setObjectName(QStringLiteral("blocks"));
    connect(m_list, &WriterEditorList::commentRequested, this, &WriterEditorView::commentRequested);
    column->addWidget(m_list, 1);

    connect(model, &WriterEditorModel::activeIdChanged, this, &WriterEditorView::showActiveType);
    // A block can change its type while it stays the active one. activeIdChanged does not cover
    // that, so the buttons also follow itemsChanged.
    connect(model, &WriterEditorModel::itemsChanged, this, &WriterEditorView::showActiveType);
    connect(model, &WriterEditorModel::hintChanged, this, &WriterEditorView::showHint);
    connect(model, &WriterEditorModel::linkChanged, this, &WriterEditorView::showLink);
    connect(model, &WriterEditorModel::linkErrorChanged, this, &WriterEditorView::showLinkError);
    showActiveType();
    showHint();
    showLink();
    showLinkError();
}

WriterEditorView::~WriterEditorView() = default;

void WriterEditorView::setCounts(const QHash<QString, int> &counts)
{
    m_list->setCounts(counts);
}

// Also serves as the toolbar's accessible description. It is written by hand, not derived from the
// tool tables, so it has to follow them when a shortcut changes.
QString WriterEditorView::shortcutsHint()
{
    return QStringLiteral("Shortcuts: Ctrl B bold, I italic, U underline, Shift X strikethrough, K link, Alt 1 to 3 "
                          "headings, Alt 0 paragraph, Shift 7 numbered list, Shift 8 bulleted list, S save now. "
                          "Shift Return adds a line break.");
}

// The bar must already have its layout. Each tool is appended to it, so the order of the calls is
// the order on screen.
QAbstractButton *WriterEditorView::addTool(QWidget *bar, const QString &label, const QString &name,
                                           const QString &help)
{
    auto *tool = new WriterToolButton(bar);
    tool->setText(label);
    tool->setAccessibleName(name);
    tool->setToolTip(help);
    bar->layout()->addWidget(tool);
    return tool;
}

QWidget *WriterEditorView::buildToolbar()
{
    auto *bar = new WriterPanelBox({.fill = QPalette::Text, .fillOpacity = 0.04, .radius = 8}, this);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setAccessibleName(QStringLiteral("Formatting"));
    bar->setAccessibleDescription(shortcutsHint());
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);

    // The label is the letter on the button, the name goes to the tooltip and assistive
    // technology, and the mark is the string that applyMark() receives.
    struct Mark {
        const char *label;
        const char *name;
        const char *mark;
        QKeyCombination keys;
    };
    static const Mark marks[] = {
        {"B", "Bold", "bold", Qt::CTRL | Qt::Key_B},
        {"I", "Italic", "italic", Qt::CTRL | Qt::Key_I},
        {"U", "Underline", "underline", Qt::CTRL | Qt::Key_U},
        {"S", "Strikethrough", "strike", Qt::CTRL | Qt::SHIFT | Qt::Key_X},
    };
    for (const Mark &mark : marks) {
        const QString name = QString::fromLatin1(mark.name);
        QAbstractButton *tool = addTool(bar, QString::fromLatin1(mark.label), name, editorHelp(name, mark.keys));
        // Each letter shows its own mark: of the four settings below, one is true for each button,
        // such as italic for I.
        QFont font = tool->font();
        font.setBold(mark.mark == QLatin1String("bold"));
        font.setItalic(mark.mark == QLatin1String("italic"));
        font.setUnderline(mark.mark == QLatin1String("underline"));
        font.setStrikeOut(mark.mark == QLatin1String("strike"));
        tool->setFont(font);
        connect(tool, &QAbstractButton::clicked, this, [this, mark = QString::fromLatin1(mark.mark)] {
            if (m_model)
                m_model->applyMark(mark);
        });
    }
    QAbstractButton *link
        = addTool(bar, QStringLiteral("Link"), QStringLiteral("Link"), editorHelp(QStringLiteral("Link"), Qt::CTRL | Qt::Key_K));
    connect(link, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->openLink();
    });
    row->addWidget(new WriterToolSeparator(bar));
    addTypeTools(bar);
    row->addWidget(new WriterToolSeparator(bar));

    QAbstractButton *divider
        = addTool(bar, QStringLiteral("Divider"), QStringLiteral("Insert divider"), QStringLiteral("Insert divider"));
    connect(divider, &QAbstractButton::clicked, this, &WriterEditorView::insertDivider);
    m_imageTool = addTool(bar, QStringLiteral("Image"), QStringLiteral("Image"),
                          QStringLiteral("Insert an image (PNG, JPEG or WebP)"));
    connect(m_imageTool, &QAbstractButton::clicked, this, [this] {
        // The upload goes on by itself and reports in the error line.
        QCoro::Task<> picking = pickImage();
        // Dropping the task object does not stop the coroutine: a QCoro task starts at the call
        // and runs to its end without its handle.
        Q_UNUSED(picking);
    });
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, bar);
    m_spinner->setAccessibleName(QStringLiteral("Uploading the image"));
    m_spinner->hide();
    row->addWidget(m_spinner);
    row->addStretch(1);
    return bar;
}

// Each click handler keeps its own copy of the type. The pairs stored in m_typeTools let
// showActiveType() find the button for a type later.
void WriterEditorView::addTypeTools(QWidget *bar)
{
    for (const EditorTypeTool &entry : editorTypeTools()) {
        const QString name = QString::fromLatin1(entry.name);
        QAbstractButton *tool = addTool(bar, QString::fromUtf8(entry.label), name, editorHelp(name, entry.keys));
        connect(tool, &QAbstractButton::clicked, this, [this, type = entry.type] {
            if (m_model)
                m_model->setType(type);
        });
        m_typeTools.append({entry.type, tool});
    }
}

// Builds the form hidden; showLink() opens and closes it from the model's link(). The field and
// the buttons only call the model and never show or hide the form themselves.
QWidget *WriterEditorView::buildLinkForm()
{
    m_linkForm = new WriterPanelBox({.fill = QPalette::Text, .fillOpacity = 0.04, .radius = 8}, this);
    m_linkForm->setObjectName(QStringLiteral("linkForm"));
    auto *lines = new QVBoxLayout(m_linkForm);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_linkField = new QLineEdit(m_linkForm);
    m_linkField->setPlaceholderText(QStringLiteral("Link address"));
    m_linkField->setAccessibleName(QStringLiteral("Link address"));
    m_linkField->setMinimumWidth(240);
    // Lets eventFilter() see Escape before the field handles it.
    m_linkField->installEventFilter(this);
    // textEdited leaves out the text that showLink() sets, so the model's address is not sent back
    // to it as an edit.
    connect(m_linkField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setLinkHref(text);
    });
    connect(m_linkField, &QLineEdit::returnPressed, this, [this] {
        if (m_model)
            m_model->applyLink();
    });
    first->addWidget(m_linkField, 1);
    // Adds a push button that runs the given action on the model, if there is one at the time of
    // the click. Buttons line up after the field in the order of the calls.
    const auto button = [this, first](const QString &title, auto action) {
        auto *push = new QPushButton(title, m_linkForm);
        connect(push, &QPushButton::clicked, this, [this, action] {
            if (m_model)
                action(*m_model);
        });
        first->addWidget(push);
    };
    button(QStringLiteral("Apply link"), [](WriterEditorModel &model) { model.applyLink(); });
    button(QStringLiteral("Remove link"), [](WriterEditorModel &model) { model.removeLink(); });
    button(QStringLiteral("Cancel"), [](WriterEditorModel &model) { model.setLink(std::nullopt); });
    first->addStretch(0);
    lines->addLayout(first);
    m_linkError = new ErrorText(QString(), m_linkForm);
    lines->addWidget(m_linkError);
    m_linkCaption = WriterPanelText::secondary(QStringLiteral("Starts with https://, http:// or mailto:"), m_linkForm, Theme::TextStyle::caption, QFont::Normal, true);
    lines->addWidget(m_linkCaption);
    m_linkForm->hide();
    return m_linkForm;
}

// With no active text block the optional is empty and equals no type, so every type button is
// released. Each button is set explicitly, since none of them toggles itself.
void WriterEditorView::showActiveType()
{
    const std::optional<WriterTextType> active = m_model ? m_model->activeType() : std::nullopt;
    for (const auto &[type, tool] : std::as_const(m_typeTools))
        tool->setChecked(active == type);
}

void WriterEditorView::showHint()
{
    const std::optional<QString> hint = m_model ? m_model->hint() : std::nullopt;
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());
}

// Runs whenever the form's state changes in the model, so it has to tell an opening form from one
// that is already open and being edited.
void WriterEditorView::showLink()
{
    // One branch yields a temporary, so the whole expression is a copy that the reference keeps
    // alive. Later changes to the model's link do not reach it.
    const auto &link = m_model ? m_model->link() : std::optional<WriterEditorModel::LinkForm>();
    const QString href = link ? link->href : QString();
    // setText() moves the caret to the end. Skipping it for an equal text keeps the caret in place
    // while the user edits the middle of the address.
    if (m_linkField->text() != href)
        m_linkField->setText(href);
    // Has to be read before setVisible() changes it. isHidden() tells whether the form itself is
    // hidden, whatever the state of the window around it, so only the step from closed to open
    // moves the focus.
    const bool appearing = link && m_linkForm->isHidden();
    m_linkForm->setVisible(link.has_value());
    // Once the form is on screen, typing goes into its field.
    if (appearing)
        QTimer::singleShot(0, m_linkField, [field = m_linkField] {
            // The form may have been closed again before this turn. The field is also the timer's
            // context object, so nothing runs if it has been destroyed.
            if (field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
        });
}

// The error and the caption about accepted addresses take turns: exactly one of them is set
// visible.
void WriterEditorView::showLinkError()
{
    const std::optional<QString> error = m_model ? m_model->linkError() : std::nullopt;
    m_linkError->setText(error.value_or(QString()));
    m_linkError->setVisible(error.has_value());
    m_linkCaption->setVisible(!error.has_value());
}

// Escape in the link field closes the form through the model, which leads back to showLink().
// Returning true ends the key press here, so neither the field nor a parent widget acts on it;
// everything else takes the usual path.
bool WriterEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linkField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (m_model)
            m_model->setLink(std::nullopt);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WriterEditorView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

// The block that an insertion refers to: the selection's block if there is a selection, otherwise
// the active one, or none. It uses m_model unchecked, so callers test it first.
std::optional<QString> WriterEditorView::anchorId() const
{
    if (const auto &selection = m_model->selection())
        return selection->id;
    return m_model->activeId();
}

void WriterEditorView::insertDivider()
{
    if (m_model)
        m_model->apply(WriterEdits::insertDivider(m_model->blocks(), anchorId()));
}

// Keeps the flag, the image tool and the spinner in step. The flag is what pickImage() checks
// before it starts an upload.
void WriterEditorView::setUploading(bool uploading)
{
    m_uploading = uploading;
    m_imageTool->setEnabled(!uploading);
    m_spinner->setVisible(uploading);
}

void WriterEditorView::setUploadProblem(const std::optional<QString> &problem)
{
    m_uploadProblem = problem;
    m_uploadError->setText(problem.value_or(QString()));
    m_uploadError->setVisible(problem.has_value());
}

// Runs from choosing a file to inserting the image. Up to the co_await it runs inside the click;
// the rest follows when the upload ends, and by then the view may be gone. Hence the weak pointer
// to itself, tested after each wait before a member is touched.
QCoro::Task<> WriterEditorView::pickImage()
{
    const QPointer<WriterEditorView> self(this);
    const std::optional<QUrl> file = SuiteFiles::pick(
        {QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/webp")}, this);
    // The dialog runs modally: the view may have gone meanwhile.
    if (!file || !self || !m_images || m_uploading)
        co_return;
    QFile source(file->toLocalFile());
    QByteArray bytes;
    if (source.open(QIODevice::ReadOnly))
        bytes = source.readAll();
    // An open that failed leaves the file closed, while a read that broke off leaves it open with
    // an error set, so both are tested. An empty file passes.
    if (!source.isOpen() || source.error() != QFileDevice::NoError) {
        setUploadProblem(QStringLiteral("That file could not be read."));
        co_return;
    }
    // Set only after the file has been read, so the early returns above never leave the spinner
    // running.
    setUploading(true);
    setUploadProblem(std::nullopt);
    QString contentType = DocumentsRequests::contentType(*file);
    // Collects the outcome so that the widgets are touched in one place, after the check below. It
    // stays empty on success and also after RequestCancelled, so a cancelled upload ends without a
    // message.
    std::optional<QString> problem;
    try {
        // Kept in a named variable, so the task lives until the wait is over.
        QCoro::Task<QString> sending = m_images->upload(std::move(bytes), std::move(contentType));
        const QString imageId = co_await sending;
        if (!self)
            co_return;
        // The caret's block when the reply arrives, not when the file was chosen.
        if (m_model)
            m_model->apply(WriterEdits::insertImage(m_model->blocks(), anchorId(), imageId));
    } catch (const APIError &error) {
        // A server error without a text of its own falls back to the generic message, so the error
        // line is never shown empty.
        problem = error.message.isEmpty() ? APIError::genericMessage : error.message;
    } catch (const RequestCancelled &) {
    } catch (...) {
        problem = APIError::genericMessage;
    }
    // Needed again because a failed or cancelled upload skips the check inside the try block.
    if (!self)
        co_return;
    if (problem)
        setUploadProblem(problem);
    // Reached after success, failure and cancellation alike, so the image tool becomes usable
    // again in each case while the view exists.
    setUploading(false);
}
