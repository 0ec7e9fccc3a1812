// ShowScreen: the presentation app as the apps page opens it, over the session's client: its
// home, which shows the presentations list or one open presentation.
#pragma once

#include <QWidget>

class APIClient;
class SessionStore;
class ShowHome;

class ShowScreen : public QWidget {
    Q_OBJECT

public:
    // The session's client; nothing shows without a session.
    explicit ShowScreen(SessionStore *session, QWidget *parent = nullptr);
    explicit ShowScreen(APIClient *api, QWidget *parent = nullptr);

    // None without a session.
    ShowHome *home() const { return m_home; }

private:
    ShowHome *m_home = nullptr;
};
