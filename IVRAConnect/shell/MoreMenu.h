// MoreMenu: the title bar's "More" menu: keeping the window on top, the settings, the text zoom,
// the keyboard shortcuts sheet and the suite's website.
#pragma once

#include <QToolButton>

class AppModel;
class AppSettings;
class QAction;
class QMenu;

class MoreMenu : public QToolButton {
    Q_OBJECT

public:
    MoreMenu(AppModel *model, AppSettings *settings, QWidget *parent = nullptr);

    // The menu the button pulls down; its entries follow the settings as they change.
    QMenu *menu() const { return m_menu; }

    // "Actual size (115%)": the text scale as a whole percentage.
    static QString actualSizeText(double textScale);

private:
    void build();
    void openWebsite();

    AppModel *m_model;
    AppSettings *m_settings;
    QMenu *m_menu;
    QAction *m_pinOnTop = nullptr;
    QAction *m_actualSize = nullptr;
};
