/*
 * Runs the pane of one open note from first load to leaving. The first show starts load(), whose
 * record goes through set(), which pairs it with a saver; refresh() then derives the visible
 * widgets from the record, the saver and the stored problem. Edits to the text travel through the
 * saver, while the sections and the trash banner call the store themselves and bring the returned
 * record back to set(). Store calls are coroutines that can outlive the pane, so each holds a
 * QPointer to it and checks that after waiting. The record and the saver must both be there before
 * the header, body or sections are built.
 */
#include "notebook/NoteDetail.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "viewkit/ModeFrame.h"
#include "viewkit/ModeSegment.h"
#include "notebook/NoteAutosave.h"
#include "notebook/NoteEditor.h"
#include "notebook/ReadOnlyNote.h"
#include "notebook/NoteFiles.h"
#include "notebook/NoteHistory.h"
#include "notebook/NoteOrganize.h"
#include "notebook/NotebookStore.h"
#include "service/APIError.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/CapsuleLabel.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Format.h"
#include "viewkit/LeaveGuard.h"
#include "viewkit/NoteColors.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/PublicLinkControl.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/TintedPanel.h"

namespace {

// "yellow" → "Yellow".
QString colorLabel(const QString &name)
{
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1);
}

// A filled dot in a note colour before the colour's name.
class ColorMark final : public QWidget {
public:
    // The name is painted, not held in a child label, so it is also set as the accessible name for
    // screen readers.
    ColorMark(QString name, QWidget *parent) : QWidget(parent), m_name(std::move(name))
    {
        setFont(Theme::font(Theme::TextStyle::caption));
        setAccessibleName(colorLabel(m_name));
    }

    // Reserves one font height for the dot, which is smaller: with height 16 and ascent 12 the dot
    // is 9.6 wide and the text starts at 13, while 20 are reserved before the text width. Keep
    // this in step with the offsets in paintEvent, or the name is cut off.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.height() + 4 + metrics.horizontalAdvance(colorLabel(m_name)), metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = NoteColors::color(m_name, palette());
        const QFontMetrics metrics(font());
        const qreal dot = metrics.ascent() * 0.8;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(0, (height() - dot) / 2, dot, dot));
        // The name in the text colour: pale note colours are unreadable as text.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(int(dot) + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                         colorLabel(m_name));
    }

private:
    QString m_name;
};

} // namespace

// build() has to run first because refresh() touches the widgets it makes. With no record yet,
// that refresh leaves only the spinner visible; fetching waits for the first show.
NoteDetail::NoteDetail(NotebookStore *store, QString id, QWidget *parent, Timers *timers)
    : QWidget(parent), m_store(store), m_id(std::move(id)), m_timers(timers)
{
    build();
    new LeaveGuard(this, [this] { return confirmLeave(); });
    refresh();
}

// The saver is a child of this pane and is destroyed by the base class after this body, so this is
// the last moment to flush it.
NoteDetail::~NoteDetail()
{
    // The save runs on after the pane is gone; its result still refreshes the list.
    if (m_saver)
        m_saver->flush();
}

// Anything but "view" counts as editable, so "owner" and "edit" both pass. The trash overrides
// access: even the owner gets false while trashedAt is set.
bool NoteDetail::canEdit(const Note &note) { return note.access != u"view" && !note.trashedAt; }

// Leaves at once when nothing is unsaved. Changes that merely wait for their pause are flushed and
// the answer is true without waiting for the result. Only a conflict or an error brings up the
// question.
bool NoteDetail::confirmLeave()
{
    if (!m_saver || !m_saver->unsaved())
        return true;
    const NoteAutosave::State state = m_saver->state();
    if (state != NoteAutosave::State::conflict && state != NoteAutosave::State::error) {
        m_saver->flush();
        return true;
    }
    // The latest text is not on the server and saving cannot simply go on: the user decides.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Leave this note?"),
                    state == NoteAutosave::State::conflict
                        ? QStringLiteral("Someone else saved this note after you opened it, so your latest changes "
                                         "are not saved. Copy anything you want to keep first.")
                        : QStringLiteral("Your latest changes could not be saved. Leaving tries once more; if that fails too, "
                                         "they are lost."),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("leaveNote"));
    QPushButton *leave = box.addButton(QStringLiteral("Leave without saving"), QMessageBox::DestructiveRole);
    QPushButton *stay = box.addButton(QStringLiteral("Stay"), QMessageBox::RejectRole);
    // Stay is both the default and the reject button, so Enter, Escape or closing the box keeps
    // the note open. Only a click on the other button returns true.
    box.setDefaultButton(stay);
    box.exec();
    return box.clickedButton() == leave;
}

