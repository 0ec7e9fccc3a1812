/*
 * Fills itself with the home, without margins. A null session is passed on as a null client, which
 * leaves the column empty and home() null.
 */
#include "show/ShowScreen.h"

#include <QVBoxLayout>

#include "session/SessionStore.h"
#include "show/ShowHome.h"

ShowScreen::ShowScreen(SessionStore *session, QWidget *parent) : ShowScreen(session ? session->api() : nullptr, parent)
{
}

ShowScreen::ShowScreen(APIClient *api, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("showScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!api)
        return;
    m_home = new ShowHome(*api, this);
    column->addWidget(m_home);
}
