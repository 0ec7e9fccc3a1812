// MoreMenu: entries and their effects.
#include "shell/MoreMenu.h"

#include <QMenu>
#include <cmath>

#include "session/SessionStore.h"
#include "shell/AppModel.h"
#include "session/AppSettings.h"
#include "viewkit/Icons.h"
#include "shell/SettingsButton.h"

// Provides a button whose click pops up a menu that is built once and kept. Its entries act on the
// settings, on the navigation or on the settings window, and hold no state of their own. The check
// mark and the percentage follow the signals of the settings, so changes made elsewhere show here
// too.
MoreMenu::MoreMenu(AppModel *model, AppSettings *settings, QWidget *parent)
    : QToolButton(parent), m_model(model), m_settings(settings), m_menu(new QMenu(this))
{
    Icons::apply(this, QStringLiteral("ellipsis.circle"));
    setAutoRaise(true);
    setToolTip(QStringLiteral("More"));
    setAccessibleName(QStringLiteral("More"));
    // A pull-down without an arrow: the menu opens under the button on a click, its right edge
    // under the button's, as the button sits at the window's trailing end.
    connect(this, &QToolButton::clicked, this,
            [this] { m_menu->popup(mapToGlobal(QPoint(width() - m_menu->sizeHint().width(), height()))); });
    build();
}

QString MoreMenu::actualSizeText(double textScale)
{
    // Rounding matters because 1.15 * 100 comes out just under 115 in floating point and
    // truncation would show 114. The second percent sign is plain text that arg() leaves alone.
    return QStringLiteral("Actual size (%1%)").arg(qRound64(textScale * 100));
}

void MoreMenu::build()
{
    m_pinOnTop = m_menu->addAction(QStringLiteral("Keep window on top"));
    m_pinOnTop->setCheckable(true);
    m_pinOnTop->setChecked(m_settings->pinOnTop());
    // triggered is emitted for the user's choice but not for setChecked(), so the connection back
    // from the settings on the next line cannot start a loop.
    connect(m_pinOnTop, &QAction::triggered, m_settings, &AppSettings::setPinOnTop);
    connect(m_settings, &AppSettings::pinOnTopChanged, m_pinOnTop, &QAction::setChecked);

    connect(m_menu->addAction(QStringLiteral("Settings…")), &QAction::triggered, this,
            [] { SettingsButton::openSettings(); });
    m_menu->addSeparator();

    connect(m_menu->addAction(QStringLiteral("Zoom in")), &QAction::triggered, m_settings,
            [this] { m_settings->zoom(1); });
    connect(m_menu->addAction(QStringLiteral("Zoom out")), &QAction::triggered, m_settings,
            [this] { m_settings->zoom(-1); });
    // The first text is read from the settings directly, since textScaleChanged reports only later
    // changes. Choosing the entry sets the scale to 1.0, whatever percentage it shows.
    m_actualSize = m_menu->addAction(actualSizeText(m_settings->textScale()));
    connect(m_actualSize, &QAction::triggered, m_settings, [this] { m_settings->setTextScale(1.0); });
    connect(m_settings, &AppSettings::textScaleChanged, m_actualSize,
            [this](double scale) { m_actualSize->setText(actualSizeText(scale)); });
    m_menu->addSeparator();

    connect(m_menu->addAction(QStringLiteral("Keyboard shortcuts")), &QAction::triggered, m_model,
            [this] { m_model->navigation()->setShowShortcuts(true); });
    connect(m_menu->addAction(QStringLiteral("Open IVRA in the browser")), &QAction::triggered, this,
            &MoreMenu::openWebsite);
}

void MoreMenu::openWebsite()
{
    // The root page of the service's host, as the session's client resolves "/".
    m_model->navigation()->openInBrowser(m_model->session()->url(QStringLiteral("/")));
}
