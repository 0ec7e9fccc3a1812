// MainViewParts: the screens, sheets and panels of the main window that libraries above the shell
// provide, and what the window needs of global search. The program installs them; a part that is
// not installed leaves its place plain: a section or sheet shows its title only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "shell/AppModel.h"
#include "viewkit/SearchField.h"

class QDialog;
class QWidget;

// The state behind the title bar's search field and the results panel.
class SearchModelInterface : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString query() const = 0;
    // Schedules a search.
    virtual void setQuery(const QString &query) = 0;
    // Whether the results panel is shown.
    virtual bool isOpen() const = 0;
    virtual void setOpen(bool open) = 0;
    // A command key of the search field; true when the key was used.
    virtual bool handle(SearchField::Command command) = 0;
    // Non-owning: the application model, and through it the chat store; set each time the
    // window comes on screen.
    virtual void attach(AppModel *model) = 0;

Q_SIGNALS:
    void queryChanged();
    void isOpenChanged();
    // The field gives up the keyboard focus (the search was closed or a result opened).
    void focusReleased();
};

struct MainViewParts {
    using Screen = std::function<QWidget *(AppModel *model, QWidget *parent)>;

    // The section screens; the chat section keeps its list width in the settings store.
    Screen chatSection;
    Screen calendarScreen;
    Screen callsTab;
    Screen appsView;

    // The sheet of a new-chat mode: start a chat, start a channel, browse channels.
    std::function<QDialog *(AppModel *model, AppNavigation::NewChatMode mode, QWidget *parent)> newChatSheet;
    // The notifications popover's content; `close` closes the popover.
    std::function<QWidget *(AppModel *model, std::function<void()> close, QWidget *parent)> notificationsPanel;
    // Returns to the call on screen; it draws nothing while there is none.
    Screen callPill;

    // Global search: a new model for each main window, and its results panel.
    std::function<SearchModelInterface *(QObject *parent)> searchModel;
    std::function<QWidget *(SearchModelInterface *search, AppModel *model, QWidget *parent)> searchPanel;
};
