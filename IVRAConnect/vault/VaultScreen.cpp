/*
 * Keeps one content widget in step with the session's user: the constructor and each userChanged
 * signal run the same comparison, which either leaves the content alone or replaces it.
 */
#include "vault/VaultScreen.h"

#include <QBoxLayout>

#include "session/SessionStore.h"
#include "vault/VaultContent.h"

VaultScreen::VaultScreen(SessionStore *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("vaultScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_session)
        connect(m_session, &SessionStore::userChanged, this, &VaultScreen::follow);
    follow();
}

void VaultScreen::follow()
{
    const std::optional<User> &user = m_session ? m_session->user() : std::nullopt;
    const QString userId = user ? user->id : QString();
    // A repeated signal for the same user keeps the open content. With no content the code goes
    // on, so a user whose api() was null earlier gets another try.
    if (m_content && userId == m_userId)
        return;
    // Another user, or none: the old content closes its store as it goes.
    delete m_content;
    m_userId = userId;
    if (!user || !m_session->api())
        return;
    m_content = new VaultContent(*m_session->api(), userId, this);
    layout()->addWidget(m_content);
}
