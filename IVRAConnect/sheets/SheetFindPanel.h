// SheetFindPanel: finds a text in the cells of the workbook, steps from match to match and
// replaces it in one match or in all of them. The engine decides what matches and what a cell
// becomes; the current match is the store's active cell, so nothing is kept between actions.
#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>

#include "sheets/SheetCell.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SheetWorkbook;

class SheetFindPanel : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the panel; `initialReplace` opens it with the replace controls shown.
    SheetFindPanel(SheetWorkbook &model, bool initialReplace, QWidget *parent = nullptr);

    // The sheets searched, in search order: every sheet with "All sheets", else the active one.
    QStringList order() const;
    // Every match, in the engine's order.
    QList<CellKey> hits();
    // To the next match (step 1) or the previous one (any other step), wrapping around.
    void next(int step);
    // Replaces in the active cell when it is a match, then moves on to the next match.
    void replaceOne();
    // Replaces in every match as one undo step.
    void replaceAll();
    // The engine's new input for a cell, or none when the cell stays as it is.
    std::optional<QString> replaced(const QString &input);

    const std::optional<QString> &status() const { return m_status; }
    bool showsReplace() const { return m_showReplace; }

private:
    QWidget *fieldRow();
    QWidget *optionRow();
    void setShowReplace(bool show);
    void setStatus(const std::optional<QString> &status);
    void showAccess();
    // Status text of a replace-all: `count` cells taken, `refused` turned down by the store,
    // `leftAlone` matches the engine left unchanged.
    static QString replacedText(qsizetype count, qsizetype refused, qsizetype leftAlone);

    SheetWorkbook &m_model;
    bool m_showReplace;
    std::optional<QString> m_status;

    QLineEdit *m_find;
    QLineEdit *m_replace;
    QWidget *m_replaceField;
    QPushButton *m_openReplace;
    QPushButton *m_replaceOne;
    QPushButton *m_replaceAll;
    QCheckBox *m_matchCase;
    QCheckBox *m_whole;
    QCheckBox *m_formulas;
    QCheckBox *m_all;
    QLabel *m_statusLabel;
};
