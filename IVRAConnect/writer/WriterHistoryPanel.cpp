// WriterHistoryPanel: the list of versions, their rows and previews, and the three requests.
#include "writer/WriterHistoryPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "viewkit/ActionOutcome.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "writer/WriterPanelParts.h"
#include "writer/WriterReadView.h"
#include "writer/WriterStore.h"

using namespace WriterPanelText;

namespace {

// Shared by the frame's maximum height in previewArea and the scroll area's size hint, so the two
// change together.
constexpr int previewLimit = 384;

// A scroll area as tall as its content, up to the preview's limit.
class HistoryPreviewScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        // Wrapped text gets taller as it gets narrower, so the height is worked out for the
        // viewport's present width. Before the first layout, or for content without such a
        // dependency, the plain size hint serves.
        const int width = viewport()->width();
        const int height = content->hasHeightForWidth() && width > 0 ? content->heightForWidth(width)
                                                                    : content->sizeHint().height();
        // Narrow: the panel's width decides, not the blocks' preferred one.
        return {QScrollArea::minimumSizeHint().width(), qMin(height + 2 * frameWidth(), previewLimit - 2)};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // A new width changes the wrapped height and so the size hint, which the layout must ask
        // for again. A change of height alone does not, which keeps the area from setting off its
        // own relayout.
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }
};

} // namespace

const QString &WriterHistoryPanel::explanationText()
{
    // Fixed wording only: the panel itself neither counts versions nor groups saves.
    static const QString text = QStringLiteral(
        "The last 50 versions are kept. Saves by one person within ten minutes count as one version.");
    return text;
}

const QString &WriterHistoryPanel::busyText()
{
    static const QString text = QStringLiteral("Wait until your changes are saved before restoring.");
    return text;
}

// Builds all the parts once; refreshStatus later decides which are visible, and rebuildRows fills
// m_rows. The first load starts at the end, when every widget its continuation touches exists.
WriterHistoryPanel::WriterHistoryPanel(WriterStore &store, QString docId, QDateTime refreshKey, bool canRestore,
                                       std::optional<QString> busyReason, CurrentVersion currentVersion,
                                       WriterImages *images, Restored onRestored, QWidget *parent)
    : QWidget(parent), m_store(&store), m_docId(std::move(docId)), m_refreshKey(std::move(refreshKey)),
      m_canRestore(canRestore), m_busyReason(std::move(busyReason)), m_currentVersion(std::move(currentVersion)),
      m_images(images), m_onRestored(std::move(onRestored))
{
    setObjectName(QStringLiteral("historyPanel"));
    QVBoxLayout *column = columnOn(this, 10);
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problemText);
    m_loading = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_loading->setObjectName(QStringLiteral("loading"));
    m_loading->setAccessibleName(QStringLiteral("Loading version history"));
    column->addWidget(m_loading, 0, Qt::AlignLeft);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("empty"));
    QVBoxLayout *empty = columnOn(m_empty, 10);
    empty->addWidget(label(QStringLiteral("No versions yet"), m_empty, Theme::TextStyle::body, QFont::DemiBold));
    empty->addWidget(note(QStringLiteral("Versions appear here once the document is saved."), m_empty));
    column->addWidget(m_empty);

    m_explanation = note(explanationText(), this);
    m_explanation->setObjectName(QStringLiteral("explanation"));
    column->addWidget(m_explanation);
    m_busy = note(QString(), this);
    m_busy->setObjectName(QStringLiteral("busy"));
    column->addWidget(m_busy);
    m_rows = new QWidget(this);
    m_rowColumn = columnOn(m_rows, 10);
    column->addWidget(m_rows);
    column->addStretch(1);

    // Runs before the load so that the spinner is showing while the first request is under way.
    refreshStatus();
    // The coroutine starts at once and goes on after this task object is gone, so it may finish
    // after the panel does; load guards against that itself.
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

