// UploadSheet: uploads one local file into the open folder under an optional name and with a
// visibility.
#pragma once

#include <QDialog>
#include <QUrl>

class DocumentsStore;

class UploadSheet : public QDialog {
    Q_OBJECT

public:
    UploadSheet(DocumentsStore *store, QUrl file, QWidget *parent = nullptr);

private:
    DocumentsStore *const m_store;
    const QUrl m_file;
};
