// AppCommands: the menus, their keys and how they follow the model.
#include "shell/AppCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "session/SessionStore.h"
#include "shell/AppModel.h"
#include "session/AppSettings.h"

namespace {

QKeySequence ctrl(Qt::Key key)
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier, key));
}

} // namespace

QKeySequence AppCommands::chatListKeys()
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S));
}

AppCommands::AppCommands(AppModel *model, AppSettings *settings, QMenuBar *bar, Actions actions)
    : QObject(bar), m_model(model), m_settings(settings), m_actions(std::move(actions)), m_bar(bar)
{
    buildFile(bar);
    buildView(bar);
    buildWindow(bar);
    buildHelp(bar);
}

QAction *AppCommands::add(QMenu *menu, const QString &name, const QString &text, QKeySequence keys)
{
    auto *action = menu->addAction(text);
    action->setObjectName(name);
    if (!keys.isEmpty())
        action->setShortcut(keys);
    return action;
}

QAction *AppCommands::action(const QString &objectName) const
{
    return m_bar->findChild<QAction *>(objectName);
}

void AppCommands::buildFile(QMenuBar *bar)
{
    QMenu *menu = bar->addMenu(QStringLiteral("&File"));

    QAction *newChat = add(menu, QStringLiteral("newChat"), QStringLiteral("New chat"), ctrl(Qt::Key_N));
    const auto followChat = [this, newChat] { newChat->setEnabled(m_model->chat() != nullptr); };
    followChat();
    connect(m_model, &AppModel::chatChanged, newChat, followChat);
    connect(newChat, &QAction::triggered, m_model, [this] {
        m_model->navigation()->open(Section::chat);
        m_model->navigation()->setNewChat(AppNavigation::NewChatMode::chat);
    });

    menu->addSeparator();
    QAction *settings = add(menu, QStringLiteral("settings"), QStringLiteral("Settings…"), ctrl(Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    menu->addSeparator();
    QAction *quit = add(menu, QStringLiteral("quit"), QStringLiteral("Quit IVRA Connect"), ctrl(Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
}

void AppCommands::buildView(QMenuBar *bar)
{
    QMenu *menu = bar->addMenu(QStringLiteral("&View"));

    // The first three sections, keyed by their position.
    for (int i = 0; i < 3; ++i) {
        const Section section = allSections[size_t(i)];
        QAction *item = add(menu, QStringLiteral("section.") + rawValue(section), sectionTitle(section),
                            ctrl(Qt::Key(Qt::Key_1 + i)));
        connect(item, &QAction::triggered, m_model, [this, section] { m_model->navigation()->open(section); });
    }
    QAction *search = add(menu, QStringLiteral("search"), QStringLiteral("Search"), ctrl(Qt::Key_E));
    connect(search, &QAction::triggered, m_model->navigation(), &AppNavigation::focusSearch);

    menu->addSeparator();
    // Ctrl with Alt: the Super key belongs to the desktop.
    QAction *chatList = add(menu, QStringLiteral("toggleChatList"), QString(), chatListKeys());
    const auto titleChatList = [this, chatList] {
        chatList->setText(m_model->navigation()->showChatList() ? QStringLiteral("Hide chat list") : QStringLiteral("Show chat list"));
    };
    titleChatList();
    connect(m_model->navigation(), &AppNavigation::showChatListChanged, chatList, titleChatList);
    connect(chatList, &QAction::triggered, m_model, [this] { m_model->navigation()->setShowChatList(!m_model->navigation()->showChatList()); });

    QAction *back = add(menu, QStringLiteral("back"), QStringLiteral("Back"), ctrl(Qt::Key_BracketLeft));
    const auto followBack = [this, back] { back->setEnabled(!m_model->navigation()->backStack().isEmpty()); };
    followBack();
    connect(m_model->navigation(), &AppNavigation::backStackChanged, back, followBack);
    connect(back, &QAction::triggered, m_model->navigation(), &AppNavigation::back);

    QAction *forward = add(menu, QStringLiteral("forward"), QStringLiteral("Forward"), ctrl(Qt::Key_BracketRight));
    const auto followForward = [this, forward] { forward->setEnabled(!m_model->navigation()->forwardStack().isEmpty()); };
    followForward();
    connect(m_model->navigation(), &AppNavigation::forwardStackChanged, forward, followForward);
    connect(forward, &QAction::triggered, m_model->navigation(), &AppNavigation::forward);

    menu->addSeparator();
    QAction *actual = add(menu, QStringLiteral("actualSize"), QStringLiteral("Actual size"), ctrl(Qt::Key_0));
    connect(actual, &QAction::triggered, m_settings, [this] { m_settings->setTextScale(1.0); });
    QAction *zoomIn = add(menu, QStringLiteral("zoomIn"), QStringLiteral("Zoom in"), ctrl(Qt::Key_Plus));
    connect(zoomIn, &QAction::triggered, m_settings, [this] { m_settings->zoom(1); });
    QAction *zoomOut = add(menu, QStringLiteral("zoomOut"), QStringLiteral("Zoom out"), ctrl(Qt::Key_Minus));
    connect(zoomOut, &QAction::triggered, m_settings, [this] { m_settings->zoom(-1); });
}

void AppCommands::buildWindow(QMenuBar *bar)
{
    QMenu *menu = bar->addMenu(QStringLiteral("&Window"));
    QAction *onTop = add(menu, QStringLiteral("keepOnTop"), QStringLiteral("Keep window on top"));
    onTop->setCheckable(true);
    onTop->setChecked(m_settings->pinOnTop());
    connect(m_settings, &AppSettings::pinOnTopChanged, onTop, &QAction::setChecked);
    connect(onTop, &QAction::triggered, m_settings, &AppSettings::setPinOnTop);
}

void AppCommands::buildHelp(QMenuBar *bar)
{
    QMenu *menu = bar->addMenu(QStringLiteral("&Help"));
    QAction *website = add(menu, QStringLiteral("openInBrowser"), QStringLiteral("Open IVRA in the browser"));
    connect(website, &QAction::triggered, m_model,
            [this] { m_model->navigation()->openInBrowser(m_model->session()->url(QStringLiteral("/"))); });
    QAction *shortcuts = add(menu, QStringLiteral("keyboardShortcuts"), QStringLiteral("Keyboard shortcuts"),
                             ctrl(Qt::Key_Slash));
    connect(shortcuts, &QAction::triggered, m_model, [this] {
        m_model->windows()->showMainWindow();
        m_model->navigation()->setShowShortcuts(true);
    });
    menu->addSeparator();
    QAction *updates = add(menu, QStringLiteral("checkForUpdates"), QStringLiteral("Check for updates…"));
    connect(updates, &QAction::triggered, this, [this] {
        if (m_actions.checkForUpdates)
            m_actions.checkForUpdates();
    });
}
