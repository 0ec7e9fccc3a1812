// SheetValidationPanel: the data validation rules of the active sheet, and a form that sets,
// replaces or removes the rule of the selected cells. Every change replaces the sheet's whole
// list of rules in one undoable metadata change.
#pragma once

#include <QWidget>
#include <optional>

#include "sheets/SheetFormat.h"
#include "sheets/SheetValidationRules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class ErrorText;
class SheetWorkbook;

class SheetValidationPanel : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the panel. The form starts from the last rule over the selection.
    explicit SheetValidationPanel(SheetWorkbook &model, QWidget *parent = nullptr);

    // The form as it stands.
    SheetValidationRules::Form form() const;
    const std::optional<QString> &problem() const { return m_problem; }
    // Writes the form's rule for `range`, replacing the rules that overlap it.
    void save(const SheetRange &range);
    // The selection the panel works on.
    SheetRange range();

private:
    QWidget *ruleRow(qsizetype index, const SheetValidation &validation, bool editor);
    QWidget *formArea();
    QWidget *conditionRow();
    void fill(const SheetValidationRules::Form &form);
    void setProblem(const std::optional<QString> &problem);
    void writeRules(const QList<SheetValidation> &validations);
    void removeAt(qsizetype index);
    void removeFromSelection();
    // The rule list, the range line and the remove button, from the store as it is now.
    void refresh();
    // The fields the chosen kind and operator take.
    void showKind();

    SheetWorkbook &m_model;
    std::optional<QString> m_problem;

    QWidget *m_rules = nullptr;
    QVBoxLayout *m_rulesColumn = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_rangeLine = nullptr;
    QComboBox *m_kind = nullptr;
    QWidget *m_itemsField = nullptr;
    QLineEdit *m_items = nullptr;
    QWidget *m_sourceField = nullptr;
    QLineEdit *m_source = nullptr;
    QWidget *m_opField = nullptr;
    QComboBox *m_op = nullptr;
    QWidget *m_aField = nullptr;
    QLabel *m_aCaption = nullptr;
    QLineEdit *m_a = nullptr;
    QWidget *m_bField = nullptr;
    QLineEdit *m_b = nullptr;
    QRadioButton *m_refuse = nullptr;
    QRadioButton *m_warn = nullptr;
    QLineEdit *m_message = nullptr;
    ErrorText *m_problemText = nullptr;
    QPushButton *m_removeSelected = nullptr;
};
