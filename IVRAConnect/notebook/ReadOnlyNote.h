// ReadOnlyNote: a note that cannot be changed, shown as selectable text: its title, then its
// body or its checklist with each item's state.
#pragma once

#include <QWidget>

#include "notebook/NoteRecords.h"

class QVBoxLayout;

class ReadOnlyNote : public QWidget {
    Q_OBJECT

public:
    explicit ReadOnlyNote(const Note &note, QWidget *parent = nullptr);

    void setNote(const Note &note);

private:
    void build();

    Note m_note;
    QVBoxLayout *m_column;
};
