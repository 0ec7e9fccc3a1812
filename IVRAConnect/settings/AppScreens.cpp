/*
 * Turns an app's key into a new widget for that app. One table pairs each key with a factory;
 * screen() runs the factory of the matching row and marks the result with the key, while has()
 * searches the same table without building anything, so the two agree on which keys exist. A key
 * without a row gives a null pointer, which callers have to expect. A new app needs one more row,
 * whose factory must return a widget.
 */
#include "settings/AppScreens.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "documents/DocumentsScreen.h"
#include "notebook/NotebookScreen.h"
#include "settings/IVRAApps.h"
#include "sheets/SheetScreen.h"
#include "show/ShowScreen.h"
#include "viewkit/Theme.h"
#include "viewkit/VaultScreens.h"
#include "writer/WriterScreen.h"

namespace {

using Factory = std::function<QWidget *(SessionStore *session, QWidget *parent)>;

// A page with an app's name alone, in the middle.
QWidget *titleScreen(const QString &key, QWidget *parent)
{
    // Starts as the key, so an app that is not in the list of apps still gets a readable title.
    QString title = key;
    for (const IVRAApp &app : IVRAApps::all())
        if (app.key == key)
            title = app.label;
    auto *screen = new QWidget(parent);
    auto *centre = new QVBoxLayout(screen);
    auto *label = new QLabel(title, screen);
    label->setObjectName(QStringLiteral("appTitle"));
    label->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    // A palette role rather than a fixed colour, so the dimmed text follows a change of theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    centre->addWidget(label, 0, Qt::AlignCenter);
    return screen;
}

struct Row {
    QString key;
    Factory make;
};

const QList<Row> &table()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Row> rows {
        {QStringLiteral("notebook"),
         [](SessionStore *session, QWidget *parent) -> QWidget * { return new NotebookScreen(session, parent); }},
        {QStringLiteral("documents"),
         [](SessionStore *session, QWidget *parent) -> QWidget * { return new DocumentsScreen(session, parent); }},
        {QStringLiteral("vault"),
         [](SessionStore *session, QWidget *parent) -> QWidget * {
             // Without its module (a broken installation) the page says so instead of staying blank.
             if (QWidget *made = VaultScreens::make(session, parent))
                 return made;
             QWidget *screen = titleScreen(QStringLiteral("vault"), parent);
             // Relies on titleScreen() creating exactly one label; a second one there would make
             // this lookup ambiguous.
             screen->findChild<QLabel *>()->setText(QStringLiteral("The vault could not be opened."));
             return screen;
         }},
        {QStringLiteral("writer"),
         [](SessionStore *session, QWidget *parent) -> QWidget * { return new WriterScreen(session, parent); }},
        {QStringLiteral("slides"),
         [](SessionStore *session, QWidget *parent) -> QWidget * { return new ShowScreen(session, parent); }},
        {QStringLiteral("sheets"),
         [](SessionStore *session, QWidget *parent) -> QWidget * { return new SheetScreen(session, parent); }},
    };
    return rows;
}

} // namespace

namespace AppScreens {

QWidget *screen(const QString &key, SessionStore *session, QWidget *parent)
{
    for (const Row &row : table())
        if (row.key == key) {
            // Each call makes another widget, and nothing is cached here. It belongs to `parent`,
            // or to the caller when that is null.
            QWidget *made = row.make(session, parent);
            // Uses the widget unchecked, which is why the vault's factory replaces a null result
            // with a page of its own.
            made->setProperty("appKey", key);
            return made;
        }
    return nullptr;
}

bool has(const QString &key)
{
    // Keys are compared exactly: "vault" is found, "Vault" is not.
    return std::any_of(table().cbegin(), table().cend(), [&](const Row &row) { return row.key == key; });
}

} // namespace AppScreens
