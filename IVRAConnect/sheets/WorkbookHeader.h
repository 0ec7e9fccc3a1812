// WorkbookHeader: the top row of an open workbook: the way back to the list, the workbook's name
// (renamed in place unless the user may only view it), the access badge and the save state.
#pragma once

#include <QWidget>
#include <optional>

class CapsuleLabel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SheetWorkbook;

class WorkbookHeader : public QWidget {
    Q_OBJECT

public:
    WorkbookHeader(SheetWorkbook &model, QWidget *parent = nullptr);

    // The name as typed and not yet sent; none while the field shows the stored name.
    const std::optional<QString> &nameDraft() const { return m_nameDraft; }
    // Sends the typed name to the store and shows the stored name again at once.
    void renameWorkbook();

    // The save state's text: "View only" for a viewer, else the store's status.
    static QString stateText(const SheetWorkbook &model);

Q_SIGNALS:
    void back();

private:
    void edited(const QString &text);
    void showMeta();
    void showState();

    SheetWorkbook &m_model;
    std::optional<QString> m_nameDraft;
    QPushButton *m_back;
    QLineEdit *m_name;
    QLabel *m_title;
    QHBoxLayout *m_row;
    CapsuleLabel *m_badge = nullptr;
    QLabel *m_state;
};
