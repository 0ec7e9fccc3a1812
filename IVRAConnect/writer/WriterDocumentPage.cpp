/*
 * Loads one document through the store and shows a spinner, a failure text with a way back, or a
 * workspace built for the document, as pages of one stacked layout. The first load, a successful
 * reload and a restore end in present(), which picks the page from the stored document and problem
 * and builds a new workspace when its identity differs. Loads are coroutines that may outlast the
 * page, so they test a QPointer after each wait. The workspace calls back through functions
 * guarded likewise, and may itself be running when it is replaced, so the old one is deleted
 * later.
 */
#include "writer/WriterDocumentPage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "service/APIError.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"
#include "writer/WriterStore.h"

namespace {

// The workspace awaits this; the page may be gone by the time it asks.
QCoro::Task<std::optional<QString>> reloadWriterPage(QPointer<WriterDocumentPage> page)
{
    if (!page)
        co_return std::nullopt;
    co_return co_await page->reload();
}

} // namespace

WriterDocumentPage::WriterDocumentPage(
    WriterStore &store, QString id, Workspace workspace, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_id(std::move(id))
    , m_makeWorkspace(std::move(workspace))
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("writerDocumentPage"));
    m_stack = new QStackedLayout(this);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("loadingDocument"));
    auto *centre = new QVBoxLayout(m_loading);
    auto *spinner = new ProgressSpinner(ProgressSpinner::Size::regular, m_loading);
    spinner->setAccessibleName(QStringLiteral("Loading the document"));
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_failure = failureView();
    m_stack->addWidget(m_failure);

    // With neither document nor problem yet, this puts the spinner on show. The load starts after
    // it, because a coroutine runs at once up to its first wait and may need the widgets made
    // above.
    present();
    QCoro::Task<> loading = loadFirst();
    Q_UNUSED(loading);
}

WriterDocumentPage::~WriterDocumentPage() = default;

QWidget *WriterDocumentPage::failureView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("documentFailure"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    m_failureText = new ErrorText(QString(), view);
    m_failureText->setObjectName(QStringLiteral("documentProblem"));
    column->addWidget(m_failureText);
    auto *back = new QPushButton(QStringLiteral("All documents"), view);
    back->setObjectName(QStringLiteral("allDocuments"));
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addStretch(1);
    return view;
}

// Stores the result in m_doc or the reason in m_problem and leaves showing it to the caller. A
// cancelled request gives false without setting a new problem.
QCoro::Task<bool> WriterDocumentPage::load()
{
    const QPointer<WriterDocumentPage> self(this);
    // The reference and the copied id belong to the coroutine's frame, so the request does not
    // depend on members of a page that may be destroyed meanwhile.
    WriterStore &store = m_store;
    const QString id = m_id;
    try {
        std::optional<WriterDocument> doc = co_await store.document(id);
        if (!self)
            co_return false;
        m_doc = std::move(doc);
    } catch (const RequestCancelled &) {
        co_return false;
    } catch (const std::exception &failure) {
        if (!self)
            co_return false;
        m_problem = failureText(failure);
        co_return false;
    }
    co_return true;
}

QCoro::Task<> WriterDocumentPage::loadFirst()
{
    const QPointer<WriterDocumentPage> self(this);
    // The result is not needed: present() decides from m_doc and m_problem.
    co_await load();
    if (self)
        present();
}

QCoro::Task<std::optional<QString>> WriterDocumentPage::reload()
{
    const QPointer<WriterDocumentPage> self(this);
    const bool loaded = co_await load();
    if (!self)
        co_return std::nullopt;
    // A failed reload keeps the workspace on show, conflict and unsaved text included, rather
    // than a fresh one on the stale document that would look saved.
    if (!loaded && m_workspace)
        co_return m_problem.value_or(QStringLiteral("Something went wrong. Try again."));
    // A new count is a new identity: the workspace is built anew even on the same version.
    ++m_nonce;
    present();
    co_return std::nullopt;
}

void WriterDocumentPage::replace(const WriterDocument &doc)
{
    // Set before present(), so that a workspace built there already finds the notice when it reads
    // it from the page.
    m_notice = restoredNotice();
    Q_EMIT noticeChanged();
    m_doc = doc;
    // The reload count is not raised here, so a new workspace depends on the restored document
    // having another version or id than the one on show.
    present();
}

void WriterDocumentPage::clearNotice()
{
    if (!m_notice)
        return;
    m_notice.reset();
    Q_EMIT noticeChanged();
}

QString WriterDocumentPage::restoredNotice()
{
    return QStringLiteral("Version restored. The text it replaced is kept in the history.");
}

bool WriterDocumentPage::mayLeave()
{
    // The workspace is known just as a QWidget, so the check is looked up at run time. Without a
    // workspace, or with one that does not implement it, the user may leave.
    auto *check = dynamic_cast<WriterLeaveCheck *>(m_workspace.data());
    return !check || check->mayLeave();
}

void WriterDocumentPage::present()
{
    if (!m_doc) {
        dropWorkspace();
        m_failureText->setText(m_problem.value_or(QString()));
        m_stack->setCurrentWidget(m_problem ? m_failure : m_loading);
        return;
    }
    // Document "d" at version 4 gives "d:4:0". A restore that returns version 5 makes it "d:5:0",
    // and a reload that finds version 5 again makes it "d:5:1", so both lead to a new workspace.
    const QString identity
        = m_doc->id + QLatin1Char(':') + QString::number(m_doc->version) + QLatin1Char(':') + QString::number(m_nonce);
    // The same identity keeps the workspace, and with it the user's cursor and unsaved text.
    if (m_workspace && identity == m_identity)
        return;
    dropWorkspace();
    m_identity = identity;
    m_workspace = makeWorkspace(*m_doc);
    m_stack->addWidget(m_workspace);
    m_stack->setCurrentWidget(m_workspace);
}

void WriterDocumentPage::dropWorkspace()
{
    // The workspace may be the caller (a restore, a reload it awaited): it goes once its code has
    // returned.
    if (QWidget *old = m_workspace.data()) {
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // Cleared at once although the old widget lives on until the event loop deletes it, so
    // mayLeave() and workspace() no longer reach it.
    m_workspace.clear();
    m_identity.clear();
}

// The callbacks hold a QPointer to the page, not a bare `this`, since the workspace's coroutines
// may call them after the page is gone.
QWidget *WriterDocumentPage::makeWorkspace(const WriterDocument &doc)
{
    const QPointer<WriterDocumentPage> self(this);
    WriterPageCallbacks callbacks {
        [self] {
            if (self && self->m_onClose)
                self->m_onClose();
        },
        [self](WriterDocument restored) {
            if (self)
                self->replace(restored);
        },
        [self] { return reloadWriterPage(self); },
    };
    // A factory that returns null falls through to the title label, just as a missing factory
    // does.
    if (m_makeWorkspace)
        if (QWidget *made = m_makeWorkspace(doc, m_store, std::move(callbacks), this))
            return made;
    // Until the workspace is wired in: the document's title.
    auto *label = new QLabel(doc.title, this);
    label->setObjectName(QStringLiteral("documentTitle"));
    // A title such as "<b>" is shown as typed and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    label->setAlignment(Qt::AlignCenter);
    return label;
}
