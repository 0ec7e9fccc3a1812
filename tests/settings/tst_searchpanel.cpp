/*
 * Checks what the search panel shows and how the pointer and keys act on it, with a real window
 * over the controlled search rig. The tests change the model and read the panel's widgets, or send
 * events to the widgets and read the model and the recorded navigation. Local chats show without
 * advancing the timers, whereas people, messages and server errors need a finished search. Checks
 * use QTRY where an effect may arrive through the event loop.
 */
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "SearchRig.h"
#include "settings/SearchPanel.h"
#include "support/TestMain.h"
#include "viewkit/CountBadge.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ImageCache.h"
#include "viewkit/ProgressSpinner.h"

namespace {

// A panel on screen over a search rig.
struct PanelRig : SearchRig {
    explicit PanelRig(const QList<Conversation> &conversations = {}) : SearchRig(conversations)
    {
        // The search is opened before the panel is built, so the panel starts from an open model.
        search.setOpen(true);
        panel = std::make_unique<SearchPanel>(&search, chat.store.get(), &images);
        panel->show();
        // Visibility checks and pointer events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }

    // Finds a row by its prefixed result id, such as "c-c1". It gives null when there is no such
    // row, so a test that uses the result directly must ask for one that is shown.
    SearchResultRow *row(const QString &id) const
    {
        for (SearchResultRow *row : panel->rows())
            if (row->result().id() == id)
                return row;
        return nullptr;
    }

    // Declared before the panel, which holds a pointer to it: members are destroyed in reverse
    // order, so the cache outlives the panel.
    ImageCache images;
    std::unique_ptr<SearchPanel> panel;
};

// A null widget counts as not shown, so lines that the panel leaves out and lines that it hides
// can be tested alike.
bool shown(QWidget *widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

} // namespace

class TestSearchPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyTextShowsOnlyTheHint()
    {
        PanelRig rig;
        // Blank but not empty: the hint depends on the trimmed text.
        rig.search.setQuery("  \t");
        QVERIFY(shown(rig.panel->emptyHint()));
        QCOMPARE(rig.panel->emptyHint()->text(), "Search for people, chats and messages.");
        QVERIFY(!shown(rig.panel->scrollArea()));
        QVERIFY(!shown(rig.panel->spinner()));
        QCOMPARE(rig.panel->keyHint()->text(), QString::fromUtf8("↑ ↓ to move, Return to open, Esc to close"));
        // Its width whatever it holds, so the host never squeezes it.
        QCOMPARE(rig.panel->sizeHint().width(), SearchPanel::panelWidth + 36);
        QCOMPARE(rig.panel->width(), SearchPanel::panelWidth + 36);
    }

    void loadingNoMatchAndError()
    {
        PanelRig rig;
        rig.chat.fail("GET /messaging/directory", 500);
        // Waiting for the server: no no-match line yet, and the spinner turns.
        rig.search.setQuery(" zzz ");
        QVERIFY(shown(rig.panel->scrollArea()));
        // The pause has not run out yet, so saying that nothing matches would be too early.
        QVERIFY(!rig.panel->noMatchLine());
        QVERIFY(shown(rig.panel->spinner()));
        rig.chat.timers->advance(SearchModel::delay);
        QTRY_VERIFY(!rig.search.loading());
        QVERIFY(!shown(rig.panel->spinner()));
        // Both lines, in order, the query as typed.
        QVERIFY(rig.panel->noMatchLine());
        // The spaces round "zzz" are shown although they are trimmed for the search.
        QCOMPARE(rig.panel->noMatchLine()->text(), QString::fromUtf8("Nothing matches “ zzz ”."));
        QVERIFY(rig.panel->errorLine());
        QCOMPARE(rig.panel->errorLine()->text(), "Refused by the server.");
        // Both lines can show together, and their y positions give the order on screen.
        QVERIFY(rig.panel->noMatchLine()->y() < rig.panel->errorLine()->y());
        QVERIFY(rig.panel->headings().isEmpty());
    }

