/*
 * Tests the member list of the conversation details panel and the search that adds people to it.
 * Some tests call the static helpers for order, title and candidates directly; the others build a
 * PanelRig, prepare server answers, act on a row, button or query and wait until the panel shows
 * the result. Rows and title follow the conversation record that the server sends back, so an
 * answer prepared for a change must hold the complete new record, count included. The search runs
 * on manual timers and sends nothing until a test advances them by 200 ms.
 */
#include <QAccessible>
#include <QApplication>
#include <QAccessibleActionInterface>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "PanelRig.h"
#include "chat/AddPeople.h"
#include "chat/MemberRow.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/SearchField.h"

using namespace std::chrono_literals;

namespace {

// The user id is built from the name as given, so "eve" and "Eve" are different people.
ConversationMember memberOf(const QString &name, const QString &role = "member")
{
    ConversationMember m = chatMember("user-" + name, name);
    m.role = role;
    return m;
}

QStringList memberNames(const QList<ConversationMember> &members)
{
    QStringList list;
    for (const ConversationMember &m : members)
        list << m.name;
    return list;
}

DirectoryPerson directoryPerson(const QString &id, const QString &kind = "staff")
{
    return DirectoryPerson {id, "Person " + id, kind};
}

QByteArray directoryJson(const QList<DirectoryPerson> &people)
{
    return JSON::serialize(JSON::write(people));
}

// Finds a row by user id and passes over hidden ones, so a row that has been taken off display
// does not count. Returns null when there is none. isHidden() asks whether the row itself was
// hidden, not whether the whole window is on screen.
MemberRow *rowOf(const PanelRig &rig, const QString &userId)
{
    for (MemberRow *row : rig.panel->findChildren<MemberRow *>())
        if (row->member().userId == userId && !row->isHidden())
            return row;
    return nullptr;
}

// Lists the ids in the order findChildren() meets the rows, which the tests take as the order on
// display.
QStringList shownRows(const PanelRig &rig)
{
    QStringList ids;
    for (MemberRow *row : rig.panel->findChildren<MemberRow *>())
        if (!row->isHidden())
            ids << row->member().userId;
    return ids;
}

// Sends the enter event straight to the row, so no real pointer is needed and the effect is there
// when the call returns.
void hover(QWidget *row)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
}

// An empty list means either that the row offers no actions or that it has no action interface;
// the tests treat both as nothing offered.
QStringList accessibleActions(QWidget *row)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
    return accessible && accessible->actionInterface() ? accessible->actionInterface()->actionNames() : QStringList();
}

QStringList candidateIds(const QList<DirectoryPerson> &people)
{
    QStringList ids;
    for (const DirectoryPerson &p : people)
        ids << p.userId;
    return ids;
}

// Opens the add-people search of an administrator's panel.
AddPeople *openAdding(PanelRig &rig)
{
    // The button is a toggle: with the search already open, this click would close it and the
    // function would return null.
    rig.find<QToolButton>("addToggle")->click();
    return rig.panel->addPeople();
}

} // namespace

