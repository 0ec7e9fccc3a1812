/*
 * Builds a panel that moves data between the workbook model and files: the active sheet as CSV,
 * the workbook as .xlsx. The constructor makes the sections, follows the model's signals and calls
 * refresh, which copies the panel's fields (chosen file, busy flag, problems, message) into the
 * widgets. Each transfer is a coroutine that clears its old outcome, awaits the model, stores the
 * new outcome in those fields and calls refresh again. The panel may be destroyed during a wait,
 * so the coroutines hold a QPointer to it and test that before they touch a member again.
 */
#include "sheets/SheetFilesPanel.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "sheets/SheetWorkbook.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

namespace {

const QString filesFailedText = QStringLiteral("Something went wrong. Try again.");
const QString filesNotImportedText = QStringLiteral("The file could not be imported.");

QLabel *filesLabel(const QString &text, QWidget *parent, Theme::TextStyle style, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    // Sheet and file names are shown through these labels; plain text keeps a name with markup in
    // it from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style, weight));
    return label;
}

// A section: its bold title above its help text, 6 apart.
QVBoxLayout *filesSection(QWidget *section, QLabel *title, const QString &help)
{
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(title);
    QLabel *helpText = filesLabel(help, section, Theme::TextStyle::callout);
    helpText->setWordWrap(true);
    Shade::set(helpText, Shade::secondary);
    column->addWidget(helpText);
    return column;
}

QPushButton *filesButton(const QString &title, const char *name, const QString &symbol, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Inside a dialog, an auto-default button could be pressed by the Enter key, which must not
    // start a transfer.
    button->setAutoDefault(false);
    if (!symbol.isEmpty()) {
        button->setProperty("symbol", symbol);
        button->setIcon(Icons::icon(symbol));
    }
    return button;
}

QHBoxLayout *filesRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

ErrorText *filesError(const char *name, QWidget *parent)
{
    auto *text = new ErrorText(QString(), parent);
    text->setObjectName(QString::fromLatin1(name));
    text->hide();
    return text;
}

// The optional decides visibility as well as text, so resetting a problem field and refreshing is
// enough to take its line away.
void filesShowError(ErrorText *text, const std::optional<QString> &problem)
{
    text->setText(problem.value_or(QString()));
    text->setVisible(problem.has_value());
}

std::optional<QByteArray> filesReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got and reports no error itself, so the file's error state is
    // what tells a broken read from a complete or empty file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The type the system gives .xlsx files, else generic data.
QString filesXlsxType()
{
    // MatchExtension looks at the name alone, so no file called book.xlsx has to exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("book.xlsx"), QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

} // namespace

SheetFilesPanel::SheetFilesPanel(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("filesPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(exportSection());
    column->addWidget(importSection());
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette colors = divider->palette();
    // A plain line frame is drawn in the palette's WindowText colour, so that role carries the
    // separator colour.
    colors.setColor(QPalette::WindowText, Theme::separator(colors));
    divider->setPalette(colors);
    column->addWidget(divider);
    column->addWidget(xlsxSection());
    column->addStretch(1);

    connect(&m_model, &SheetWorkbook::metaChanged, this, &SheetFilesPanel::refresh);
    connect(&m_model, &SheetWorkbook::activeIdChanged, this, &SheetFilesPanel::refresh);
    // Comes after the sections are built, because refresh uses their widgets without checking for
    // null.
    refresh();
}

QWidget *SheetFilesPanel::exportSection()
{
    auto *section = new QWidget(this);
    m_exportTitle = filesLabel(QString(), section, Theme::TextStyle::subheadline, QFont::Bold);
    m_exportTitle->setObjectName(QStringLiteral("exportTitle"));
    QVBoxLayout *column = filesSection(
        section, m_exportTitle,
        QStringLiteral("Downloads the computed values of this sheet. Dates are written as YYYY-MM-DD; text that starts "
                       "with = + - or @ gets a leading apostrophe so other programs do not run it."));
    m_downloadCsv =
        filesButton(QStringLiteral("Download CSV"), "downloadCsv", QStringLiteral("arrow.down.doc"), section);
    column->addWidget(m_downloadCsv, 0, Qt::AlignLeft);
    m_csvProblemText = filesError("csvProblem", section);
    column->addWidget(m_csvProblemText);
    connect(m_downloadCsv, &QPushButton::clicked, this, [this] {
        // QCoro starts the coroutine at the call and lets it run on after the task object is
        // dropped, so the click handler returns without waiting for the export.
        QCoro::Task<> running = exportCsv();
        Q_UNUSED(running);
    });
    return section;
}

QWidget *SheetFilesPanel::importSection()
{
    m_importSection = new QWidget(this);
    m_importSection->setObjectName(QStringLiteral("importSection"));
    m_importTitle = filesLabel(QString(), m_importSection, Theme::TextStyle::subheadline, QFont::Bold);
    m_importTitle->setObjectName(QStringLiteral("importTitle"));
    QVBoxLayout *column = filesSection(
        m_importSection, m_importTitle,
        QStringLiteral("Replaces everything on this sheet with the file (up to 5 MB). The workbook is kept as a "
                       "version first, so you can go back."));
    QHBoxLayout *row = filesRow();
    QPushButton *choose = filesButton(QStringLiteral("Choose CSV file…"), "chooseCsv", QString(), m_importSection);
    row->addWidget(choose, 0, Qt::AlignVCenter);
    m_fileName = filesLabel(QString(), m_importSection, Theme::TextStyle::body);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    Shade::set(m_fileName, Shade::secondary);
    row->addWidget(m_fileName, 1, Qt::AlignVCenter);
    column->addLayout(row);
    // An empty slot that holds the place between the file row and the problem line; showChosen
    // puts the Import button or the size message into it.
    m_chosenSlot = new QVBoxLayout;
    m_chosenSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_chosenSlot);
    m_importProblemText = filesError("importProblem", m_importSection);
    column->addWidget(m_importProblemText);
    connect(choose, &QPushButton::clicked, this, &SheetFilesPanel::chooseCsv);
    return m_importSection;
}

QWidget *SheetFilesPanel::xlsxSection()
{
    auto *section = new QWidget(this);
    QLabel *title =
        filesLabel(QStringLiteral("Spreadsheet files (.xlsx)"), section, Theme::TextStyle::subheadline, QFont::Bold);
    QVBoxLayout *column = filesSection(
        section, title,
        QStringLiteral("Download every sheet with formulas, formatting, merged cells and frozen panes. Importing adds "
                       "each sheet of the file as a new sheet here, with its values."));
    QHBoxLayout *row = filesRow();
    m_downloadXlsx =
        filesButton(QStringLiteral("Download .xlsx"), "downloadXlsx", QStringLiteral("arrow.down.doc"), section);
    row->addWidget(m_downloadXlsx, 0, Qt::AlignVCenter);
    m_importXlsx = filesButton(QStringLiteral("Import .xlsx as new sheets…"), "importXlsx", QString(), section);
    row->addWidget(m_importXlsx, 0, Qt::AlignVCenter);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, section);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(doneRow(section));
    m_xlsxProblemText = filesError("xlsxProblem", section);
    column->addWidget(m_xlsxProblemText);
    connect(m_downloadXlsx, &QPushButton::clicked, this, [this] {
        QCoro::Task<> running = downloadXlsx();
        Q_UNUSED(running);
    });
    connect(m_importXlsx, &QPushButton::clicked, this, [this] {
        QCoro::Task<> running = uploadXlsx();
        Q_UNUSED(running);
    });
    return section;
}

