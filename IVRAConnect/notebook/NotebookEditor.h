// NotebookEditor: the sheet that creates a notebook, or changes one's name, cover colour and
// sharing, or deletes it.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <optional>

#include "notebook/NoteRecords.h"
#include "service/APIError.h"
#include "viewkit/AccessSharePicker.h"

class ColorChoice;
class ConfirmingButton;
class ErrorText;
class NotebookStore;
class ProminentButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class NotebookEditor : public QDialog {
    Q_OBJECT

public:
    NotebookEditor(NotebookStore *store, std::optional<Notebook> book, QWidget *parent = nullptr);

    static constexpr int sheetWidth = 460;
    // The sharing list scrolls beyond this height.
    static constexpr int sharingMaxHeight = 300;

    const std::optional<Notebook> &book() const { return m_book; }
    QString name() const;
    const std::optional<QString> &color() const { return m_color; }
    // The last failure of saving or deleting; replaced only by the next one.
    const std::optional<APIError> &problem() const { return m_problem; }

    // Creates or saves the notebook; closes on success, keeps the sheet with the problem otherwise.
    void save();
    // Deletes the notebook (after the confirmation); closes on success, keeps the sheet with the
    // problem otherwise.
    void remove();

    // Null when creating.
    AccessSharePicker *sharePicker() const { return m_share; }
    ConfirmingButton *deleteButton() const { return m_delete; }

private:
    QCoro::Task<> runSave();
    QCoro::Task<> runRemove();
    // Closes the sheet once `request` succeeds; keeps it with the problem when it fails.
    QCoro::Task<> closeAfter(QCoro::Task<> request);
    // Saves the picker's choices as the notebook's shares; a failure goes back to the picker.
    static QCoro::Task<> share(QPointer<NotebookStore> store, QString bookId, QList<AccessSharePicker::Share> chosen);
    static QCoro::Task<QList<SuitePerson>> people(QPointer<NotebookStore> store);
    QHBoxLayout *buildNameRow();
    void buildBookPart(QVBoxLayout *stack);
    void fail(const APIError &failure);
    void refresh();

    NotebookStore *const m_store;
    const std::optional<Notebook> m_book;
    std::optional<QString> m_color;
    std::optional<APIError> m_problem;

    QLineEdit *m_name = nullptr;
    QLabel *m_fieldError = nullptr;
    ColorChoice *m_colors = nullptr;
    ErrorText *m_problemText = nullptr;
    AccessSharePicker *m_share = nullptr;
    ConfirmingButton *m_delete = nullptr;
    ProminentButton *m_main = nullptr;
};
