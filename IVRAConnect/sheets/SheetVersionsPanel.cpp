/*
 * Shows a workbook's saved versions and lets an editor save a new one or restore an old one. Three
 * coroutines, load, save and restore, wait on the SheetWorkbook store and then report through
 * setVersions, setProblem and setDone, which update both the kept state and the widgets. The list
 * part is not patched but rebuilt whole by showList when the versions, the loading state or the
 * access change. The panel can be destroyed while a call is pending, so each coroutine tests a
 * QPointer to itself before touching members again.
 */
#include "sheets/SheetVersionsPanel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "service/Blanks.h"
#include "sheets/SheetCaption.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/CapsuleLabel.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

QLabel *versionLabel(const QString &text, QWidget *parent, Theme::TextStyle style = Theme::TextStyle::body,
                  QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    // Version names are typed by users and go into these labels, so markup in them is shown as
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style, weight));
    return label;
}

QFrame *versionDivider(QWidget *parent)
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

SheetVersionsPanel::SheetVersionsPanel(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("versionsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel *explanation = versionLabel(QStringLiteral("The latest %1 versions are kept. Restoring one replaces the workbook "
                                                   "for everyone; what it replaces is kept as a version too.")
                                        .arg(kept),
                                    this, Theme::TextStyle::callout);
    explanation->setWordWrap(true);
    Shade::set(explanation, Shade::secondary);
    column->addWidget(explanation);
    column->addWidget(saveRow());
    column->addWidget(doneRow());
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problemText);
    m_listColumn = new QVBoxLayout;
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listColumn);
    column->addStretch(1);

    connect(&m_model, &SheetWorkbook::metaChanged, this, &SheetVersionsPanel::showAccess);
    // The widgets these setters write to exist by now. showList comes before showAccess because
    // the latter searches m_list. This first setProblem call finds no list yet and so builds none.
    setProblem(std::nullopt);
    setDone(std::nullopt);
    showList();
    showAccess();
    // A QCoro task starts running at once and goes on when its Task object is dropped, so loading
    // continues after the constructor returns.
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

QWidget *SheetVersionsPanel::saveRow()
{
    m_saveRow = new QWidget(this);
    auto *line = new QHBoxLayout(m_saveRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_label = new QLineEdit(m_saveRow);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setFixedWidth(260);
    m_label->setPlaceholderText(QStringLiteral("For example: Sent to finance"));
    line->addWidget(SheetCaption::labeled(QStringLiteral("Version name (optional)"), m_label, m_saveRow), 0,
                    Qt::AlignBottom);
    m_saveButton = new QPushButton(QStringLiteral("Save version"), m_saveRow);
    m_saveButton->setObjectName(QStringLiteral("saveVersion"));
    // Keeps Return from pressing the button when the panel sits in a dialog.
    m_saveButton->setAutoDefault(false);
    line->addWidget(m_saveButton, 0, Qt::AlignBottom);
    line->addStretch(1);
    // Return in the name field saves nothing: only the button does.
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<> saving = save();
        Q_UNUSED(saving);
    });
    return m_saveRow;
}

QWidget *SheetVersionsPanel::doneRow()
{
    m_doneRow = new QWidget(this);
    auto *line = new QHBoxLayout(m_doneRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    m_doneSymbol = new QLabel(m_doneRow);
    m_doneSymbol->setProperty("symbol", QStringLiteral("checkmark.circle"));
    m_doneText = versionLabel(QString(), m_doneRow);
    m_doneText->setObjectName(QStringLiteral("done"));
    Shade::set(m_doneText, Shade::green);
    line->addWidget(m_doneSymbol);
    line->addWidget(m_doneText);
    line->addStretch(1);
    // Needs m_doneText, whose font height sets the size of the symbol.
    paintDoneSymbol();
    return m_doneRow;
}

QWidget *SheetVersionsPanel::row(const SheetVersionDTO &version, bool editor)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("version"));
    row->setProperty("versionId", version.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel *title = versionLabel(version.label.isEmpty() ? QStringLiteral("Untitled version") : version.label, row,
                              Theme::TextStyle::body, QFont::Medium);
    title->setObjectName(QStringLiteral("title"));
    first->addWidget(title);
    if (version.autoSaved) {
        auto *tag = new CapsuleLabel(QStringLiteral("Automatic"), QPalette::WindowText, 0.08, QMargins(5, 0, 5, 0), row);
        tag->setObjectName(QStringLiteral("automatic"));
        first->addWidget(tag);
    }
    first->addStretch(1);
    texts->addLayout(first);
    QLabel *second = versionLabel(detail(version), row, Theme::TextStyle::caption);
    second->setObjectName(QStringLiteral("detail"));
    Shade::set(second, Shade::secondary);
    texts->addWidget(second);
    line->addLayout(texts, 1);
    if (editor) {
        // The action copies the id because `version` refers into the list of versions, which can
        // be replaced while the button is still alive.
        auto *restoring = new ConfirmingButton(
            QStringLiteral("Restore"), QStringLiteral("Restore this version?"),
            QStringLiteral("Every sheet goes back to how it was in this version, for everyone. The current workbook is "
                           "kept as an automatic version first."),
            QStringLiteral("Restore version"), [this, id = version.id] { return restore(id); }, row);
        restoring->setObjectName(QStringLiteral("restore"));
        restoring->setAutoDefault(false);
        line->addWidget(restoring, 0, Qt::AlignVCenter);
    }
    return row;
}

