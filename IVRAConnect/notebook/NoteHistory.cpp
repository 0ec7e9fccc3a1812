#include "notebook/NoteHistory.h"

NoteHistory::NoteHistory(APIClient *api, const Note &note, bool canRestore, bool unsaved, Restored restored,
                         QWidget *parent)
    : QWidget(parent), m_api(api), m_note(note), m_canRestore(canRestore), m_unsaved(unsaved),
      m_restored(std::move(restored))
{
}

void NoteHistory::setNote(const Note &note, bool canRestore)
{
    m_note = note;
    m_canRestore = canRestore;
}

void NoteHistory::setUnsaved(bool unsaved) { m_unsaved = unsaved; }
