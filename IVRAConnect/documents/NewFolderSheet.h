// NewFolderSheet: names and makes a folder inside the open folder.
#pragma once

#include <QDialog>

class DocumentsStore;

class NewFolderSheet : public QDialog {
    Q_OBJECT

public:
    explicit NewFolderSheet(DocumentsStore *store, QWidget *parent = nullptr);

private:
    DocumentsStore *const m_store;
};
