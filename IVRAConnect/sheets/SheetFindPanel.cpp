/*
 * Searches the workbook for the typed text, moves the active cell from match to match and replaces
 * text in one or all matching cells. Each action asks the engine for a fresh list of matches, so
 * edits and changed options count at the next click and no result list has to be kept up to date.
 * Stepping compares places in the workbook with the active cell; replacing writes edits through
 * the workbook and reports counts in the status line. The replace controls depend on the user's
 * access, the replace mode and whether search text is present, and showAccess settles them
 * together.
 */
#include "sheets/SheetFindPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// A position to compare matches by: the sheet's place in the workbook, then row, then column.
struct MatchPlace {
    // The defaulted comparison goes through the members in declaration order, so this order is the
    // sort order: sheet 0, row 9 comes before sheet 1, row 0.
    qsizetype sheet = 0;
    qint64 row = 0;
    qint64 col = 0;
    friend auto operator<=>(const MatchPlace &, const MatchPlace &) = default;
};

// An id that is not in the list yields 0, the same place as the first sheet.
qsizetype sheetPlace(const QList<SheetMeta> &sheets, const QString &sheetId)
{
    for (qsizetype i = 0; i < sheets.size(); ++i)
        if (sheets[i].id == sheetId)
            return i;
    return 0;
}

QLineEdit *findField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFixedWidth(220);
    field->setClearButtonEnabled(false);
    return field;
}

QPushButton *findButton(const QString &title, const QString &name, bool borderless, QWidget *parent)
{
    auto *made = new QPushButton(title, parent);
    made->setObjectName(name);
    made->setFlat(borderless);
    // In a dialog, an auto-default button could be clicked by the same Return that starts a search
    // from the find field.
    made->setAutoDefault(false);
    return made;
}

} // namespace

SheetFindPanel::SheetFindPanel(SheetWorkbook &model, bool initialReplace, QWidget *parent)
    : QWidget(parent), m_model(model), m_showReplace(initialReplace)
{
    setObjectName(QStringLiteral("findPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(fieldRow());
    column->addWidget(optionRow());
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("status"));
    m_statusLabel->setFont(Theme::font(Theme::TextStyle::callout));
    m_statusLabel->setWordWrap(true);
    Shade::set(m_statusLabel, Shade::secondary);
    column->addWidget(m_statusLabel);
    column->addStretch(1);
    // Focus given to the panel goes to the search field, which fieldRow has created by now.
    setFocusProxy(m_find);

    // Access is read again on this signal, so the replace controls follow a change to or from
    // viewer while the panel is open.
    connect(&m_model, &SheetWorkbook::metaChanged, this, &SheetFindPanel::showAccess);
    showAccess();
    setStatus(std::nullopt);
}

QWidget *SheetFindPanel::fieldRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_find = findField(QStringLiteral("find"), row);
    line->addWidget(SheetCaption::labeled(QStringLiteral("Find"), m_find, row), 0, Qt::AlignBottom);
    m_replace = findField(QStringLiteral("replace"), row);
    m_replaceField = SheetCaption::labeled(QStringLiteral("Replace with"), m_replace, row);
    line->addWidget(m_replaceField, 0, Qt::AlignBottom);

    auto *findNext = findButton(QStringLiteral("Find next"), QStringLiteral("findNext"), false, row);
    auto *previous = findButton(QStringLiteral("Previous"), QStringLiteral("previous"), true, row);
    m_openReplace = findButton(QStringLiteral("Replace…"), QStringLiteral("openReplace"), true, row);
    m_replaceOne = findButton(QStringLiteral("Replace"), QStringLiteral("replaceOne"), false, row);
    m_replaceAll = findButton(QStringLiteral("Replace all"), QStringLiteral("replaceAll"), false, row);
    // All five are in the row from the start; showAccess only switches the visibility of the last
    // three.
    for (QPushButton *each : {findNext, previous, m_openReplace, m_replaceOne, m_replaceAll})
        line->addWidget(each, 0, Qt::AlignBottom);
    line->addStretch(1);

    connect(m_find, &QLineEdit::returnPressed, this, [this] { next(1); });
    connect(findNext, &QPushButton::clicked, this, [this] { next(1); });
    connect(previous, &QPushButton::clicked, this, [this] { next(-1); });
    connect(m_openReplace, &QPushButton::clicked, this, [this] { setShowReplace(true); });
    connect(m_replaceOne, &QPushButton::clicked, this, &SheetFindPanel::replaceOne);
    connect(m_replaceAll, &QPushButton::clicked, this, &SheetFindPanel::replaceAll);
    connect(m_find, &QLineEdit::textChanged, this, &SheetFindPanel::showAccess);
    return row;
}

