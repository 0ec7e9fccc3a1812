/*
 * Builds the editing screen around one editor and governs how the user may leave it. The rail,
 * stage, inspector and banners work on that editor directly; the workspace itself handles the
 * title, the status line and the row for adding elements, and refills them from the editor's
 * signals. Leaving first saves, then asks if the save did not succeed, and stops the editor once
 * the answer is to go. The back button does this as a coroutine, the leave guard by waiting in
 * place, and two flags keep the guard from deciding twice. The destructor hands the editor to a
 * last save that outlives the workspace.
 */
#include "show/ShowWorkspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "show/ShowBanners.h"
#include "show/ShowControls.h"
#include "show/ShowEditor.h"
#include "show/ShowInspector.h"
#include "show/ShowPresenter.h"
#include "show/ShowRailColumn.h"
#include "show/ShowRules.h"
#include "show/ShowStage.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/LeaveGuard.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

namespace {

// Holds the replacement for the leave question, one for the whole program. An empty function means
// that none is set. Being a local static, it is made at the first call and so does not depend on
// the order in which globals are set up.
std::function<bool(QWidget *)> &leaveQuestion()
{
    static std::function<bool(QWidget *)> question;
    return question;
}

ShowWorkspace::Presenter &presenterHook()
{
    static ShowWorkspace::Presenter presenter;
    return presenter;
}

QCoro::Task<> finishWorkspaceEditor(ShowEditor *editor)
{
    // This is a free function because the workspace is being destroyed while it runs, so it may
    // touch nothing but the editor. By then the editor has no parent, and this coroutine alone has
    // to delete it. deleteLater waits for the event loop, so editor code still on the call stack
    // can return first.
    co_await editor->saveNow();
    editor->deleteLater();
}

// The canvas over the help text: the canvas as large as the width and the height left allow.
class WorkspaceStageArea : public QWidget {
public:
    WorkspaceStageArea(ShowStage *stage, QLabel *help, QWidget *parent)
        : QWidget(parent), m_stage(stage), m_help(help)
    {
        stage->setParent(this);
        help->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return {640, m_stage->heightForWidth(640) + gap + m_help->heightForWidth(640)}; }
    QSize minimumSizeHint() const override
    {
        // Half the canvas height is enough as a minimum, since the stage fits a smaller slide into
        // less height. At 200 wide the stage asks for 198 * 9 / 16 = 111 and 3 for its edges, 114
        // in all, so 57 are counted here, with the gap and the help text added.
        return {200, m_stage->heightForWidth(200) / 2 + gap + m_help->heightForWidth(200)};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // No layout manages these two, so they are placed here. The help text gets its full height
        // first and the canvas what is left. At 640 by 300 with 32 pixels of help, the room is 300
        // - 8 - 32 = 260; the canvas would like 361 and gets 260, and the help starts at 268. In a
        // tall area the canvas stops at its own height and the help follows right below it.
        const int helpHeight = m_help->heightForWidth(width());
        const int room = std::max(0, height() - gap - helpHeight);
        const int stageHeight = std::min(room, m_stage->heightForWidth(width()));
        m_stage->setGeometry(0, 0, width(), stageHeight);
        m_help->setGeometry(0, stageHeight + gap, width(), helpHeight);
    }

private:
    static constexpr int gap = 8;
    ShowStage *m_stage;
    QLabel *m_help;
};

QPushButton *addButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    // The small control size.
    button->setFont(Theme::font(Theme::TextStyle::subheadline));
    return button;
}

QLabel *secondaryLabel(const QString &text, Theme::TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style));
    Shade::set(label, Shade::secondary);
    return label;
}

} // namespace

