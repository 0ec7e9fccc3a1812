// NoteFiles: the attachments section of an open note: open, save, remove and attach files.
#pragma once

#include <QWidget>
#include <functional>

#include "notebook/NoteRecords.h"

class APIClient;

class NoteFiles : public QWidget {
    Q_OBJECT

public:
    using Changed = std::function<void(const Note &)>;

    NoteFiles(APIClient *api, const Note &note, bool canEdit, Changed changed, QWidget *parent = nullptr);

    void setNote(const Note &note, bool canEdit);

private:
    APIClient *const m_api;
    Note m_note;
    bool m_canEdit;
    Changed m_changed;
};
