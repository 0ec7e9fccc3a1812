/*
 * Holds the fixed app catalogue and turns it into what the apps page lists. visible() narrows the
 * catalogue to what the given permissions open; its result has the form that groups() takes, which
 * filters by the search text and sorts the matches under the headings. The written order of apps
 * and headings carries through, since each step walks its list from front to back. The two tables
 * are built on first use and stay constant afterwards.
 */
#include "settings/IVRAApps.h"

#include <QHashFunctions>
#include <QSet>
#include <algorithm>

#include "service/Blanks.h"

// Feeds in the same fields that the defaulted == compares, so equal apps get equal hashes.
// has_value() goes in separately because value_or() makes a missing category and an empty one look
// alike.
size_t qHash(const IVRAApp &app, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, app.key);
    seed = combine(seed, app.label);
    seed = combine(seed, app.category.has_value());
    seed = combine(seed, app.category.value_or(QString()));
    seed = combine(seed, app.permissions);
    return combine(seed, app.symbol);
}

namespace IVRAApps {

namespace {

// Shared by the entries and the heading list, because groups() matches them by exact text.
const QString collaboration = QStringLiteral("Collaboration");

IVRAApp entry(const char *key, const char *label, const char *permission, const char *symbol)
{
    return {QString::fromLatin1(key), QString::fromLatin1(label), collaboration,
            QStringList {QString::fromLatin1(permission)}, QString::fromLatin1(symbol)};
}

// Lower case by the Unicode default mapping, composed, so that canonically equivalent texts
// compare equal.
QString folded(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

} // namespace

const QList<IVRAApp> &all()
{
    static const QList<IVRAApp> apps {
        entry("notebook", "Notebook", "notebook.use", "book.closed"),
        entry("documents", "Documents", "documents.use", "folder"),
        entry("sheets", "Sheet", "office.use", "tablecells"),
        entry("writer", "Writer", "office.use", "doc.richtext"),
        entry("slides", "Show", "office.use", "play.rectangle"),
        entry("vault", "Vault", "vault.use", "lock.rectangle"),
    };
    return apps;
}

const QStringList &categories()
{
    static const QStringList headings {
        QStringLiteral("Sales & marketing"), QStringLiteral("Finance"), collaboration, QStringLiteral("Service"),
        QStringLiteral("People"), QStringLiteral("Projects"), QStringLiteral("Custom solutions"),
        QStringLiteral("Administration"),
    };
    return headings;
}

QList<IVRAApp> visible(const QStringList &permissions)
{
    const QSet<QString> held(permissions.cbegin(), permissions.cend());
    QList<IVRAApp> apps;
    for (const IVRAApp &app : all()) {
        // An app with no permissions listed stays hidden, as any_of over an empty list is false.
        const bool open = std::any_of(app.permissions.cbegin(), app.permissions.cend(),
                                      [&](const QString &permission) { return held.contains(permission); });
        if (open)
            apps << app;
    }
    return apps;
}

QString trimmedQuery(const QString &query)
{
    return Blanks::trimmedUnicodeSpaces(query);
}

QList<IVRAAppGroup> groups(const QList<IVRAApp> &apps, const QString &query)
{
    const QString needle = folded(trimmedQuery(query));
    QList<IVRAApp> matching;
    for (const IVRAApp &app : apps) {
        // The joined text lets a query run across the space: "sheet c" finds "sheet
        // collaboration".
        const QString text = folded(app.label + u' ' + app.category.value_or(QString()));
        if (needle.isEmpty() || text.contains(needle))
            matching << app;
    }

    QList<IVRAAppGroup> found;
    // Called with nullopt it gathers just the apps without a category, as an empty optional equals
    // only another empty one.
    const auto collect = [&](const QString &title, const std::optional<QString> &category) {
        IVRAAppGroup group {title, {}};
        for (const IVRAApp &app : matching)
            if (app.category == category)
                group.apps << app;
        if (!group.apps.isEmpty())
            found << group;
    };
    for (const QString &heading : categories())
        collect(heading, heading);
    collect(otherApps, std::nullopt);
    return found;
}

} // namespace IVRAApps