class TestMembers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QList<ConversationMember>>("members");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("owners first, then by lower-cased name")
            << QList<ConversationMember> {memberOf("bob"), memberOf("alice"), memberOf("Carol", "owner")}
            << QStringList {"Carol", "alice", "bob"};
        // An owner comes before a plain member whatever the names: "zed" stands ahead of "Ann".
        QTest::newRow("several owners sorted too")
            << QList<ConversationMember> {memberOf("zed", "owner"), memberOf("Ann"), memberOf("Max", "owner")}
            << QStringList {"Max", "zed", "Ann"};
        // All three compare as "eve", so only a stable sort leaves them as they came.
        QTest::newRow("names equal but for case keep the record's order")
            << QList<ConversationMember> {memberOf("eve"), memberOf("Eve"), memberOf("EVE")}
            << QStringList {"eve", "Eve", "EVE"};
        QTest::newRow("none") << QList<ConversationMember> {} << QStringList {};
    }

    void order()
    {
        QFETCH(QList<ConversationMember>, members);
        Conversation conversation = chatConversation("c1");
        conversation.members = members;
        QTEST(memberNames(DetailsPanel::members(conversation)), "expected");
    }

    void countTitle()
    {
        // The singular is for exactly one; zero takes the plural.
        QCOMPARE(DetailsPanel::membersTitle(0), QString("0 MEMBERS"));
        QCOMPARE(DetailsPanel::membersTitle(1), QString("1 MEMBER"));
        QCOMPARE(DetailsPanel::membersTitle(2), QString("2 MEMBERS"));
        // The count is the record's, not the number of rows.
        Conversation conversation = panelConversation();
        // The record claims one member while listing three, so the title and the rows can be told
        // apart.
        conversation.memberCount = 1;
        PanelRig rig(conversation);
        QCOMPARE(rig.find<QLabel>("membersTitle")->text(), QString("1 MEMBER"));
        QCOMPARE(shownRows(rig), (QStringList {"user-carol", "user-ada", "user-bob"}));
    }

    void rowsOfAnAdministrator()
    {
        // Ada is the user here. She sorts after the owner Carol, so her own entry does not carry
        // the owner role, and yet she gets the controls on other people's rows.
        PanelRig rig(panelConversation());
        MemberRow *me = rowOf(rig, "user-ada");
        MemberRow *carol = rowOf(rig, "user-carol");
        MemberRow *bob = rowOf(rig, "user-bob");
        QVERIFY(me && carol && bob);
        QVERIFY(me->findChild<QLabel *>("you"));
        QVERIFY(!bob->findChild<QLabel *>("you"));
        QVERIFY(carol->findChild<QLabel *>("adminMark"));
        QVERIFY(!bob->findChild<QLabel *>("adminMark"));

        // Own row: nothing on hover, in the menu or for accessibility.
        hover(me);
        QVERIFY(me->actions().isEmpty());
        QVERIFY(me->findChildren<QToolButton *>().isEmpty());
        QVERIFY(accessibleActions(me).isEmpty());

        // Others' rows: the buttons show on hover only.
        auto *carolRole = carol->findChild<QToolButton *>("roleButton");
        auto *carolRemove = carol->findChild<QToolButton *>("removeButton");
        QVERIFY(!carolRole->isVisible());
        hover(carol);
        QVERIFY(carolRole->isVisible() && carolRemove->isVisible());
        // Symbol and text name what a click would do, not the present role: Carol is an admin, so
        // hers takes the role away, while bob's gives it.
        QCOMPARE(carolRole->property("symbol").toString(), QString("shield.slash"));
        QCOMPARE(carolRole->toolTip(), QString("Remove Carol as admin"));
        QCOMPARE(carolRemove->property("symbol").toString(), QString("person.badge.minus"));
        QCOMPARE(carolRemove->toolTip(), QString("Remove Carol"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(carol, &leave);
        QVERIFY(!carolRole->isVisible());
        // The pointer has left the row by now; accessible actions do not depend on hovering.
        QCOMPARE(accessibleActions(carol), (QStringList {"Remove as admin", "Remove from conversation"}));
        hover(bob);
        QCOMPARE(bob->findChild<QToolButton *>("roleButton")->property("symbol").toString(), QString("checkmark.shield"));
        QCOMPARE(bob->findChild<QToolButton *>("roleButton")->toolTip(), QString("Make bob an admin"));
        QCOMPARE(accessibleActions(bob), (QStringList {"Make admin", "Remove from conversation"}));
    }

    void rowsOfAMember()
    {
        // The second argument makes a conversation this user may not administer. Both an owner's
        // row and a plain member's row are checked, since neither may offer anything.
        PanelRig rig(panelConversation(ConversationKind::group, false));
        QVERIFY(!rig.shown("addToggle"));
        for (const QString id : {"user-carol", "user-bob"}) {
            MemberRow *row = rowOf(rig, id);
            hover(row);
            QVERIFY(row->findChildren<QToolButton *>().isEmpty());
            QVERIFY(row->actions().isEmpty());
            QVERIFY(accessibleActions(row).isEmpty());
        }
    }

    void togglingAdmin()
    {
        PanelRig rig(panelConversation());
        // The server answers a role change with the whole conversation. Index 1 is Carol and index
        // 2 is bob.
        Conversation demoted = panelConversation();
        (*demoted.members)[1].role = "member";
        rig.answer("PATCH /messaging/conversations/c1/members/user-carol", demoted);
        // Built from a fresh record, so Carol is an owner again in this second answer.
        Conversation promoted = panelConversation();
        (*promoted.members)[2].role = "owner";
        rig.answer("PATCH /messaging/conversations/c1/members/user-bob", promoted);

        // An owner's row removes the role, through the accessible action.
        MemberRow *carol = rowOf(rig, "user-carol");
        // The action is called by its name, which depends on the role: it is "Remove as admin"
        // only while Carol is an owner.
        QAccessible::queryAccessibleInterface(carol)->actionInterface()->doAction("Remove as admin");
        QTRY_COMPARE(rig.h.countOf("PATCH /messaging/conversations/c1/members/user-carol"), 1);
        QCOMPARE(rig.h.bodyOf("PATCH /messaging/conversations/c1/members/user-carol"), QJsonObject({{"role", "member"}}));
        // With no owner left, the names alone decide the order: ada, bob, carol.
        QTRY_COMPARE(shownRows(rig), (QStringList {"user-ada", "user-bob", "user-carol"}));

        // A member's row makes them one, through the hover button.
        MemberRow *bob = rowOf(rig, "user-bob");
        hover(bob);
        bob->findChild<QToolButton *>("roleButton")->click();
        QTRY_COMPARE(rig.h.countOf("PATCH /messaging/conversations/c1/members/user-bob"), 1);
        QCOMPARE(rig.h.bodyOf("PATCH /messaging/conversations/c1/members/user-bob"), QJsonObject({{"role", "owner"}}));
        // The answer names two owners, bob and Carol, who sort ahead of ada. Carol's return to the
        // top shows that the rows follow the server's record rather than a local edit of the role.
        QTRY_COMPARE(shownRows(rig), (QStringList {"user-bob", "user-carol", "user-ada"}));
        QCOMPARE(rig.h.store->details().value("c1"), promoted);
    }

    void removing()
    {
        PanelRig rig(panelConversation());
        Conversation without = panelConversation();
        // Bob is the last of the three. The count is lowered separately because the title reads it
        // and not the length of the list.
        without.members->removeLast();
        without.memberCount = 2;
        // Unlike a role change, a removal answers without a conversation, so the new record has to
        // be fetched by the GET prepared next.
        rig.h.on("DELETE /messaging/conversations/c1/members/user-bob", QByteArray("null"));
        rig.answer("GET /messaging/conversations/c1", without);

        rowOf(rig, "user-bob")->trigger(MemberRow::Action::remove);
        QTRY_COMPARE(shownRows(rig), (QStringList {"user-carol", "user-ada"}));
        const QStringList sent = rig.h.sentRequests();
        const qsizetype removal = sent.indexOf("DELETE /messaging/conversations/c1/members/user-bob");
        QVERIFY(removal >= 0);
        // indexOf() finds the first match, so this shows both that the record is read straight
        // after the removal and that it was not read earlier.
        QCOMPARE(sent.indexOf("GET /messaging/conversations/c1"), removal + 1);
        QCOMPARE(rig.find<QLabel>("membersTitle")->text(), QString("2 MEMBERS"));
        QCOMPARE(rig.panel->error(), std::nullopt);
    }

    void removedButNotReadAgain()
    {
        PanelRig rig(panelConversation());
        // The removal itself goes through and only the reading afterwards fails.
        rig.h.fail("GET /messaging/conversations/c1", 503);
        rowOf(rig, "user-bob")->trigger(MemberRow::Action::remove);
        QTRY_COMPARE(rig.panel->error(), std::optional<QString>("Refused by the server."));
        QCOMPARE(rig.h.countOf("DELETE /messaging/conversations/c1/members/user-bob"), 1);
        // Bob stays listed although he was removed: without a new record the rows keep showing the
        // old one, beside the error.
        QCOMPARE(shownRows(rig), (QStringList {"user-carol", "user-ada", "user-bob"}));
    }

    void candidates_data()
    {
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<QList<DirectoryPerson>>("people");
        QTest::addColumn<QStringList>("expected");

        // One person for each reason to be kept or dropped: bob is staff but already a member, x2
        // is staff and new, x1 and x3 are new but not staff.
        const QList<DirectoryPerson> mixed {directoryPerson("user-bob"), directoryPerson("x1", "guest"), directoryPerson("x2"),
                                            directoryPerson("x3", "contractor")};
        QTest::newRow("group: every kind, members left out")
            << ConversationKind::group << mixed << QStringList {"x1", "x2", "x3"};
        // Bob is staff too, but his membership still rules him out, which leaves x2.
        QTest::newRow("channel: staff only") << ConversationKind::channel << mixed << QStringList {"x2"};
        QList<DirectoryPerson> many;
        // Ten people, none of them a member, so only the limit can shorten the list: p9 and p10
        // fall away.
        for (int i = 1; i <= 10; ++i)
            many << directoryPerson(QString("p%1").arg(i));
        QTest::newRow("at most eight, in the directory's order")
            << ConversationKind::group << many << QStringList {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
    }

    void candidates()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(QList<DirectoryPerson>, people);
        // The outcome depends on the members of panelConversation(), of whom user-bob is the one
        // that appears in the mixed list.
        QTEST(candidateIds(AddPeople::candidates(people, panelConversation(kind))), "expected");
    }

    void searchWaitsForTheTyping()
    {
        PanelRig rig(panelConversation());
        rig.h.on("GET /messaging/directory", directoryJson({directoryPerson("x1")}));
        AddPeople *adding = openAdding(rig);
        QVERIFY(adding && adding->isVisible());
        QCOMPARE(rig.find<QToolButton>("addToggle")->property("symbol").toString(), QString("xmark"));
        QCOMPARE(rig.find<QToolButton>("addToggle")->toolTip(), QString("Done adding people"));
        QCOMPARE(rig.find<QLineEdit>("peopleSearch")->placeholderText(), QString("Search people to add"));

        // The first search, for the empty query, goes without "q" after 200 ms.
        rig.h.timers->advance(199ms);
        QCOMPARE(rig.h.countOf("GET /messaging/directory"), 0);
        rig.h.timers->advance(1ms);
        QCOMPARE(rig.h.sentRequests().filter("directory"), QStringList {"GET /messaging/directory"});
        QTRY_COMPARE(adding->people().size(), 1);

        // Typing within 200 ms sends one request, for the final text, exactly as typed.
        adding->setQuery("g");
        // Each change restarts the pause: "g" at 0, "gr" at 100 and "gr " at 250 ms, so the one
        // request leaves at 450 ms. The blank at the end of the text is sent too.
        rig.h.timers->advance(100ms);
        adding->setQuery("gr");
        rig.h.timers->advance(150ms);
        adding->setQuery("gr ");
        rig.h.timers->advance(200ms);
        QCOMPARE(rig.h.sentRequests().filter("directory"),
                 (QStringList {"GET /messaging/directory", "GET /messaging/directory?q=gr "}));

        // Closing drops the search with what it found; a search still waiting goes with it.
        adding->setQuery("grace");
        rig.find<QToolButton>("addToggle")->click();
        QVERIFY(!rig.panel->addPeople());
        // Far longer than the pause, so a search for "grace" that had survived the closing would
        // show as a third request.
        rig.h.timers->advance(1s);
        QCOMPARE(rig.h.sentRequests().filter("directory").size(), 2);
        openAdding(rig);
        QCOMPARE(rig.panel->addPeople()->query(), QString());
    }

    void addingAPerson()
    {
        PanelRig rig(panelConversation());
        // The directory returns three people, but bob is already a member, so two candidates are
        // offered.
        rig.h.on("GET /messaging/directory", directoryJson({directoryPerson("user-bob"), directoryPerson("x1"), directoryPerson("x2")}));
        Conversation added = panelConversation();
        // The answer to the addition is the full record with x1 as the fourth member.
        added.members->append(chatMember("x1", "Person x1"));
        added.memberCount = 4;
        rig.answer("POST /messaging/conversations/c1/members", added);
        AddPeople *adding = openAdding(rig);
        rig.h.timers->advance(200ms);
        QTRY_COMPARE(adding->findChildren<QPushButton *>("candidate").size(), 2);
        QPushButton *first = adding->findChildren<QPushButton *>("candidate").first();
        QCOMPARE(first->accessibleName(), QString("Add Person x1"));

        first->click();
        QTRY_COMPARE(rig.h.store->details().value("c1").memberCount, 4);
        // The request takes a list of ids, even for a single person.
        QCOMPARE(rig.h.bodyOf("POST /messaging/conversations/c1/members"), QJsonObject({{"userIds", QJsonArray {"x1"}}}));
        // The new member drops out of the candidates and joins the rows.
        QTRY_COMPARE(adding->findChildren<QPushButton *>("candidate").size(), 1);
        QVERIFY(rowOf(rig, "x1"));
        QCOMPARE(rig.find<QLabel>("membersTitle")->text(), QString("4 MEMBERS"));

        // A refused addition shows in the search's own line; the results stay.
        rig.h.fail("POST /messaging/conversations/c1/members", 403);
        adding->findChildren<QPushButton *>("candidate").first()->click();
        QTRY_COMPARE(adding->error(), std::optional<QString>("Refused by the server."));
        QVERIFY(adding->findChild<ErrorText *>("addError")->isVisible());
        QCOMPARE(adding->findChildren<QPushButton *>("candidate").size(), 1);
        // The refusal belongs to the search alone; the panel's own error line stays empty.
        QCOMPARE(rig.panel->error(), std::nullopt);
    }

    // Adding from the keyboard keeps it in the panel: on the next candidate, then in the search.
    void theKeyboardStaysAfterAdding()
    {
        PanelRig rig(panelConversation());
        // A widget has keyboard focus only in an active window, so the focus checks below need
        // this wait first.
        QApplication::setActiveWindow(&rig.host);
        QVERIFY(QTest::qWaitForWindowActive(&rig.host));
        rig.h.on("GET /messaging/directory", directoryJson({directoryPerson("x1"), directoryPerson("x2")}));
        Conversation added = panelConversation();
        added.members->append(chatMember("x1", "Person x1"));
        added.memberCount = 4;
        rig.answer("POST /messaging/conversations/c1/members", added);
        AddPeople *adding = openAdding(rig);
        rig.h.timers->advance(200ms);
        // Asks afresh on every call and counts visible buttons only, because the set of candidates
        // changes with each addition.
        const auto candidates = [adding] {
            QList<QPushButton *> shown;
            for (QPushButton *button : adding->findChildren<QPushButton *>("candidate"))
                if (button->isVisible())
                    shown << button;
            return shown;
        };
        QTRY_COMPARE(candidates().size(), 2);
        candidates().first()->setFocus(Qt::TabFocusReason);
        // Space presses a focused button. The button that had the focus then drops out, so the
        // focus has to be moved or it would be lost.
        QTest::keyClick(candidates().first(), Qt::Key_Space);
        QTRY_COMPARE(candidates().size(), 1);
        QVERIFY(candidates().first()->hasFocus());

        // The record already contains x1 from the first answer, so this one lists both additions
        // and the count becomes 5.
        added.members->append(chatMember("x2", "Person x2"));
        added.memberCount = 5;
        rig.answer("POST /messaging/conversations/c1/members", added);
        QTest::keyClick(candidates().first(), Qt::Key_Space);
        QTRY_COMPARE(candidates().size(), 0);
        // With no candidate left to take the focus, it goes to the search field, ready for another
        // name.
        QCOMPARE(QApplication::focusWidget(), adding->findChild<SearchField *>());
    }

    void aFailedSearchSaysSo()
    {
        PanelRig rig(panelConversation());
        rig.h.fail("GET /messaging/directory", 500);
        AddPeople *adding = openAdding(rig);
        // Looked up once and used to the end: these widgets are shown and hidden as the search
        // goes on.
        auto *nobody = adding->findChild<QLabel *>("nobodyToAdd");
        auto *waiting = adding->findChild<ProgressSpinner *>("searching");
        auto *error = adding->findChild<ErrorText *>("addError");
        // Before any reply: neither "Nobody to add." nor an error.
        QVERIFY(!nobody->isVisible());
        // The spinner shows from the opening on, during the pause too, before any request has been
        // sent.
        QVERIFY(waiting->isVisible());
        QVERIFY(!error->isVisible());

        rig.h.timers->advance(200ms);
        QTRY_COMPARE(adding->searchState(), AddPeople::Search::failed);
        QCOMPARE(adding->error(), std::optional<QString>("Refused by the server."));
        QVERIFY(error->isVisible());
        // A failure must not read as an empty result, so "Nobody to add." stays hidden while the
        // error shows.
        QVERIFY(!nobody->isVisible());
        QVERIFY(!waiting->isVisible());

        // A search that answers with nobody to offer says that, and the failure is over.
        rig.h.on("GET /messaging/directory", directoryJson({directoryPerson("user-bob")}));
        adding->setQuery("bob");
        rig.h.timers->advance(200ms);
        QTRY_COMPARE(adding->searchState(), AddPeople::Search::answered);
        QVERIFY(nobody->isVisible());
        // The new answer clears both the stored error and its line on screen.
        QCOMPARE(adding->error(), std::nullopt);
        QVERIFY(!error->isVisible());
    }
};

IVRA_TEST(TestMembers)
#include "tst_members.moc"
