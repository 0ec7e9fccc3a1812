// AppsView: the apps section of the main window: the suite apps that the current organization's
// permissions allow, as tiles under their headings with a live search, and the opened app's
// screen under a way back to the tiles.
#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class SessionStore;

// The tiles of one heading, in as many columns of at least 180 pixels as the width holds.
class AppGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumn = 180;
    static constexpr int gap = 8;

    explicit AppGrid(QWidget *parent = nullptr);

    void addTile(QWidget *tile);
    // How many columns a width holds (at least one).
    static int columns(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int tileHeight() const;
    void place();

    QList<QWidget *> m_tiles;
};

class AppsView : public QWidget {
    Q_OBJECT

public:
    explicit AppsView(SessionStore *session, QWidget *parent = nullptr);

    // The name of the notice whose object, a text, is the key of the app to open.
    static QString automationOpenApp();

    QString query() const;
    void setQuery(const QString &query);
    // The key of the opened app; a key without a screen leaves the tiles on screen.
    const std::optional<QString> &open() const { return m_open; }
    void setOpen(const std::optional<QString> &key);
    // The opened app's screen, or nullptr while the tiles show.
    QWidget *screen() const { return m_screen; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildList();
    QWidget *buildAppPage();
    void refreshTiles();
    void noticePosted(const QString &name, const QVariant &object);

    SessionStore *const m_session;
    std::optional<QString> m_open;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_groups = nullptr;
    QWidget *m_appPage = nullptr;
    QVBoxLayout *m_appColumn = nullptr;
    QPointer<QWidget> m_screen;
    QMetaObject::Connection m_listening;
};
