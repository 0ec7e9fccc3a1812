// NoteHistory: the saved versions of an open note, newest first, and bringing an older one back.
#pragma once

#include <QWidget>
#include <functional>

#include "notebook/NoteRecords.h"

class APIClient;

class NoteHistory : public QWidget {
    Q_OBJECT

public:
    using Restored = std::function<void(const Note &)>;

    NoteHistory(APIClient *api, const Note &note, bool canRestore, bool unsaved, Restored restored,
                QWidget *parent = nullptr);

    // Loads the list again when the version changed.
    void setNote(const Note &note, bool canRestore);
    void setUnsaved(bool unsaved);

private:
    APIClient *const m_api;
    Note m_note;
    bool m_canRestore;
    bool m_unsaved;
    Restored m_restored;
};