    void rowsOfEachKind()
    {
        PanelRig rig({searchConversation("c1", "grace-fans", ConversationKind::channel, 3),
                      searchConversation("c2", "Grace Hopper", ConversationKind::direct)});
        rig.people = [](const QString &) {
            // This reply ignores the query, and Ines Costa still gets a row: the panel shows what
            // the server returned without matching the names again.
            return QList {searchPerson("user-grace", "Grace Hopper"), searchPerson("user-ines", "Ines Costa", "guest")};
        };
        rig.messages = [](const QString &) { return QList {chatMessage("m1", 1, "user-grace", "c1")}; };
        rig.find("grace");
        QCOMPARE(rig.panel->headings(), (QStringList {"PEOPLE", "CHATS", "MESSAGES"}));
        // Two people, two chats and one message.
        QCOMPARE(rig.panel->rows().size(), 5);

        // Staff shows no kind; another kind is capitalised.
        QVERIFY(!rig.row("p-user-grace")->findChild<QLabel *>("kind"));
        QCOMPARE(rig.row("p-user-ines")->findChild<QLabel *>("kind")->text(), "Guest");
        // A channel shows its title; only unread conversations have a badge.
        QCOMPARE(rig.row("c-c1")->findChild<QLabel *>("title")->text(), "#grace-fans");
        QCOMPARE(rig.row("c-c1")->findChild<CountBadge *>()->count(), 3);
        QVERIFY(!rig.row("c-c2")->findChild<CountBadge *>());
        // The message names its conversation by id; the "#" title in front comes from the stored
        // channel c1.
        QVERIFY(rig.row("m-m1")->accessibleName().startsWith("#grace-fans, "));
    }

    void pointerAndKeysSelectAndOpen()
    {
        PanelRig rig({searchConversation("c1", "Plan A"), searchConversation("c2", "Plan B"),
                      searchConversation("c3", "Plan C")});
        rig.search.setQuery("plan");
        // The three rows are there without advancing the timers, because chats are matched
        // locally.
        QCOMPARE(rig.panel->rows().size(), 3);
        QVERIFY(rig.panel->rows().first()->isSelected());
        // The pointer over the third row selects it; Return opens it.
        QTest::mouseMove(rig.panel->rows().at(2), QPoint(20, 5));
        // Selecting by pointer goes through the event loop, hence the wait.
        QTRY_COMPARE(rig.search.selected(), 2);
        QVERIFY(rig.panel->rows().at(2)->isSelected());
        QVERIFY(!rig.panel->rows().first()->isSelected());
        rig.search.handle(SearchField::Command::enter);
        QCOMPARE(rig.navigation.went, QStringList {"c3"});

        // A click opens its row (the panel may go with it).
        rig.search.setQuery("plan");
        // The rows are fetched from the panel again, since a new query may have replaced the
        // earlier ones.
        QTest::mouseClick(rig.panel->rows().at(1), Qt::LeftButton);
        QTRY_COMPARE(rig.navigation.went, (QStringList {"c3", "c2"}));
        QVERIFY(!rig.search.isOpen());

        // Escape in the panel closes the search.
        rig.search.setQuery("plan");
        // The key goes to the panel widget and not to the model's handle(), so this covers the
        // panel's own key handling.
        QTest::keyClick(rig.panel.get(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.search.isOpen());
        QCOMPARE(rig.search.query(), "");
    }

    void selectionStaysInView()
    {
        QList<Conversation> conversations;
        // Six chats, six people and twelve messages make 24 rows, enough to reach the list's
        // maximum height and need scrolling.
        for (int i = 0; i < 6; ++i)
            conversations << searchConversation(QStringLiteral("c%1").arg(i), QStringLiteral("Plan %1").arg(i));
        PanelRig rig(conversations);
        rig.people = [](const QString &) {
            QList<DirectoryPerson> people;
            for (int i = 0; i < 6; ++i)
                people << searchPerson(QStringLiteral("user-%1").arg(i), QStringLiteral("Planner %1").arg(i));
            return people;
        };
        rig.messages = [](const QString &) {
            QList<Message> found;
            for (int i = 0; i < 12; ++i)
                found << chatMessage(QStringLiteral("m%1").arg(i), i + 1);
            return found;
        };
        rig.find("plan");
        QCOMPARE(rig.panel->rows().size(), 24);
        QScrollArea *scroll = rig.panel->scrollArea();
        QCOMPARE(scroll->height(), SearchPanel::maximumListHeight);
        // Maps the row into viewport coordinates and asks for the whole of it to be inside; a row
        // that is partly cut off does not count.
        const auto visible = [scroll](QWidget *row) {
            const QRect inViewport(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
            return scroll->viewport()->rect().contains(inViewport);
        };
        // Up from the top wraps to index 23, the largest jump possible, which forces the list to
        // scroll down.
        rig.search.handle(SearchField::Command::up);
        QCOMPARE(rig.search.selected(), 23);
        QTRY_VERIFY(visible(rig.panel->rows().last()));
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        rig.search.handle(SearchField::Command::down);
        QCOMPARE(rig.search.selected(), 0);
        // Wrapping forward to index 0 must scroll all the way back as well.
        QTRY_VERIFY(visible(rig.panel->rows().first()));
    }
};

IVRA_TEST(TestSearchPanel)
#include "tst_searchpanel.moc"
