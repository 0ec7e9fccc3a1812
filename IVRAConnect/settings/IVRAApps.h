// IVRAApps: the suite's apps compiled into the program, which of them the signed-in user may see,
// and how the apps page narrows them by a search text and groups them under headings.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One app of the suite.
struct IVRAApp {
    QString key;                      // also the key of the app's screen
    QString label;                    // the name on its tile
    std::optional<QString> category;  // its heading; none: "Other apps"
    QStringList permissions;          // any one of them makes the app visible
    QString symbol;                   // the symbol drawn on its tile

    friend bool operator==(const IVRAApp &, const IVRAApp &) = default;
};

size_t qHash(const IVRAApp &app, size_t seed = 0);

// A heading of the apps page with its apps.
struct IVRAAppGroup {
    QString title;
    QList<IVRAApp> apps;

    friend bool operator==(const IVRAAppGroup &, const IVRAAppGroup &) = default;
};

namespace IVRAApps {

// The catalogue, in the order the page lists it.
const QList<IVRAApp> &all();
// The headings, in order; apps without a category come after them under "Other apps".
const QStringList &categories();
inline const QString otherApps = QStringLiteral("Other apps");

// The catalogue's apps that any of these organization permissions opens, in catalogue order.
QList<IVRAApp> visible(const QStringList &permissions);
// The apps whose label and category contain the trimmed, lower-cased query, under their
// headings in heading order; no empty group. An app whose category is no heading is left out.
QList<IVRAAppGroup> groups(const QList<IVRAApp> &apps, const QString &query);

// The query without the spaces and tabs around it (line breaks stay).
QString trimmedQuery(const QString &query);

} // namespace IVRAApps
