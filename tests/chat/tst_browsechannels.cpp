/*
 * Tests the dialog that lists an organization's public channels: what its rows show, what Open and
 * Join do, and how the outcome of the load appears. A Sheet joins a chat harness, a session and a
 * recording navigation around one dialog, so a test can check the requests sent, the places gone
 * to and the dialog's own signals. The harness's store is never started here, so the dialog's
 * requests are the only ones expected, and the store has no conversation list until a join puts
 * one there.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/BrowseChannels.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "support/TestMain.h"

namespace {

Conversation channel(const QString &id, const QString &name, const QString &topic, bool joined)
{
    Conversation record = chatConversation(id, ConversationKind::channel);
    record.name = name;
    record.topic = topic;
    record.joined = joined;
    return record;
}

// "general" is joined; "design" (with a slash in its id) and "launch" are not.
const QList<Conversation> listed {channel("ch-general", "general", "Everything else", true),
                                  channel("ch/design", "design", "", false),
                                  channel("ch-launch", "launch", "Launch plans", false)};

// One dialog on screen with everything it depends on. Passing false for `answered` skips the wait
// for the channels, so that a test can look at the dialog while it is still loading.
struct Sheet {
    explicit Sheet(std::optional<QString> kind = QStringLiteral("staff"), bool answered = true)
        : session(kind), navigation(harness.store.get(), session.store())
    {
        // Set before the dialog exists, so that its load finds this answer and not the default
        // null.
        harness.on(QStringLiteral("GET /messaging/channels"), JSON::serialize(JSON::write(listed)));
        sheet = new BrowseChannels(&navigation);
        sheet->show();
        if (answered)
            QTRY_VERIFY(sheet->channels());
    }
    // Runs before the members are destroyed, so the dialog goes while its navigation and store
    // still exist. If a test has deleted the dialog already, the QPointer is null and this does
    // nothing.
    ~Sheet() { delete sheet; }

    template <typename T = QWidget>
    T *part(const QString &name) const
    {
        return sheet->findChild<T *>(name);
    }
    // Asks about visibility relative to the dialog, so the answer does not depend on the dialog
    // itself being on screen. The part must exist.
    bool shows(const QString &name) const { return part(name)->isVisibleTo(sheet); }
    // Gives null for an id that has no row; button() needs a row that exists.
    QWidget *row(const QString &id) const
    {
        for (QWidget *row : sheet->rows())
            if (row->property("conversationId") == id)
                return row;
        return nullptr;
    }
    QPushButton *button(const QString &id) const { return row(id)->findChild<QPushButton *>(); }

    ChatHarness harness;
    SessionInOrganization session;
    // Declared after the harness and the session because it is built from both of their stores.
    FakeNavigation navigation;
    QPointer<BrowseChannels> sheet;
};

} // namespace

class TestBrowseChannels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void title_data()
    {
        QTest::addColumn<std::optional<QString>>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("with a context") << std::optional<QString>("member") << "Public channels in IVRA Demo";
        // No kind makes a session without an organization context, so there is no name to put in
        // the title.
        QTest::newRow("without") << std::optional<QString>() << "Public channels in your organization";
    }

    void title()
    {
        QFETCH(std::optional<QString>, kind);
        QFETCH(QString, title);
        Sheet s(kind);
        QCOMPARE(s.part<QLabel>("title")->text(), title);
        QCOMPARE(s.sheet->width(), 460);
    }

    void rowsAsListed()
    {
        Sheet s(QStringLiteral("staff"), false);
        // Checked before the event loop runs again, while the answer is still on its way.
        QVERIFY(s.part<ProgressSpinner>("loading")->isVisible());
        QTRY_VERIFY(s.sheet->channels());
        QVERIFY(!s.shows("loading") && !s.shows("noChannels") && !s.shows("error"));
        QCOMPARE(s.harness.sentRequests(), QStringList {"GET /messaging/channels"});

        QStringList names;
        for (QWidget *row : s.sheet->rows())
            names << row->findChild<QLabel *>("name")->text();
        QCOMPARE(names, (QStringList {"#general", "#design", "#launch"}));
        QCOMPARE(s.row("ch-general")->findChild<QLabel *>("topic")->text(), "Everything else");
        // An empty topic leaves the label out altogether; it is not an empty label.
        QVERIFY(!s.row("ch/design")->findChild<QLabel *>("topic"));
        QCOMPARE(s.button("ch-general")->text(), "Open");
        QCOMPARE(s.button("ch/design")->text(), "Join");
        QCOMPARE(s.button("ch-launch")->text(), "Join");
    }

    void openSendsNothing()
    {
        Sheet s;
        QSignalSpy finished(s.sheet.data(), &QDialog::finished);
        QTest::mouseClick(s.button("ch-general"), Qt::LeftButton);
        // Compared without waiting: a joined channel needs no request, so the click itself closes
        // the dialog.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(*s.navigation.went, (QList<std::optional<QString>> {"ch-general"}));
        // Leaves time for an unwanted request to go out before the list of requests is compared.
        QTest::qWait(5);
        QCOMPARE(s.harness.sentRequests(), QStringList {"GET /messaging/channels"});
    }

    void aFailedJoinKeepsTheSheet()
    {
        Sheet s;
        QSignalSpy finished(s.sheet.data(), &QDialog::finished);
        // The slash in the id has to arrive encoded. As a plain slash it would make another path
        // segment, miss this route and get the default null answer.
        const QString path = QStringLiteral("POST /messaging/channels/ch%2Fdesign/join");
        s.harness.fail(path, 403);
        QTest::mouseClick(s.button("ch/design"), Qt::LeftButton);
        QTRY_VERIFY(s.sheet->error());
        QCOMPARE(s.part<ErrorText>("error")->text(), "Refused by the server.");
        QVERIFY(s.sheet->isVisible());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(s.sheet->rows().size(), 3);
        QVERIFY(s.navigation.went->isEmpty());

        // Pressed again, it joins: stored, closed, opened.
        Conversation joined = listed.at(1);
        joined.joined = true;
        // Replaces the refusing route under the same key, so the second press gets the joined
        // record.
        s.harness.on(path, JSON::serialize(JSON::write(joined)));
        QTest::mouseClick(s.button("ch/design"), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        // Empty for a request without a body as well as for an empty object; either way the join
        // sends no fields.
        QCOMPARE(s.harness.bodyOf(path), QJsonObject());
        // The refused attempt and the successful one.
        QCOMPARE(s.harness.countOf(path), 2);
        // The store never loaded a list, so this entry can only come from the join's answer.
        QCOMPARE(s.harness.store->conversations()->first().id, "ch/design");
        QCOMPARE(*s.navigation.went, (QList<std::optional<QString>> {"ch/design"}));
    }

    void aJoinOutlivesTheSheet()
    {
        Sheet s;
        const QString path = QStringLiteral("POST /messaging/channels/ch-launch/join");
        s.harness.on(path, JSON::serialize(JSON::write(listed.at(2))));
        // Holds back only the join; the channel list has been answered by now.
        s.harness.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        QTest::mouseClick(s.button("ch-launch"), Qt::LeftButton);
        // Makes sure the join has left before the dialog closes, otherwise the test would not
        // cover a request in flight.
        QTRY_COMPARE(s.harness.transport->held(), 1);
        QTest::mouseClick(s.part<QPushButton>("done"), Qt::LeftButton);
        // Destroys the dialog with its request still open. The QPointer turns null, so the Sheet's
        // destructor does not delete it twice.
        delete s.sheet;
        s.harness.transport->release();
        // The list stays unset until the join's record is stored, so this waits for the join to
        // finish without the dialog.
        QTRY_VERIFY(s.harness.store->conversations());
        QCOMPARE(*s.navigation.went, (QList<std::optional<QString>> {"ch-launch"}));
    }

    void theLoadsOutcome_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("error");

        QTest::newRow("no channels") << "empty" << true << "";
        QTest::newRow("refused") << "refused" << false << "Refused by the server.";
        QTest::newRow("unreachable") << "offline" << false << "Cannot reach the server. Check your connection and try again.";
        // Neither the empty text nor an error is expected, as a cancelled load says nothing about
        // the channels.
        QTest::newRow("cancelled") << "cancelled" << false << "";
    }

    // A failed load shows its failure, not the text of an empty list; a cancelled one shows neither.
    void theLoadsOutcome()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, empty);
        QFETCH(QString, error);

        // Built by hand instead of with Sheet, whose constructor sets the normal answer and shows
        // the dialog before a test could change the route.
        ChatHarness harness;
        SessionInOrganization session(QStringLiteral("staff"));
        FakeNavigation navigation(harness.store.get(), session.store());
        harness.on("GET /messaging/channels", [outcome](const HTTPRequest &) -> HTTPReply {
            if (outcome == "refused")
                return FakeTransport::reply(500, R"({"error":{"code":"NOPE","message":"Refused by the server."}})");
            if (outcome == "offline")
                throw TransportError("offline");
            if (outcome == "cancelled")
                throw RequestCancelled();
            return FakeTransport::data("[]");
        });
        BrowseChannels sheet(&navigation);
        sheet.show();
        // The channels are set to an empty list after a failure too, so this wait ends for every
        // row, and only the labels below tell the outcomes apart.
        QTRY_VERIFY(sheet.channels());
        QVERIFY(sheet.channels()->isEmpty());
        QVERIFY(!sheet.findChild<ProgressSpinner *>("loading")->isVisible());
        QCOMPARE(sheet.findChild<QLabel *>("noChannels")->isVisible(), empty);
        QCOMPARE(sheet.findChild<ErrorText *>("error")->isVisible(), !error.isEmpty());
        QCOMPARE(sheet.findChild<ErrorText *>("error")->text(), error);
    }

    void doneAndEscapeClose()
    {
        // Each way of closing gets a fresh dialog, so the count of one finished signal belongs to
        // that way alone.
        for (const bool escape : {false, true}) {
            Sheet s;
            QSignalSpy finished(s.sheet.data(), &QDialog::finished);
            if (escape)
                QTest::keyClick(s.sheet, Qt::Key_Escape);
            else
                QTest::mouseClick(s.part<QPushButton>("done"), Qt::LeftButton);
            QCOMPARE(finished.size(), 1);
            QVERIFY(!s.sheet->isVisible());
            // Closing without a choice must leave the window where it was.
            QVERIFY(s.navigation.went->isEmpty());
        }
    }
};

IVRA_TEST(TestBrowseChannels)
#include "tst_browsechannels.moc"
