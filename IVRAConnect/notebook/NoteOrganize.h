// NoteOrganize: the details section of an open note: pin, archive, trash, notebook, colour, tags
// and reminder, each sent as a one-field change; a summary when the note cannot be changed.
#pragma once

#include <QWidget>
#include <functional>

#include "notebook/NoteRecords.h"

class NotebookStore;

class NoteOrganize : public QWidget {
    Q_OBJECT

public:
    using Changed = std::function<void(const Note &)>;

    NoteOrganize(NotebookStore *store, const Note &note, bool canEdit, bool unsaved, Changed changed,
                 QWidget *parent = nullptr);

    // The note as the detail holds it now.
    void setNote(const Note &note, bool canEdit);
    void setUnsaved(bool unsaved);

private:
    NotebookStore *const m_store;
    Note m_note;
    bool m_canEdit;
    bool m_unsaved;
    Changed m_changed;
};
