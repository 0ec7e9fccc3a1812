/*
 * Shows the files attached to a note, one row each with open and save, and with attach and remove
 * when the note may be edited. The widgets are driven by m_note, m_canEdit, m_busy and m_problem:
 * rebuild() makes the rows anew, while refresh() only updates visibility, the attach button and
 * the problem text. Each request runs in a coroutine that holds weak pointers and its own copies,
 * because the section may be deleted while it waits. After each wait it checks the section before
 * touching it. A note returned by an upload or a removal is handed to the m_changed callback, not
 * stored here; the section takes a new note through setNote().
 */
#include "notebook/NoteFiles.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "service/Graphemes.h"
#include "notebook/NotebookRules.h"
#include "notebook/NotebookStore.h"
#include "viewkit/ActionOutcome.h"
#include "service/DocumentsRequests.h"
#include "viewkit/Buttons.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/FilePreview.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

NoteFiles::NoteFiles(NotebookStore *store, const Note &note, bool canEdit, Changed changed, QWidget *parent)
    : QWidget(parent), m_store(store), m_note(note), m_canEdit(canEdit), m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("noteFiles"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("files"));
    m_rowColumn = new QVBoxLayout(m_rows);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(8);

    m_empty = new QLabel(QStringLiteral("No files."), this);
    m_empty->setObjectName(QStringLiteral("noFiles"));
    Shade::set(m_empty, Shade::secondary);

    m_attachArea = new QWidget(this);
    auto *attachColumn = new QVBoxLayout(m_attachArea);
    attachColumn->setContentsMargins(0, 0, 0, 0);
    attachColumn->setSpacing(4);
    m_attach = new QPushButton(QStringLiteral("Attach a file…"), m_attachArea);
    m_attach->setObjectName(QStringLiteral("attach"));
    m_attach->setAutoDefault(false);
    connect(m_attach, &QPushButton::clicked, this, &NoteFiles::attach);
    auto *limits = new QLabel(QStringLiteral("PNG, JPEG, WebP or PDF, up to 10 MB, 20 files a note."), m_attachArea);
    limits->setObjectName(QStringLiteral("limits"));
    limits->setWordWrap(true);
    limits->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(limits, Shade::secondary);
    auto *attachRow = new QHBoxLayout();
    attachRow->addWidget(m_attach);
    attachRow->addStretch(1);
    attachColumn->addLayout(attachRow);
    attachColumn->addWidget(limits);

    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));

    column->addWidget(m_rows);
    column->addWidget(m_empty);
    column->addWidget(m_attachArea);
    column->addWidget(m_problemText);
    column->addStretch(1);

    // Both need the widgets made above: rebuild() fills m_rowColumn and refresh() sets what is
    // visible.
    rebuild();
    refresh();
}

// The preview's parent is the window, not this section, so it would stay open after the section is
// gone unless closed here.
NoteFiles::~NoteFiles()
{
    if (m_preview)
        m_preview->close();
}

void NoteFiles::setNote(const Note &note, bool canEdit)
{
    // Rows are made anew only when something they show has changed. The right to edit counts too,
    // since the remove button exists only with it. Any other change of the note keeps the present
    // row widgets.
    const bool same = note.id == m_note.id && note.attachments == m_note.attachments && canEdit == m_canEdit;
    m_note = note;
    m_canEdit = canEdit;
    if (!same)
        rebuild();
    refresh();
}

QString NoteFiles::symbol(const NoteAttachment &file)
{
    // Decided by the content type alone: anything that is not an image, not just a PDF, gets the
    // document symbol.
    return file.contentType.startsWith(QLatin1String("image/")) ? QStringLiteral("photo")
                                                                 : QStringLiteral("doc.richtext");
}

QString NoteFiles::detail(const NoteAttachment &file)
{
    return NotebookRules::size(file.size) + QStringLiteral(", ") + Format::skeleton(file.uploadedAt, "yMMMd");
}

const QStringList &NoteFiles::pickTypes()
{
    // Made on the first call and kept until the program ends, so returning a reference is sound.
    static const QStringList types {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                    QStringLiteral("image/webp"), QStringLiteral("application/pdf")};
    return types;
}

