/*
 * Lists the stored revisions of one note and lets a user who may restore bring an older one back.
 * The first time the section is shown it asks the store for the list, and setNote asks again when
 * the note's id or version changes. Replies land in m_revisions or m_problem; rebuild turns the
 * list into entry widgets, and refresh then sets what is visible and enabled, so it has to run
 * after each rebuild. A restore hands the store's answer to the callback, and the list follows
 * once setNote passes in the new version.
 */
#include "notebook/NoteHistory.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

#include "notebook/NotebookStore.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/CapsuleLabel.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Format.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// A text wrapped to its width and cut after two lines, the second ending in "…" when cut.
class PreviewText : public QWidget {
public:
    PreviewText(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        setObjectName(QStringLiteral("preview"));
        // The text is painted by hand, so a screen reader gets it only through this name, and gets
        // it uncut.
        setAccessibleName(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return m_text; }

    // Makes the layout ask heightForWidth, so a text that wraps in a narrow section gets room for
    // its second line.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // An empty text or a zero width gives no lines; it still takes the height of one.
        return qMax(1, int(lines(width).size())) * fontMetrics().lineSpacing();
    }
    QSize sizeHint() const override
    {
        // Asks for the text on one line up to 360 px: a 200 px text hints 200 px and one line, a
        // 500 px text hints 360 px and two.
        const int width = qMin(fontMetrics().horizontalAdvance(m_text), 360);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {40, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        // drawText takes the baseline as y, so the first line starts one ascent below the top
        // edge.
        int y = fontMetrics().ascent();
        for (const QString &line : lines(width())) {
            painter.drawText(0, y, line);
            y += fontMetrics().lineSpacing();
        }
    }

private:
    static constexpr int maxLines = 2;

    // Both measuring and painting go through this, so the height asked for matches the lines
    // drawn.
    QStringList lines(int width) const
    {
        QStringList result;
        if (width <= 0 || m_text.isEmpty())
            return result;
        // Line breaks in a body read as spaces here: the preview is a glimpse, not the text.
        const QString text = QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        QTextLayout layout(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The last line allowed takes all the text that is left, not just its own part;
            // elidedText then adds the "…" only if that rest is wider than the width.
            if (result.size() == maxLines - 1) {
                result << fontMetrics().elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
                break;
            }
            // Drops the space at which the line was wrapped.
            result << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return result;
    }

    QString m_text;
};

} // namespace

NoteHistory::NoteHistory(NotebookStore *store, const Note &note, bool canRestore, bool unsaved, Restored restored,
                         QWidget *parent)
    : QWidget(parent), m_store(store), m_note(note), m_canRestore(canRestore), m_unsaved(unsaved),
      m_restored(std::move(restored))
{
    setObjectName(QStringLiteral("noteHistory"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *explanation = new QLabel(
        QStringLiteral("The last 25 saved versions. Saves by one person within 10 minutes count as one version."), this);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setWordWrap(true);
    explanation->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(explanation, Shade::secondary);

    m_warning = new QLabel(QStringLiteral("Your latest changes are not saved yet. Save them before restoring."), this);
    m_warning->setObjectName(QStringLiteral("unsavedWarning"));
    m_warning->setWordWrap(true);

    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));

    m_entries = new QWidget(this);
    m_entries->setObjectName(QStringLiteral("revisions"));
    m_entryColumn = new QVBoxLayout(m_entries);
    m_entryColumn->setContentsMargins(0, 0, 0, 0);
    m_entryColumn->setSpacing(8);

    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_spinner->setObjectName(QStringLiteral("loading"));
    m_spinner->setAccessibleName(QStringLiteral("Loading"));

    column->addWidget(explanation);
    column->addWidget(m_warning);
    column->addWidget(m_problemText);
    column->addWidget(m_entries);
    column->addWidget(m_spinner);
    column->addStretch(1);

    // No change event has come yet, so the colours are set by a direct call; it uses m_warning,
    // which must exist by now.
    changeEvent(nullptr);
    refresh();
}

void NoteHistory::setNote(const Note &note, bool canRestore)
{
    // Both comparisons need the old note and right, so they come before the members are
    // overwritten.
    const bool newVersion = note.id != m_note.id || note.version != m_note.version;
    const bool kindOrRight = note.kind != m_note.kind || canRestore != m_canRestore;
    m_note = note;
    m_canRestore = canRestore;
    // The kind picks the summary and the right decides on the Restore buttons; both change the
    // entries of the list already held, without a new request.
    if (kindOrRight)
        rebuild();
    // Before the first show nothing is loaded; showEvent will then ask with the note held at that
    // time.
    if (newVersion && m_started)
        load();
    refresh();
}

void NoteHistory::setUnsaved(bool unsaved)
{
    m_unsaved = unsaved;
    refresh();
}

// The revision does not say what kind it is, so the caller passes the note's. A checklist "Trip"
// with "Tickets" done and "Bag" open gives "Trip — ✓ Tickets, ○ Bag".
QString NoteHistory::preview(const NoteRevision &revision, const QString &kind)
{
    const QString title = revision.title.isEmpty() ? QStringLiteral("Untitled") : revision.title;
    QString summary;
    if (kind == u"checklist") {
        QStringList items;
        for (const NoteItem &item : revision.items)
            items << (item.done ? QStringLiteral("✓ ") : QStringLiteral("○ ")) + item.text;
        summary = items.isEmpty() ? QStringLiteral("No items") : items.join(QStringLiteral(", "));
    } else {
        summary = revision.body.isEmpty() ? QStringLiteral("No text") : revision.body;
    }
    return title + QStringLiteral(" — ") + summary;
}

QString NoteHistory::heading(const NoteRevision &revision)
{
    return Format::skeleton(revision.savedAt, "yMMMd") + u' ' + Format::skeleton(revision.savedAt, "jmm")
           + QStringLiteral(", ") + revision.savedBy.name;
}

void NoteHistory::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows keep the list they have; from here on only setNote loads again.
    if (m_started)
        return;
    m_started = true;
    load();
}

