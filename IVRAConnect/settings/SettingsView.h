// SettingsView: the settings window's content: a bar of tabs (General, Appearance,
// Notifications, Audio and video when installed, Account, About) over the selected tab. It is 480
// wide; its height follows the selected tab.
#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "settings/SettingsHooks.h"

class AppSettings;
class ImageCache;
class QAbstractButton;
class QStackedWidget;
class SessionStore;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    enum class Tab { general, appearance, notifications, audioVideo, account, about };

    static constexpr int width = 480;
    static constexpr int audioVideoHeight = 460;

    SettingsView(SessionStore *session, AppSettings *settings, ImageCache *images, SettingsHooks hooks,
                 QWidget *parent = nullptr);

    Tab currentTab() const;
    void setCurrentTab(Tab tab);
    // The content of a tab; null for a tab that is left out. The audio and video tab's content is
    // built into it the first time the tab is selected.
    QWidget *page(Tab tab) const;
    // The tab's button in the bar; null for a tab that is left out.
    QAbstractButton *tabButton(Tab tab) const;
    // The height the selected tab's content takes.
    int pageHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void currentTabChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Entry {
        Tab tab;
        QAbstractButton *button;
        QWidget *page;
    };
    void addTab(Tab tab, const QString &title, const QString &symbol, QWidget *page);
    void fitToTab();

    QWidget *m_bar;
    QStackedWidget *m_pages;
    QList<Entry> m_entries;
    // Builds the audio and video tab's content for its page; none once built.
    std::function<QWidget *(QWidget *parent)> m_buildAudioVideo;
};
