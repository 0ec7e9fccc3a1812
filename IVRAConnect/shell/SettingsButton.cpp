// SettingsButton: the shared opener of the settings window.
#include "shell/SettingsButton.h"

#include "viewkit/Icons.h"

namespace {

// Kept as a function-local static, so the opener exists from the first call on, whoever calls
// first, and all the buttons share it.
std::function<void()> &settingsOpener()
{
    static std::function<void()> opener;
    return opener;
}

} // namespace

SettingsButton::SettingsButton(const QString &text, const QString &symbol, QWidget *parent) : QToolButton(parent)
{
    // The gear appears only when both arguments are empty; text without a symbol gives a text-only
    // button.
    const QString shown = symbol.isEmpty() && text.isEmpty() ? QStringLiteral("gearshape") : symbol;
    if (!shown.isEmpty())
        Icons::apply(this, shown);
    if (!text.isEmpty()) {
        setText(text);
        setToolButtonStyle(shown.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    }
    setToolTip(QStringLiteral("Settings"));
    setAccessibleName(text.isEmpty() ? QStringLiteral("Settings") : text);
    // The opener is looked up at the click, so buttons made before setOpener work too.
    connect(this, &QToolButton::clicked, this, [] { openSettings(); });
}

void SettingsButton::setOpener(std::function<void()> opener)
{
    settingsOpener() = std::move(opener);
}

void SettingsButton::openSettings()
{
    if (settingsOpener())
        settingsOpener()();
}