// The first tag appears only on someone else's note and names its owner with the access, for
// example "…’s note, you can edit". "Shared" is for the owner alone, since that first tag already
// tells others. A reminder due exactly at `now` is not yet overdue.
QStringList NoteDetail::headerTags(const Note &note, const QDateTime &now)
{
    QStringList tags;
    if (note.access != u"owner")
        tags << note.owner.name + QStringLiteral("’s note, ")
                    + (note.access == u"edit" ? QStringLiteral("you can edit") : QStringLiteral("view only"));
    if (note.pinned)
        tags << QStringLiteral("Pinned");
    if (note.archived)
        tags << QStringLiteral("Archived");
    if (note.access == u"owner" && note.shared)
        tags << QStringLiteral("Shared");
    if (note.reminderAt) {
        const QString when = Format::skeleton(*note.reminderAt, "yMMMdjmm");
        tags << (*note.reminderAt < now ? QStringLiteral("Overdue: reminder ") : QStringLiteral("Reminder ")) + when;
    }
    return tags;
}

// refreshBanner() calls this for notes outside the trash too, where purgeAt may be unset. The
// fallback to `now` keeps that call valid while the banner is hidden.
QString NoteDetail::trashSentence(const Note &note, const QDateTime &now)
{
    const QDateTime purge = note.purgeAt.value_or(now);
    return QStringLiteral("It is deleted for good on ") + Format::skeleton(purge, "yMMMMd")
           + QStringLiteral(". Restore it to change it again.");
}

// The order here is the order of the segments, and the keys are what setTab() and shownTab()
// understand. An owner's note with two files gives details, "Files (2)", sharing and history; the
// same note in the trash gives three, with history moving up to index 2.
QList<std::pair<QString, QString>> NoteDetail::tabs(const Note &note)
{
    QList<std::pair<QString, QString>> tabs {
        {QStringLiteral("details"), QStringLiteral("Details")},
        {QStringLiteral("files"), QStringLiteral("Files (%1)").arg(note.attachments.size())},
    };
    // shownTab() repeats this condition. Change both together, or a section could be shown without
    // a segment for it.
    if (note.access == u"owner" && !note.trashedAt)
        tabs.append({QStringLiteral("sharing"), QStringLiteral("Sharing")});
    tabs.append({QStringLiteral("history"), QStringLiteral("History")});
    return tabs;
}

// The trash banner.
QWidget *NoteDetail::buildBanner(QWidget *page)
{
    auto *banner = new TintedPanel(Theme::SystemColor::orange, 0.12, page);
    banner->setObjectName(QStringLiteral("trashBanner"));
    m_banner = banner;
    auto *bannerColumn = new QVBoxLayout(banner);
    bannerColumn->setContentsMargins(10, 10, 10, 10);
    bannerColumn->setSpacing(6);
    auto *bannerTitle = new QLabel(QStringLiteral("This note is in the trash"), banner);
    bannerTitle->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    bannerColumn->addWidget(bannerTitle);
    m_bannerText = new QLabel(banner);
    m_bannerText->setWordWrap(true);
    bannerColumn->addWidget(m_bannerText);
    auto *bannerButtons = new QHBoxLayout;
    bannerButtons->setSpacing(8);
    auto *restore = new QPushButton(QStringLiteral("Restore"), banner);
    restore->setObjectName(QStringLiteral("restoreNote"));
    // Inside a dialog a push button is otherwise auto-default, and Enter could press it.
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, [this] { restoreFromTrash(); });
    bannerButtons->addWidget(restore);
    auto *purge = new ConfirmingButton(
        QStringLiteral("Delete for good"), QStringLiteral("Delete this note for good?"),
        QStringLiteral("The note, its history and its files are deleted and cannot be brought back."),
        QStringLiteral("Delete for good"), [this] { return deleteForGood(); }, banner);
    purge->setObjectName(QStringLiteral("deleteForGood"));
    bannerButtons->addWidget(purge);
    bannerButtons->addStretch(1);
    bannerColumn->addLayout(bannerButtons);
    // Shared by both banner actions: a failed restore and a failed delete end up in
    // m_deleteProblem and are shown here.
    m_bannerError = new ErrorText({}, banner);
    m_bannerError->setObjectName(QStringLiteral("deleteProblem"));
    bannerColumn->addWidget(m_bannerError);
    return banner;
}