void NoteHistory::load()
{
    // Each load takes the next number. If load 1 is still waiting when load 2 starts, reply 1
    // finds m_generation at 2 and is dropped, whichever arrives first.
    loadTask(this, m_store, m_note.id, ++m_generation);
}

QCoro::Task<> NoteHistory::loadTask(QPointer<NoteHistory> self, QPointer<NotebookStore> store, QString noteId,
                                    quint64 generation)
{
    ActionResult<QList<NoteRevision>> revisions = co_await resultOf(store, &NotebookStore::revisions, noteId);
    // A newer version has started its own load; this one is out of date.
    if (!self || self->m_generation != generation)
        co_return;
    if (revisions.value) {
        // The entries are built from m_revisions, so it is replaced first.
        self->m_revisions = std::move(revisions.value);
        self->rebuild();
    } else {
        // An earlier list stays on screen under the message.
        self->m_problem = revisions.failure;
    }
    self->refresh();
}

void NoteHistory::restore(const QString &revisionId)
{
    // Sends the version this section holds along with the revision. The callback is copied into
    // the task, which may outlive this widget.
    restoreTask(this, m_store, m_restored, m_note.id, revisionId, m_note.version);
}

// Runs to its end even when the section goes meanwhile: the restored note still reaches the detail.
QCoro::Task<> NoteHistory::restoreTask(QPointer<NoteHistory> self, QPointer<NotebookStore> store, Restored restored,
                                       QString noteId, QString revisionId, qint64 version)
{
    const ActionResult<Note> note = co_await resultOf(store, &NotebookStore::restoreRevision, noteId, revisionId, version);
    // Comes before the check on self, so the callback gets the note even when the section is gone.
    if (note.value && restored)
        restored(*note.value);
    if (!self || !note.failure)
        co_return;
    self->m_problem = note.failure;
    self->refresh();
}

