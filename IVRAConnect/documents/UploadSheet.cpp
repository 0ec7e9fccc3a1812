#include "documents/UploadSheet.h"

#include "documents/DocumentsStore.h"

UploadSheet::UploadSheet(DocumentsStore *store, QUrl file, QWidget *parent)
    : QDialog(parent), m_store(store), m_file(std::move(file))
{
}