// The section control.
QWidget *NoteDetail::buildSectionControl(QWidget *page)
{
    auto *frame = new ModeFrame(page);
    frame->setObjectName(QStringLiteral("noteSections"));
    frame->setAccessibleName(QStringLiteral("Note settings"));
    auto *segments = new QHBoxLayout(frame);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    auto *group = new QButtonGroup(frame);
    // Four is the most that tabs() returns. The segments are made once, without text, and
    // refreshTabs() labels them or hides the surplus, so a fifth tab needs this count raised.
    for (int index = 0; index < 4; ++index) {
        auto *segment = new ModeSegment(QString(), frame);
        group->addButton(segment, index);
        segments->addWidget(segment);
        m_segments.append(segment);
    }
    // The key is read at click time because an index has no fixed meaning: 2 is sharing on an
    // owner's note and history on someone else's. idClicked comes from clicks only, so the
    // setChecked() calls in refreshTabs() do not loop back here.
    connect(group, &QButtonGroup::idClicked, this, [this](int index) {
        const QString key = m_segments.value(index)->property("tab").toString();
        if (!key.isEmpty())
            setTab(key);
    });
    return frame;
}

void NoteDetail::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The spinner, the load error and the scroll area share this layout, and refresh() shows
    // exactly one of them at a time.
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::regular, this);
    outer->addWidget(m_spinner, 1, Qt::AlignCenter);

    m_error = new ErrorText({}, this);
    m_error->setObjectName(QStringLiteral("loadProblem"));
    m_error->setContentsMargins(16, 16, 16, 16);
    outer->addWidget(m_error, 0, Qt::AlignTop);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("noteScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(m_scroll);
    page->setAutoFillBackground(false);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    m_scroll->setWidget(page);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    m_header = new QWidget(page);
    m_header->setObjectName(QStringLiteral("noteHeader"));
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    m_column->addWidget(m_header);

    m_column->addWidget(buildBanner(page));

    m_bodyHost = new QWidget(page);
    auto *bodyLayout = new QVBoxLayout(m_bodyHost);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_bodyHost);

    m_tabBar = buildSectionControl(page);
    m_column->addWidget(m_tabBar, 0, Qt::AlignLeft);
    // makeSection() counts on this stretch being the last item of the column. Anything added after
    // it would end up between the stretch and the section.
    m_column->addStretch(1);
}

// A widget can be shown many times, for instance after being hidden; m_started limits the
// automatic fetch to the first. The task returned by load() is dropped, as QCoro tasks start at
// once and run on without their handle.
void NoteDetail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    load();
}

void NoteDetail::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

// A cancelled request changes nothing. Any other failure is stored for refresh(), which shows it
// only while no note is on display: when a reload fails, the note already shown stays.
QCoro::Task<> NoteDetail::load()
{
    const QPointer<NoteDetail> self(this);
    try {
        const Note note = co_await m_store->note(m_id);
        if (!self)
            co_return;
        set(note, true);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_problem = failureText(failure);
        refresh();
        Q_EMIT changed();
    }
}

