/*
 * Shows the versions of one document for download and, if the user may manage it, a form for its
 * name, visibility and sharing, with buttons to save, upload a version or delete. The constructor
 * builds the parts, and refresh() brings spinners, the upload button and the two text lines in
 * line with the sheet's state. The picker's choices flow into m_shared, which outlasts any single
 * picker and supplies the ids to save. Tasks that wait for the store hold weak pointers to the
 * sheet and the store, so they can finish after the sheet is gone.
 */
#include "documents/ManageDocument.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <functional>

#include "viewkit/SheetLayout.h"
#include "documents/DocumentsStore.h"
#include "documents/SheetParts.h"
#include "service/DocumentsRequests.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Buttons.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Format.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

namespace {

const QString privateVisibility = QStringLiteral("private");
const QString viewAccess = QStringLiteral("view");
// A person can stand in the picker's choices with this value, which means not shared;
// takeChoices() leaves such entries out.
const QString noAccess = QStringLiteral("none");
// Past this many versions the list scrolls, so that the sheet keeps to the screen.
constexpr int versionsShownWhole = 6;

// The MIME types of the extensions offered for upload that the type database knows.
QStringList uploadTypes()
{
    // The type is looked up by a made-up path such as "/file.pdf", as only the extension is known.
    // The generic type is skipped because it says nothing about the kind of file, and two
    // extensions of one type, as jpg and jpeg would be, add it once.
    QStringList types;
    for (const QString &extension : DocumentsRequests::accept()) {
        const QString type = DocumentsRequests::contentType(QUrl::fromLocalFile(QStringLiteral("/file.") + extension));
        if (type != QLatin1String("application/octet-stream") && !types.contains(type))
            types.append(type);
    }
    return types;
}

} // namespace

QString ManageDocument::versionDetail(const DocVersion &version)
{
    const QString when = Format::skeleton(version.uploadedAt, "yMMMd") + QLatin1Char(' ')
                         + Format::skeleton(version.uploadedAt, "jmm");
    return QStringList {Format::fileSize(version.size), version.uploadedBy, when}.join(QStringLiteral(", "));
}

ManageDocument::ManageDocument(DocumentsStore *store, DocFile doc, QWidget *parent)
    : QDialog(parent), m_store(store), m_doc(std::move(doc))
{
    setObjectName(QStringLiteral("manageDocument"));
    setWindowTitle(m_doc.name);
    // People the document is already shared with start with view access. The id is the key, so a
    // person has one entry at most.
    for (const DocFile::Person &person : m_doc.sharedWith)
        m_shared.insert(person.id, NoteShare {person.id, person.name, viewAccess});

    QVBoxLayout *stack = SheetLayout::stack(this, sheetWidth, 20, 12);
    auto *title = new QLabel(m_doc.name, this);
    title->setObjectName(QStringLiteral("title"));
    // Plain text keeps a name that contains markup, such as "<b>", from being rendered as rich
    // text.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    auto *versionsHeading = new QLabel(QStringLiteral("Versions"), this);
    versionsHeading->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    stack->addWidget(title);
    stack->addWidget(versionsHeading);
    stack->addWidget(buildVersions());

    // Without the right to manage, the form and its buttons are not built. That is why name(),
    // visibility(), fitForm() and refresh() test their widgets before using them.
    if (m_doc.canManage) {
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        stack->addWidget(divider);
        stack->addWidget(buildForm());
        stack->addWidget(buildActions());
    }

    m_messageText = new QLabel(this);
    m_messageText->setObjectName(QStringLiteral("message"));
    m_messageText->setWordWrap(true);
    Shade::set(m_messageText, Shade::green);
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    stack->addWidget(m_messageText);
    stack->addWidget(m_problemText);

    auto *doneRow = new QHBoxLayout();
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    // Push buttons in a dialog are auto-default, so Enter in the name field could press this one
    // and close the sheet. The buttons of the form turn it off for the same reason.
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    doneRow->addStretch(1);
    doneRow->addWidget(done);
    stack->addLayout(doneRow);
    // The first field, not the first version link, takes the keyboard.
    if (m_name)
        m_name->setFocus();
    else
        done->setFocus();

    Shade::refresh(this);
    // Comes last because it uses the message and problem labels, which must exist by then.
    refresh();
}

