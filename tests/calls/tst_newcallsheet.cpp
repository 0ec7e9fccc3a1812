// The new-call sheet: the directory search and starting a call with one person.
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "HistoryRig.h"
#include "calls/NewCallSheet.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"

using namespace std::chrono_literals;

namespace {

// Builds the directory's answer. The id is made from the name in lower case, so "Bo" gets
// "user-bo", which failedConversation() expects in the request body.
QByteArray people(const QStringList &names)
{
    QJsonArray array;
    for (const QString &name : names)
        array.append(QJsonObject {{QStringLiteral("userId"), QStringLiteral("user-") + name.toLower()},
                                  {QStringLiteral("name"), name},
                                  {QStringLiteral("kind"), QStringLiteral("staff")}});
    return JSON::serialize(array);
}

struct SheetRig {
    SheetRig()
    {
        // Answers a request without "q" with Ann and Bo, and any other with one person named after
        // the trimmed text. A result thus shows which search it belongs to: "New" gives a person
        // called New.
        rig.chat.on(QStringLiteral("GET /messaging/directory"), [](const HTTPRequest &request) {
            const QString q = QUrlQuery(request.url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
            return FakeTransport::data(people(q.isEmpty() ? QStringList {"Ann", "Bo"} : QStringList {q.trimmed()}));
        });
        // The callback looks up shown when it runs instead of copying it now, so that a test can
        // replace it after the sheet exists, as successOrder() does.
        sheet = std::make_unique<NewCallSheet>(rig.calls.store.get(), rig.chat.store.get(), [this] { shown(); }, nullptr);
        sheet->show();
    }
    QStringList searches() const
    {
        QStringList sent;
        for (const QString &request : rig.chat.sentRequests())
            if (request.startsWith(QStringLiteral("GET /messaging/directory")))
                sent << request;
        return sent;
    }
    void type(const QString &text) { sheet->findChild<QLineEdit *>(QStringLiteral("searchPeople"))->setText(text); }
    // Two clocks are involved: the fake timers are moved past the typing delay, then a little real
    // time passes so that the answer can come in through the event loop.
    void settle()
    {
        rig.chat.timers->advance(200ms);
        QTest::qWait(10);
    }
    // Finds a person's button by its accessible name, such as "Voice call Ann". The result is null
    // when there is no such button, so a test that clicks it must let the search finish first.
    QToolButton *button(const QString &name) const
    {
        for (QToolButton *button : sheet->findChildren<QToolButton *>())
            if (button->accessibleName() == name)
                return button;
        return nullptr;
    }

    HistoryRig rig;
    std::unique_ptr<NewCallSheet> sheet;
    std::function<void()> shown = [] {};
};

QStringList namesOf(const QList<DirectoryPerson> &people)
{
    QStringList names;
    for (const DirectoryPerson &person : people)
        names << person.name;
    return names;
}

} // namespace

class TestNewCallSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Opening lists the whole directory; quick typing sends one request with the whole text, as
    // typed; clearing the field asks without "q".
    void search()
    {
        SheetRig s;
        QVERIFY(s.searches().isEmpty());
        s.settle();
        QCOMPARE(s.searches(), QStringList {QStringLiteral("GET /messaging/directory")});
        QCOMPARE(namesOf(s.sheet->people()), (QStringList {"Ann", "Bo"}));
        QVERIFY(s.button(QStringLiteral("Voice call Ann")));
        QVERIFY(s.button(QStringLiteral("Video call Ann")));

        // Each text comes 150 ms after the one before, so the five span 750 ms without a request:
        // a change starts the delay anew. The settle() that follows adds 200 ms, which is enough
        // to send the final text.
        for (const char *text : {"C", "Ca", "Cal", "Cal ", "Cal  "}) {
            s.type(QString::fromUtf8(text));
            s.rig.chat.timers->advance(150ms);
        }
        QTest::qWait(10);
        QCOMPARE(s.searches().size(), 1);
        s.settle();
        QCOMPARE(s.searches().size(), 2);
        // Both trailing spaces are sent. The name listed afterwards lacks them because the fake
        // trims the text it answers with.
        QCOMPARE(s.searches().last(), QStringLiteral("GET /messaging/directory?q=Cal  "));
        QCOMPARE(namesOf(s.sheet->people()), QStringList {"Cal"});

        s.type(QString());
        s.settle();
        QCOMPARE(s.searches().last(), QStringLiteral("GET /messaging/directory"));
    }