void NoteDetail::set(const Note &note, bool fresh)
{
    m_note = note;
    const QPointer<NotebookStore> store(m_store);
    // A record from a section changes things such as tags or shares, not the text being typed, so
    // the saver and editor are kept. Without a saver there is nothing to keep, and even a record
    // that is not fresh takes the long path below.
    if (!fresh && m_saver) {
        refresh();
        updateSection();
        m_store->refresh();
        Q_EMIT changed();
        return;
    }
    NoteAutosave *old = m_saver;
    // Stopped before the replacement exists, so that the old saver's waiting timer cannot send
    // text from before the fresh record.
    if (old)
        old->cancelTimer();
    auto *saver = new NoteAutosave(note, NoteAutosave::notebookDelay,
                                   m_store->autosaveRemote(note.id), m_timers, this);
    const QPointer<NoteDetail> self(this);
    // Saved records are written to m_note here instead of passing through set(), with the same
    // refresh steps as its short path. Pane and store are checked separately because a save may
    // finish after the pane is gone, and the list should still be refreshed then.
    saver->setOnSaved([self, store](const Note &saved) {
        if (self) {
            self->m_note = saved;
            self->refresh();
            self->updateSection();
            Q_EMIT self->changed();
        }
        if (store)
            store->refresh();
    });
    connect(saver, &NoteAutosave::contentChanged, this, &NoteDetail::unsavedChanged);
    connect(saver, &NoteAutosave::stateChanged, this, &NoteDetail::unsavedChanged);
    // Has to be assigned before refresh(), which treats a missing saver as "not loaded" and hands
    // m_saver to a newly made editor. An editor that already exists is switched over just below.
    m_saver = saver;
    if (m_editor)
        m_editor->setSaver(saver);
    // The old saver starts no further save and goes once the editor has let it go.
    if (old)
        old->deleteLater();
    refresh();
    updateSection();
    // The section may still wait for the old saver's changes.
    unsavedChanged();
    m_store->refresh();
    Q_EMIT changed();
}

// Safe to call in any state and as often as needed: it recomputes visibility from m_note, m_saver
// and m_problem, and stops early while there is no note to show.
void NoteDetail::refresh()
{
    const bool shown = m_note && m_saver;
    m_spinner->setVisible(!shown && !m_problem);
    m_error->setVisible(!shown && m_problem.has_value());
    if (m_problem)
        m_error->setText(*m_problem);
    m_scroll->setVisible(shown);
    if (!shown)
        return;
    refreshHeader();
    refreshBanner();
    refreshBody();
    refreshTabs();
    // The section is rebuilt only when its tab differs, so an ordinary update does not discard
    // what the user has open in it. m_sectionTab starts empty, so the first pass makes one. It
    // also swaps the section when sharing stops being offered.
    if (m_sectionTab != shownTab())
        makeSection();
}

void NoteDetail::refreshHeader()
{
    auto *row = static_cast<QHBoxLayout *>(m_header->layout());
    // takeAt() hands over the layout item but not its widget, so both are deleted. For the
    // stretch, widget() is null and deleting that does nothing.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_note->color) {
        auto *mark = new ColorMark(*m_note->color, m_header);
        mark->setObjectName(QStringLiteral("noteColor"));
        row->addWidget(mark);
    }
    for (const QString &text : headerTags(*m_note, QDateTime::currentDateTime()))
        row->addWidget(new CapsuleLabel(text, QPalette::WindowText, 0.07, QMargins(6, 2, 6, 2), m_header));
    row->addStretch(1);
    // The stretch counts as one item: a pinned note without a colour gives 2 and shows the row, a
    // plain one gives 1 and hides it, along with its spacing.
    m_header->setVisible(row->count() > 1);
}

void NoteDetail::refreshBanner()
{
    m_banner->setVisible(m_note->trashedAt.has_value());
    m_bannerText->setText(trashSentence(*m_note, QDateTime::currentDateTime()));
    m_bannerError->setVisible(m_deleteProblem.has_value());
    if (m_deleteProblem)
        m_bannerError->setText(*m_deleteProblem);
}

