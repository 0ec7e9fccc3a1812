/*
 * Checks the text and layout rules of a chat: the mention being typed at the caret, the people
 * offered for it, the ids and segments found in a body, links and meeting links, and the grouping
 * of messages into rows. The functions are called directly, with no store or network, mostly from
 * tables of input and expected output. Segments and rows hold variants, so the describe()
 * overloads first turn them into short strings that a table can list. Positions and lengths count
 * QString's UTF-16 units, which matters for emoji.
 */
#include <QTest>
#include <QTimeZone>

#include "chat/ChatText.h"
#include "support/TestMain.h"

namespace {

using Pair = std::pair<QString, qsizetype>;

MentionPerson person(const QString &id, const QString &name)
{
    return {id, name, std::nullopt};
}

// Keeps the order, so a comparison covers both who is offered and in which place.
QStringList names(const QList<MentionPerson> &people)
{
    QStringList result;
    for (const MentionPerson &p : people)
        result << p.name;
    return result;
}

// Segments written compactly: "text" for text, "@id/name!" for a mention, "!" marking strong.
QStringList describe(const QList<MentionSegment> &segments)
{
    QStringList result;
    for (const MentionSegment &segment : segments) {
        // Quotes make spaces at the ends visible and show an empty segment as ''. What is not Text
        // is taken to be a Mention; if the variant gained a third type, std::get below would throw
        // for it.
        if (const auto *text = std::get_if<MentionSegment::Text>(&segment.value))
            result << "'" + text->text + "'";
        else {
            const auto &mention = std::get<MentionSegment::Mention>(segment.value);
            result << "@" + mention.id + "/" + mention.name + (mention.strong ? "!" : "");
        }
    }
    return result;
}

// Fields not set here keep their defaults. A system note has a sender like an ordinary message, so
// only its `system` field tells the two apart.
Message message(const QString &id, const QString &sender, const QDateTime &at, bool system = false)
{
    Message m;
    m.id = id;
    m.conversationId = "c1";
    m.sender = {sender, sender, std::nullopt};
    m.createdAt = at;
    if (system)
        m.system = Message::SystemNote {"joined", {sender}};
    return m;
}

// Rows written compactly: "day <key>", "system <id>", "<id>" with "+" when it shows its header.
QStringList describe(const QList<ChatRow> &rows)
{
    QStringList result;
    for (const ChatRow &row : rows) {
        // Day and System are tried first and the rest is taken to be an Item, the only kind whose
        // header flag is written out. A change of that flag alone therefore shows as a "+" gained
        // or lost.
        if (const auto *day = std::get_if<ChatRow::Day>(&row.value))
            result << "day " + day->key;
        else if (const auto *system = std::get_if<ChatRow::System>(&row.value))
            result << "system " + system->message.id;
        else {
            const auto &item = std::get<ChatRow::Item>(row.value);
            result << item.message.id + (item.showHeader ? "+" : "");
        }
    }
    return result;
}

} // namespace