QWidget *SheetFindPanel::optionRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    const auto option = [row, line](const QString &title, const QString &name) {
        auto *box = new QCheckBox(title, row);
        box->setObjectName(name);
        line->addWidget(box, 0, Qt::AlignVCenter);
        return box;
    };
    m_matchCase = option(QStringLiteral("Match case"), QStringLiteral("matchCase"));
    m_whole = option(QStringLiteral("Match entire cell"), QStringLiteral("whole"));
    m_formulas = option(QStringLiteral("Also search in formulas"), QStringLiteral("formulas"));
    m_all = option(QStringLiteral("All sheets"), QStringLiteral("all"));
    line->addStretch(1);
    return row;
}

// showAccess has to run first, as a hidden field cannot take the focus. For a viewer the field
// stays hidden and the focus is left alone. isVisibleTo asks about the state within the panel, so
// it also works before the panel is on screen.
void SheetFindPanel::setShowReplace(bool show)
{
    m_showReplace = show;
    showAccess();
    if (show && m_replace->isVisibleTo(this))
        m_replace->setFocus();
}

// No status hides the label altogether.
void SheetFindPanel::setStatus(const std::optional<QString> &status)
{
    m_status = status;
    m_statusLabel->setText(status.value_or(QString()));
    m_statusLabel->setVisible(status.has_value());
}

// A viewer sees none of the replace controls. An editor sees either the button that opens them or
// the controls themselves, never both. Without search text the two replace actions are disabled.
void SheetFindPanel::showAccess()
{
    const bool editor = !m_model.isViewer();
    m_replaceField->setVisible(editor && m_showReplace);
    m_openReplace->setVisible(editor && !m_showReplace);
    m_replaceOne->setVisible(editor && m_showReplace);
    m_replaceAll->setVisible(editor && m_showReplace);
    const bool typed = !m_find->text().isEmpty();
    m_replaceOne->setEnabled(typed);
    m_replaceAll->setEnabled(typed);
}

// Gives the sheets to search: the active one alone, or the whole workbook in its sheet order,
// which is also the order MatchPlace compares by.
QStringList SheetFindPanel::order() const
{
    if (!m_all->isChecked())
        return {m_model.sheet().id};
    QStringList ids;
    for (const SheetMeta &sheet : m_model.meta().sheets)
        ids.append(sheet.id);
    return ids;
}

QList<CellKey> SheetFindPanel::hits()
{
    return m_model.logic().find(order(), m_find->text(), m_matchCase->isChecked(), m_whole->isChecked(),
                                m_formulas->isChecked());
}

// No result means the cell is to be left as it is. Both replace actions rely on that and write
// nothing for it.
std::optional<QString> SheetFindPanel::replaced(const QString &input)
{
    return m_model.logic().replaced(input, m_find->text(), m_replace->text(), m_matchCase->isChecked(),
                                    m_whole->isChecked(), m_formulas->isChecked());
}

// A step of 1 goes forward, another value goes back. Both scans count on the matches being sorted
// by sheet, row and column. With matches in rows 1, 4 and 7 of one column and row 4 active,
// forward picks row 7 and back picks row 1; forward again from row 7 finds nothing later and wraps
// to row 1.
void SheetFindPanel::next(int step)
{
    const QList<CellKey> matches = hits();
    if (matches.isEmpty()) {
        // An empty search field clears the status instead of reporting a failed search.
        setStatus(m_find->text().isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("No matches.")));
        return;
    }
    const QList<SheetMeta> &sheets = m_model.meta().sheets;
    const SheetPos active = m_model.active();
    const QString activeId = m_model.sheet().id;
    const MatchPlace here {sheetPlace(sheets, activeId), active.r, active.c};
    const auto placeOf = [&sheets](const CellKey &key) { return MatchPlace {sheetPlace(sheets, key.sheet), key.row, key.col}; };

    // A match on the active cell itself is passed over, unless it is the only one.
    qsizetype chosen = -1;
    if (step == 1) {
        for (qsizetype i = 0; i < matches.size() && chosen < 0; ++i)
            if (placeOf(matches[i]) > here)
                chosen = i;
        if (chosen < 0)
            chosen = 0;
    } else {
        for (qsizetype i = matches.size() - 1; i >= 0 && chosen < 0; --i)
            if (placeOf(matches[i]) < here)
                chosen = i;
        if (chosen < 0)
            chosen = matches.size() - 1;
    }
    const CellKey match = matches[chosen];
    // The calls below take only a row and a column, so the match's sheet must be active before
    // them.
    if (match.sheet != activeId)
        m_model.switchSheet(match.sheet);
    m_model.setAnchor({match.row, match.col});
    m_model.setRawActive({match.row, match.col});
    const qsizetype number = matches.indexOf(match) + 1;
    setStatus(QStringLiteral("Match %1 of %2.").arg(number).arg(matches.size()));
}

