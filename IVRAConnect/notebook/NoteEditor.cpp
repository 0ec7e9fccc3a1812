#include "notebook/NoteEditor.h"

#include "notebook/NoteAutosave.h"

NoteEditor::NoteEditor(NoteAutosave *saver, QString kind, std::function<void()> reload, QWidget *parent)
    : QWidget(parent), m_saver(saver), m_kind(std::move(kind)), m_reload(std::move(reload))
{
}

void NoteEditor::setSaver(NoteAutosave *saver) { m_saver = saver; }

ReadOnlyNote::ReadOnlyNote(const Note &note, QWidget *parent) : QWidget(parent), m_note(note) { }

void ReadOnlyNote::setNote(const Note &note) { m_note = note; }