ShowWorkspace::ShowWorkspace(ShowEditor *editor, ShowImages &images, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_images(images)
{
    // The workspace takes the editor over; the destructor gives it up again before Qt would delete
    // it as a child.
    m_editor->setParent(this);
    setObjectName(QStringLiteral("showWorkspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(buildTopBar());
    column->addWidget(new ShowBanners(*m_editor, this));
    column->addWidget(buildTitle());

    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    m_rail = new ShowRailColumn(*m_editor, images, this);
    m_rail->setFixedWidth(170);
    row->addWidget(m_rail);
    row->addWidget(buildCanvasColumn(), 1);
    m_inspector = new ShowInspector(*m_editor, this);
    m_inspector->setObjectName(QStringLiteral("inspector"));
    m_inspector->setFixedWidth(310);
    row->addWidget(m_inspector);
    column->addLayout(row, 1);

    connect(m_editor, &ShowEditor::deckChanged, this, &ShowWorkspace::showTitle);
    connect(m_editor, &ShowEditor::metaChanged, this, &ShowWorkspace::showTitle);
    // The status line draws on three sources: the deck for the number of slides, the
    // presentation's data for access and owner, and the editor's status text.
    for (auto changed : {&ShowEditor::deckChanged, &ShowEditor::metaChanged, &ShowEditor::statusChanged})
        connect(m_editor, changed, this, &ShowWorkspace::showStatus);
    // Whether the slide is full depends on the deck and on which slide is current, so both signals
    // are needed besides the one for uploads.
    for (auto changed : {&ShowEditor::deckChanged, &ShowEditor::selectionChanged, &ShowEditor::uploadChanged})
        connect(m_editor, changed, this, &ShowWorkspace::showUploads);
    // The editor may have been filled before these connections were made, so the first state is
    // read by hand, after all the widgets exist.
    showTitle();
    showStatus();
    showUploads();

    // Every other way out (another section, closing the window, quitting) keeps the same rule.
    new LeaveGuard(this, [this] { return confirmLeave(); });
}

ShowWorkspace::~ShowWorkspace()
{
    // The views go before the editor they show, and nothing here hears from it any more.
    disconnect(m_editor, nullptr, this, nullptr);
    // Direct children are enough, as deleting a widget takes its own children along. A list of all
    // descendants would hold pointers that are already deleted by the time they are reached.
    const QList<QWidget *> views = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(views);
    // The last save keeps the editor until it ends, also one that waits for a save under way.
    m_editor->setParent(nullptr);
    // Without a parent the editor survives the end of this destructor. The coroutine starts at
    // once and runs to its first wait in here. Dropping the task does not stop it, so the save
    // goes on after the workspace is gone. The disconnect above matters here as well: a status
    // signal during the save would otherwise reach labels that have just been deleted.
    QCoro::Task<> finishing = finishWorkspaceEditor(m_editor);
    Q_UNUSED(finishing);
}

QWidget *ShowWorkspace::buildTopBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *back = new QPushButton(QStringLiteral("All presentations"), bar);
    back->setObjectName(QStringLiteral("allPresentations"));
    back->setFlat(true);
    Icons::apply(back, QStringLiteral("chevron.left"));
    connect(back, &QPushButton::clicked, this, [this] {
        // Left running; it closes the workspace when the user may go.
        QCoro::Task<> leaving = leave();
        Q_UNUSED(leaving);
    });
    row->addWidget(back, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto *present = new ProminentButton(QStringLiteral("Present from this slide"), bar);
    present->setObjectName(QStringLiteral("present"));
    connect(present, &QPushButton::clicked, this, &ShowWorkspace::present);
    row->addWidget(present, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *ShowWorkspace::buildTitle()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title = new QLineEdit(box);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    // textEdited comes from the user's typing and not from setText, so showTitle can write into
    // the field without starting another edit.
    connect(m_title, &QLineEdit::textEdited, this, &ShowWorkspace::titleEdited);
    column->addWidget(m_title);

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    m_badge = new ShowBadge(QString(), false, box);
    m_badge->setObjectName(QStringLiteral("accessBadge"));
    status->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_owner = secondaryLabel(QString(), Theme::TextStyle::callout, box);
    m_owner->setObjectName(QStringLiteral("owner"));
    m_slideCount = secondaryLabel(QString(), Theme::TextStyle::callout, box);
    m_slideCount->setObjectName(QStringLiteral("slideCount"));
    m_statusText = secondaryLabel(QString(), Theme::TextStyle::callout, box);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    for (QLabel *label : {m_owner, m_slideCount, m_statusText})
        status->addWidget(label, 0, Qt::AlignVCenter);
    status->addStretch(1);
    column->addLayout(status);
    return box;
}

QWidget *ShowWorkspace::buildAddRow()
{
    m_addRow = new QWidget(this);
    m_addRow->setObjectName(QStringLiteral("addRow"));
    m_addRow->setAccessibleName(QStringLiteral("Add to this slide"));
    auto *row = new QHBoxLayout(m_addRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The first text is what the button shows. The second is the kind passed to newElement and
    // also the end of the button's object name, such as "add-rect".
    const QList<std::pair<QString, QString>> kinds {{QStringLiteral("Text box"), QStringLiteral("text")},
                                                    {QStringLiteral("Rectangle"), QStringLiteral("rect")},
                                                    {QStringLiteral("Ellipse"), QStringLiteral("ellipse")},
                                                    {QStringLiteral("Line"), QStringLiteral("line")},
                                                    {QStringLiteral("Table"), QStringLiteral("table")}};
    for (const auto &[title, kind] : kinds) {
        QPushButton *button = addButton(title, QStringLiteral("add-") + kind, m_addRow);
        // The kind is captured by copy, since the list it comes from ends with this function while
        // the button lives on.
        connect(button, &QPushButton::clicked, this, [this, kind] { addElement(kind); });
        row->addWidget(button);
        m_addButtons.append(button);
    }
    QPushButton *image = addButton(QStringLiteral("Image"), QStringLiteral("add-image"), m_addRow);
    Icons::apply(image, QStringLiteral("square.and.arrow.up"));
    image->setIconSize(QSize(14, 14));
    // Image stands apart from the kinds above because a file has to be chosen first: it starts
    // pickImage, without a target, instead of addElement.
    connect(image, &QPushButton::clicked, this, [this] {
        // The upload goes on by itself; the editor reports how it went.
        QCoro::Task<> picking = pickImage(*m_editor, std::nullopt, this);
        Q_UNUSED(picking);
    });
    row->addWidget(image);
    m_addButtons.append(image);
    m_uploading = new ProgressSpinner(ProgressSpinner::Size::small, m_addRow);
    m_uploading->setObjectName(QStringLiteral("uploading"));
    row->addWidget(m_uploading);
    row->addStretch(1);
    return m_addRow;
}

QWidget *ShowWorkspace::buildCanvasColumn()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("canvasColumn"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildAddRow());
    // The sentence never changes, so it is written once with the limit in the user's number
    // format; showUploads then merely shows or hides it.
    m_fullText = secondaryLabel(QStringLiteral("This slide holds ") + QLocale().toString(ShowRules::elementsPerSlide)
                                    + QStringLiteral(" elements, the most it can. Delete one to add another."),
                                Theme::TextStyle::callout, box);
    m_fullText->setObjectName(QStringLiteral("fullText"));
    m_fullText->setWordWrap(true);
    column->addWidget(m_fullText);
    m_uploadError = new ErrorText(QString(), box);
    m_uploadError->setObjectName(QStringLiteral("uploadError"));
    column->addWidget(m_uploadError);
    m_stage = new ShowStage(*m_editor, m_images, box);
    m_stage->setObjectName(QStringLiteral("stage"));
    QLabel *help = secondaryLabel(
        QStringLiteral("Select an element to change it. Drag to move, drag the corner to resize. With an element "
                       "focused: arrow keys move it (hold Alt for small steps), Shift and arrows resize, Return edits "
                       "its content, Delete removes it."),
        Theme::TextStyle::caption, box);
    help->setObjectName(QStringLiteral("canvasHelp"));
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(new WorkspaceStageArea(m_stage, help, box), 1);
    return box;
}

void ShowWorkspace::showTitle()
{
    const QString &title = m_editor->deck().title;
    // The user's own typing comes back here through deckChanged. Setting the text again would move
    // the cursor to the end at every keystroke, so equal text is left alone.
    if (m_title->text() != title)
        m_title->setText(title);
}

void ShowWorkspace::showStatus()
{
    const ShowPresentation &meta = m_editor->meta();
    const bool owner = meta.access == u"owner";
    // An access without a label of its own shows an empty badge, so none at all.
    const QString label = ShowRules::accessLabel(meta.access);
    // A label equal to the raw access is treated as no label.
    const QString badge = label == meta.access ? QString() : label;
    m_badge->setText(badge);
    m_badge->setAccent(owner);
    m_badge->setVisible(!badge.isEmpty());
    m_owner->setText(QStringLiteral("Owner: ") + meta.owner.name);
    m_owner->setVisible(!owner);
    const qsizetype slides = m_editor->deck().slides.size();
    // One slide gets the singular; 0 and 2 both get "slides".
    m_slideCount->setText(QLocale().toString(slides) + (slides == 1 ? QStringLiteral(" slide") : QStringLiteral(" slides")));
    m_statusText->setText(m_editor->statusText());
}

void ShowWorkspace::showUploads()
{
    const bool full = m_editor->full();
    // Disabling the row disables every button in it, so the buttons need no handling one by one.
    m_addRow->setEnabled(!full);
    m_fullText->setVisible(full);
    // The spinner stands for uploads without a target, such as those from this row's Image button.
    // An upload that has a target does not show here.
    m_uploading->setVisible(m_editor->uploading() && !m_editor->uploadTarget());
    const std::optional<QString> &error = m_editor->uploadError();
    m_uploadError->setText(error.value_or(QString()));
    m_uploadError->setVisible(error.has_value());
}

void ShowWorkspace::titleEdited(const QString &text)
{
    const QString kept = ShowRules::cut(text, ShowRules::titleCharacters);
    if (kept != text) {
        // setText moves the cursor to the end, so its place is noted first and limited to the
        // shorter text. With text cut to 10 characters, a cursor at 12 goes to 10, while one at 4
        // stays at 4.
        const int cursor = std::min<int>(m_title->cursorPosition(), int(kept.size()));
        m_title->setText(kept);
        m_title->setCursorPosition(cursor);
    }
    m_editor->editDeck([&kept](ShowEditor::Deck &deck) { deck.title = kept; });
}

void ShowWorkspace::addElement(const QString &kind)
{
    // A full slide also has its buttons disabled; this check keeps the limit even when a call
    // arrives by another way.
    if (m_editor->full())
        return;
    m_editor->add(ShowRules::newElement(kind, m_editor->newId()));
}

// The presenter set here is used by all workspaces, as the hook is shared. An empty function
// brings back ShowPresenter.
void ShowWorkspace::setPresenter(Presenter presenter) { presenterHook() = std::move(presenter); }

void ShowWorkspace::present()
{
    const ShowEditor::Deck &deck = m_editor->deck();
    const ShowPresentation &meta = m_editor->meta();
    // A title being edited may be blank. The presenter then gets the one in the presentation's
    // data, so a title of three spaces is not shown as such.
    const QString title = deck.title.trimmed().isEmpty() ? meta.title : deck.title;
    const QPointer<ShowWorkspace> self(this);
    // Presenting ends on some slide: the workspace shows that one, nothing selected.
    auto onClose = [self](qsizetype at) {
        if (!self)
            return;
        self->m_editor->setCurrent(at);
        self->m_editor->setSelected(std::nullopt);
    };
    if (presenterHook())
        presenterHook()(title, deck.slides, deck.theme, meta.id, m_images, m_editor->at(), onClose);
    else
        ShowPresenter::start(title, deck.slides, deck.theme, meta.id, m_images, m_editor->at(), onClose);
}

// Like the presenter, this applies to all workspaces, and an empty function brings back the
// message box.
void ShowWorkspace::setLeaveQuestion(std::function<bool(QWidget *)> question) { leaveQuestion() = std::move(question); }

bool ShowWorkspace::leaveAnyway(QWidget *parent)
{
    if (leaveQuestion())
        return leaveQuestion()(parent);
    QMessageBox box(QMessageBox::Warning, QString(),
                    QStringLiteral("Your latest changes are not saved. Leave without saving them?"), QMessageBox::NoButton,
                    parent);
    box.setObjectName(QStringLiteral("leaveWorkspace"));
    QPushButton *leave = box.addButton(QStringLiteral("Leave"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Return and Escape, so a hasty key keeps the changes. Closing the box
    // counts as Cancel too, which leaves a click on Leave as the way to get true.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == leave;
}

QCoro::Task<bool> ShowWorkspace::tryLeave()
{
    const QPointer<ShowWorkspace> self(this);
    const bool saved = co_await m_editor->saveNow();
    // Gone meanwhile: nothing is left to leave.
    if (!self)
        co_return false;
    if (!saved) {
        // The question runs its own event loop, in which the workspace can be deleted, so the weak
        // pointer is checked again before any member is used.
        const bool go = leaveAnyway(this);
        if (!self || !go)
            co_return false;
    }
    // The editor is stopped after the decision and not before it: if the user stays, editing and
    // saving must go on.
    m_editor->stop();
    co_return true;
}

QCoro::Task<> ShowWorkspace::leave()
{
    // A second click while the save or the question is under way does nothing. confirmLeave reads
    // the same flag, so closing the window meanwhile does not ask a second time.
    if (m_leaving)
        co_return;
    m_leaving = true;
    const QPointer<ShowWorkspace> self(this);
    const bool go = co_await tryLeave();
    if (!self)
        co_return;
    // The flag is cleared before the signal, because whoever receives closed() may delete the
    // workspace; no member may be used after it.
    m_leaving = false;
    if (go)
        Q_EMIT closed();
}

bool ShowWorkspace::confirmLeave()
{
    // A decision already under way for this workspace (its own leaving, or this question asked
    // again from inside its wait) keeps it.
    if (m_deciding || m_leaving)
        return false;
    const QPointer<ShowWorkspace> self(this);
    m_deciding = true;
    // The guard needs its answer at once, so this waits for the save in place. Other events may be
    // handled during the wait, which is why m_deciding is set beforehand and the weak pointer is
    // checked after it.
    bool go = LeaveGuard::waitFor(m_editor->saveNow());
    if (self && !go)
        go = leaveAnyway(this);
    // With the workspace gone nothing holds the user back, so the answer is yes. This has to come
    // before m_deciding is written, which would otherwise touch a deleted object.
    if (!self)
        return true;
    m_deciding = false;
    if (go)
        m_editor->stop();
    return go;
}

void ShowWorkspace::saveInPassing()
{
    // Nobody waits for it; with a conflict, an empty title or an oversized deck it sends nothing.
    QCoro::Task<bool> saving = m_editor->saveNow();
    Q_UNUSED(saving);
}

// Switching to another screen hides the workspace and so saves the deck. Qt also sends this event
// when the window is minimised, so that saves as well.
void ShowWorkspace::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    saveInPassing();
}

void ShowWorkspace::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

// The target is taken by value because it must last through the waits of the coroutine. The parent
// is used for the picker alone, which runs before the first wait, so the parent may be deleted
// during the upload.
QCoro::Task<> ShowWorkspace::pickImage(ShowEditor &editor, std::optional<QString> target, QWidget *parent)
{
    const QPointer<ShowEditor> held(&editor);
    // The error of an earlier upload goes away before the picker opens, and stays away even if the
    // user then chooses no file.
    editor.setUploadError(std::nullopt);
    QStringList types;
    // An extension without a known type adds an empty entry instead of failing, so this list has
    // to match the extensions that imageType knows.
    for (const char *extension : {"png", "jpeg", "webp"})
        types.append(QString::fromLatin1(ShowRules::imageType(QString::fromLatin1(extension)).value_or(QByteArray())));
    const std::optional<QUrl> file = SuiteFiles::pick(types, parent);
    // The picker runs modally: the editor may have gone meanwhile.
    if (!file || !held)
        co_return;
    co_await editor.upload(file->toLocalFile(), std::move(target));
}