// At most one of m_editor and m_readOnly exists, and the other pointer is reset to null. An
// existing editor is left untouched, so refreshing does not disturb typing; the read-only view is
// given each new record instead.
void NoteDetail::refreshBody()
{
    auto *layout = m_bodyHost->layout();
    if (canEdit(*m_note)) {
        delete m_readOnly;
        m_readOnly = nullptr;
        if (!m_editor) {
            const QPointer<NoteDetail> self(this);
            // Reloading ends in a fresh set(), which replaces the saver along with the record.
            m_editor = new NoteEditor(m_saver, m_note->kind, [self] {
                if (self)
                    self->load();
            }, m_bodyHost);
            m_editor->setObjectName(QStringLiteral("noteEditor"));
            layout->addWidget(m_editor);
        }
        return;
    }
    delete m_editor;
    m_editor = nullptr;
    if (!m_readOnly) {
        m_readOnly = new ReadOnlyNote(*m_note, m_bodyHost);
        m_readOnly->setObjectName(QStringLiteral("readOnlyNote"));
        layout->addWidget(m_readOnly);
    } else {
        m_readOnly->setNote(*m_note);
    }
}

// Relabels the fixed segments for the current record, so the file count and the offered tabs
// follow every change.
void NoteDetail::refreshTabs()
{
    const QList<std::pair<QString, QString>> offered = tabs(*m_note);
    const QString shown = shownTab();
    for (int index = 0; index < m_segments.size(); ++index) {
        ModeSegment *segment = m_segments[index];
        const bool present = index < offered.size();
        segment->setVisible(present);
        if (!present)
            continue;
        segment->setText(offered[index].second);
        segment->setProperty("tab", offered[index].first);
        segment->setObjectName(QStringLiteral("tab-") + offered[index].first);
        // In an exclusive button group the checked button ignores setChecked(false) and is
        // released when another gets checked. Going from index 0 to 2, segment 0 therefore stays
        // checked until the loop reaches 2, and the end result is still right.
        segment->setChecked(offered[index].first == shown);
        segment->updateGeometry();
    }
}

// m_tab keeps the user's choice while this returns what can be shown. With sharing chosen, a
// trashed note shows details, and sharing comes back after a restore. Unknown keys also give
// details.
QString NoteDetail::shownTab() const
{
    if (m_tab == u"files" || m_tab == u"history")
        return m_tab;
    // Sharing only while it is offered.
    if (m_tab == u"sharing" && m_note && m_note->access == u"owner" && !m_note->trashedAt)
        return m_tab;
    return QStringLiteral("details");
}

void NoteDetail::setTab(const QString &tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Before the note is loaded the choice is only remembered; the first refresh() picks it up
    // through shownTab().
    if (!m_note || !m_saver)
        return;
    refreshTabs();
    if (m_sectionTab != shownTab())
        makeSection();
    Q_EMIT changed();
}

// Needs m_note and m_saver to be set, which refresh() and setTab() check beforehand. The old
// section is deleted first, which also takes it out of the column, so the insert position below is
// counted without it.
void NoteDetail::makeSection()
{
    delete m_section;
    m_section = nullptr;
    m_sectionTab = shownTab();
    const Note &note = *m_note;
    const QPointer<NoteDetail> self(this);
    const auto changed = [self](const Note &updated) {
        if (self)
            self->set(updated, false);
    };
    QWidget *parent = m_scroll->widget();
    if (m_sectionTab == u"files") {
        m_section = new NoteFiles(m_store, note, canEdit(note), changed, parent);
    } else if (m_sectionTab == u"history") {
        // A restored version brings different text, so it is installed as fresh, unlike the
        // records that come through `changed`.
        m_section = new NoteHistory(m_store, note, canEdit(note), m_saver->unsaved(),
                                    [self](const Note &restored) {
                                        if (self)
                                            self->set(restored, true);
                                    },
                                    parent);
    } else if (m_sectionTab == u"sharing") {
        m_section = sharing(note);
    } else {
        m_section = new NoteOrganize(m_store, note, canEdit(note), m_saver->unsaved(), changed, parent);
    }
    m_section->setObjectName(QStringLiteral("section-") + m_sectionTab);
    // Before the stretch that keeps the column at the top.
    m_column->insertWidget(m_column->count() - 1, m_section);
    m_section->show();
}

