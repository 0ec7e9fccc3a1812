#include "notebook/NoteDetail.h"

NoteDetail::NoteDetail(NotebookStore *store, QString id, QWidget *parent)
    : QWidget(parent), m_store(store), m_id(std::move(id))
{
}

bool NoteDetail::confirmLeave() { return true; }
