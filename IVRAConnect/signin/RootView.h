// RootView: the content of the main window. It follows the session's phase and shows exactly one
// of: a progress indicator while restoring, the sign-in form, the organization picker, the
// unavailable screen, or the main window's content once the session is ready. While the session
// store is adding an account it presents the add-account form in a sheet over it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class ImageCache;
class QStackedLayout;
class SessionStore;

class RootView : public QWidget {
    Q_OBJECT

public:
    // Builds the main window's content for the ready phase; gives null while the application
    // model has not made what that content needs (a progress indicator stands in meanwhile).
    using ContentFactory = std::function<QWidget *()>;

    enum class Screen { nothing, restoring, signIn, organizationPicker, unavailable, main, preparingMain };

    static constexpr int minimumContentWidth = 860;
    static constexpr int minimumContentHeight = 560;
    static constexpr int sheetWidth = 400;
    static constexpr int sheetPadding = 28;

    explicit RootView(SessionStore *session, ImageCache *cache = nullptr, QWidget *parent = nullptr);
    ~RootView() override;

    void setMainContent(ContentFactory factory);
    // Asks the factory again, for when the application model made or dropped the stores of the
    // session; the main content is built anew.
    void refreshMainContent();

    Screen screen() const { return m_screen; }
    QWidget *currentWidget() const { return m_current; }
    // The add-account sheet while it is shown.
    QDialog *sheet() const { return m_sheet; }

private:
    void follow();
    void present(Screen screen, QWidget *widget);
    void followAddingAccount();

    SessionStore *const m_session;
    ImageCache *const m_cache;
    ContentFactory m_factory;
    QStackedLayout *m_stack;
    Screen m_screen = Screen::nothing;
    QPointer<QWidget> m_current;
    QPointer<QDialog> m_sheet;
};