QString SheetVersionsPanel::detail(const SheetVersionDTO &version)
{
    // The count is grouped by the user's locale and one cell is singular: 1 gives "1 cell", 1204
    // gives "1,204 cells" in a US English locale.
    const QString count = QLocale().toString(version.cells) + (version.cells == 1 ? QStringLiteral(" cell") : QStringLiteral(" cells"));
    return Format::skeleton(version.createdAt, "yMMMdjmm") + QStringLiteral(" by ") + version.createdBy +
           QStringLiteral(" · ") + count;
}

const QString &SheetVersionsPanel::unsavedSaveText()
{
    static const QString text = SheetWorkbook::unsavedFirstText(QStringLiteral("No version was saved"));
    return text;
}

const QString &SheetVersionsPanel::unsavedRestoreText()
{
    static const QString text = SheetWorkbook::unsavedFirstText(QStringLiteral("The version was not restored"));
    return text;
}

QCoro::Task<> SheetVersionsPanel::load()
{
    // The wait below may outlast the panel, and the QPointer turns null when that happens.
    const QPointer<SheetVersionsPanel> self(this);
    const ActionResult<std::optional<QList<SheetVersionDTO>>> loaded =
        co_await resultOf(QPointer<SheetWorkbook>(&m_model), &SheetWorkbook::versions);
    if (!self)
        co_return;
    // A failure keeps the versions already held. An answer with neither failure nor result, as
    // after a cancel, changes nothing.
    if (loaded.failure)
        setProblem(loaded.failure);
    else if (loaded.done)
        setVersions(*loaded.value);
}

QCoro::Task<> SheetVersionsPanel::save()
{
    // A second call during a save ends here; disabling the button alone would not stop a direct
    // call to this public method.
    if (m_busy)
        co_return;
    const QPointer<SheetVersionsPanel> self(this);
    // Runs before the first wait, so the flag is up by the time control returns to the caller.
    setBusy(true);
    setProblem(std::nullopt);
    setDone(std::nullopt);
    const auto saved = co_await resultOf(QPointer<SheetWorkbook>(&m_model), &SheetWorkbook::saveVersion,
                                         Blanks::trimmed(m_label->text()));
    if (!self)
        co_return;
    // Released ahead of the result branches, so failure, unsaved edits and success alike leave the
    // button usable.
    setBusy(false);
    if (saved.failure) {
        setProblem(saved.failure);
    } else if (!saved.done || saved.value->first == SheetWorkbook::VersionStep::unsaved) {
        // A cancelled save counts as one that could not go ahead.
        setProblem(unsavedSaveText());
    } else {
        // The store's answer carries the list to show, so no separate load is needed. The typed
        // name is cleared on success only and survives a failure for another try.
        setVersions(saved.value->second);
        m_label->clear();
        setDone(QStringLiteral("Version saved."));
    }
}

// Takes the id by value: it then lives in the coroutine's frame, while a reference could dangle
// once the button that started the restore is gone.
QCoro::Task<> SheetVersionsPanel::restore(QString versionId)
{
    const QPointer<SheetVersionsPanel> self(this);
    setProblem(std::nullopt);
    const ActionResult<SheetWorkbook::VersionStep> step =
        co_await resultOf(QPointer<SheetWorkbook>(&m_model), &SheetWorkbook::restoreVersion, std::move(versionId));
    // A cancelled restore ends without a word.
    if (!self || (!step.done && !step.failure))
        co_return;
    // Either failure or done is set from here on, so step.value can be read once failure is ruled
    // out. A restore that went through reloads the list, since the replaced workbook is kept as a
    // version too.
    if (step.failure)
        setProblem(step.failure);
    else if (*step.value == SheetWorkbook::VersionStep::unsaved)
        setProblem(unsavedRestoreText());
    else
        co_await load();
}

