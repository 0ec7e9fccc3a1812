// NoteOrganize: the details section of an open note: pin, archive, trash, notebook, colour, tags
// and reminder, each sent as a one-field change; a summary when the note cannot be changed.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "notebook/NoteRecords.h"
#include "notebook/NotebookStore.h"

class ColorChoice;
class ErrorText;
class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class NoteOrganize : public QWidget {
    Q_OBJECT

public:
    // Gets each note the server answers a change with, while this section exists.
    using Changed = std::function<void(const Note &)>;

    NoteOrganize(NotebookStore *store, const Note &note, bool canEdit, bool unsaved, Changed changed,
                 QWidget *parent = nullptr);

    // The note as the detail holds it now.
    void setNote(const Note &note, bool canEdit);
    void setUnsaved(bool unsaved);

    const Note &note() const { return m_note; }
    // The text of the last failure, and the confirmation of the last change.
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<QString> &message() const { return m_message; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSummary();
    QWidget *buildForm();
    QWidget *buildActions(QWidget *parent);
    QWidget *buildTags(QWidget *parent);
    QWidget *buildReminderButtons(QWidget *parent);
    // A labelled row; the label names `buddy` and shows while it does.
    void addField(int row, const QString &title, QWidget *field, QWidget *buddy);
    void alignLabels();
    // Takes the tags, the reminder and the colour from the note.
    void fill();
    void fillBooks();
    void refresh();

    void saveTags();
    void change(NoteChange change, std::optional<QString> confirmation);
    // The note a change returns reaches `changed` also when the section is gone by then.
    static QCoro::Task<> send(QPointer<NoteOrganize> self, QPointer<NotebookStore> store, QString noteId,
                              NoteChange change, std::optional<QString> confirmation, Changed changed);

    NotebookStore *const m_store;
    Note m_note;
    bool m_canEdit;
    bool m_unsaved;
    Changed m_changed;
    std::optional<QString> m_problem;
    std::optional<QString> m_message;

    QWidget *m_summary = nullptr;
    QLabel *m_ownerLine = nullptr;
    QLabel *m_bookLine = nullptr;
    QLabel *m_tagsLine = nullptr;
    QLabel *m_accessLine = nullptr;

    QWidget *m_form = nullptr;
    QGridLayout *m_rows = nullptr;
    QList<QLabel *> m_labels;
    QWidget *m_actions = nullptr;
    QPushButton *m_pin = nullptr;
    QPushButton *m_archive = nullptr;
    QPushButton *m_trash = nullptr;
    QLabel *m_trashWait = nullptr;
    QComboBox *m_book = nullptr;
    ColorChoice *m_color = nullptr;
    QLineEdit *m_tags = nullptr;
    QDateTimeEdit *m_reminder = nullptr;
    QWidget *m_reminderButtons = nullptr;
    QPushButton *m_clearReminder = nullptr;
    QLabel *m_reminderCaption = nullptr;
    QLabel *m_messageText = nullptr;
    ErrorText *m_problemText = nullptr;
};
