/*
 * Checks the search model's rules against a SearchRig, whose requests, timers and replies the
 * tests control. A query matches stored chats at once and starts a pause; when the rig's timers
 * are advanced past it, the directory and, for longer text, the message search are asked. The
 * lambdas set on the rig supply those replies, and the transport's hold keeps replies back until
 * release(), which is how late ones are staged. Navigation is recorded rather than carried out, so
 * the tests compare the ids it collected.
 */
#include <QTest>

#include "SearchRig.h"
#include "support/TestMain.h"

namespace {

using ms = std::chrono::milliseconds;

// Each name starts with the query, so a test can tell which search a person came from:
// peopleNamed("old", 1) gives "old0".
QList<DirectoryPerson> peopleNamed(const QString &text, int count)
{
    QList<DirectoryPerson> people;
    for (int i = 0; i < count; ++i)
        people << searchPerson(QStringLiteral("user-%1").arg(i), text + QString::number(i));
    return people;
}

// Ids run from m0, so the last id that is kept shows where a list was cut.
QList<Message> hits(const QString &text, int count)
{
    QList<Message> found;
    for (int i = 0; i < count; ++i) {
        Message message = chatMessage(QStringLiteral("m%1").arg(i), i + 1);
        message.body = text;
        found << message;
    }
    return found;
}

// Result ids carry a prefix for their kind: "p-" for people, "c-" for chats and "m-" for messages.
QStringList ids(const QList<SearchModel::Result> &results)
{
    QStringList list;
    for (const SearchModel::Result &result : results)
        list << result.id();
    return list;
}

QStringList names(const QList<Conversation> &conversations)
{
    QStringList list;
    for (const Conversation &conversation : conversations)
        list << conversation.name;
    return list;
}

} // namespace

class TestSearchModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trimmedTextIsWhatIsSearched_data()
    {
        QTest::addColumn<QString>("query");
        // The length of this list also drives the later checks: two entries mean that messages
        // were searched, one that only the directory was asked, none that the text was blank.
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("spaces and tabs") << " \t  " << QStringList();
        QTest::newRow("padded") << "  ann " << QStringList {"directory:q=ann", "search:q=ann"};
        // U+00A0 and U+2003 lie outside ASCII but are trimmed like plain spaces.
        QTest::newRow("other space separators") << QString::fromUtf8("\u00a0ann\u2003")
                                                << QStringList {"directory:q=ann", "search:q=ann"};
        // A line feed is not trimmed, unlike a tab, and goes out as part of the query.
        QTest::newRow("line breaks stay") << "ann\n" << QStringList {"directory:q=ann\n", "search:q=ann\n"};
        QTest::newRow("one character") << " a " << QStringList {"directory:q=a"};
        // An "e" with a combining accent is two code points but one visible character, so it
        // counts as too short for the message search.
        QTest::newRow("one character of two code points") << QString::fromUtf8("e\u0301")
                                                            << QStringList {QString::fromUtf8("directory:q=e\u0301")};
    }

    void trimmedTextIsWhatIsSearched()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, sent);
        SearchRig rig({searchConversation("c1", "Annual plan")});
        rig.messages = [](const QString &text) { return hits(text, 1); };
        rig.find(query);
        QCOMPARE(rig.searches(), sent);
        // The field keeps what was typed.
        QCOMPARE(rig.search.query(), query);
        // Blank text does not open the panel; the trimmed text decides, not the typed one.
        QCOMPARE(rig.search.isOpen(), !sent.isEmpty());
        if (sent.isEmpty()) {
            QVERIFY(rig.search.chats().isEmpty());
            QVERIFY(!rig.search.loading());
        }
        // A text too short for messages finds none, and the directory is still asked.
        QCOMPARE(rig.search.messages().size(), sent.size() == 2 ? 1 : 0);
    }

    void serverIsAskedOncePerPause()
    {
        SearchRig rig;
        rig.search.setQuery("a");
        // Loading is reported from the keystroke on, before any request exists.
        QVERIFY(rig.search.loading());
        rig.chat.timers->advance(ms(100));
        // The second keystroke restarts the 250 ms pause. Counted from the first one, nothing has
        // been sent at 100 + 249 = 349 ms, and both requests go out at 350 ms, for "ab" alone.
        rig.search.setQuery("ab");
        rig.chat.timers->advance(ms(249));
        // Lets queued work run, so that a request sent too early would show in the list.
        QTest::qWait(5);
        QCOMPARE(rig.searches(), QStringList());
        rig.chat.timers->advance(ms(1));
        QTRY_VERIFY(!rig.search.loading());
        QCOMPARE(rig.searches(), (QStringList {"directory:q=ab", "search:q=ab"}));
    }

    void localChatsMatchTheStoredNameAtOnce_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        // Matches keep the order of the stored conversations, here c1 before c3.
        QTest::newRow("inside") << "sign" << QStringList {"Design", "design-team"};
        QTest::newRow("upper case") << "DESIGN" << QStringList {"Design", "design-team"};
        QTest::newRow("start") << "des" << QStringList {"Design", "design-team"};
        // A channel's title puts "#" before the name; the name alone is matched.
        QTest::newRow("title's hash") << "#design" << QStringList();
        QTest::newRow("direct by stored name") << "grace" << QStringList {"Grace Hopper"};
    }

    void localChatsMatchTheStoredNameAtOnce()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        SearchRig rig({searchConversation("c1", "Design"), searchConversation("c2", "Grace Hopper", ConversationKind::direct),
                       searchConversation("c3", "design-team", ConversationKind::channel)});
        rig.search.setQuery(query);
        // Read without advancing the timers: local matching waits for neither the pause nor the
        // server.
        QCOMPARE(names(rig.search.chats()), found);
    }

    void listsAreCapped()
    {
        QList<Conversation> conversations;
        // Each source offers one more than its cap: 7 chats for 6, 7 people for 6 and 13 messages
        // for 12, which leaves 6 + 6 + 12 = 24 results.
        for (int i = 0; i < 7; ++i)
            conversations << searchConversation(QStringLiteral("c%1").arg(i), QStringLiteral("Plan %1").arg(i));
        SearchRig rig(conversations);
        rig.people = [](const QString &text) { return peopleNamed(text, 7); };
        rig.messages = [](const QString &text) { return hits(text, 13); };
        rig.find("plan");
        QCOMPARE(names(rig.search.chats()), (QStringList {"Plan 0", "Plan 1", "Plan 2", "Plan 3", "Plan 4", "Plan 5"}));
        QCOMPARE(rig.search.people().size(), 6);
        // The ids start at 0, so ending at user-5 shows that the first six were kept and the
        // surplus was cut from the end.
        QCOMPARE(rig.search.people().last().userId, "user-5");
        QCOMPARE(rig.search.messages().size(), 12);
        QCOMPARE(rig.search.messages().last().id, "m11");
        // People first, then conversations, then messages.
        const QStringList all = ids(rig.search.results());
        QCOMPARE(all.size(), 24);
        QCOMPARE(all.first(), "p-user-0");
        QCOMPARE(all.at(6), "c-c0");
        QCOMPARE(all.at(12), "m-m0");
        // The presence of the people shown is asked for, in reply order.
        QTRY_VERIFY(rig.chat.link->requestEvents().contains("status:query"));
        // The wait above has seen this request, so the iterator points at a real entry and can be
        // dereferenced.
        const auto asked = std::find_if(rig.chat.link->requests.cbegin(), rig.chat.link->requests.cend(),
                                        [](const auto &request) { return request.first == "status:query"; });
        const QJsonArray userIds = chatObject(asked->second).value("userIds").toArray();
        // Six rather than seven: the person cut by the cap is not asked about.
        QCOMPARE(userIds.size(), 6);
        QCOMPARE(userIds.first().toString(), "user-0");
    }

    void overtakenRepliesChangeNothing()
    {
        SearchRig rig;
        rig.people = [](const QString &text) { return peopleNamed(text, 1); };
        // Holds back the replies to "old" alone, so "new" can finish first.
        rig.chat.transport->hold = [](const HTTPRequest &request) {
            return SearchRig::queryOf(request) == QLatin1String("old");
        };
        rig.search.setQuery("old");
        rig.chat.timers->advance(SearchModel::delay);
        // Both requests of the first query, directory and messages, must be on their way before
        // the next query overtakes them.
        QTRY_COMPARE(rig.chat.transport->held(), 2);
        rig.find("new");
        QCOMPARE(rig.search.people().first().name, "new0");
        // Created after the new results have settled, so it counts nothing but changes caused by
        // the held replies.
        QSignalSpy changes(&rig.search, &SearchModel::changed);
        rig.chat.transport->release();
        // Gives the released replies time to arrive; without it the count of zero would prove
        // nothing.
        QTest::qWait(20);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(rig.search.people().first().name, "new0");
        QVERIFY(!rig.search.loading());
    }

    void clearingDuringASearchStopsIt()
    {
        SearchRig rig;
        rig.people = [](const QString &text) { return peopleNamed(text, 1); };
        rig.chat.transport->hold = [](const HTTPRequest &) { return true; };
        // Cleared while waiting: nothing is sent.
        rig.search.setQuery("ada");
        rig.search.setQuery("");
        QVERIFY(!rig.search.loading());
        // Runs past the end of the pause, so a timer that survived the clearing would send its
        // requests here.
        rig.chat.timers->advance(SearchModel::delay);
        QCOMPARE(rig.searches(), QStringList());
        // Cleared while the requests are under way: their replies write nothing.
        rig.search.setQuery("ada");
        rig.chat.timers->advance(SearchModel::delay);
        QTRY_COMPARE(rig.chat.transport->held(), 2);
        rig.search.setQuery("");
        QVERIFY(!rig.search.loading());
        rig.chat.transport->release();
        QTest::qWait(20);
        // Had the late directory reply been written, this list would hold "ada0".
        QVERIFY(rig.search.people().isEmpty());
        QVERIFY(!rig.search.loading());
        // The panel stays open with its hint.
        QVERIFY(rig.search.isOpen());
    }

    void failureKeepsThePreviousResults()
    {
        SearchRig rig({searchConversation("c1", "Apollo"), searchConversation("c2", "Apex")});
        rig.people = [](const QString &text) { return peopleNamed(text, 2); };
        rig.messages = [](const QString &text) { return hits(text, 3); };
        rig.find("ap");
        // Only the directory request is refused, yet this is enough for the search as a whole to
        // report an error.
        rig.chat.fail("GET /messaging/directory", 500);
        rig.find("apo");
        QCOMPARE(rig.search.error(), "Refused by the server.");
        // The name still carries the earlier query; a person taken from the second search would be
        // called "apo0".
        QCOMPARE(rig.search.people().first().name, "ap0");
        QCOMPARE(rig.search.messages().size(), 3);
        // The local matches are the new query's.
        QCOMPARE(names(rig.search.chats()), QStringList {"Apollo"});
        // The next search clears the failure.
        rig.search.setQuery("apol");
        // Cleared by the keystroke itself, since the timers have not been advanced.
        QVERIFY(!rig.search.error());
    }

    void storeGoneSearchesNothing()
    {
        SearchRig rig({searchConversation("c1", "Apollo")});
        rig.search.setQuery("apo");
        QVERIFY(rig.search.loading());
        // Signed out during the pause: nothing is asked and nothing keeps waiting.
        rig.chat.store.reset();
        rig.chat.timers->advance(SearchModel::delay);
        QTRY_VERIFY(!rig.search.loading());
        QCOMPARE(rig.searches(), QStringList());
        rig.search.setQuery("apol");
        // "apol" would match Apollo, but with the store gone there are no conversations to match.
        QVERIFY(rig.search.chats().isEmpty());
        QVERIFY(!rig.search.loading());
        QVERIFY(rig.search.isOpen());
    }

    void droppedModelLeavesNoPauseBehind()
    {
        SearchRig rig;
        // The rig may have timers of its own, so the checks compare with this count rather than
        // with zero.
        const qsizetype before = rig.chat.timers->pending().size();
        // Held by a plain pointer so that the test can destroy it in the middle of its pause.
        auto *search = new SearchModel();
        search->attach(rig.chat.store.get(), &rig.navigation);
        search->setQuery("ada");
        QCOMPARE(rig.chat.timers->pending().size(), before + 1);
        delete search;
        QCOMPARE(rig.chat.timers->pending().size(), before);
    }

    void keyboardWalksAndWraps()
    {
        SearchRig rig({searchConversation("c1", "Plan A"), searchConversation("c2", "Plan B"),
                       searchConversation("c3", "Plan C")});
        // In a closed panel with nothing typed Up does nothing and Down opens it.
        QVERIFY(rig.search.handle(SearchField::Command::up));
        QVERIFY(!rig.search.isOpen());
        QVERIFY(rig.search.handle(SearchField::Command::down));
        QVERIFY(rig.search.isOpen());
        QCOMPARE(rig.search.selected(), 0);
        // Return with no results is used and does nothing.
        QVERIFY(rig.search.handle(SearchField::Command::enter));
        QVERIFY(rig.navigation.went.isEmpty());
        QVERIFY(rig.search.isOpen());

        rig.find("plan");
        QCOMPARE(rig.search.results().size(), 3);
        // With three results, Up from index 0 wraps to 2, and Down from 2 wraps back to 0.
        rig.search.handle(SearchField::Command::up);
        QCOMPARE(rig.search.selected(), 2);
        rig.search.handle(SearchField::Command::down);
        QCOMPARE(rig.search.selected(), 0);
        rig.search.handle(SearchField::Command::down);
        QCOMPARE(rig.search.selected(), 1);
        // A new keystroke starts at the top.
        rig.search.setQuery("plan ");
        QCOMPARE(rig.search.selected(), 0);
        rig.search.handle(SearchField::Command::down);
        // One Down from the top selects index 1, so Return opens c2.
        QVERIFY(rig.search.handle(SearchField::Command::enter));
        QCOMPARE(rig.navigation.went, QStringList {"c2"});
    }

    void escapeClosesAndGivesUpFocus()
    {
        SearchRig rig({searchConversation("c1", "Plan")});
        QSignalSpy released(&rig.search, &SearchModel::focusReleased);
        rig.search.setQuery("pl");
        QVERIFY(rig.search.handle(SearchField::Command::escape));
        QVERIFY(!rig.search.isOpen());
        QCOMPARE(rig.search.query(), "");
        QVERIFY(rig.search.chats().isEmpty());
        QVERIFY(!rig.search.loading());
        QCOMPARE(released.size(), 1);
    }

    void openingEachKind()
    {
        SearchRig rig({searchConversation("c1", "Plan")});
        QSignalSpy released(&rig.search, &SearchModel::focusReleased);
        // Opening a result clears the query, so each case has to type again. A QVERIFY that fails
        // in here leaves the lambda only, but the test is still marked as failed.
        const auto typed = [&rig] {
            rig.search.setQuery("pl");
            QVERIFY(rig.search.isOpen());
        };

        typed();
        rig.search.open(searchConversation("c1", "Plan"));
        typed();
        // c9 is not among the rig's conversations, so the target must come from the message
        // itself.
        rig.search.open(chatMessage("m1", 4, "user-grace", "c9"));
        QCOMPARE(rig.navigation.went, (QStringList {"c1", "c9"}));
        typed();
        rig.search.open(searchPerson("user-grace", "Grace Hopper"));
        QCOMPARE(rig.navigation.direct, QStringList {"user-grace"});
        // One release for each of the three results opened so far.
        QCOMPARE(released.size(), 3);
        QVERIFY(!rig.search.isOpen());
        QCOMPARE(rig.search.query(), "");
        QVERIFY(!rig.search.error());

        // A refused direct conversation says why and keeps the search open on its query; any
        // other failure says nothing.
        rig.navigation.failure = [] { throw APIError(403, "FORBIDDEN", "You can't message this person."); };
        typed();
        rig.search.open(searchPerson("user-grace", "Grace Hopper"));
        QTRY_COMPARE(rig.search.error(), "You can't message this person.");
        QVERIFY(rig.search.isOpen());
        QCOMPARE(rig.search.query(), "pl");
        // Still three: a refused open leaves the focus in the field.
        QCOMPARE(released.size(), 3);
        rig.navigation.failure = [] { throw std::runtime_error("lost"); };
        rig.search.open(searchPerson("user-grace", "Grace Hopper"));
        // The text of the earlier refusal has to go, even though the new failure puts nothing in
        // its place.
        QTRY_VERIFY(!rig.search.error());
        QVERIFY(rig.search.isOpen());

        // Without a navigation nothing opens and nothing closes.
        SearchModel alone;
        alone.attach(rig.chat.store.get(), nullptr);
        alone.setQuery("pl");
        alone.open(searchConversation("c1", "Plan"));
        QVERIFY(alone.isOpen());
        QCOMPARE(alone.query(), "pl");
    }
};

IVRA_TEST(TestSearchModel)
#include "tst_searchmodel.moc"
