// SettingsView: the tab bar, the pages and the height that follows the selected one.
#include "settings/SettingsView.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <utility>

#include "settings/AboutSettings.h"
#include "settings/AccountSettings.h"
#include "settings/PreferenceTabs.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

// Shows one settings page at a time under a row of tab buttons and keeps the widget exactly as
// tall as that page needs. The constructor registers each tab through addTab, and a click or a
// caller then goes through setCurrentTab, which checks the button, swaps the page and refits the
// size. The stacked widget alone holds which tab is current; the other methods look it up through
// the entries.
const char *const tabNames[] = {"general", "appearance", "notifications", "audioVideo", "account", "about"};

} // namespace

SettingsView::SettingsView(SessionStore *session, AppSettings *settings, ImageCache *images, SettingsHooks hooks,
                           QWidget *parent)
    : QWidget(parent), m_bar(new QWidget(this)), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("settingsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(2);
    // This stretch and the one after the last tab keep the buttons centred in the bar.
    bar->addStretch(1);
    column->addWidget(m_bar);
    column->addWidget(m_pages);

    addTab(Tab::general, QStringLiteral("General"), QStringLiteral("gearshape"), new GeneralSettings(settings));
    addTab(Tab::appearance, QStringLiteral("Appearance"), QStringLiteral("paintpalette"),
           new AppearanceSettings(settings));
    addTab(Tab::notifications, QStringLiteral("Notifications"), QStringLiteral("bell.badge"),
           new NotificationSettings(settings, hooks));
    if (hooks.audioVideo) {
        // Built the first time it is shown: its device lists and check open the media libraries.
        auto *audioVideo = new QWidget;
        audioVideo->setObjectName(QStringLiteral("audioVideoPage"));
        new QVBoxLayout(audioVideo);
        audioVideo->layout()->setContentsMargins(0, 0, 0, 0);
        addTab(Tab::audioVideo, QStringLiteral("Audio and video"), QStringLiteral("video"), audioVideo);
        // While this is set the page is still an empty shell; setCurrentTab calls it on the first
        // visit.
        m_buildAudioVideo = hooks.audioVideo;
    }
    auto *account = new AccountSettings(session, images);
    addTab(Tab::account, QStringLiteral("Account"), QStringLiteral("person.crop.circle"), account);
    addTab(Tab::about, QStringLiteral("About"), QStringLiteral("info.circle"), new AboutSettings(session, hooks));
    bar->addStretch(1);

    // The account rows come and go with the session; the window follows their height.
    connect(account, &AccountSettings::rebuilt, this, [this] {
        // On another tab a refit is not needed, because selecting the account tab measures it
        // afresh.
        if (currentTab() == Tab::account)
            fitToTab();
    });
    // The first page added is already current, so this checks its button and sets the size without
    // emitting currentTabChanged.
    setCurrentTab(Tab::general);
}

void SettingsView::addTab(Tab tab, const QString &title, const QString &symbol, QWidget *page)
{
    auto *button = new QToolButton(m_bar);
    // The names are indexed by the enum's value, so tabNames must keep the order of Tab:
    // audioVideo is 3 and gives "tab.audioVideo".
    button->setObjectName(QStringLiteral("tab.") + QLatin1String(tabNames[int(tab)]));
    button->setText(title);
    Icons::apply(button, symbol);
    button->setIconSize(QSize(22, 22));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setAutoRaise(true);
    button->setMinimumWidth(64);
    static_cast<QBoxLayout *>(m_bar->layout())->addWidget(button);
    m_pages->addWidget(page);
    m_entries << Entry {tab, button, page};
    // Listens to clicked, which setChecked does not emit, so checking the button in setCurrentTab
    // does not lead back here.
    connect(button, &QToolButton::clicked, this, [this, tab] { setCurrentTab(tab); });
}

SettingsView::Tab SettingsView::currentTab() const
{
    for (const Entry &entry : m_entries)
        if (entry.page == m_pages->currentWidget())
            return entry.tab;
    return Tab::general;
}

// A tab that was left out matches no entry, and the call then changes nothing.
void SettingsView::setCurrentTab(Tab tab)
{
    for (const Entry &entry : m_entries) {
        if (entry.tab != tab)
            continue;
        const bool changed = m_pages->currentWidget() != entry.page;
        if (tab == Tab::audioVideo && m_buildAudioVideo) {
            // The builder is emptied before it runs, so the content is built at most once, even if
            // building leads back here or yields null.
            if (QWidget *content = std::exchange(m_buildAudioVideo, nullptr)(entry.page))
                entry.page->layout()->addWidget(content);
        }
        // Needed when the tab is chosen from code; the auto-exclusive buttons uncheck the previous
        // one.
        entry.button->setChecked(true);
        m_pages->setCurrentWidget(entry.page);
        fitToTab();
        // Sent after the refit, so listeners already find the new size.
        if (changed)
            Q_EMIT currentTabChanged();
        return;
    }
}

QWidget *SettingsView::page(Tab tab) const
{
    for (const Entry &entry : m_entries)
        if (entry.tab == tab)
            return entry.page;
    return nullptr;
}

QAbstractButton *SettingsView::tabButton(Tab tab) const
{
    for (const Entry &entry : m_entries)
        if (entry.tab == tab)
            return entry.button;
    return nullptr;
}

// Three tabs and the audio and video tab have set heights; account and about are measured from
// their content, account with a lower limit.
int SettingsView::pageHeight() const
{
    QWidget *page = m_pages->currentWidget();
    switch (currentTab()) {
    case Tab::general:
        return GeneralSettings::height;
    case Tab::appearance:
        return AppearanceSettings::height;
    case Tab::notifications:
        return NotificationSettings::height;
    case Tab::audioVideo:
        return audioVideoHeight;
    case Tab::account:
        return std::max(AccountSettings::minimumHeight, page->sizeHint().height());
    case Tab::about:
        return page->sizeHint().height();
    }
    return 0;
}

// Without a fixed height the stack would take its size from all its pages, not just the visible
// one. The outer size follows from the same pageHeight.
void SettingsView::fitToTab()
{
    m_pages->setFixedHeight(pageHeight());
    setFixedSize(sizeHint());
}

QSize SettingsView::sizeHint() const
{
    return {width, m_bar->sizeHint().height() + pageHeight()};
}

void SettingsView::paintEvent(QPaintEvent *)
{
    // The hairline under the tab bar.
    QPainter painter(this);
    painter.setPen(Theme::separator(palette()));
    // bottom() is the bar's last pixel row, so the line lies within the bar and takes no height
    // from the page; it runs from 0 to 479.
    const int y = m_bar->geometry().bottom();
    painter.drawLine(0, y, width - 1, y);
}
