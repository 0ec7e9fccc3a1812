// NoteEditor: the editable body of an open note (title, text or checklist) bound to the note's
// saver, with the save status, "Save now" and the conflict banner. ReadOnlyNote shows a note
// that cannot be changed.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "notebook/NoteRecords.h"

class NoteAutosave;

class NoteEditor : public QWidget {
    Q_OBJECT

public:
    NoteEditor(NoteAutosave *saver, QString kind, std::function<void()> reload, QWidget *parent = nullptr);

    NoteAutosave *saver() const { return m_saver; }
    // Follows another saver from now on (the one made after loading the other version).
    void setSaver(NoteAutosave *saver);

private:
    QPointer<NoteAutosave> m_saver;
    QString m_kind;
    std::function<void()> m_reload;
};

class ReadOnlyNote : public QWidget {
    Q_OBJECT

public:
    explicit ReadOnlyNote(const Note &note, QWidget *parent = nullptr);

    void setNote(const Note &note);

private:
    Note m_note;
};
