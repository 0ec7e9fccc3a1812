#include "writer/WriterScreen.h"

#include <QVBoxLayout>

#include "session/SessionStore.h"
#include "viewkit/LeaveGuard.h"
#include "writer/WriterListView.h"
#include "writer/WriterStore.h"
#include "writer/WriterWorkspace.h"

WriterScreen::WriterScreen(SessionStore *session, QWidget *parent)
    : WriterScreen(session ? session->api() : nullptr, &WriterWorkspace::make, parent)
{ }

WriterScreen::WriterScreen(APIClient *api, WriterDocumentPage::Workspace workspace, QWidget *parent)
    : QWidget(parent)
    , m_workspace(std::move(workspace))
{
    setObjectName(QStringLiteral("writerScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!api)
        return;
    m_store = std::make_unique<WriterStore>(*api);
    // Every way out of the screen (the apps page's back button, another section, closing the
    // window, quitting, signing out) asks the open document first.
    new LeaveGuard(this, [this] { return !m_page || m_page->mayLeave(); });
    present();
}

WriterScreen::~WriterScreen()
{
    // The views, those on their way out included, go before the store they use.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

WriterListView *WriterScreen::list() const
{
    return m_list;
}

WriterDocumentPage *WriterScreen::page() const
{
    return m_page;
}

void WriterScreen::open(const QString &id)
{
    m_open = id;
    present();
}

void WriterScreen::close()
{
    m_open.reset();
    present();
}

void WriterScreen::present()
{
    if (!m_store)
        return;
    // What shows goes, even when it asked for this (a button of its own, the workspace's way
    // back): once its code has returned.
    for (QWidget *old : { static_cast<QWidget *>(m_list.data()), static_cast<QWidget *>(m_page.data()) })
        if (old) {
            layout()->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    m_list.clear();
    m_page.clear();
    if (m_open) {
        // A page per id: another document never inherits this one's state.
        m_page = new WriterDocumentPage(
            *m_store, *m_open, m_workspace, [this] { close(); }, this);
        layout()->addWidget(m_page);
    } else {
        m_list = new WriterListView(*m_store, this);
        connect(m_list, &WriterListView::open, this, &WriterScreen::open);
        layout()->addWidget(m_list);
    }
}