QWidget *ManageDocument::buildVersions()
{
    auto *list = new QWidget(this);
    list->setObjectName(QStringLiteral("versions"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Walks the list from its end, so the version stored last stands at the top.
    for (auto version = m_doc.versions.crbegin(); version != m_doc.versions.crend(); ++version) {
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        auto *link = new LinkButton(QStringLiteral("Version %1").arg(version->number), list);
        link->setProperty("version", version->number);
        // The click handler keeps a copy of the number, as the loop's iterator is gone by the time
        // of a click.
        const qint64 number = version->number;
        connect(link, &QPushButton::clicked, this, [this, number] { downloadVersion(number); });
        auto *detail = new QLabel(versionDetail(*version), list);
        detail->setObjectName(QStringLiteral("versionDetail"));
        detail->setTextFormat(Qt::PlainText);
        detail->setFont(Theme::font(Theme::TextStyle::caption));
        Shade::set(detail, Shade::secondary);
        auto *spinner = new ProgressSpinner(ProgressSpinner::Size::small, list);
        spinner->setAccessibleName(QStringLiteral("Downloading"));
        spinner->hide();
        // Kept by version number, so that refresh() can match the spinners against the numbers in
        // m_downloading.
        m_versionSpinners.insert(number, spinner);
        row->addWidget(link);
        row->addWidget(detail);
        row->addWidget(spinner);
        row->addStretch(1);
        column->addLayout(row);
    }
    if (m_doc.versions.size() <= versionsShownWhole)
        return list;
    auto *area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(list);
    // The height of six average rows. With 10 versions and a list 236 pixels high this gives 6 *
    // 236 / 10 = 141; dividing first would round each row down to 23 and give 138. The division is
    // by more than six here, as shorter lists have returned above.
    area->setFixedHeight(versionsShownWhole * list->sizeHint().height() / int(m_doc.versions.size()));
    return area;
}

QWidget *ManageDocument::buildForm()
{
    // Has no parent yet; the scroll area takes ownership when it gets the widget below.
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("form"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto *form = new QFormLayout();
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_name = new QLineEdit(m_doc.name, content);
    m_name->setObjectName(QStringLiteral("name"));
    m_visibility = SheetParts::visibilityPicker(m_doc.visibility, content);
    // The activated signal comes from a choice by the user, not from a change of the index in
    // code, so filling the box doesn't trigger setVisibility().
    connect(m_visibility, &QComboBox::activated, this, &ManageDocument::setVisibility);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Who can see it"), m_visibility);
    m_sharing = new QWidget(content);
    m_sharing->setObjectName(QStringLiteral("sharing"));
    m_sharingColumn = new QVBoxLayout(m_sharing);
    m_sharingColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addWidget(m_sharing);
    column->addStretch(1);

    m_formArea = new QScrollArea(this);
    m_formArea->setObjectName(QStringLiteral("formArea"));
    m_formArea->setWidgetResizable(true);
    m_formArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formArea->setWidget(content);
    m_formArea->setBackgroundRole(QPalette::AlternateBase);
    // Must follow setWidget(), which turns the automatic background on; with it on, the content
    // would cover the area's alternate background.
    content->setAutoFillBackground(false);
    if (m_doc.visibility == privateVisibility)
        makePicker();
    else
        m_sharing->hide();
    // Measures the content, so it has to wait until the area holds it and the sharing part is
    // either filled or hidden.
    fitForm();
    return m_formArea;
}

QWidget *ManageDocument::buildActions()
{
    auto *actions = new QWidget(this);
    auto *column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    auto *save = new ProminentButton(QStringLiteral("Save changes"), actions);
    m_save = save;
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &ManageDocument::save);
    m_newVersion = new QPushButton(QStringLiteral("Upload new version…"), actions);
    m_newVersion->setObjectName(QStringLiteral("newVersion"));
    m_newVersion->setAutoDefault(false);
    connect(m_newVersion, &QPushButton::clicked, this, &ManageDocument::newVersion);
    // The delete action captures these copies instead of the sheet itself, so it holds no pointer
    // that can dangle.
    const QPointer<ManageDocument> self(this);
    const QPointer<DocumentsStore> store(m_store);
    const QString id = m_doc.id;
    m_delete = new ConfirmingButton(QStringLiteral("Delete document"), QStringLiteral("Delete ") + m_doc.name + QLatin1Char('?'),
                                    QStringLiteral("Every version is removed for everyone."),
                                    QStringLiteral("Delete document"),
                                    [self, store, id] { return deleteTask(self, store, id); }, actions);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setAutoDefault(false);
    const int height = qMax(m_newVersion->sizeHint().height(), 28);
    // The cast gives the braced list one element type, without which the loop would not compile.
    // The common height is that of the upload button, but at least 28 pixels.
    for (QPushButton *button : {m_save, m_newVersion, static_cast<QPushButton *>(m_delete)})
        button->setFixedHeight(height);
    row->addWidget(m_save);
    row->addWidget(m_newVersion);
    row->addStretch(1);
    row->addWidget(m_delete);
    m_progress = SheetParts::uploadProgress(actions);
    column->addLayout(row);
    column->addWidget(m_progress);
    return actions;
}

QString ManageDocument::name() const
{
    return m_name ? m_name->text() : m_doc.name;
}

QString ManageDocument::visibility() const
{
    return m_visibility ? m_visibility->currentData().toString() : m_doc.visibility;
}

QStringList ManageDocument::shared() const
{
    return m_shared.keys();  // a QMap keeps its keys in ascending order
}

void ManageDocument::setVisibility(int)
{
    const bool sharing = visibility() == privateVisibility;
    // Returns when the sharing part is already as wanted, for instance after a switch between two
    // choices that are both not private, or when the same entry is picked again. isHidden() tells
    // whether this widget itself was hidden, whereas isVisible() would also be false while the
    // sheet is not on screen.
    if (sharing == !m_sharing->isHidden())
        return;
    if (sharing) {
        makePicker();
        m_sharing->show();
    } else {
        // Choices are taken before the part goes away, so a switch back to private builds a picker
        // that still has them.
        takeChoices();
        m_sharing->hide();
    }
    fitForm();
}

// A picker shows the kept choices each time it comes on screen, so a fresh one stands for them.
void ManageDocument::makePicker()
{
    // The old picker is deleted from the event loop, not here, so a signal of its own that may
    // still be running can finish.
    if (m_picker)
        m_picker->deleteLater();
    AccessSharePicker::People people = std::bind_front(&ManageDocument::colleagues, m_store);
    // The weak pointer is made here on purpose: binding plain `this` would store a raw pointer and
    // convert it only at the call, when the sheet may already be gone.
    AccessSharePicker::Save onSave = std::bind_front(&ManageDocument::saveSharingOf, QPointer<ManageDocument>(this));
    m_picker = new AccessSharePicker(QStringLiteral("People you share this document with can see and download it."),
                                     m_shared.values(), std::move(people), std::move(onSave), m_sharing);
    m_picker->setObjectName(QStringLiteral("sharePicker"));
    // Each change goes into m_shared at once, and the form is measured again because the picker's
    // height may have changed with it.
    connect(m_picker, &AccessSharePicker::changed, this, [this] {
        takeChoices();
        fitForm();
    });
    m_sharingColumn->addWidget(m_picker);
}

// The picker's choices become the shares the sheet keeps and sends.
void ManageDocument::takeChoices()
{
    // Without a picker the shares stay as the document brought them.
    if (!m_picker)
        return;
    // The choices hold ids and access but no names, so names are gathered from the kept shares
    // first and then from the picker's list, which wins where both know a person. Someone missing
    // from that list keeps the earlier name.
    QMap<QString, QString> names;
    for (const NoteShare &share : std::as_const(m_shared))
        names.insert(share.userId, share.name);
    if (m_picker->list())
        for (const SuitePerson &person : *m_picker->list())
            names.insert(person.id, person.name);
    QMap<QString, NoteShare> shared;
    const QMap<QString, QString> &chosen = m_picker->chosen();
    // With a chosen as "none" and b as "view", the result holds b alone.
    for (auto choice = chosen.cbegin(); choice != chosen.cend(); ++choice)
        if (choice.value() != noAccess)
            shared.insert(choice.key(), NoteShare {choice.key(), names.value(choice.key()), choice.value()});
    // Replaces the whole map, so a person who is no longer among the choices drops out.
    m_shared = shared;
}

void ManageDocument::fitForm()
{
    if (!m_formArea)
        return;
    // The frame counts twice, at the top and the bottom: content of 180 with a frame of 1 needs
    // 182. Beyond formMaxHeight the area stops growing and scrolls.
    const int content = m_formArea->widget()->sizeHint().height() + 2 * m_formArea->frameWidth();
    m_formArea->setFixedHeight(qMin(content, formMaxHeight));
}

void ManageDocument::save()
{
    takeChoices();
    m_problem.reset();
    refresh();
    // The values are read now, so edits made while the save runs are not part of it. The ids go
    // along for any visibility, not just for private.
    saveTask(this, m_store, m_doc.id, name(), visibility(), shared());
}

QCoro::Task<> ManageDocument::saveTask(QPointer<ManageDocument> self, QPointer<DocumentsStore> store, QString id,
                                       QString name, QString visibility, QStringList sharedWith)
{
    const ActionOutcome outcome = co_await outcomeOf(store, &DocumentsStore::updateFile, id, name, visibility, sharedWith);
    // The sheet may have been destroyed during the wait, so none of its members may be used before
    // this test.
    if (!self)
        co_return;
    if (outcome.done)
        self->m_message = QStringLiteral("Saved.");
    else
        self->m_problem = outcome.failure;
    self->refresh();
}

QCoro::Task<QList<SuitePerson>> ManageDocument::colleagues(QPointer<DocumentsStore> store)
{
    // A missing store gives an empty list rather than a failure.
    if (!store)
        co_return QList<SuitePerson> {};
    co_return co_await store->people();
}

QCoro::Task<> ManageDocument::saveSharingOf(QPointer<ManageDocument> self, QList<std::pair<QString, QString>> shares)
{
    // Nothing to save into any more once the sheet is gone.
    if (self)
        co_await self->saveSharing(std::move(shares));
}

// "Save sharing" saves the whole form with the picker's shares; the picker shows how it went.
QCoro::Task<> ManageDocument::saveSharing(QList<std::pair<QString, QString>> shares)
{
    takeChoices();
    QStringList ids;
    for (const auto &share : shares)
        ids.append(share.first);
    // Puts the ids in ascending order, the same order in which shared() gives them to save().
    ids.sort();
    // This method is no coroutine itself: it hands on the store's task, and a failure travels with
    // that task to the picker. Without a store it still has to return a task, so an empty
    // coroutine supplies one that is already finished.
    if (!m_store)
        return []() -> QCoro::Task<> { co_return; }();
    return m_store->updateFile(m_doc.id, name(), visibility(), ids);
}

void ManageDocument::newVersion()
{
    // One upload at a time: versionTask() resets the flag when its upload ends, whether it worked
    // or not.
    if (m_uploading || !m_store)
        return;
    const std::optional<QUrl> file = SuiteFiles::pick(uploadTypes(), this);
    if (!file)
        return;
    m_uploading = true;
    // A range of 0 to 0 makes the bar show a busy state until the first count of bytes arrives.
    m_progress->setRange(0, 0);
    m_progress->show();
    refresh();
    // Sends the name the document had when the sheet opened, not an unsaved edit in the name
    // field.
    versionTask(this, m_store, m_doc.id, m_doc.name, file->toLocalFile());
}

void ManageDocument::showUpload(qint64 sent, qint64 total)
{
    // A report that arrives after the upload has ended is ignored, so it can't change the hidden
    // bar.
    if (m_uploading)
        SheetParts::showProgress(m_progress, sent, total);
}

QCoro::Task<> ManageDocument::versionTask(QPointer<ManageDocument> self, QPointer<DocumentsStore> store, QString id,
                                          QString name, QString filePath)
{
    // The callback goes along with the upload and may be called after the sheet is gone, so it
    // tests a weak pointer of its own.
    DocumentsStore::Progress progress = [self](qint64 sent, qint64 total) {
        if (self)
            self->showUpload(sent, total);
    };
    const ActionOutcome outcome = co_await outcomeOf(store, &DocumentsStore::addVersion, id, name, filePath, progress);
    if (!self)
        co_return;
    // Cleared before finish(), whose refresh() after a failure enables the upload button again
    // based on this flag.
    self->m_uploading = false;
    self->m_progress->hide();
    self->finish(outcome);
}

QCoro::Task<> ManageDocument::deleteTask(QPointer<ManageDocument> self, QPointer<DocumentsStore> store, QString id)
{
    const ActionOutcome outcome = co_await outcomeOf(store, &DocumentsStore::deleteFile, id);
    if (self)
        self->finish(outcome);
}

// The common end of an upload and a deletion. Success closes the sheet, since m_doc is a copy from
// when it opened and shows neither change; a failure keeps it open with the reason, so the user
// can try again.
void ManageDocument::finish(const ActionOutcome &outcome)
{
    if (outcome.done) {
        if (isVisible())  // not when the user already closed it
            accept();
        return;
    }
    m_problem = outcome.failure;
    refresh();
}

void ManageDocument::downloadVersion(qint64 number)
{
    if (!m_store)
        return;
    const std::optional<QString> target = SuiteFiles::saveLocation(m_doc.name, this);
    if (!target)
        return;
    // A set rather than a flag, so several versions can download at the same time, each with its
    // own spinner.
    m_downloading.insert(number);
    refresh();
    downloadTask(this, m_store, m_doc.id, number, *target);
}

QCoro::Task<> ManageDocument::downloadTask(QPointer<ManageDocument> self, QPointer<DocumentsStore> store, QString id,
                                           qint64 number, QString target)
{
    // The empty progress function means no byte counts are reported; the spinner is the sign that
    // the download is running.
    const ActionOutcome outcome =
        co_await outcomeOf(store, &DocumentsStore::saveCopy, id, std::optional<qint64>(number), target, DocumentsStore::Progress());
    if (!self)
        co_return;
    self->m_downloading.remove(number);
    // Success leaves m_problem alone, so the end of one download doesn't wipe out the failure of
    // another.
    if (outcome.failure)
        self->m_problem = outcome.failure;
    self->refresh();
}

void ManageDocument::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The shades were applied for the palette in use when the sheet was built, so a new palette
    // needs them applied again.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

// Works from the sheet's state alone, so it can be called after any change, in any order and more
// than once.
void ManageDocument::refresh()
{
    for (auto spinner = m_versionSpinners.cbegin(); spinner != m_versionSpinners.cend(); ++spinner)
        spinner.value()->setVisible(m_downloading.contains(spinner.key()));
    // Null when the user can't manage the document.
    if (m_newVersion)
        m_newVersion->setEnabled(!m_uploading);
    m_messageText->setText(m_message.value_or(QString()));
    // An empty line is hidden as well as cleared, so it takes no room in the layout.
    m_messageText->setVisible(m_message.has_value());
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
}
