// MainView: the main window's content while the session is ready: the rail, the screen of the
// current section, the title bar with navigation, search, the bell, the "More" menu and the
// account menu, the search results or the call pill floating over the top, and the sheets.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "shell/AppModel.h"
#include "shell/MainViewParts.h"

class AccountMenu;
class ImageCache;
class MoreMenu;
class QDialog;
class QToolButton;
class Rail;
class SearchField;
class ShortcutsSheet;

class MainView : public QWidget {
    Q_OBJECT

public:
    // The sheets and the bell's popover are children of the view and go with it.
    MainView(AppModel *model, MainViewParts parts, ImageCache *cache, QWidget *parent = nullptr);

    // The unread notifications, from the chat store.
    qint64 bellCount() const { return m_bellCount; }
    void setBellCount(qint64 count);
    // Whether the notifications popover is open.
    bool showBell() const { return m_showBell; }
    void setShowBell(bool show);

    Rail *rail() const { return m_rail; }
    QWidget *sectionScreen() const { return m_screen; }
    QToolButton *chatListToggle() const { return m_chatListToggle; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    SearchField *searchField() const { return m_searchField; }
    QToolButton *bellButton() const { return m_bell; }
    MoreMenu *moreMenu() const { return m_more; }
    AccountMenu *accountMenu() const { return m_account; }
    SearchModelInterface *search() const { return m_search; }
    // What floats over the top: the search results while search is open, else the call pill.
    QWidget *overlay() const { return m_overlay; }
    QWidget *bellPopover() const;
    ShortcutsSheet *shortcutsSheet() const;
    QDialog *newChatSheet() const;

    // "Notifications", or "Notifications, 3 unread".
    static QString bellLabel(qint64 count);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTitleBar();
    void buildSearch();
    void showSection();
    void refreshNavigation();
    void refreshBell();
    // The bell count, the own status and its setter from the current chat store.
    void followChat();
    static QCoro::Task<> setStatus(QPointer<AppModel> model, QString choice);
    void refreshOverlay();
    void placeOverlay();
    void followShortcuts(bool show);
    void followNewChat();
    // The installed screen of a section, or null.
    QWidget *makeScreen(Section section);

    AppModel *m_model;
    MainViewParts m_parts;
    ImageCache *m_cache;
    SearchModelInterface *m_search = nullptr;
    qint64 m_bellCount = 0;
    bool m_showBell = false;

    Rail *m_rail = nullptr;
    QWidget *m_titleBar = nullptr;
    QWidget *m_sectionArea = nullptr;
    QWidget *m_screen = nullptr;
    QWidget *m_titleScreen = nullptr;
    std::optional<Section> m_shownSection;
    QToolButton *m_chatListToggle = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    SearchField *m_searchField = nullptr;
    QToolButton *m_bell = nullptr;
    MoreMenu *m_more = nullptr;
    AccountMenu *m_account = nullptr;
    QWidget *m_overlay = nullptr;
    bool m_overlayIsSearch = false;
    bool m_painted = false;
    // A widget pointer: the popover's own events still reach the filter while it is torn down.
    QPointer<QWidget> m_bellPopover;
    QPointer<ShortcutsSheet> m_shortcuts;
    QPointer<QDialog> m_newChat;
    std::optional<AppNavigation::NewChatMode> m_newChatMode;
};
