// SheetConditionalPanel: the conditional formats of the active sheet in priority order, with
// buttons that move or remove a rule, and a form that adds one. Every change replaces the sheet's
// whole list in one undoable metadata change.
#pragma once

#include <QWidget>
#include <optional>

#include "sheets/SheetConditionalRules.h"
#include "sheets/SheetFormat.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ErrorText;
class ColorWell;
class SheetWorkbook;

class SheetConditionalPanel : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the panel. The range field starts as the selection, cut to the used cells.
    explicit SheetConditionalPanel(SheetWorkbook &model, QWidget *parent = nullptr);

    // The form as it stands, and a way to fill it.
    SheetConditionalRules::Form form() const;
    void setForm(const SheetConditionalRules::Form &form);
    // The range typed, when it reads as one.
    std::optional<SheetRange> range() const;

    // Writes `formats` with a rule from the form for `range` appended.
    void add(const SheetRange &range, const QList<SheetConditionalFormat> &formats);
    // Exchanges the rule at `index` with the one `step` (-1 or +1) away in the sheet's list.
    void move(qsizetype index, int step);
    // Writes the sheet's list without the rule at `index`.
    void remove(qsizetype index);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *formArea();
    QWidget *conditionRow();
    QWidget *cellControls();
    QWidget *scaleControls();
    QWidget *ruleRow(qsizetype index, qsizetype count, const SheetConditionalFormat &format, bool editor);
    ColorWell *well(const QString &label, const QString &name, QWidget *parent);
    void write(const QList<SheetConditionalFormat> &formats);
    // The list from the store as it is now.
    void refresh();
    // The fields the chosen kind and operator take, the range message and the add button.
    void showForm();

    SheetWorkbook &m_model;

    QLabel *m_empty = nullptr;
    QWidget *m_rules = nullptr;
    QVBoxLayout *m_rulesColumn = nullptr;
    QWidget *m_form = nullptr;
    QLineEdit *m_range = nullptr;
    QComboBox *m_kind = nullptr;
    QWidget *m_opField = nullptr;
    QComboBox *m_op = nullptr;
    QWidget *m_aField = nullptr;
    QLabel *m_aCaption = nullptr;
    QLineEdit *m_a = nullptr;
    QWidget *m_bField = nullptr;
    QLineEdit *m_b = nullptr;
    QWidget *m_cell = nullptr;
    QCheckBox *m_useFill = nullptr;
    QWidget *m_fillPicker = nullptr;
    ColorWell *m_fill = nullptr;
    QCheckBox *m_useColor = nullptr;
    ColorWell *m_color = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_strike = nullptr;
    QWidget *m_preview = nullptr;
    QWidget *m_scale = nullptr;
    ColorWell *m_minC = nullptr;
    QCheckBox *m_useMid = nullptr;
    QWidget *m_midPicker = nullptr;
    ColorWell *m_midC = nullptr;
    ColorWell *m_maxC = nullptr;
    QWidget *m_barRow = nullptr;
    ColorWell *m_bar = nullptr;
    ErrorText *m_rangeProblem = nullptr;
    QPushButton *m_addButton = nullptr;
};