// Hands the new record to the existing section instead of rebuilding it. Sharing is a plain
// QWidget with no class to cast to, so it is recognised by the link control inside it; only the
// link's path is updated there, and the picker is not given the record.
void NoteDetail::updateSection()
{
    if (!m_section || !m_note)
        return;
    const Note &note = *m_note;
    if (auto *organize = qobject_cast<NoteOrganize *>(m_section))
        organize->setNote(note, canEdit(note));
    else if (auto *files = qobject_cast<NoteFiles *>(m_section))
        files->setNote(note, canEdit(note));
    else if (auto *history = qobject_cast<NoteHistory *>(m_section))
        history->setNote(note, canEdit(note));
    else if (auto *link = m_section->findChild<PublicLinkControl *>())
        link->setPath(note.publicPath);
}

// Runs on both saver signals and after a saver is replaced. Only the details and history sections
// take the unsaved flag; with no section yet, the casts give null and nothing happens.
void NoteDetail::unsavedChanged()
{
    if (!m_saver)
        return;
    const bool unsaved = m_saver->unsaved();
    if (auto *organize = qobject_cast<NoteOrganize *>(m_section))
        organize->setUnsaved(unsaved);
    else if (auto *history = qobject_cast<NoteHistory *>(m_section))
        history->setUnsaved(unsaved);
}

QWidget *NoteDetail::sharing(const Note &note)
{
    auto *section = new QWidget(m_scroll->widget());
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const QPointer<NoteDetail> self(this);
    // The save functions are static and bound to a QPointer, so a callback that runs after the
    // pane has gone finds null and returns.
    auto *picker = new AccessSharePicker(
        QStringLiteral("People you share with see it under Shared with me. Editors can change the text, colour, "
                       "tags and files; only you can move, pin, trash or reshare it."),
        note.shares, std::bind_front(&NotebookStore::people, m_store), std::bind_front(&NoteDetail::saveShares, self),
        section);
    column->addWidget(picker);
    auto *rule = new QFrame(section);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    Shade::set(rule, Shade::tertiary);
    column->addWidget(rule);
    auto *link = new PublicLinkControl(note.publicPath, QStringLiteral("note"), std::bind_front(&NotebookStore::url, m_store),
                                       std::bind_front(&NoteDetail::savePublic, self), section);
    column->addWidget(link);
    return section;
}

// Static with parameters by value, so the coroutine keeps its own guard and list while it waits.
// The exception is left to travel to the caller. The result is not fresh, as sharing leaves the
// text alone.
QCoro::Task<> NoteDetail::saveShares(QPointer<NoteDetail> self, QList<std::pair<QString, QString>> shares)
{
    if (!self)
        co_return;
    // The picker shows a failure.
    const Note note = co_await self->m_store->shareNote(self->m_id, std::move(shares));
    if (self)
        self->set(note, false);
}

// The returned record carries the current public path, which reaches the link control through
// set() and updateSection().
QCoro::Task<> NoteDetail::savePublic(QPointer<NoteDetail> self, bool enabled, bool regenerate)
{
    if (!self)
        co_return;
    // The link control shows a failure.
    const Note note = co_await self->m_store->setPublicLink(self->m_id, enabled, regenerate);
    if (self)
        self->set(note, false);
}

// resultOf() delivers a failure as a value, so there is no try block here. The value is an
// optional inside an optional, and both must be filled before the note is read. It is installed as
// fresh because the note may become editable again, and the read-only view then gives way to an
// editor with a new saver.
QCoro::Task<> NoteDetail::restoreFromTrash()
{
    const QPointer<NoteDetail> self(this);
    const ActionResult<std::optional<Note>> restored =
        co_await resultOf(QPointer<NotebookStore>(m_store), &NotebookStore::change, m_id, NoteChange::trashed(false));
    if (!self)
        co_return;
    if (restored.value && *restored.value) {
        set(**restored.value, true);
        co_return;
    }
    // The banner stays, with the reason, while the note is still in the trash.
    m_deleteProblem = restored.failure;
    refreshBanner();
    Q_EMIT changed();
}

QCoro::Task<> NoteDetail::deleteForGood()
{
    const QPointer<NoteDetail> self(this);
    // The store pointer is copied before the wait, and on success no member is read afterwards,
    // because the pane may be gone by then. A cancelled request is not reported.
    NotebookStore *store = m_store;
    try {
        // On success the store closes the note, which takes this pane away.
        co_await store->deleteNote(m_id);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_deleteProblem = failureText(failure);
        refreshBanner();
        Q_EMIT changed();
    }
}