QWidget *SheetFilesPanel::doneRow(QWidget *parent)
{
    m_doneRow = new QWidget(parent);
    auto *line = new QHBoxLayout(m_doneRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    m_doneSymbol = new QLabel(m_doneRow);
    m_doneSymbol->setProperty("symbol", QStringLiteral("checkmark.circle"));
    m_doneText = filesLabel(QString(), m_doneRow, Theme::TextStyle::body);
    m_doneText->setObjectName(QStringLiteral("xlsxMessage"));
    m_doneText->setWordWrap(true);
    Shade::set(m_doneText, Shade::green);
    line->addWidget(m_doneSymbol, 0, Qt::AlignTop);
    line->addWidget(m_doneText, 1);
    // Needs both the symbol label and the text label, since the symbol is sized from the text's
    // font.
    paintDoneSymbol();
    return m_doneRow;
}

// Holds no state of its own, so it can run after any change and as often as the model signals.
// Viewers lose the CSV import section and the .xlsx import button but keep both downloads.
void SheetFilesPanel::refresh()
{
    const QString sheetName = m_model.sheet().name;
    const bool editor = !m_model.isViewer();
    m_exportTitle->setText(QStringLiteral("Export ") + sheetName);
    m_importTitle->setText(QStringLiteral("Import into ") + sheetName);
    m_importSection->setVisible(editor);
    m_importXlsx->setVisible(editor);
    // m_busy is raised by uploadXlsx while an .xlsx import runs; the same flag shows the spinner.
    m_downloadCsv->setEnabled(!m_busy);
    m_downloadXlsx->setEnabled(!m_busy);
    m_importXlsx->setEnabled(!m_busy);
    m_spinner->setVisible(m_busy);
    m_fileName->setText(m_file ? m_file->fileName() : QString());
    m_fileName->setVisible(m_file.has_value());
    showChosen();
    filesShowError(m_csvProblemText, m_csvProblem);
    filesShowError(m_importProblemText, m_importProblem);
    filesShowError(m_xlsxProblemText, m_xlsxProblem);
    m_doneText->setText(m_xlsxMessage.value_or(QString()));
    m_doneRow->setVisible(m_xlsxMessage.has_value());
}

// Keeps the widget for the chosen file in step with the file, the sheet name and the size check.
// It rebuilds only when one of these changes, so a refresh set off by an unrelated metadata change
// leaves the button, and a confirmation under way on it, in place.
void SheetFilesPanel::showChosen()
{
    const QString sheetName = m_model.sheet().name;
    const bool large = m_file && tooLarge(*m_file);
    const QString key = m_file ? m_file->toString() + u'|' + sheetName + (large ? u'+' : u'-') : QString();
    if (key == m_chosenKey && (m_chosen != nullptr) == m_file.has_value())
        return;
    m_chosenKey = key;
    // The old Import button may be running the import that ends here.
    if (m_chosen) {
        // Deletion waits for the event loop, so the old widget is hidden at once to keep it from
        // showing beside its replacement.
        m_chosen->hide();
        m_chosen->deleteLater();
        m_chosen = nullptr;
    }
    if (!m_file)
        return;
    if (large) {
        // A file over the limit gets this message in place of the Import button, so its import
        // cannot be started from here.
        m_chosen = new ErrorText(QStringLiteral("This file is larger than 5 MB. Split it and import part of it."),
                                 m_importSection);
        m_chosen->setObjectName(QStringLiteral("tooLarge"));
        m_chosenSlot->addWidget(m_chosen);
        return;
    }
    const QString fileName = m_file->fileName();
    // The button captures its own copy of the URL, so it imports the file named in its question
    // even if m_file changes meanwhile. Both names go into one arg call, which keeps a "%2" inside
    // a sheet name from being replaced.
    auto *button = new ConfirmingButton(
        QStringLiteral("Import"), QStringLiteral("Replace %1 with %2?").arg(sheetName, fileName),
        QStringLiteral("Every cell on %1 is replaced, for everyone. Formatting on this sheet is cleared.")
            .arg(sheetName),
        QStringLiteral("Replace sheet"), [this, url = *m_file] { return importCsv(url); }, m_importSection);
    button->setObjectName(QStringLiteral("importCsv"));
    button->setAutoDefault(false);
    m_chosen = button;
    m_chosenSlot->addWidget(button, 0, Qt::AlignLeft);
}

void SheetFilesPanel::chooseCsv()
{
    // When no file comes back from the picker, the earlier choice is dropped too, and refresh
    // removes its Import button.
    m_file = SuiteFiles::pick({QStringLiteral("text/csv")}, this);
    refresh();
}

QCoro::Task<> SheetFilesPanel::exportCsv()
{
    const QPointer<SheetFilesPanel> self(this);
    m_csvProblem.reset();
    refresh();
    // The sheet is the one active when this line runs; switching sheets during the wait does not
    // change which one is exported.
    const auto result = co_await resultOf(m_model.exportCsv(m_model.sheet().id));
    if (!self)
        co_return;
    if (result.failure) {
        m_csvProblem = result.failure;
    } else if (result.value && result.value->first == SheetWorkbook::FileStep::unsaved) {
        m_csvProblem = unsavedExportText();
    } else if (result.value) {
        // The byte-order mark tells other programs the file is UTF-8.
        const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + result.value->second.csv.toUtf8();
        // The result goes into a local first because the panel may be gone by the time saveAs
        // returns; writing straight to m_csvProblem would then touch a destroyed object.
        const std::optional<QString> failure = saveAs(csvName(result.value->second.filename), bytes);
        if (!self)
            co_return;
        m_csvProblem = failure;
    }
    refresh();
}

// The URL is taken by value so that the coroutine owns it: the button whose callback passed it may
// be deleted while the import is still waiting.
QCoro::Task<> SheetFilesPanel::importCsv(QUrl url)
{
    const QPointer<SheetFilesPanel> self(this);
    m_importProblem.reset();
    refresh();
    const auto result = co_await resultOf(m_model.importCsv(m_model.sheet().id, url.toLocalFile()));
    if (!self)
        co_return;
    if (result.failure) {
        m_importProblem = result.failure;
    } else if (result.value && result.value->first == SheetWorkbook::FileStep::unsaved) {
        m_importProblem = unsavedImportText();
    } else if (result.value) {
        // Clearing the file lets the refresh below take the Import button away. That has to happen
        // before the reload, after which the panel may no longer exist.
        m_file.reset();
        // The notice is a local of the coroutine, so it stays alive through the reload even if the
        // panel does not.
        const QString notice = importNotice(result.value->second, m_model.sheet().name);
        refresh();
        // The store outlives the panel; nothing of the panel is touched after this.
        co_await m_model.reload(notice);
        co_return;
    }
    refresh();
}

QCoro::Task<> SheetFilesPanel::downloadXlsx()
{
    const QPointer<SheetFilesPanel> self(this);
    m_xlsxProblem.reset();
    refresh();
    const auto result = co_await resultOf(m_model.xlsxFile());
    if (!self)
        co_return;
    if (result.failure) {
        m_xlsxProblem = result.failure;
    } else if (result.value && result.value->first == SheetWorkbook::FileStep::unsaved) {
        m_xlsxProblem = unsavedXlsxText();
    } else if (result.value && !result.value->second) {
        // The model reported no unsaved changes but gave no bytes either. This branch must precede
        // the next one, which dereferences them.
        m_xlsxProblem = filesFailedText;
    } else if (result.value) {
        const std::optional<QString> failure = saveAs(xlsxName(m_model.meta().name), *result.value->second);
        if (!self)
            co_return;
        m_xlsxProblem = failure;
    }
    refresh();
}

QCoro::Task<> SheetFilesPanel::uploadXlsx()
{
    const QPointer<SheetFilesPanel> self(this);
    // The message and the problem are cleared together, so an earlier success never stands beside
    // a new failure.
    m_xlsxMessage.reset();
    m_xlsxProblem.reset();
    refresh();
    const std::optional<QUrl> picked = SuiteFiles::pick({filesXlsxType()}, this);
    if (!self || !picked)
        co_return;
    // Raised only once a file is picked, so cancelling leaves the buttons as they were. Each later
    // exit with the panel still alive must lower it before its refresh, or the buttons stay
    // disabled and the spinner stays on.
    m_busy = true;
    std::optional<QByteArray> bytes = filesReadAll(picked->toLocalFile());
    if (!bytes) {
        m_xlsxProblem = filesNotImportedText;
        m_busy = false;
        refresh();
        co_return;
    }
    refresh();
    const auto result = co_await resultOf(m_model.importXlsx(std::move(*bytes)));
    if (!self)
        co_return;
    // A failure shows the message of its error when it carries one, else the general import text.
    // A result that is neither done nor failed ends the busy state and shows nothing.
    if (result.done)
        m_xlsxMessage = result.value;
    else if (result.failure)
        m_xlsxProblem = result.error ? result.error->message : filesNotImportedText;
    m_busy = false;
    refresh();
}

// Gives the text of a problem, or none. None means either that the file was written or that no
// location was chosen, so callers show nothing for a cancelled save.
std::optional<QString> SheetFilesPanel::saveAs(const QString &name, const QByteArray &bytes)
{
    const std::optional<QString> target = SuiteFiles::saveLocation(name, this);
    if (!target)
        return std::nullopt;
    // A failed write arrives as an exception; turning it into text here lets the calling coroutine
    // treat it like any other problem.
    try {
        SuiteFiles::writeFile(*target, bytes);
    } catch (const std::exception &error) {
        return failureText(error);
    }
    return std::nullopt;
}

QString SheetFilesPanel::importNotice(qint64 cells, const QString &sheetName)
{
    // One call fills all three places at once, so a sheet name containing "%1" stays as it is. The
    // number follows the user's locale: 1 gives "1 cell", and 1234 gives "1,234 cells" in US
    // English.
    return QStringLiteral("Imported %1 %2 into %3. The previous contents are kept as a version.")
        .arg(QLocale().toString(cells), cells == 1 ? QStringLiteral("cell") : QStringLiteral("cells"), sheetName);
}

QString SheetFilesPanel::xlsxName(const QString &workbookName)
{
    static const QRegularExpression others(QStringLiteral("[^\\p{L}\\p{N} ._-]+"));
    QString name = workbookName;
    name.replace(others, QStringLiteral(" "));
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!name.isEmpty() && blank(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && blank(name.back()))
        name.chop(1);
    return (name.isEmpty() ? QStringLiteral("workbook") : name) + QStringLiteral(".xlsx");
}

QString SheetFilesPanel::csvName(const QString &proposed)
{
    // Both kinds of slash count as separators, whatever the platform. In "exports/a\b.csv" they
    // sit at 7 and 9, so the name starts at 10: "b.csv". With neither present the cut is -1 and
    // the whole text is kept.
    const qsizetype cut = std::max(proposed.lastIndexOf(u'/'), proposed.lastIndexOf(u'\\'));
    const QString base = proposed.mid(cut + 1);
    // "exports/" leaves an empty base, and "." and ".." name folders, so these fall back to a
    // fixed file name.
    if (base.trimmed().isEmpty() || base == QLatin1StringView(".") || base == QLatin1StringView(".."))
        return QStringLiteral("sheet.csv");
    return base;
}

bool SheetFilesPanel::tooLarge(const QUrl &file)
{
    const QFileInfo info(file.toLocalFile());
    // A file of exactly csvLimit bytes still passes. One that no longer exists counts as not too
    // large, so the Import button is offered and the import itself has to report the problem.
    return info.exists() && info.size() > csvLimit;
}

const QString &SheetFilesPanel::unsavedExportText()
{
    static const QString text = SheetWorkbook::unsavedFirstText(QStringLiteral("The CSV file was not made"));
    return text;
}

const QString &SheetFilesPanel::unsavedImportText()
{
    static const QString text = SheetWorkbook::unsavedFirstText(QStringLiteral("The file was not imported"));
    return text;
}

const QString &SheetFilesPanel::unsavedXlsxText()
{
    static const QString text = SheetWorkbook::unsavedFirstText(QStringLiteral("The .xlsx file was not made"));
    return text;
}

void SheetFilesPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        // The done symbol is a pixmap with its green already drawn in, so it has to be painted
        // again for the new palette.
        Shade::refresh(this);
        paintDoneSymbol();
    }
}

void SheetFilesPanel::paintDoneSymbol()
{
    const QColor green = Theme::color(Theme::SystemColor::green, palette());
    // The symbol is as tall as one line of the message, to sit level with its first line. The
    // device pixel ratio keeps it sharp: a height of 18 at ratio 2 asks for 36 by 36 device
    // pixels.
    const int side = QFontMetrics(m_doneText->font()).height();
    m_doneSymbol->setPixmap(
        Icons::icon(QStringLiteral("checkmark.circle"), green).pixmap(QSize(side, side), devicePixelRatioF()));
}
