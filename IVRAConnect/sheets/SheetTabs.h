// SheetTabs: the strip under the grid with one tab per sheet, the buttons that add, rename and
// delete sheets, the row where a new or changed sheet name is typed, and a short help text. The
// store owns the sheets; the strip only shows its list and calls its sheet operations.
#pragma once

#include <QCoroTask>
#include <QWidget>
#include <optional>

class ConfirmingButton;
class ErrorText;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SheetWorkbook;

class SheetTabs : public QWidget {
    Q_OBJECT

public:
    explicit SheetTabs(SheetWorkbook &model, QWidget *parent = nullptr);

    // The open naming row, "add" or "rename"; none while closed.
    const std::optional<QString> &naming() const { return m_naming; }
    // Opens or closes the row as it stands, leaving the typed name alone.
    void setNaming(const std::optional<QString> &naming);
    // Opens the row for "add" (proposing "Sheet<n + 1>") or "rename" (the active sheet's name),
    // clearing the store's sheet error.
    void startNaming(const QString &mode);
    QString sheetName() const;
    void setSheetName(const QString &name);
    // Sends the typed name, trimmed of spaces and tabs; a blank name sends nothing. The row
    // closes once the store reports success.
    void submitName();

    QList<QPushButton *> tabs() const { return m_tabs; }
    QLineEdit *nameField() const { return m_field; }
    static const QString &helpText();

Q_SIGNALS:
    void namingChanged(const std::optional<QString> &naming);

private:
    QWidget *buildStrip();
    QWidget *buildNamingRow();
    void rebuildTabs();
    void refresh();
    // Remakes the delete button when the sheet it names changed.
    void placeDelete(bool shown);
    QCoro::Task<> send(QString mode, QString name, quint64 ticket);

    SheetWorkbook &m_model;
    std::optional<QString> m_naming;
    // Counts the openings and closings of the row, so that a late success closes only its own.
    quint64 m_namingTicket = 0;
    QString m_tabsKey;

    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_tabRow = nullptr;
    QList<QPushButton *> m_tabs;
    QWidget *m_actions = nullptr;
    QHBoxLayout *m_actionRow = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_rename = nullptr;
    ConfirmingButton *m_delete = nullptr;
    QString m_deleteFor;
    QWidget *m_namingRow = nullptr;
    QLabel *m_namingLabel = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_submit = nullptr;
    ErrorText *m_error = nullptr;
};
