// StatusMenu: the tray menu's items and how they follow the model.
#include "shell/StatusMenu.h"

#include "shell/AppWindows.h"
#include "shell/AppModel.h"
#include "session/AppSettings.h"

// The model and the settings are used right away and must not be null, while each of the actions
// may be left empty.
StatusMenu::StatusMenu(AppModel *model, AppSettings *settings, Actions actions, QWidget *parent)
    : QMenu(parent), m_model(model), m_settings(settings), m_actions(std::move(actions))
{
    m_open = addAction(QStringLiteral("Open IVRA Connect"));
    m_open->setObjectName(QStringLiteral("open"));
    connect(m_open, &QAction::triggered, this, [this] {
        // An existing main window is raised first; the callback is needed only when there is none
        // to raise.
        if (!raiseMainWindow() && m_actions.openWindow)
            m_actions.openWindow();
    });

    m_unread = addAction(QString());
    m_unread->setObjectName(QStringLiteral("unread"));
    // The line is information only, so it cannot be chosen.
    m_unread->setEnabled(false);
    refreshUnread();
    connect(m_model, &AppModel::chatChanged, this, &StatusMenu::refreshUnread);
    connect(m_model, &AppModel::unreadChanged, this, &StatusMenu::refreshUnread);
    // Refreshing again as the menu opens covers a change that neither model signal reported.
    connect(this, &QMenu::aboutToShow, this, &StatusMenu::refreshUnread);

    addSeparator();
    m_startAtLogin = addAction(QStringLiteral("Start at login"));
    m_startAtLogin->setObjectName(QStringLiteral("startAtLogin"));
    m_startAtLogin->setCheckable(true);
    m_startAtLogin->setChecked(m_settings->openAtLogin());
    connect(m_settings, &AppSettings::openAtLoginChanged, m_startAtLogin, &QAction::setChecked);
    // The triggered signal comes from the user's choice and not from setChecked, so following the
    // settings above does not write back to them. With toggled, every programmatic change would
    // end up in setOpenAtLogin.
    connect(m_startAtLogin, &QAction::triggered, this, [this](bool checked) {
        m_settings->setOpenAtLogin(checked);
        // After a refusal the toggle shows the real state, which may not have changed.
        m_startAtLogin->setChecked(m_settings->openAtLogin());
    });

    m_checkForUpdates = addAction(QStringLiteral("Check for updates…"));
    m_checkForUpdates->setObjectName(QStringLiteral("checkForUpdates"));
    connect(m_checkForUpdates, &QAction::triggered, this, [this] {
        if (m_actions.checkForUpdates)
            m_actions.checkForUpdates();
    });

    addSeparator();
    m_quit = addAction(QStringLiteral("Quit IVRA Connect"));
    m_quit->setObjectName(QStringLiteral("quit"));
    m_quit->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Q)));
    connect(m_quit, &QAction::triggered, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
}

// An empty result means that no line is shown at all, so a total of 0 never reads "0 unread
// messages"; 1 has its own singular text and 5 gives "5 unread messages".
std::optional<QString> StatusMenu::unreadLine(qint64 total)
{
    if (total < 1)
        return std::nullopt;
    if (total == 1)
        return QStringLiteral("1 unread message");
    return QStringLiteral("%1 unread messages").arg(total);
}

void StatusMenu::refreshUnread()
{
    // The store is fetched anew each time, because the model can replace it or have none; without
    // a store the line is hidden just as for a total of zero.
    const ChatStore *chat = m_model->chat();
    const std::optional<QString> line = chat ? unreadLine(chat->totalUnread()) : std::nullopt;
    m_unread->setText(line.value_or(QString()));
    m_unread->setVisible(line.has_value());
}
