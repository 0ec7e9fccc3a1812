// SheetSuggestionRow: the buttons under the formula bar that offer the functions whose names
// begin with the word being typed in the open cell edit; a press completes the word.
#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class SheetWorkbook;

class SheetSuggestionRow : public QWidget {
    Q_OBJECT

public:
    explicit SheetSuggestionRow(SheetWorkbook &model, QWidget *parent = nullptr);

    // The names offered now, in catalogue order; empty while the row is hidden.
    QStringList names() const;
    QList<QPushButton *> buttons() const { return m_buttons; }
    // The button's action: completes the word with `name`, unless the edit has closed.
    void choose(const QString &name);

private:
    void rebuild();
    QString tooltip(const QString &name);

    SheetWorkbook &m_model;
    QHBoxLayout *m_row;
    QList<QPushButton *> m_buttons;
    // The edit text the buttons were made for, and the word's start and the caret in it.
    QString m_text;
    qint64 m_start = 0;
    qint64 m_caret = 0;
};
