#include "notebook/NoteOrganize.h"

NoteOrganize::NoteOrganize(NotebookStore *store, const Note &note, bool canEdit, bool unsaved, Changed changed,
                           QWidget *parent)
    : QWidget(parent), m_store(store), m_note(note), m_canEdit(canEdit), m_unsaved(unsaved),
      m_changed(std::move(changed))
{
}

void NoteOrganize::setNote(const Note &note, bool canEdit)
{
    m_note = note;
    m_canEdit = canEdit;
}

void NoteOrganize::setUnsaved(bool unsaved) { m_unsaved = unsaved; }
