// AppCommands: the main window's menus. Every item acts through the application model or the
// settings; titles and enabled states follow them.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <functional>

class AppModel;
class AppSettings;
class QAction;
class QMenu;
class QMenuBar;

class AppCommands : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> quit;
        std::function<void()> checkForUpdates;
    };

    // Fills `bar` with the File, View, Window and Help menus; lives as long as the bar.
    AppCommands(AppModel *model, AppSettings *settings, QMenuBar *bar, Actions actions);

    // The item with this object name ("newChat", "section.chat", "back", "zoomIn", …).
    QAction *action(const QString &objectName) const;
    // The keys that show or hide the chat list, as the shortcuts sheet lists them too.
    static QKeySequence chatListKeys();

private:
    void buildFile(QMenuBar *bar);
    void buildView(QMenuBar *bar);
    void buildWindow(QMenuBar *bar);
    void buildHelp(QMenuBar *bar);
    QAction *add(QMenu *menu, const QString &name, const QString &text, QKeySequence keys = {});

    AppModel *m_model;
    AppSettings *m_settings;
    Actions m_actions;
    QMenuBar *m_bar;
};
