// NoteEditor: the editable body of an open note (title, text or checklist) bound to the note's
// saver, with the save status, "Save now" and the conflict banner.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "notebook/NoteRecords.h"

class ErrorText;
class NoteAutosave;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace NoteEditorParts {
class ChecklistRow;
}

class NoteEditor : public QWidget {
    Q_OBJECT

public:
    NoteEditor(NoteAutosave *saver, QString kind, std::function<void()> reload, QWidget *parent = nullptr);
    ~NoteEditor() override;

    NoteAutosave *saver() const { return m_saver; }
    // Follows another saver from now on (the one made after loading the other version).
    void setSaver(NoteAutosave *saver);

    // Adds the "New item" text as a line not done and empties the field; a blank text, or a full
    // checklist, adds nothing and leaves the field as it is.
    void add();

    // The question before the other version is loaded, while it is up; else null.
    QMessageBox *reloadQuestion() const;

    // "Checklist, <done> of <total> done", counted on the lines as they would be saved.
    static QString summary(const QList<NoteItem> &items);

protected:
    void changeEvent(QEvent *event) override;

private:
    bool isChecklist() const;
    QWidget *buildStatus();
    QWidget *buildBanner();
    QWidget *buildBody();
    QWidget *buildChecklist();

    void showContent();
    void showState();
    void showItems(const QList<NoteItem> &items);
    // One write of the saver's content.
    void write(const NoteContent &content);
    void editItem(qsizetype index, const std::function<void(QList<NoteItem> &)> &edit);
    void saveNow();
    void askReload();

    QPointer<NoteAutosave> m_saver;
    QString m_kind;
    std::function<void()> m_reload;

    QLabel *m_status = nullptr;
    QPushButton *m_saveNow = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_conflictProblem = nullptr;
    ErrorText *m_error = nullptr;
    QPlainTextEdit *m_title = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_noItems = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
    QList<NoteEditorParts::ChecklistRow *> m_rows;
    QLineEdit *m_newItem = nullptr;
    QPushButton *m_add = nullptr;
    QPointer<QMessageBox> m_question;
    // Set while the fields are filled from the saver, so that filling them writes nothing back.
    bool m_showing = false;
};
