/*
 * Builds the notebook sheet and runs its requests. The notebook handed to the constructor decides
 * the mode: with one, the sheet also gets the sharing and deletion parts; without one, it creates.
 * Saving and deleting both hand their store request to one coroutine, which closes the sheet on
 * success or records the failure and redraws the error texts. Sharing takes a separate path
 * through static functions that hold a guarded store pointer, so it neither closes the sheet nor
 * needs it to exist.
 */
#include "notebook/NotebookEditor.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <functional>

#include "viewkit/SheetLayout.h"
#include "notebook/NotebookStore.h"
#include "service/Blanks.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Buttons.h"
#include "viewkit/ColorChoice.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Theme.h"

namespace {

// The key looked up in a failure's fieldErrors; a match puts the text under the name field instead
// of in the general problem line.
const QString nameField = QStringLiteral("name");

// A plain QFrame line is drawn in the palette's WindowText colour, so that role is what gets the
// separator colour.
QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette colors = line->palette();
    colors.setColor(QPalette::WindowText, Theme::separator(colors));
    line->setPalette(colors);
    return line;
}

} // namespace

NotebookEditor::NotebookEditor(NotebookStore *store, std::optional<Notebook> book, QWidget *parent)
    : QDialog(parent), m_store(store), m_book(std::move(book))
{
    setObjectName(QStringLiteral("notebookEditor"));
    setWindowTitle(m_book ? QStringLiteral("Notebook settings") : QStringLiteral("New notebook"));
    // This is the value runSave sends, so a new notebook is yellow unless another swatch is
    // picked.
    m_color = m_book ? m_book->color : QStringLiteral("yellow");
    QVBoxLayout *stack = SheetLayout::stack(this, sheetWidth, 20, 12);

    auto *heading = new QLabel(windowTitle(), this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    stack->addWidget(heading);

    // The name field starts where the colour swatches do.
    m_colors = new ColorChoice(QStringLiteral("Cover colour"), m_color, false, this);
    m_colors->setObjectName(QStringLiteral("cover"));
    connect(m_colors, &ColorChoice::valueChanged, this, [this](const std::optional<QString> &value) {
        m_color = value;
        m_colors->setValue(value);
    });
    // This row is shown above the swatches but must be built after them, because it measures the
    // label inside m_colors.
    stack->addLayout(buildNameRow());
    stack->addWidget(m_colors);

    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    stack->addWidget(m_problemText);

    if (m_book)
        buildBookPart(stack);

    m_main = new ProminentButton(m_book ? QStringLiteral("Save notebook") : QStringLiteral("Create notebook"), this);
    m_main->setObjectName(QStringLiteral("save"));
    connect(m_main, &QPushButton::clicked, this, &NotebookEditor::save);
    stack->addLayout(SheetLayout::buttonRow(this, m_main));
    m_name->setFocus();
    // Must come after all the widgets exist, since it uses the button, the name field and both
    // error texts. A new sheet thus opens with its button disabled and no error showing.
    refresh();
}

QHBoxLayout *NotebookEditor::buildNameRow()
{
    auto *nameRow = new QHBoxLayout();
    nameRow->setSpacing(12);
    auto *nameLabel = new QLabel(QStringLiteral("Name"), this);
    // Takes the first label found inside the colour control; if there is none, the name label
    // keeps its natural width.
    if (auto *coverLabel = m_colors->findChild<QLabel *>())
        nameLabel->setMinimumWidth(coverLabel->sizeHint().width());
    nameRow->addWidget(nameLabel, 0, Qt::AlignTop);
    auto *nameColumn = new QVBoxLayout();
    nameColumn->setSpacing(4);
    m_name = new QLineEdit(m_book ? m_book->name : QString(), this);
    m_name->setObjectName(QStringLiteral("name"));
    nameLabel->setBuddy(m_name);
    // The label is pinned to the top of the row and made as tall as the input, so its text stays
    // level with the name when an error appears below.
    nameLabel->setMinimumHeight(m_name->sizeHint().height());
    // Connected after the initial name is set, so refresh cannot run while m_main is still null.
    connect(m_name, &QLineEdit::textChanged, this, &NotebookEditor::refresh);
    nameColumn->addWidget(m_name);
    m_fieldError = new QLabel(this);
    m_fieldError->setObjectName(QStringLiteral("fieldError"));
    // Plain text shows the message literally, even if it contains markup.
    m_fieldError->setTextFormat(Qt::PlainText);
    m_fieldError->setWordWrap(true);
    m_fieldError->setFont(Theme::font(Theme::TextStyle::caption));
    QPalette red = m_fieldError->palette();
    red.setColor(QPalette::WindowText, Theme::color(Theme::SystemColor::red, red));
    m_fieldError->setPalette(red);
    nameColumn->addWidget(m_fieldError);
    nameRow->addLayout(nameColumn, 1);
    return nameRow;
}

// The sharing and the deletion of a notebook that exists.
void NotebookEditor::buildBookPart(QVBoxLayout *stack)
{
    stack->addWidget(rule(this));
    auto *sharing = new QLabel(QStringLiteral("Sharing"), this);
    sharing->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    stack->addWidget(sharing);
    // The picker's callbacks bind this guarded pointer and a copy of the id, not the sheet, so a
    // request still running after the sheet is gone touches none of its members.
    const QPointer<NotebookStore> shareStore(m_store);
    const QString id = m_book->id;
    m_share = new AccessSharePicker(
        QStringLiteral("Everyone you share with can open every note in this notebook. Editors can also add notes to it."),
        m_book->shares, std::bind_front(&NotebookEditor::people, shareStore),
        std::bind_front(&NotebookEditor::share, shareStore, id),
        this);
    m_share->setObjectName(QStringLiteral("sharing"));
    // A long list of colleagues scrolls inside the sheet, which stays within the window.
    auto *shareArea = new QScrollArea(this);
    shareArea->setObjectName(QStringLiteral("sharingArea"));
    shareArea->setWidgetResizable(true);
    shareArea->setFrameShape(QFrame::NoFrame);
    shareArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shareArea->setWidget(m_share);
    // QScrollArea::setWidget turns on the widget's background fill, so switching it off has to
    // follow that call.
    shareArea->viewport()->setAutoFillBackground(false);
    m_share->setAutoFillBackground(false);
    // The area is as tall as the picker up to the limit: a picker of 180 gives 180, one of 420
    // gives 300 and scrolls.
    const auto fit = [shareArea, picker = m_share] {
        shareArea->setFixedHeight(qMin(picker->sizeHint().height(), sharingMaxHeight));
    };
    connect(m_share, &AccessSharePicker::changed, shareArea, fit);
    fit();
    stack->addWidget(shareArea);
    stack->addWidget(rule(this));
    m_delete = new ConfirmingButton(
        QStringLiteral("Delete notebook"), QStringLiteral("Delete ") + m_book->name + u'?',
        QStringLiteral("Your notes in it move to the trash, where you can restore them for %1 days. Notes colleagues "
                       "added stay theirs and are no longer in a notebook.")
            .arg(30),
        QStringLiteral("Delete notebook"), [this]() { return runRemove(); }, this);
    m_delete->setObjectName(QStringLiteral("deleteBook"));
    // Push buttons in a QDialog are auto-default, so without this, Return could trigger the
    // deletion button.
    m_delete->setAutoDefault(false);
    auto *deleteRow = new QHBoxLayout();
    deleteRow->addWidget(m_delete);
    deleteRow->addStretch(1);
    stack->addLayout(deleteRow);
}

// Gives an empty list once the store is gone. The pointer is taken by value, so it lives in the
// coroutine for as long as that runs.
QCoro::Task<QList<SuitePerson>> NotebookEditor::people(QPointer<NotebookStore> store)
{
    if (!store)
        co_return QList<SuitePerson> {};
    co_return co_await store->people();
}

QString NotebookEditor::name() const
{
    return m_name->text();
}

// The blank check is repeated here because a direct call does not go through the button that
// refresh disables. Dropping the returned task does not cancel it: a QCoro task starts at once and
// runs on by itself.
void NotebookEditor::save()
{
    if (Blanks::trimmed(name()).isEmpty())
        return;
    QCoro::Task<> running = runSave();
    Q_UNUSED(running);
}

// An empty id asks the store for a new notebook; an id saves the existing one. The name goes out
// as typed, since trimming only serves the blank check.
QCoro::Task<> NotebookEditor::runSave()
{
    std::optional<QString> id;
    if (m_book)
        id = m_book->id;
    return closeAfter(m_store->saveBook(id, name(), m_color));
}

QCoro::Task<> NotebookEditor::closeAfter(QCoro::Task<> request)
{
    // The sheet may be destroyed while the request is awaited, so no member may be used after the
    // wait until this pointer has been checked.
    const QPointer<NotebookEditor> self(this);
    const ActionOutcome outcome = co_await outcomeOf(std::move(request));
    if (!self)
        co_return;
    // A refused request leaves everything as it was; the sheet stays and says why.
    if (outcome.done)
        accept();
    else if (outcome.failure)
        fail(outcome.error.value_or(APIError::client(*outcome.failure)));
}

QCoro::Task<> NotebookEditor::share(QPointer<NotebookStore> store, QString bookId, QList<AccessSharePicker::Share> chosen)
{
    QList<NoteShare> shares;
    for (const AccessSharePicker::Share &entry : chosen)
        shares.append(NoteShare {entry.first, QString(), entry.second});
    if (store)
        co_await store->shareBook(bookId, shares);
}

void NotebookEditor::remove()
{
    if (!m_book)
        return;
    QCoro::Task<> running = runRemove();
    Q_UNUSED(running);
}

// Reads m_book unchecked: remove() tests it first, and the delete button is only built for an
// existing notebook.
QCoro::Task<> NotebookEditor::runRemove() { return closeAfter(m_store->deleteBook(m_book->id)); }

void NotebookEditor::fail(const APIError &failure)
{
    m_problem = failure;
    refresh();
}

// Runs on every edit of the name and after each failure. At most one error text shows: a failure
// with a "name" entry appears under the field, any other in the general line. Typing does not
// clear it, because m_problem stays set.
void NotebookEditor::refresh()
{
    m_main->setEnabled(!Blanks::trimmed(name()).isEmpty());
    const bool onName = m_problem && m_problem->fieldErrors.contains(nameField);
    m_fieldError->setText(onName ? m_problem->fieldErrors.value(nameField) : QString());
    m_fieldError->setVisible(onName);
    m_problemText->setText(m_problem && !onName ? m_problem->message : QString());
    m_problemText->setVisible(m_problem && !onName);
}