// Replaces only if the active cell is itself a match. Otherwise the first click just moves to the
// next match, and a second click replaces that one.
void SheetFindPanel::replaceOne()
{
    const QString sheetId = m_model.sheet().id;
    const SheetPos active = m_model.active();
    const std::optional<SheetCell> cell = m_model.cell(sheetId, active.r, active.c);
    if (cell && hits().contains(CellKey {sheetId, active.r, active.c})) {
        // The cell's format is passed back with the new input so that the edit carries it along.
        if (const std::optional<QString> input = replaced(cell->input))
            m_model.write({SheetEdit {active.r, active.c, *input, cell->format, std::nullopt}}, sheetId, true);
    }
    // The engine already holds the write, so this finds the match after it.
    next(1);
}

// Works in two passes: first it computes the edits for all matches, then it writes them. The cells
// are therefore not changed while they are being looked up, and a replacement that contains the
// search text is not found and replaced again.
void SheetFindPanel::replaceAll()
{
    qsizetype leftAlone = 0;
    QStringList sheetOrder;
    QHash<QString, QList<SheetEdit>> edits;
    for (const CellKey &match : hits()) {
        const auto stored = m_model.cells().constFind(match);
        const bool found = stored != m_model.cells().cend();
        // A match without a stored cell is tried with empty input. If nothing comes back, it is
        // counted as left alone.
        const std::optional<QString> input = replaced(found ? stored->input : QString());
        if (!input) {
            ++leftAlone;
            continue;
        }
        // Checked before the append, because operator[] creates the entry. The separate list keeps
        // the sheets in match order, which a QHash does not.
        if (!edits.contains(match.sheet))
            sheetOrder.append(match.sheet);
        edits[match.sheet].append(
            SheetEdit {match.row, match.col, *input, found ? stored->format : std::nullopt, std::nullopt});
    }
    qsizetype handed = 0;
    qsizetype taken = 0;
    // One undo step across every sheet written.
    m_model.history().grouped([&] {
        for (const QString &sheetId : std::as_const(sheetOrder)) {
            handed += edits[sheetId].size();
            // write returns how many edits were accepted; the rest of those handed over count as
            // refused. The totals are captured by reference and read below, so the lambda must run
            // within the grouped call.
            taken += m_model.write(edits[sheetId], sheetId, true);
        }
    });
    setStatus(replacedText(taken, handed - taken, leftAlone));
}

// Starts with the replaced count, even when it is 0, and adds a sentence for each other count
// above zero. With 10 matches, 2 of them left alone and 7 of the other 8 accepted, it gets 7, 1
// and 2 and begins "Replaced 7 cells. 1 cell could not be changed."
QString SheetFindPanel::replacedText(qsizetype count, qsizetype refused, qsizetype leftAlone)
{
    const QString number = QLocale().toString(count);
    QString text = count == 1 ? QStringLiteral("Replaced %1 cell.").arg(number)
                              : QStringLiteral("Replaced %1 cells.").arg(number);
    // The store says why in its own error line.
    if (refused > 0)
        text += refused == 1 ? QStringLiteral(" 1 cell could not be changed.")
                             : QStringLiteral(" %1 cells could not be changed.").arg(QLocale().toString(refused));
    if (leftAlone > 0)
        text += QStringLiteral(" %1 formula results were left alone; tick \"Also search in formulas\" to change "
                               "formulas.")
                    .arg(leftAlone);
    return text;
}
