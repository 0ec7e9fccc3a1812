#include "documents/NewFolderSheet.h"

#include "documents/DocumentsStore.h"

NewFolderSheet::NewFolderSheet(DocumentsStore *store, QWidget *parent) : QDialog(parent), m_store(store)
{
}
