#include "show/ShowHome.h"

#include <QApplication>
#include <QVBoxLayout>

#include "show/ShowDeckScreen.h"
#include "show/ShowImages.h"
#include "show/ShowList.h"
#include "show/ShowStore.h"

ShowHome::ShowHome(APIClient &api, QWidget *parent)
    : QWidget(parent), m_api(api), m_store(new ShowStore(api, this)), m_images(new ShowImages(api, this))
{
    setObjectName(QStringLiteral("showHome"));
    // Holds the keyboard focus while one screen gives way to the next, so that it stays in the app.
    setFocusPolicy(Qt::ClickFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    showOpen();
}

ShowHome::~ShowHome()
{
    // The screens, those on their way out included, use the store and the picture cache to their
    // end; as children made first, those would go first.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

ShowList *ShowHome::list() const
{
    return m_list;
}

ShowDeckScreen *ShowHome::deckScreen() const
{
    return m_deck;
}

void ShowHome::setOpen(const std::optional<QString> &id)
{
    if (id == m_open)
        return;
    m_open = id;
    showOpen();
}

void ShowHome::close()
{
    setOpen(std::nullopt);
    // The list shows the changes made in the presentation.
    QCoro::Task<> loading = m_store->load();
    Q_UNUSED(loading);
}

void ShowHome::showOpen()
{
    if (isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // The screen that asked for the switch may be in the middle of a signal: it goes a turn later.
    for (QWidget *old : {static_cast<QWidget *>(m_list.data()), static_cast<QWidget *>(m_deck.data())}) {
        if (!old)
            continue;
        old->hide();
        old->deleteLater();
    }
    m_list = nullptr;
    m_deck = nullptr;
    if (m_open) {
        m_deck = new ShowDeckScreen(m_api, *m_open, *m_images, this);
        connect(m_deck, &ShowDeckScreen::closed, this, &ShowHome::close);
        m_column->addWidget(m_deck);
    } else {
        m_list = new ShowList(*m_store, *m_images, this);
        connect(m_list, &ShowList::open, this, [this](const QString &id) { setOpen(id); });
        m_column->addWidget(m_list);
    }
}