void WriterHistoryPanel::setRefreshKey(const QDateTime &key)
{
    // An equal key starts no request. With a new one the old list stays visible until the reply
    // replaces it, because m_versions is not cleared.
    if (key == m_refreshKey)
        return;
    m_refreshKey = key;
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

void WriterHistoryPanel::setCanRestore(bool canRestore)
{
    if (canRestore == m_canRestore)
        return;
    m_canRestore = canRestore;
    // Both calls are needed: the busy note depends on this flag, and so do the Restore buttons,
    // which are created with the rows.
    refreshStatus();
    rebuildRows();
}

void WriterHistoryPanel::setBusyReason(const std::optional<QString> &reason)
{
    if (reason == m_busyReason)
        return;
    m_busyReason = reason;
    refreshStatus();
    // The rows are built again because a busy reason swaps the confirming Restore button for a
    // disabled plain one.
    rebuildRows();
}

QString WriterHistoryPanel::detail(const WriterVersionSummary &version)
{
    // Reads like "Editor · 1,200 words · “Plan”", with the number grouped as the user's locale has
    // it.
    return version.savedBy + QStringLiteral(" · ") + QLocale().toString(version.words) + QStringLiteral(" words · “") +
           version.title + QStringLiteral("”");
}

QCoro::Task<> WriterHistoryPanel::load()
{
    // The panel can be destroyed while the request is waiting, so after co_await this pointer must
    // be tested before any member is read, including the generation below.
    const QPointer<WriterHistoryPanel> self(this);
    // Each load takes the next number. If load 2 starts while load 1 waits, the counter is 2 when
    // reply 1 arrives with its 1, and that reply is dropped whatever the order of arrival.
    const quint64 generation = ++m_loadGeneration;
    const ActionResult<QList<WriterVersionSummary>> loaded =
        co_await resultOf(m_store, &WriterStore::versions, m_docId);
    // A newer key started another load: this reply is dropped.
    if (!self || generation != m_loadGeneration)
        co_return;
    if (loaded.value) {
        m_versions = *loaded.value;
        rebuildRows();
    } else if (loaded.failure) {
        // A failure leaves m_versions alone, so a list loaded earlier stays on screen under the
        // error.
        m_problem = loaded.failure;
    }
    refreshStatus();
}

// The version is taken by value because the coroutine outlives the click, and the row that held
// the button may be rebuilt while the request runs.
QCoro::Task<> WriterHistoryPanel::toggle(WriterVersionSummary version)
{
    // A click on the version already shown closes its preview without a request.
    if (m_preview && m_preview->id == version.id) {
        m_preview.reset();
        rebuildRows();
        refreshStatus();
        co_return;
    }
    const QPointer<WriterHistoryPanel> self(this);
    // The old error is cleared before the request starts, so that what shows afterwards belongs to
    // this attempt.
    m_problem.reset();
    refreshStatus();
    const ActionResult<std::optional<WriterVersion>> fetched =
        co_await resultOf(m_store, &WriterStore::version, m_docId, version.id);
    if (!self)
        co_return;
    if (fetched.value) {
        // The value is itself optional: a reply without a version clears m_preview and so closes a
        // preview that was open. As there is one m_preview, opening a version closes the other.
        m_preview = *fetched.value;
        rebuildRows();
    } else if (fetched.failure) {
        m_problem = fetched.failure;
    }
    refreshStatus();
}

QCoro::Task<> WriterHistoryPanel::restore(WriterVersionSummary version)
{
    const QPointer<WriterHistoryPanel> self(this);
    m_problem.reset();
    refreshStatus();
    // Read before the request is sent, so it is the version current at the moment of restoring;
    // without a callback 0 is sent.
    const qint64 current = m_currentVersion ? m_currentVersion() : 0;
    // The page takes the restored document even when this panel went away meanwhile.
    const Restored onRestored = m_onRestored;
    const ActionResult<WriterDocument> restored =
        co_await resultOf(m_store, &WriterStore::restore, m_docId, version.id, current);
    // The success path comes before the check on self and touches no member, only the copied
    // callback, so it also works once the panel is gone.
    if (restored.value) {
        if (onRestored)
            onRestored(*restored.value);
        co_return;
    }
    // From here on members are used, so the panel must still exist.
    if (!self || !restored.failure)
        co_return;
    m_problem = restored.failure;
    refreshStatus();
}

// Derives every part's visibility from the state fields, so it has to be called after each change
// to m_problem, m_versions, m_canRestore or m_busyReason. The rows' own content is rebuildRows'
// task.
void WriterHistoryPanel::refreshStatus()
{
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    // Shows only until a first list or an error arrives; a later reload with a list on screen runs
    // without a spinner.
    m_loading->setVisible(!m_versions && !m_problem);
    m_empty->setVisible(m_versions && m_versions->isEmpty());
    const bool listed = m_versions && !m_versions->isEmpty();
    m_explanation->setVisible(listed);
    m_busy->setText(m_busyReason.value_or(QString()));
    // The reason matters only to someone who could restore something, so it stays hidden without
    // rows or without the right to restore.
    m_busy->setVisible(listed && m_canRestore && m_busyReason.has_value());
    m_rows->setVisible(listed);
    // Sent on every call, even when nothing visible changed.
    Q_EMIT changed();
}

void WriterHistoryPanel::rebuildRows()
{
    // The old rows are found by the object name "version", which row gives each one; the two names
    // must stay the same or old rows would remain.
    dropRows(m_rows, m_rowColumn, QStringLiteral("version"));
    if (!m_versions)
        return;
    // The first entry is marked as the latest and gets no Restore button, so this relies on the
    // list coming newest first.
    for (qsizetype i = 0; i < m_versions->size(); ++i)
        m_rowColumn->addWidget(row(m_versions->at(i), i == 0));
}

QWidget *WriterHistoryPanel::row(const WriterVersionSummary &version, bool latest)
{
    auto *row = new WriterPanelBox({QPalette::WindowText, 0.03, std::nullopt, std::nullopt, 6, false}, m_rows);
    row->setObjectName(QStringLiteral("version"));
    row->setProperty("versionId", version.id);
    QVBoxLayout *column = columnOn(row, 6, 8);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel *savedAt = label(dateTime(version.savedAt), row, Theme::TextStyle::body, QFont::DemiBold);
    savedAt->setObjectName(QStringLiteral("savedAt"));
    first->addWidget(savedAt, 0, Qt::AlignVCenter);
    if (latest) {
        QWidget *badge =
            tag(QStringLiteral("Latest"), {QPalette::Highlight, 0.2, std::nullopt, std::nullopt, 0, true}, row);
        badge->setObjectName(QStringLiteral("latest"));
        first->addWidget(badge, 0, Qt::AlignVCenter);
    }
    first->addStretch(1);
    column->addLayout(first);

    QLabel *second = note(detail(version), row);
    second->setObjectName(QStringLiteral("detail"));
    column->addWidget(second);
    column->addWidget(rowControls(version, latest, row));
    // The preview sits inside its own row, so opening or closing one means building the rows
    // again.
    if (m_preview && m_preview->id == version.id)
        column->addWidget(previewArea(*m_preview, row));
    return row;
}

QWidget *WriterHistoryPanel::rowControls(const WriterVersionSummary &version, bool latest, QWidget *row)
{
    auto *controls = new QWidget(row);
    auto *line = new QHBoxLayout(controls);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const bool shown = m_preview && m_preview->id == version.id;
    auto *preview = new QPushButton(shown ? QStringLiteral("Close preview") : QStringLiteral("Preview"), controls);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAutoDefault(false);
    // Captures the version by value, since the parameter is a reference that ends with this call.
    // Closing a preview rebuilds the rows while this button's signal is still running, so the
    // dropped row must outlive that call.
    connect(preview, &QPushButton::clicked, this, [this, version] {
        QCoro::Task<> toggling = toggle(version);
        Q_UNUSED(toggling);
    });
    line->addWidget(preview);
    // The latest version has nothing to go back to, so only older ones offer Restore.
    if (m_canRestore && !latest) {
        QPushButton *restoring = nullptr;
        // While changes are unsaved the button stays visible but disabled, and m_busy above the
        // rows gives the reason.
        if (m_busyReason) {
            restoring = new QPushButton(QStringLiteral("Restore"), controls);
            restoring->setEnabled(false);
        } else {
            // The restore task starts from the button's action and is returned to it; the version
            // is again held by value.
            restoring = new ConfirmingButton(
                QStringLiteral("Restore"), QStringLiteral("Restore this version?"),
                QStringLiteral("The document goes back to this version. What it says now stays in the history, so you "
                               "can undo this."),
                QStringLiteral("Restore version"), [this, version] { return restore(version); }, controls);
        }
        restoring->setObjectName(QStringLiteral("restore"));
        restoring->setAutoDefault(false);
        line->addWidget(restoring);
    }
    line->addStretch(1);
    // Runs after all buttons are made, so that whichever Restore variant was built gets the same
    // font as Preview.
    for (QPushButton *button : controls->findChildren<QPushButton *>())
        button->setFont(Theme::font(Theme::TextStyle::callout));
    return controls;
}

QWidget *WriterHistoryPanel::previewArea(const WriterVersion &version, QWidget *row)
{
    auto *frame = new WriterPanelBox({QPalette::Base, 1.0, std::nullopt, 0.12, 6, false}, row);
    frame->setObjectName(QStringLiteral("previewArea"));
    frame->setMaximumHeight(previewLimit);
    QVBoxLayout *inFrame = columnOn(frame, 0, 1);
    auto *scroll = new HistoryPreviewScroll(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so the text wraps instead of needing the
    // horizontal bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The fixed vertical policy makes the layout use exactly the height from sizeHint; short
    // previews stay short and long ones stop at the cap.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget below makes the scroll area its owner.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    QVBoxLayout *inset = columnOn(content, 0, 10);
    auto *view = new WriterReadView(version.blocks, m_images.data(), {}, {}, content);
    view->setObjectName(QStringLiteral("previewView"));
    inset->addWidget(view);
    scroll->setWidget(content);
    inFrame->addWidget(scroll);
    return frame;
}

void WriterHistoryPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only palette changes need the shades refreshed; other change events are left to the base
    // class.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
