/*
 * Asks for a folder name and has the store create that folder, keeping the sheet usable or closed
 * according to the outcome. The typed text, m_busy and m_problem are the whole state, and
 * refresh() derives the headline, button and error line from them, so a change to either member is
 * followed by refresh() while the sheet stays open. create() starts the detached createTask(),
 * which reaches the sheet through a QPointer because the user may close it before the reply.
 */
#include "documents/NewFolderSheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "viewkit/SheetLayout.h"
#include "documents/DocumentsStore.h"
#include "documents/SheetParts.h"
#include "service/Blanks.h"
#include "service/DocumentsRequests.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Theme.h"

namespace {

const QString nameField = QStringLiteral("name");

} // namespace

QString NewFolderSheet::headline(const DocumentsStore &store)
{
    return QStringLiteral("New folder in ") + SheetParts::openFolderName(store);
}

// The textChanged connection runs refresh(), which uses m_create and m_problemText, so no text may
// be put into m_name before both exist.
NewFolderSheet::NewFolderSheet(DocumentsStore *store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("newFolderSheet"));
    setWindowTitle(QStringLiteral("New folder"));
    QVBoxLayout *stack = SheetLayout::stack(this, sheetWidth, 20, 12);

    m_headline = SheetLayout::headline(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("Folder name"));
    connect(m_name, &QLineEdit::textChanged, this, &NewFolderSheet::refresh);
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));

    m_create = new ProminentButton(QStringLiteral("Create folder"), this);
    m_create->setObjectName(QStringLiteral("create"));
    connect(m_create, &QPushButton::clicked, this, &NewFolderSheet::create);

    stack->addWidget(m_headline);
    stack->addWidget(m_name);
    stack->addWidget(m_problemText);
    stack->addLayout(SheetLayout::buttonRow(this, m_create));

    if (m_store)
        connect(m_store, &DocumentsStore::contentsChanged, this, &NewFolderSheet::refresh);
    refresh();
}

QString NewFolderSheet::name() const
{
    return m_name->text();
}

void NewFolderSheet::create()
{
    // Repeats the button's conditions because create() is public and can be called without a
    // click. A name of blanks only sends nothing.
    if (m_busy || !m_store || Blanks::trimmed(name()).isEmpty())
        return;
    m_busy = true;
    refresh();
    createTask(this, m_store, name());
}

QCoro::Task<> NewFolderSheet::createTask(QPointer<NewFolderSheet> self, QPointer<DocumentsStore> store, QString name)
{
    // The folder exists whether or not the sheet is still open; the store's listing shows it either way.
    const ActionOutcome outcome = co_await outcomeOf(store, &DocumentsStore::newFolder, name);
    if (!self)
        co_return;
    // Three endings: a failure is shown, an outcome neither failed nor done just frees the button
    // again, and a done one closes the sheet.
    if (outcome.failure) {
        self->fail(outcome.error.value_or(APIError::client(*outcome.failure)));
        co_return;
    }
    self->m_busy = false;
    if (!outcome.done)
        self->refresh();
    else if (self->isVisible())  // not when the user already closed it
        self->accept();
}

void NewFolderSheet::fail(const APIError &error)
{
    m_problem = error;
    m_busy = false;
    refresh();
}

void NewFolderSheet::refresh()
{
    m_headline->setText(m_store ? headline(*m_store) : QString());
    m_create->setEnabled(!m_busy && !Blanks::trimmed(name()).isEmpty());
    m_create->setBusy(m_busy);
    // A message tied to the name field wins over the general one, which serves as the fallback.
    const QString text = m_problem ? m_problem->fieldErrors.value(nameField, m_problem->message) : QString();
    m_problemText->setText(text);
    m_problemText->setVisible(m_problem.has_value());
}