void NoteFiles::rebuild()
{
    // takeAt() hands the layout item over to the caller, and deleting it does not delete the
    // widget in it. The widget is therefore removed separately, and with deleteLater(), because a
    // rebuild may be running from a signal of a button in that very row.
    while (QLayoutItem *item = m_rowColumn->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    for (const NoteAttachment &file : std::as_const(m_note.attachments))
        m_rowColumn->addWidget(fileRow(file));
    Shade::refresh(this);
}

QWidget *NoteFiles::fileRow(const NoteAttachment &file)
{
    auto *row = new QWidget(m_rows);
    row->setObjectName(QStringLiteral("file"));
    row->setProperty("fileId", file.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("fileIcon"));
    // Kept on the label so that changeEvent() can draw the icon again without knowing the file.
    icon->setProperty("symbol", symbol(file));
    icon->setPixmap(Icons::icon(symbol(file)).pixmap(16, 16));

    auto *name = new LinkButton(file.name, row);
    name->setObjectName(QStringLiteral("open"));
    // A long name gives way in its middle rather than widening the whole section.
    name->setText(name->fontMetrics().elidedText(file.name, Qt::ElideMiddle, nameWidth));
    name->setAccessibleName(file.name);
    name->setToolTip(file.name);
    // The file is captured by value; a reference into m_note would dangle once setNote() replaces
    // the note.
    connect(name, &QPushButton::clicked, this, [this, file] { open(file); });

    auto *info = new QLabel(detail(file), row);
    info->setObjectName(QStringLiteral("detail"));
    info->setTextFormat(Qt::PlainText);
    info->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(info, Shade::secondary);

    auto *save = new QToolButton(row);
    save->setObjectName(QStringLiteral("save"));
    save->setAutoRaise(true);
    Icons::apply(save, QStringLiteral("arrow.down.circle"));
    save->setToolTip(QStringLiteral("Save"));
    save->setAccessibleName(QStringLiteral("Save ") + file.name);
    connect(save, &QToolButton::clicked, this, [this, file] { saveCopy(file); });

    line->addWidget(icon);
    line->addWidget(name);
    line->addWidget(info);
    line->addStretch(1);
    line->addWidget(save);
    if (m_canEdit) {
        // The button may start the removal, and the removal may finish, at a time when this
        // section no longer exists. bind_front() stores copies of all five values, so removeTask()
        // needs neither the row nor the section to run.
        const QPointer<NoteFiles> self(this);
        const QPointer<NotebookStore> store = m_store;
        const Changed changed = m_changed;
        const QString noteId = m_note.id;
        const QString fileId = file.id;
        auto *remove = new ConfirmingButton(
            QStringLiteral("Remove"), QStringLiteral("Remove ") + file.name + u'?',
            QStringLiteral("The file is deleted for everyone who can open this note."), QStringLiteral("Remove file"),
            std::bind_front(&NoteFiles::removeTask, self, store, changed, noteId, fileId), row);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setAutoDefault(false);
        line->addWidget(remove);
    }
    return row;
}

// Brings the fixed widgets in line with the members and leaves the rows alone, so it is cheap
// enough to call after each change of m_busy or m_problem.
void NoteFiles::refresh()
{
    m_rows->setVisible(!m_note.attachments.isEmpty());
    m_empty->setVisible(m_note.attachments.isEmpty());
    m_attachArea->setVisible(m_canEdit);
    m_attach->setEnabled(!m_busy);
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
}

void NoteFiles::open(const NoteAttachment &file)
{
    openTask(this, m_store, m_note.id, file.id, file.name);
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references to the caller's file or name could be dead by the time the copy arrives.
QCoro::Task<> NoteFiles::openTask(QPointer<NoteFiles> self, QPointer<NotebookStore> store, QString noteId,
                                  QString fileId, QString name)
{
    const ActionResult<QUrl> copy = co_await resultOf(store, &NotebookStore::temporaryCopy, noteId, fileId, name);
    // The section may have been deleted during the wait, so this test comes before any use of its
    // members.
    if (!self)
        co_return;
    if (copy.value) {
        self->showPreview(*copy.value, name);
        co_return;
    }
    self->m_problem = copy.failure;
    self->refresh();
}

void NoteFiles::showPreview(const QUrl &file, const QString &name)
{
    // A later open takes the sheet's place.
    if (m_preview)
        m_preview->close();
    // The window is the parent, so the preview belongs to the whole window and not to the small
    // section. It deletes itself on closing.
    m_preview = new FilePreview(file, name, window());
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->open();
}

void NoteFiles::saveCopy(const NoteAttachment &file)
{
    // A cancelled dialog is no failure and shows nothing.
    const std::optional<QString> target = SuiteFiles::saveLocation(file.name, this);
    if (target)
        saveTask(this, m_store, m_note.id, file.id, *target);
}

QCoro::Task<> NoteFiles::saveTask(QPointer<NoteFiles> self, QPointer<NotebookStore> store, QString noteId,
                                  QString fileId, QString target)
{
    const ActionOutcome outcome = co_await outcomeOf(store, &NotebookStore::saveCopy, noteId, fileId, target);
    // A finished save shows nothing; only a failure reaches the section.
    if (!self || !outcome.failure)
        co_return;
    self->m_problem = outcome.failure;
    self->refresh();
}

// The server answers with the whole note, which goes to the detail even when this section has
// gone meanwhile: the file is gone on the server either way.
QCoro::Task<> NoteFiles::removeTask(QPointer<NoteFiles> self, QPointer<NotebookStore> store, Changed changed,
                                    QString noteId, QString fileId)
{
    const ActionResult<std::optional<Note>> note = co_await resultOf(store, &NotebookStore::removeFile, noteId, fileId);
    // Two layers are opened here: the outer value is present when the call succeeded, and the
    // inner one when the answer held a note. The callback itself may be empty as well and is
    // tested last.
    if (note.value && *note.value && changed)
        changed(**note.value);
    if (!self || !note.failure)
        co_return;
    self->m_problem = note.failure;
    self->refresh();
}

void NoteFiles::attach()
{
    // One upload at a time: the disabled button shows it, and this test holds even if the method
    // is reached another way.
    if (m_busy || !m_canEdit)
        return;
    const std::optional<QUrl> chosen = SuiteFiles::pick(pickTypes(), this);
    if (!chosen)
        return;
    QFile file(chosen->toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got up to an error, so without this test a file read only in part
    // could be uploaded as if it were whole.
    if (file.error() != QFileDevice::NoError)
        return;
    // Set before the upload starts, since uploadTask() clears it at its end; the other order could
    // leave the button disabled if the task finished at once. An older problem text goes away with
    // the new attempt.
    m_busy = true;
    m_problem.reset();
    refresh();
    const QString name = Graphemes::prefix(QFileInfo(chosen->toLocalFile()).fileName(), nameLimit);
    uploadTask(this, m_store, m_changed, m_note.id, bytes, DocumentsRequests::contentType(*chosen).toUtf8(), name);
}

QCoro::Task<> NoteFiles::uploadTask(QPointer<NoteFiles> self, QPointer<NotebookStore> store, Changed changed,
                                    QString noteId, QByteArray bytes, QByteArray contentType, QString name)
{
    const ActionResult<Note> note =
        co_await resultOf(store, &NotebookStore::attachFile, noteId, std::move(bytes), std::move(contentType), name);
    // Comes before the test of self, so the new note is passed on even when the section has gone.
    // The callback may also delete this section, which is why self is tested after it.
    if (note.value && changed)
        changed(*note.value);
    if (!self)
        co_return;
    // Cleared after success and failure alike, or the attach button would stay disabled.
    self->m_busy = false;
    if (note.failure)
        self->m_problem = note.failure;
    self->refresh();
}

void NoteFiles::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The pixmaps are finished images that do not follow a new palette, so each one is drawn again
    // from the symbol name kept on its label.
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        // The file icons are drawn in the palette's text colour.
        for (QLabel *icon : m_rows->findChildren<QLabel *>(QStringLiteral("fileIcon")))
            icon->setPixmap(Icons::icon(icon->property("symbol").toString()).pixmap(16, 16));
    }
}
