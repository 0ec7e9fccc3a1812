#include "notebook/NoteFiles.h"

NoteFiles::NoteFiles(APIClient *api, const Note &note, bool canEdit, Changed changed, QWidget *parent)
    : QWidget(parent), m_api(api), m_note(note), m_canEdit(canEdit), m_changed(std::move(changed))
{
}

void NoteFiles::setNote(const Note &note, bool canEdit)
{
    m_note = note;
    m_canEdit = canEdit;
}