void NoteHistory::rebuild()
{
    // takeAt hands over the layout item but not its widget, so each is disposed of separately.
    while (QLayoutItem *item = m_entryColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, which keeps a button alive while its own click is
            // being handled; hiding takes the old entry off the screen at once.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (!m_revisions)
        return;
    for (qsizetype index = 0; index < m_revisions->size(); ++index) {
        // The newest revision comes first, so index 0 is the current one. With three revisions the
        // first gets the badge, and the other two get a Restore button if the user may restore.
        m_entryColumn->addWidget(entry(m_revisions->at(index), index == 0));
        auto *divider = new QFrame(m_entries);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        m_entryColumn->addWidget(divider);
    }
    Shade::refresh(this);
}

QWidget *NoteHistory::entry(const NoteRevision &revision, bool current)
{
    auto *entry = new QWidget(m_entries);
    entry->setObjectName(QStringLiteral("revision"));
    entry->setProperty("revisionId", revision.id);
    auto *column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto *top = new QHBoxLayout();
    top->setSpacing(6);
    auto *when = new QLabel(heading(revision), entry);
    when->setObjectName(QStringLiteral("heading"));
    // A name that contains markup is shown as typed.
    when->setTextFormat(Qt::PlainText);
    when->setFont(Theme::font(Theme::TextStyle::callout, QFont::Medium));
    top->addWidget(when);
    if (current) {
        auto *badge = new CapsuleLabel(QStringLiteral("Current"), QPalette::Highlight, 0.2, QMargins(5, 1, 5, 1), entry);
        badge->setObjectName(QStringLiteral("current"));
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        top->addWidget(badge);
    }
    top->addStretch(1);
    column->addLayout(top);

    auto *text = new PreviewText(preview(revision, m_note.kind), entry);
    text->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(text, Shade::secondary);
    column->addWidget(text);

    if (!current && m_canRestore) {
        auto *restore = new QPushButton(QStringLiteral("Restore this version"), entry);
        restore->setObjectName(QStringLiteral("restore"));
        restore->setAutoDefault(false);
        restore->setFont(Theme::font(Theme::TextStyle::footnote));
        // Copied because the revision lives in m_revisions, which the next load replaces.
        const QString id = revision.id;
        // The local button hides the method of the same name, hence the qualified call.
        connect(restore, &QPushButton::clicked, this, [this, id] { NoteHistory::restore(id); });
        auto *row = new QHBoxLayout();
        row->addWidget(restore);
        row->addStretch(1);
        column->addLayout(row);
    }
    return entry;
}

void NoteHistory::refresh()
{
    m_warning->setVisible(m_canRestore && m_unsaved);
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    m_entries->setVisible(m_revisions && !m_revisions->isEmpty());
    // Spins only until the first list or a problem arrives; a later reload keeps the old list in
    // view instead.
    m_spinner->setVisible(!m_revisions && !m_problem);
    // Buttons start out enabled when built, so each rebuild needs this pass to hold them back
    // while changes are unsaved.
    for (QPushButton *restore : m_entries->findChildren<QPushButton *>(QStringLiteral("restore")))
        restore->setEnabled(!m_unsaved);
}

void NoteHistory::changeEvent(QEvent *event)
{
    if (event)
        QWidget::changeEvent(event);
    // Other changes leave the colours as they are; the constructor's null event passes through.
    if (event && !Shade::isPaletteChange(event))
        return;
    Shade::refresh(this);
    QPalette colors = m_warning->palette();
    // The orange is picked for the current palette, so it has to be set again when the palette
    // changes.
    colors.setColor(QPalette::WindowText, Theme::color(Theme::SystemColor::orange, palette()));
    m_warning->setPalette(colors);
}
