#include "notebook/NotebookEditor.h"

NotebookEditor::NotebookEditor(NotebookStore *store, std::optional<Notebook> book, QWidget *parent)
    : QDialog(parent), m_store(store), m_book(std::move(book))
{
}
