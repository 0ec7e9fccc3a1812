// NotebookEditor: the sheet that creates a notebook, or changes one's name, cover colour and
// sharing, or deletes it.
#pragma once

#include <QDialog>
#include <optional>

#include "notebook/NoteRecords.h"

class NotebookStore;

class NotebookEditor : public QDialog {
    Q_OBJECT

public:
    NotebookEditor(NotebookStore *store, std::optional<Notebook> book, QWidget *parent = nullptr);

private:
    NotebookStore *const m_store;
    const std::optional<Notebook> m_book;
};