void SheetVersionsPanel::setVersions(const std::optional<QList<SheetVersionDTO>> &versions)
{
    m_versions = versions;
    showList();
}

void SheetVersionsPanel::setProblem(const std::optional<QString> &problem)
{
    // Remembers whether a problem stood before, so the list is rebuilt when a problem appears or
    // goes, not when its text changes. With versions held, the list does not depend on the problem
    // and stays as it is.
    const bool had = m_problem.has_value();
    m_problem = problem;
    m_problemText->setText(problem.value_or(QString()));
    m_problemText->setVisible(problem.has_value());
    // The loading line gives way to the failure.
    if (!m_versions && m_list && had != problem.has_value())
        showList();
}

void SheetVersionsPanel::setDone(const std::optional<QString> &done)
{
    m_done = done;
    m_doneText->setText(done.value_or(QString()));
    m_doneRow->setVisible(done.has_value());
}

void SheetVersionsPanel::setBusy(bool busy)
{
    m_busy = busy;
    m_saveButton->setEnabled(!busy);
}

// Draws one of four states. An empty m_versions list means the workbook has no versions, an unset
// one that there are none to show yet; then the loading line appears unless a problem stands,
// which leaves the list blank.
void SheetVersionsPanel::showList()
{
    // The old list may hold the restore button whose action ends here.
    if (m_list) {
        // deleteLater waits for the event loop, so the old list is hidden at once to keep it from
        // showing beside the new one.
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("list"));
    auto *column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (m_versions && m_versions->isEmpty()) {
        column->addWidget(versionLabel(QStringLiteral("No versions yet"), m_list, Theme::TextStyle::headline,
                                    QFont::DemiBold));
        QLabel *hint = versionLabel(QStringLiteral("Save a version to keep a copy of the workbook as it is now."), m_list);
        hint->setWordWrap(true);
        Shade::set(hint, Shade::secondary);
        column->addWidget(hint);
    } else if (m_versions) {
        const bool editor = !m_model.isViewer();
        for (const SheetVersionDTO &version : std::as_const(*m_versions)) {
            QWidget *made = row(version, editor);
            made->setParent(m_list);
            column->addWidget(made);
            column->addWidget(versionDivider(m_list));
        }
    } else if (!m_problem) {
        auto *loading = new QHBoxLayout;
        loading->setSpacing(6);
        loading->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, m_list));
        QLabel *text = versionLabel(QStringLiteral("Loading versions"), m_list);
        text->setObjectName(QStringLiteral("loading"));
        Shade::set(text, Shade::secondary);
        loading->addWidget(text);
        loading->addStretch(1);
        column->addLayout(loading);
    }
    m_listColumn->addWidget(m_list);
    Shade::refresh(m_list);
}

// Runs on each metadata change, so it rebuilds the list only on a mismatch: rows with restore
// buttons for someone who is now a viewer, or rows without them for an editor. An empty list has
// no such buttons in either case and is left out, or an editor's would be rebuilt each time.
void SheetVersionsPanel::showAccess()
{
    const bool editor = !m_model.isViewer();
    m_saveRow->setVisible(editor);
    // Restore buttons come and go with the access.
    const bool listed = !m_list->findChildren<ConfirmingButton *>().isEmpty();
    if (m_versions && !m_versions->isEmpty() && listed != editor)
        showList();
}

void SheetVersionsPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The symbol is a pixmap with its colour painted in, so it does not follow a new palette by
    // itself.
    if (Shade::isPaletteChange(event))
        paintDoneSymbol();
}

void SheetVersionsPanel::paintDoneSymbol()
{
    const QColor green = Theme::color(Theme::SystemColor::green, palette());
    // The symbol is a square as tall as a line of the text beside it. With a height of 17 and a
    // pixel ratio of 2, the pixmap is asked for at 34 by 34 device pixels and stays sharp.
    const int side = QFontMetrics(m_doneText->font()).height();
    m_doneSymbol->setPixmap(
        Icons::icon(QStringLiteral("checkmark.circle"), green).pixmap(QSize(side, side), devicePixelRatioF()));
}
