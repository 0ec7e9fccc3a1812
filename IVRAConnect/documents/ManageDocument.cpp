#include "documents/ManageDocument.h"

#include "documents/DocumentsStore.h"

ManageDocument::ManageDocument(DocumentsStore *store, DocFile doc, QWidget *parent)
    : QDialog(parent), m_store(store), m_doc(std::move(doc))
{
}
