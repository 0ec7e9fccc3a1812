// SheetFilterMenu: the pop-up of a column's filter button. It sorts the filter's rows by the
// column, and sets or clears the column's criterion: a condition on the cells and the values
// whose rows are hidden. It writes through the store and then closes.
#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "sheets/SheetRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class SheetWorkbook;

class SheetFilterMenu : public QWidget {
    Q_OBJECT

public:
    // What the menu edits before it writes: the hidden values and the condition as typed.
    struct Draft {
        QSet<QString> hidden;
        QString op;
        QString a;
        QString b;
        friend bool operator==(const Draft &, const Draft &) = default;
    };

    // The draft of the stored criterion of `col`; empty when the column has none.
    static Draft draftOf(const SheetFilter &filter, qint64 col);
    // The criterion a draft writes; none when it hides nothing and has no condition. Operands
    // are kept as typed, whatever the operator; hidden values are sorted.
    static std::optional<SheetCriterion> criterion(const Draft &draft);
    // The values whose lower-case form contains the lower-case search, in their order, at most 500.
    static QStringList listed(const QStringList &values, const QString &search);
    // The operators offered after "None": the text and comparison ones, in table order.
    static QStringList operators();

    // `model` outlives the menu. The values come from the engine for `filter` as given, once.
    SheetFilterMenu(SheetWorkbook &model, const SheetFilter &filter, qint64 col, std::function<void()> close,
                    QWidget *parent = nullptr);

    qint64 col() const { return m_col; }
    const Draft &draft() const { return m_draft; }
    const QStringList &values() const { return m_values; }
    const QString &search() const { return m_search; }

    void setSearch(const QString &search);
    // A value's switch: off hides its rows.
    void setValueShown(const QString &value, bool shown);
    // Every value of the column shown, or every one hidden, listed or not.
    void selectAll();
    void clearValues();

    void apply();
    void clearFilter();
    void sort(bool desc);

private:
    QWidget *sortRow();
    QWidget *conditionPart();
    QWidget *valuesPart();
    QWidget *buttonRow();
    void setOp(const QString &op);
    // Which operand fields the operator takes.
    void showOperands();
    // The switches of the listed values, built again.
    void listValues();
    // The switches' states from `hidden`.
    void showHidden();
    // Closing may delete the menu, so it is the last thing an action does.
    void finish();

    QPointer<SheetWorkbook> m_model;
    SheetFilter m_filter;
    qint64 m_col;
    std::function<void()> m_close;
    Draft m_draft;
    QString m_search;
    QStringList m_values;

    QComboBox *m_op = nullptr;
    QWidget *m_operands = nullptr;
    QLineEdit *m_a = nullptr;
    QLineEdit *m_b = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QList<std::pair<QString, QCheckBox *>> m_switches;
};