    // A reply to an older text arriving after the newer one's is dropped.
    void staleSearchReply()
    {
        SheetRig s;
        s.type(QStringLiteral("Old"));
        // Set before settle(), because the request goes out when the timers move, not when the
        // text changes. Requests without "Old" in the query aren't held, so the answer for "New"
        // overtakes it.
        s.rig.chat.transport->hold = [](const HTTPRequest &request) { return request.url.query().contains(QStringLiteral("Old")); };
        s.settle();
        QTRY_COMPARE(s.rig.chat.transport->held(), 1);
        s.type(QStringLiteral("New"));
        s.settle();
        QTRY_COMPARE(namesOf(s.sheet->people()), QStringList {"New"});
        s.rig.chat.transport->release();
        // Gives the released answer time to do harm; when it is dropped there is no change to wait
        // for.
        QTest::qWait(20);
        QCOMPARE(namesOf(s.sheet->people()), QStringList {"New"});
    }

    // A refused conversation keeps the sheet open with the message; pressing again retries.
    void failedConversation()
    {
        SheetRig s;
        s.settle();
        s.rig.chat.fail(QStringLiteral("POST /messaging/conversations/direct"), 403);
        s.button(QStringLiteral("Video call Bo"))->click();
        QTRY_VERIFY(s.sheet->error());
        auto *line = s.sheet->findChild<ErrorText *>(QStringLiteral("error"));
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), *s.sheet->error());
        QVERIFY(!line->text().isEmpty());
        QVERIFY(s.sheet->isVisible());
        QCOMPARE(s.sheet->result(), 0);
        s.button(QStringLiteral("Video call Bo"))->click();
        QTRY_COMPARE(s.rig.chat.countOf(QStringLiteral("POST /messaging/conversations/direct")), 2);
        QCOMPARE(s.rig.chat.bodyOf(QStringLiteral("POST /messaging/conversations/direct")),
                 (QJsonObject {{QStringLiteral("userId"), QStringLiteral("user-bo")}}));
        // The route of a call contains the conversation's id, so without a conversation there is
        // nothing to start the call in.
        QCOMPARE(s.rig.calls.count(QStringLiteral("POST /messaging/conversations/dm-bo/calls")), 0);
    }

    // Success: the conversation goes first in the chat list, the sheet closes, the call window
    // comes forward, then the call starts.
    void successOrder()
    {
        SheetRig s;
        s.settle();
        Conversation direct = chatConversation(QStringLiteral("dm-bo"), ConversationKind::direct);
        direct.name = QStringLiteral("Bo");
        s.rig.chat.on(QStringLiteral("POST /messaging/conversations/direct"), JSON::serialize(JSON::write(direct)));
        QStringList steps;
        QObject::connect(s.rig.chat.store.get(), &ChatStore::conversationsChanged, s.sheet.get(), [&] {
            // Notes the first id at the moment of the signal, which proves the place in the list
            // and not just the arrival.
            steps << QStringLiteral("upsert:") + s.rig.chat.store->conversations()->first().id;
        });
        QObject::connect(s.sheet.get(), &QDialog::finished, [&] { steps << QStringLiteral("close"); });
        // Notes how many call requests had gone out when the window was shown. "show:0" in the
        // expected steps therefore means that the window came before the call.
        s.shown = [&] {
            steps << QStringLiteral("show:%1").arg(s.rig.calls.count(QStringLiteral("POST /messaging/conversations/dm-bo/calls")));
        };
        s.button(QStringLiteral("Voice call Bo"))->click();
        // The call request is the last step, so once it is there the list of steps is complete.
        QTRY_COMPARE(s.rig.calls.count(QStringLiteral("POST /messaging/conversations/dm-bo/calls")), 1);
        QCOMPARE(steps, (QStringList {"upsert:dm-bo", "close", "show:0"}));
        QCOMPARE(s.rig.calls.bodyOf(QStringLiteral("POST /messaging/conversations/dm-bo/calls")).value("kind").toString(),
                 QStringLiteral("audio"));
        QVERIFY(!s.sheet->isVisible());
        QCOMPARE(s.sheet->result(), int(QDialog::Accepted));
    }
};

IVRA_TEST(TestNewCallSheet)
#include "tst_newcallsheet.moc"
