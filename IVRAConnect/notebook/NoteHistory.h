// NoteHistory: the saved versions of an open note, newest first, and bringing an older one back.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "notebook/NoteRecords.h"

class NotebookStore;
class ErrorText;
class ProgressSpinner;
class QLabel;
class QVBoxLayout;

class NoteHistory : public QWidget {
    Q_OBJECT

public:
    using Restored = std::function<void(const Note &)>;

    NoteHistory(NotebookStore *store, const Note &note, bool canRestore, bool unsaved, Restored restored,
                QWidget *parent = nullptr);

    // Loads the list again when the version changed.
    void setNote(const Note &note, bool canRestore);
    void setUnsaved(bool unsaved);

    // The last list received; none until a load succeeds.
    const std::optional<QList<NoteRevision>> &revisions() const { return m_revisions; }
    const std::optional<QString> &problem() const { return m_problem; }

    // Brings a saved version back; the returned note goes to `restored`.
    void restore(const QString &revisionId);

    // "<title> — <summary>" of a revision of a note of `kind`.
    static QString preview(const NoteRevision &revision, const QString &kind);
    // "<when>, <name>": the date and time it was saved and by whom.
    static QString heading(const NoteRevision &revision);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void load();
    void rebuild();
    void refresh();
    QWidget *entry(const NoteRevision &revision, bool current);

    static QCoro::Task<> loadTask(QPointer<NoteHistory> self, QPointer<NotebookStore> store, QString noteId,
                                  quint64 generation);
    static QCoro::Task<> restoreTask(QPointer<NoteHistory> self, QPointer<NotebookStore> store, Restored restored,
                                     QString noteId, QString revisionId, qint64 version);

    const QPointer<NotebookStore> m_store;
    Note m_note;
    bool m_canRestore;
    bool m_unsaved;
    Restored m_restored;
    std::optional<QList<NoteRevision>> m_revisions;
    std::optional<QString> m_problem;
    bool m_started = false;
    quint64 m_generation = 0;  // of the newest load; older replies are dropped

    QLabel *m_warning;
    ErrorText *m_problemText;
    QWidget *m_entries;
    QVBoxLayout *m_entryColumn;
    ProgressSpinner *m_spinner;
};
