// NoteDetail: the pane of the open note: loads it, owns its saver, and shows the header, the
// trash banner, the editor and the sections (details, files, sharing, history).
#pragma once

#include <QString>
#include <QWidget>

class NotebookStore;

class NoteDetail : public QWidget {
    Q_OBJECT

public:
    NoteDetail(NotebookStore *store, QString id, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    // Whether the user may leave this note now: true unless changes are held back by a conflict
    // and the user, asked, chooses to stay. What is pending is saved when the pane goes.
    bool confirmLeave();

private:
    NotebookStore *const m_store;
    const QString m_id;
};
