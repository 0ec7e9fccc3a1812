/*
 * Checks how the app catalogue is filtered by held permissions and then grouped under headings for
 * a search query. Results are flattened to app keys or "Title: key key" lines, so a single list
 * comparison covers membership, order and headings together. The table-driven tests take their
 * rows from the function of the same name ending in _data, and QtTest runs the test once per row.
 * Grouping is tried both on the real catalogue and on a hand-made list with cases the catalogue
 * does not contain.
 */
#include <QTest>

#include "settings/IVRAApps.h"
#include "support/TestMain.h"

namespace {

QStringList keys(const QList<IVRAApp> &apps)
{
    QStringList found;
    for (const IVRAApp &app : apps)
        found << app.key;
    return found;
}

// Each group as "Title: key key".
QStringList describe(const QList<IVRAAppGroup> &groups)
{
    QStringList found;
    for (const IVRAAppGroup &group : groups)
        found << group.title + QStringLiteral(": ") + keys(group.apps).join(u' ');
    return found;
}

// The permission and the symbol are the same for every app built here. The list made from them
// goes straight to groups() and is not passed through visible(), so the permission plays no part.
IVRAApp app(const QString &key, const QString &label, std::optional<QString> category)
{
    return {key, label, std::move(category), {QStringLiteral("x.use")}, QStringLiteral("folder")};
}

// Apps outside the catalogue: a heading before "Collaboration", an unknown heading, no heading,
// and a label spelled with a precomposed accent.
QList<IVRAApp> mixed()
{
    // Finance comes first here, while the expected result puts Sales & marketing before it, so a
    // grouping that kept the input order would fail.
    return {
        app("ledger", "Ledger", QStringLiteral("Finance")),
        app("odd", "Odd one", QStringLiteral("Not a heading")),
        app("loose", "Loose", std::nullopt),
        app("cafe", QStringLiteral("Caf\u00e9"), QStringLiteral("Collaboration")),
        app("crm", "Leads", QStringLiteral("Sales & marketing")),
    };
}

} // namespace

