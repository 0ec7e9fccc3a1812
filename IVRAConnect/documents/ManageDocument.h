// ManageDocument: a document's sheet: its name, visibility and sharing, its versions (a new one
// uploaded, an old one downloaded) and deleting it.
#pragma once

#include <QDialog>

#include "service/DocumentRecords.h"

class DocumentsStore;

class ManageDocument : public QDialog {
    Q_OBJECT

public:
    ManageDocument(DocumentsStore *store, DocFile doc, QWidget *parent = nullptr);

private:
    DocumentsStore *const m_store;
    const DocFile m_doc;
};