class TestChatText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // `caret` is the number of units before the caret, `at` the index of the at-sign, and `query`
    // the text between them: "Hi @an" with the caret at 6 gives "an" and 3. Where `found` is
    // false, the last two columns are not read.
    void mentionQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("at");
        QTest::newRow("after a word") << "Hi @an" << 6 << true << "an" << 3;
        QTest::newRow("inside an address") << "mail@an" << 7 << false << "" << 0;
        QTest::newRow("lone at-sign") << "@" << 1 << true << "" << 0;
        // Only the text before the caret counts. With the caret at 8 the space lies before it and
        // ends the mention; with the caret at 4, in the next row, the same space lies behind it
        // and "ann" is found.
        QTest::newRow("a space ends it") << "@ann lee" << 8 << false << "" << 0;
        QTest::newRow("caret inside") << "@ann lee" << 4 << true << "ann" << 0;
        // Forty is the longest query accepted. The at-sign and 40 letters put the caret at 41 and
        // are found; one letter more, with the caret at 42, is not.
        QTest::newRow("40 letters") << "@" + QString(40, 'a') << 41 << true << QString(40, 'a') << 0;
        QTest::newRow("41 letters") << "@" + QString(41, 'a') << 42 << false << "" << 0;
        // The text has 3 units, so a caret of 4 lies outside it. The answer has to be "nothing
        // found", not a read past the end.
        QTest::newRow("caret beyond the end") << "@an" << 4 << false << "" << 0;
        // The apostrophe, hyphen, full stop and underscore all belong to the query. The at-sign is
        // at 2 and 11 units follow it, which puts the caret at 14.
        QTest::newRow("punctuation of names") << "x @o'neil-s.j_" << 14 << true << "o'neil-s.j_" << 2;
        // The ë is a single UTF-16 unit, so the caret behind it is at 4, although the letter takes
        // two bytes in UTF-8.
        QTest::newRow("letters of any script") << "@Zoë" << 4 << true << "Zoë" << 0;
        QTest::newRow("after a newline") << "a\n@b" << 4 << true << "b" << 2;
    }
    void mentionQuery()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, found);
        const auto result = Mentions::query(text, caret);
        QCOMPARE(result.has_value(), found);
        if (found) {
            QFETCH(QString, query);
            QFETCH(int, at);
            // Pair has the result's own types, so QCOMPARE gets two operands of one type; `at` is
            // widened from int on the way.
            QCOMPARE(*result, Pair(query, at));
        }
    }

    void mentionOptions_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // Eight entries is the limit: Everyone and seven of the eleven people. P8, P9, Eve and
        // Kevin are cut off.
        QTest::newRow("empty: everyone and the first seven")
            << "" << QStringList {"Everyone", "P1", "P2", "P3", "P4", "P5", "P6", "P7"};
        // "ev" begins Everyone and Eve but lies inside Kevin, so people are matched anywhere in
        // their names.
        QTest::newRow("any letter case") << "EV" << QStringList {"Everyone", "Eve", "Kevin"};
        QTest::newRow("not a prefix of everyone") << "everyones" << QStringList {};
        QTest::newRow("inside a name") << "vi" << QStringList {"Kevin"};
    }
    void mentionOptions()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QList<MentionPerson> people;
        // Nine numbered people are more than the limit leaves room for. Eve and Kevin come behind
        // them, so they appear only when the query leaves the others out.
        for (int i = 1; i <= 9; ++i)
            people << person(QString("p%1").arg(i), QString("P%1").arg(i));
        people << person("eve", "Eve") << person("kevin", "Kevin");
        QCOMPARE(names(Mentions::options(query, people)), expected);
        QVERIFY(Mentions::options("", people).size() <= 8);
        QCOMPARE(Mentions::options("", people).first(), MentionPerson::everyone());
    }

    // The ids are expected in the order in which the names stand in the text. The order of the
    // hash could not serve, since QHash does not define one.
    void mentionIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a deleted mention is left out") << "Hi @Ann and Bob" << QStringList {"ann"};
        QTest::newRow("by position") << "@Bob then @Ann" << QStringList {"bob", "ann"};
        QTest::newRow("any letter case") << "@ann!" << QStringList {"ann"};
        // A name has to stand alone. "@Annabel" goes on with a letter, and in the next two rows a
        // letter or a second at-sign stands before the mention; none of them counts.
        QTest::newRow("a longer name does not count") << "@Annabel" << QStringList {};
        QTest::newRow("after a letter does not count") << "x@Ann" << QStringList {};
        QTest::newRow("after an at-sign does not count") << "@@Ann" << QStringList {};
        // A space ends the name, so "@Ann Lee" still counts as Ann: "Ann Lee" is not among the
        // picked names here.
        QTest::newRow("a name with spaces") << "see @Ann Lee." << QStringList {"ann"};
    }
    void mentionIds()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // Both people stay picked in every row, even where the text no longer mentions one of
        // them, so leaving someone out has to come from reading the text.
        const QHash<QString, QString> picked {{"ann", "Ann"}, {"bob", "Bob"}};
        QCOMPARE(Mentions::ids(text, picked), expected);
    }

    void mentionSegments_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("everyone");
        QTest::addColumn<QStringList>("expected");
        // Both "Ann" and "Ann Lee" fit at the first at-sign. Trying the shorter one first would
        // give a mention of Ann and leave " Lee" behind as text.
        QTest::newRow("longer name first")
            << "Hi @Ann Lee and @Ann!" << QStringList {"ann", "annlee"} << false
            << QStringList {"'Hi '", "@annlee/Ann Lee", "' and '", "@ann/Ann", "'!'"};
        // This mention needs no entry in the names: "everyone" is both its id and its name, and it
        // is strong. In the next row the flag is off, and the same word stays text.
        QTest::newRow("everyone") << "@everyone look" << QStringList {} << true
                                  << QStringList {"@everyone/everyone!", "' look'"};
        QTest::newRow("everyone not mentioned stays text") << "@everyone" << QStringList {} << false
                                                           << QStringList {"'@everyone'"};
        QTest::newRow("the reader is strong") << "@Me and @Ann" << QStringList {"me", "ann"} << false
                                              << QStringList {"@me/Me!", "' and '", "@ann/Ann"};
        QTest::newRow("no mention") << "plain" << QStringList {"ann"} << false << QStringList {"'plain'"};
        // With nothing to look for, the body comes back whole as one segment, even an empty one.
        // With a name to look for, as in the next row, an empty body gives no segments at all.
        // Code that shows the result has to cope with both.
        QTest::newRow("empty body, empty lookup") << "" << QStringList {} << false << QStringList {"''"};
        QTest::newRow("empty body, names known") << "" << QStringList {"ann"} << false << QStringList {};
        QTest::newRow("ids without a name are skipped") << "@Zed" << QStringList {"zed"} << false
                                                        << QStringList {"'@Zed'"};
        QTest::newRow("written in another case keeps the known name")
            << "hey @ann" << QStringList {"ann"} << false << QStringList {"'hey '", "@ann/Ann"};
        // The search ignores letter case, so "Ann" and "ANN" compete for the same text. The id
        // that comes first in the list takes it, and both mentions show the known spelling "Ann".
        QTest::newRow("names equal ignoring case: the first wins")
            << "@ANN @ann" << QStringList {"ann", "ann2"} << false << QStringList {"@ann/Ann", "' '", "@ann/Ann"};
    }
    void mentionSegments()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, ids);
        QFETCH(bool, everyone);
        QFETCH(QStringList, expected);
        // This local hides the helper function of the same name. "zed" is absent on purpose of the
        // row for unknown names, and the "me" passed below is the reader, whose mention is strong.
        const QHash<QString, QString> names {{"ann", "Ann"}, {"annlee", "Ann Lee"}, {"me", "Me"}, {"ann2", "ANN"}};
        QCOMPARE(describe(Mentions::segments(body, ids, everyone, names, "me")), expected);
    }

    void linksFind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QList<int>>("ranges");  // location, length pairs
        // The link starts after the 4 units of "See " and has 8 + 9 + 2 = 19 units: scheme, host
        // and path. The full stop that ends the sentence is not part of it.
        QTest::newRow("full stop") << "See https://a.example/x." << QStringList {"https://a.example/x"}
                                   << QList<int> {4, 19};
        QTest::newRow("parenthesis and full stop") << "(see https://a.example/x)." << QStringList {"https://a.example/x"}
                                                   << QList<int> {5, 19};
        // The closing parenthesis stays because its opening one is inside the link. In the row
        // above the opening one stands before the link, so the closing one is cut.
        QTest::newRow("kept parenthesis") << "https://w.example/A_(b)" << QStringList {"https://w.example/A_(b)"}
                                          << QList<int> {0, 23};
        // Marks are cut from the end for as long as one is there: "?!!" goes completely, and the
        // slash before it stays, which leaves 18 units.
        QTest::newRow("several marks") << "https://a.example/?!!" << QStringList {"https://a.example/"}
                                       << QList<int> {0, 18};
        // A quote ends the link wherever it stands, so the x behind it is not reached. Cutting
        // marks only at the end would miss this, because the text ends in a letter.
        QTest::newRow("quote cuts the match") << "\"https://a.example/q\"x" << QStringList {"https://a.example/q"}
                                              << QList<int> {1, 19};
        QTest::newRow("apostrophe cuts the match") << "https://a.example/it's" << QStringList {"https://a.example/it"}
                                                   << QList<int> {0, 20};
        QTest::newRow("no host left") << "https://)" << QStringList {} << QList<int> {};
        QTest::newRow("bracket") << "[https://a.example]" << QStringList {"https://a.example"} << QList<int> {1, 17};
        // The scheme is recognised in any letter case, and the url keeps the case as written. The
        // first link has 16 units and " and " has 5, so the second starts at 21.
        QTest::newRow("upper-case scheme, two links") << "HTTP://A.example and http://b.example"
                                                      << QStringList {"HTTP://A.example", "http://b.example"}
                                                      << QList<int> {0, 16, 21, 16};
        QTest::newRow("after a letter") << "xhttps://a.example" << QStringList {} << QList<int> {};
        // The emoji is a surrogate pair, so the link starts at 2, not 1. It is no letter, so the
        // link counts, unlike the one directly after an x in the row above.
        QTest::newRow("after a smiley") << "😀https://a.example" << QStringList {"https://a.example"}
                                        << QList<int> {2, 17};
    }
    void linksFind()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, urls);
        QFETCH(QList<int>, ranges);
        const QList<Links::Found> found = Links::find(text);
        QStringList gotUrls;
        QList<int> gotRanges;
        for (const Links::Found &link : found) {
            gotUrls << link.url;
            gotRanges << int(link.location) << int(link.length);
        }
        QCOMPARE(gotUrls, urls);
        QCOMPARE(gotRanges, ranges);
    }

    void meetingLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("/j/123") << "https://z.example/j/123" << "https://z.example/j/123";
        QTest::newRow("/team/meet") << "https://x.example/team/meet" << "https://x.example/team/meet";
        QTest::newRow("/rooms/a") << "https://x.example/rooms/a?x=1" << "https://x.example/rooms/a?x=1";
        QTest::newRow("/JOIN") << "https://x.example/JOIN" << "https://x.example/JOIN";
        // A path segment has to match as a whole. "joined", "meetups" and "callback" only begin
        // with words that count by themselves.
        QTest::newRow("/joined") << "https://x.example/joined" << "";
        QTest::newRow("/meetups") << "https://x.example/meetups" << "";
        QTest::newRow("/callback") << "https://x.example/callback" << "";
        QTest::newRow("meet. host") << "https://MEET.example/abc" << "https://MEET.example/abc";
        QTest::newRow("word only in the query") << "https://x.example/a?join=1" << "";
        // Position in the text decides, not the kind of match. Here the link that qualifies by its
        // host stands first and wins; in the next row the two are swapped, and the one that
        // qualifies by its path wins.
        QTest::newRow("path link before host link") << "https://meet.example/x https://y.example/call/1"
                                                    << "https://meet.example/x";
        QTest::newRow("first qualifying wins") << "https://y.example/call/1 https://meet.example/x"
                                               << "https://y.example/call/1";
        QTest::newRow("none") << "no links here" << "";
    }
    void meetingLink()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QUrl> link = Links::meetingLink(text);
        // Both sides pass through QUrl, so its normalising applies to both, such as turning the
        // host "MEET.example" into lower case. An empty string stands for no link.
        QCOMPARE(link ? link->toString() : QString(), expected.isEmpty() ? QString() : QUrl(expected).toString());
    }

    void rows_data()
    {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<QStringList>("expected");
        const QDateTime day1(QDate(2024, 3, 5), QTime(9, 0), QTimeZone::utc());
        const QDateTime day2(QDate(2024, 3, 6), QTime(0, 0, 30), QTimeZone::utc());
        QTest::newRow("empty") << QList<Message> {} << QStringList {};
        // The gap is measured between neighbours. From a to b it is exactly 300 s, which keeps the
        // group; from b to c it is 601 - 300 = 301 s, which starts a new one with its own header.
        QTest::newRow("300 s keeps the group, 301 s starts one")
            << QList<Message> {message("a", "ann", day1), message("b", "ann", day1.addSecs(300)),
                               message("c", "ann", day1.addSecs(601))}
            << QStringList {"day 2024-03-05", "a+", "b", "c+"};
        // c comes 580 s after a but only 290 s after b, so it stays in the group. A group can thus
        // last longer than the limit.
        QTest::newRow("the gap is to the message before, not the group's first")
            << QList<Message> {message("a", "ann", day1), message("b", "ann", day1.addSecs(290)),
                               message("c", "ann", day1.addSecs(580))}
            << QStringList {"day 2024-03-05", "a+", "b", "c"};
        QTest::newRow("another sender") << QList<Message> {message("a", "ann", day1), message("b", "bob", day1.addSecs(1))}
                                        << QStringList {"day 2024-03-05", "a+", "b+"};
        // A system note breaks the group: the message follows one second later from the same
        // sender and still shows its header.
        QTest::newRow("after a system note") << QList<Message> {message("s", "ann", day1, true),
                                                                message("a", "ann", day1.addSecs(1))}
                                             << QStringList {"day 2024-03-05", "system s", "a+"};
        QTest::newRow("two days") << QList<Message> {message("a", "ann", day1), message("b", "ann", day2)}
                                  << QStringList {"day 2024-03-05", "a+", "day 2024-03-06", "b+"};
        QTest::newRow("a system note opening a day") << QList<Message> {message("s", "ann", day2, true)}
                                                     << QStringList {"day 2024-03-06", "system s"};
    }
    void rows()
    {
        QFETCH(QList<Message>, messages);
        QFETCH(QStringList, expected);
        const QList<ChatRow> rows = ChatLayout::rows(messages, QTimeZone::utc());
        QCOMPARE(describe(rows), expected);
        if (!rows.isEmpty()) {
            // A list that is not empty opens with a Day row. Cutting the 4 units of "day " from
            // "day 2024-03-05" leaves the key, which gives the row id "day-2024-03-05". The row's
            // date is the first message's own time, not midnight.
            QCOMPARE(rows.first().id(), "day-" + expected.first().mid(4));
            QCOMPARE(std::get<ChatRow::Day>(rows.first().value).date, messages.first().createdAt);
        }
    }

    void rowsFollowTheCalendarsDays()
    {
        // 23:30 UTC is already the next day two hours east.
        const QDateTime late(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc());
        // The messages are two hours apart, so b shows its header in either zone and only the Day
        // rows differ. Two hours east they fall at 23:30 on 5 March and 01:30 on 6 March.
        const QList<Message> messages {message("a", "ann", late.addSecs(-7200)), message("b", "ann", late)};
        // The parentheses around the expected list are needed because braces do not protect commas
        // in a macro's arguments.
        QCOMPARE(describe(ChatLayout::rows(messages, QTimeZone::utc())), (QStringList {"day 2024-03-05", "a+", "b+"}));
        // A fixed offset in seconds, so the result does not depend on the machine's time zone
        // data.
        const QTimeZone east(2 * 3600);
        QCOMPARE(describe(ChatLayout::rows(messages, east)),
                 (QStringList {"day 2024-03-05", "a+", "day 2024-03-06", "b+"}));
    }
};

IVRA_TEST(TestChatText)
#include "tst_chattext.moc"