class TestIVRAApps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void visibleKeepsCatalogueOrderForHeldPermissions_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("expected");
        // Catalogue order. The expected lists follow it, not the order in which the permissions
        // are held.
        const QStringList everything {"notebook", "documents", "sheets", "writer", "slides", "vault"};
        QTest::newRow("office only") << QStringList {"office.use"} << QStringList {"sheets", "writer", "slides"};
        QTest::newRow("vault only") << QStringList {"vault.use"} << QStringList {"vault"};
        QTest::newRow("none") << QStringList() << QStringList();
        QTest::newRow("unrelated") << QStringList {"messaging.use", "calendar.use"} << QStringList();
        // Permissions are compared with case: neither spelling grants the three apps that
        // "office.use" would.
        QTest::newRow("case differs") << QStringList {"Office.use", "OFFICE.USE"} << QStringList();
        // Holding "office.use" twice must not list its apps twice, and "vault" stays last although
        // its permission comes first.
        QTest::newRow("all, shuffled and repeated")
            << QStringList {"vault.use", "office.use", "documents.use", "notebook.use", "office.use"} << everything;
        QTest::newRow("documents and notebook") << QStringList {"documents.use", "notebook.use"}
                                                << QStringList {"notebook", "documents"};
    }
    void visibleKeepsCatalogueOrderForHeldPermissions()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, expected);
        QCOMPARE(keys(IVRAApps::visible(permissions)), expected);
    }

    void catalogueRowsAreWhatTheTilesShow()
    {
        const QList<IVRAApp> &all = IVRAApps::all();
        QCOMPARE(all.size(), 6);
        const IVRAApp sheets {"sheets", "Sheet", QStringLiteral("Collaboration"), {"office.use"}, "tablecells"};
        const IVRAApp slides {"slides", "Show", QStringLiteral("Collaboration"), {"office.use"}, "play.rectangle"};
        QCOMPARE(all.at(2), sheets);
        QCOMPARE(all.at(4), slides);
        // Equal apps must hash equally, or a QHash or QSet keyed by them would miss entries.
        QCOMPARE(qHash(all.at(2)), qHash(sheets));
        IVRAApp other = sheets;
        // Clearing one optional field is enough to make two apps differ, so equality has to take
        // the category into account.
        other.category = std::nullopt;
        QVERIFY(other != sheets);
        QCOMPARE(IVRAApps::categories().size(), 8);
        QCOMPARE(IVRAApps::categories().first(), QStringLiteral("Sales & marketing"));
        QCOMPARE(IVRAApps::categories().last(), QStringLiteral("Administration"));
    }

    void groupsNarrowByLabelAndCategory_data()
    {
        QTest::addColumn<bool>("catalogue");  // else the mixed list
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // All six catalogue apps share one heading, so an unfiltered catalogue gives exactly one
        // group.
        const QString everything = "Collaboration: notebook documents sheets writer slides vault";
        QTest::newRow("empty") << true << QString() << QStringList {everything};
        QTest::newRow("spaces and tabs") << true << QStringLiteral(" \t  ") << QStringList {everything};
        QTest::newRow("no-break space around") << true << QStringLiteral("\u00a0note\u00a0")
                                               << QStringList {"Collaboration: notebook"};
        QTest::newRow("capitals with spaces") << true << QStringLiteral("  NOTE  ")
                                              << QStringList {"Collaboration: notebook"};
        QTest::newRow("category prefix") << true << QStringLiteral("collab") << QStringList {everything};
        // A query may run from the label over a space into the category. Matching the two fields
        // separately would find nothing here.
        QTest::newRow("label, space, category") << true << QStringLiteral("notebook collab")
                                                << QStringList {"Collaboration: notebook"};
        // The label is "Sheet", so the longer query "sheets" could match only through the key.
        QTest::newRow("key is not searched") << true << QStringLiteral("sheets") << QStringList();
        QTest::newRow("symbol is not searched") << true << QStringLiteral("tablecells") << QStringList();
        QTest::newRow("label in capitals") << true << QStringLiteral("SHEET") << QStringList {"Collaboration: sheets"};
        QTest::newRow("show") << true << QStringLiteral("Show") << QStringList {"Collaboration: slides"};
        // Trimming covers spaces, tabs and no-break spaces but not line breaks, so the newline
        // stays in the query and nothing matches.
        QTest::newRow("line break is kept") << true << QStringLiteral("vault\n") << QStringList();
        QTest::newRow("headings in order, other apps last, unknown heading dropped")
            << false << QString()
            << QStringList {"Sales & marketing: crm", "Finance: ledger", "Collaboration: cafe", "Other apps: loose"};
        // The query is a capital E followed by a combining accent, while the label holds the
        // single character U+00E9. Both case and composition must be evened out before comparing.
        QTest::newRow("decomposed accent matches precomposed")
            << false << QStringLiteral("CAFE\u0301") << QStringList {"Collaboration: cafe"};
        QTest::newRow("no accent folding") << false << QStringLiteral("cafe") << QStringList();
    }
    void groupsNarrowByLabelAndCategory()
    {
        QFETCH(bool, catalogue);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(IVRAApps::groups(catalogue ? IVRAApps::all() : mixed(), query)), expected);
    }

    void noVisibleAppsGiveNoGroup()
    {
        // Without permissions the visible list is empty, and no heading may appear with nothing
        // under it, whether the query is empty, blank or real text.
        for (const QString &query : {QString(), QStringLiteral("note"), QStringLiteral("   ")})
            QVERIFY(IVRAApps::groups(IVRAApps::visible({}), query).isEmpty());
    }
};

IVRA_TEST(TestIVRAApps)
#include "tst_ivraapps.moc"
