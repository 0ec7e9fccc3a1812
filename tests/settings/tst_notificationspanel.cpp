/*
 * Tests the notifications panel against an in-memory server: paging, the unread filter, empty and
 * error states, marking as read, links, row drawing and age texts. A Rig joins a fake transport,
 * an API client, a chat store and the panel, and records what the panel sends, follows, opens and
 * closes. A test typically fills the stored list or queues replies, calls show(), acts on the
 * panel, waits with settle() and compares. The clock is pinned to one instant, so read times and
 * ages can be compared exactly.
 */
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include "chat/ChatStore.h"
#include "session/RealtimeSessionConnection.h"
#include "settings/NotificationRow.h"
#include "settings/NotificationsPanel.h"
#include "viewkit/ErrorText.h"
#include "support/FakeIdleSource.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"

namespace {

const QDateTime fixedNow(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());

// Notification n, n minutes old; a read one was read half a minute after it came.
NotificationItem notification(int n, bool unread = true, std::optional<QString> link = std::nullopt,
                              const QString &body = QStringLiteral("Body"))
{
    NotificationItem item;
    // The number is padded to two digits, so 1 gives "n01" and 30 gives "n30".
    item.id = QStringLiteral("n%1").arg(n, 2, 10, QLatin1Char('0'));
    item.type = QStringLiteral("update");
    item.title = QStringLiteral("Title %1").arg(n);
    item.body = body;
    item.link = link;
    // A higher number means an older item, so a list built in counting order runs from newest to
    // oldest.
    item.createdAt = fixedNow.addSecs(-60 * n);
    if (!unread)
        item.readAt = item.createdAt.addSecs(30);
    return item;
}

// The predicate receives the notification's number, counted from 1, not its list index: with n !=
// 2 it is "n02" that comes out read.
QList<NotificationItem> several(int count, std::function<bool(int)> unread = [](int) { return true; })
{
    QList<NotificationItem> list;
    for (int n = 1; n <= count; ++n)
        list << notification(n, unread(n));
    return list;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A chat store over a fake server that pages `stored` by offset cursors, and a panel over it.
struct Rig {
    explicit Rig(QList<NotificationItem> list = {}) : stored(std::move(list))
    {
        // The handler keeps a pointer to this rig, so a rig must stay where it was built. It looks
        // at the stored list, queued replies and failure flag per request, which lets a test
        // change them between steps.
        transport->handler = [this](const HTTPRequest &request) { return serve(request); };
        ChatStore::Environment environment {timers, idle, [] { return fixedNow; }};
        store = std::make_unique<ChatStore>(connection, User {}, QStringLiteral("org-demo"), environment);
    }
    // The panel is deleted first because its host holds a plain pointer to the store. The short
    // wait then lets pending events run while the store, connection and transport still exist.
    ~Rig()
    {
        delete panel;
        QTest::qWait(5);
    }

    // Returns once the first page has arrived, so a test that needs a special first reply or a
    // failure must set it up before this call.
    NotificationsPanel *show()
    {
        NotificationsHost host;
        host.chat = store.get();
        // Records each link, but accepts only those under /messages/. The returned value tells the
        // panel whether the link led somewhere, and with that whether it may close.
        host.follow = [this](const QString &link) {
            followed << link;
            return link.startsWith(QLatin1String("/messages/"));
        };
        host.openInBrowser = [this](const QUrl &url) { opened << url; };
        host.now = [] { return fixedNow; };
        panel = new NotificationsPanel(std::move(host), [this] { ++closes; });
        panel->show();
        settle();
        return panel;
    }
    // Waits for the first load and for further pages alike, since the panel tracks the two with
    // separate flags.
    void settle() { QTRY_VERIFY(!panel->loading() && !panel->loadingMore()); }

    // Tries the cases in order: the bell count, then any POST whatever its path, then the list,
    // where a queued reply goes before the paging. The count is a fixed 7 unrelated to the stored
    // items, so a bell showing 7 must have taken it from here. A POST leaves the stored items
    // unchanged.
    HTTPReply serve(const HTTPRequest &request)
    {
        const QString path = request.url.path().mid(QStringLiteral("/api/v1").size());
        if (path == QLatin1String("/notifications/unread-count"))
            return FakeTransport::data("{\"count\":7}");
        if (request.method == "POST")
            return failReads ? FakeTransport::reply(500, R"({"error":{"code":"E","message":"Broken."}})")
                             : FakeTransport::data("null");
        if (path != QLatin1String("/notifications"))
            return FakeTransport::reply(404, "{}");
        if (!replies.isEmpty())
            return replies.takeFirst();
        const QUrlQuery query(request.url);
        QList<NotificationItem> list = stored;
        // Read items are removed before the page is cut, so under the filter a cursor is an offset
        // into the unread items only.
        if (query.queryItemValue(QStringLiteral("unread")) == QLatin1String("true"))
            list.removeIf([](const NotificationItem &item) { return item.readAt.has_value(); });
        // Without a cursor the value is empty and converts to 0, the first page. With 45 items,
        // cursor 40 and limit 20, indexes 40 to 44 are sent, and as 60 is past the end no next
        // cursor is added.
        const int from = query.queryItemValue(QStringLiteral("cursor")).toInt();
        const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
        QJsonArray data;
        for (int index = from; index < std::min(int(list.size()), from + limit); ++index)
            data.append(JSON::write(list[index]));
        QJsonObject meta {{"hasMore", from + limit < list.size()}};
        if (from + limit < list.size())
            meta.insert("nextCursor", QString::number(from + limit));
        // The meta object is joined on after the array's text so that it ends up beside "data" in
        // the reply, not inside it.
        return FakeTransport::data(QJsonDocument(data).toJson(QJsonDocument::Compact) + ",\"meta\":" + json(meta));
    }

    // "<METHOD> <path>?<query>" of each request, below /api/v1.
    QStringList sent() const
    {
        QStringList lines;
        for (const HTTPRequest &request : transport->requests) {
            // The path is kept in encoded form, so an id with a slash shows as %2F and can be told
            // from two path segments.
            QString line = QString::fromLatin1(request.method) + QLatin1Char(' ')
                + request.url.path(QUrl::FullyEncoded).mid(QStringLiteral("/api/v1").size());
            if (request.url.hasQuery())
                line += QLatin1Char('?') + request.url.query();
            lines << line;
        }
        return lines;
    }
    // A running total for the rig. Tests note it before an action and compare the difference.
    int bellReads() const { return transport->count(QStringLiteral("/notifications/unread-count")); }
    QStringList ids() const
    {
        QStringList list;
        for (const NotificationItem &item : panel->items())
            list << item.id;
        return list;
    }
    QStringList unreadIds() const
    {
        QStringList list;
        for (const NotificationItem &item : panel->items())
            if (!item.readAt)
                list << item.id;
        return list;
    }
    // Gives null for an id that is not listed. The cast relies on rows() holding nothing but
    // notification rows.
    NotificationRow *row(const QString &id) const
    {
        for (QWidget *row : panel->rows())
            if (row->property("notificationId") == id)
                return static_cast<NotificationRow *>(row);
        return nullptr;
    }
    QAbstractButton *button(const QString &name) const { return panel->findChild<QAbstractButton *>(name); }
    // Null when there is no further page, and also when the row is there but holds no button.
    QAbstractButton *loadMore() const
    {
        return panel->moreRow() ? panel->moreRow()->findChild<QAbstractButton *>(QStringLiteral("loadMore")) : nullptr;
    }

    QList<NotificationItem> stored;
    // Raw reply bodies for the next list requests, before the paging server answers again.
    QList<HTTPReply> replies;
    // While set, every POST is answered with status 500 and the message "Broken.", which the tests
    // then look for in the panel.
    bool failReads = false;
    // The order of these members matters: the client takes the transport, the connection takes the
    // client, and the store, made in the constructor body, takes the connection. Destruction runs
    // the other way, so the store goes before what it uses.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    RealtimeSessionConnection connection {api, QUrl(), QStringLiteral("org-demo")};
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<FakeIdleSource> idle = std::make_shared<FakeIdleSource>();
    std::unique_ptr<ChatStore> store;
    // Becomes null by itself if the panel is deleted elsewhere, so the delete in the destructor
    // then does nothing.
    QPointer<NotificationsPanel> panel;
    QStringList followed;
    QList<QUrl> opened;
    int closes = 0;
};

} // namespace

Q_DECLARE_METATYPE(NotificationsPanel::Content)

class TestNotificationsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesByCursor()
    {
        // At twenty to a page, 45 items make pages of 20, 20 and 5.
        Rig rig(several(45));
        NotificationsPanel *panel = new NotificationsPanel(NotificationsHost {rig.store.get(), {}, {}, {}}, {});
        // The first drawing is the spinner, before anything has been asked.
        QCOMPARE(panel->content(), NotificationsPanel::Content::spinner);
        // This panel was never shown and must not have sent anything: the check after show()
        // expects a single request in all.
        delete panel;

        rig.show();
        QCOMPARE(rig.sent(), QStringList {"GET /notifications?limit=20"});
        QCOMPARE(rig.panel->rows().size(), 20);
        QCOMPARE(rig.panel->cursor(), QStringLiteral("20"));
        QVERIFY(rig.loadMore());

        rig.loadMore()->click();
        // The loading state is set within the click itself, before any reply can arrive, and the
        // row stays in place to show it.
        QVERIFY(rig.panel->loadingMore());
        QVERIFY(rig.panel->moreRow()->findChild<QWidget *>(QStringLiteral("loadingMore")));
        rig.settle();
        QCOMPARE(rig.sent().last(), QStringLiteral("GET /notifications?cursor=20&limit=20"));
        rig.loadMore()->click();
        rig.settle();
        QCOMPARE(rig.sent().last(), QStringLiteral("GET /notifications?cursor=40&limit=20"));

        // Appended in reply order; no further page, so no "Load more" row.
        QStringList expected;
        for (const NotificationItem &item : rig.stored)
            expected << item.id;
        QCOMPARE(rig.ids(), expected);
        QCOMPARE(rig.panel->rows().size(), 45);
        QCOMPARE(rig.panel->cursor(), std::nullopt);
        QCOMPARE(rig.panel->moreRow(), nullptr);
    }

    void nextCursorAloneDecides_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("more");
        // The closing brace is left off so that each row can add its own meta before ending the
        // object.
        const QByteArray data = "{\"data\":[" + json(JSON::write(notification(1)).toObject()) + "]";
        QTest::newRow("no meta") << data + "}" << false;
        QTest::newRow("null meta") << data + ",\"meta\":null}" << false;
        // hasMore is ignored in both directions: true without a cursor offers no further page, and
        // false with a cursor still offers one.
        QTest::newRow("meta without cursor") << data + ",\"meta\":{\"hasMore\":true}}" << false;
        QTest::newRow("cursor, hasMore false") << data + ",\"meta\":{\"hasMore\":false,\"nextCursor\":\"x\"}}" << true;
    }

    void nextCursorAloneDecides()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, more);
        Rig rig;
        // Queued before show(), so it answers the first list request in place of the paging
        // server.
        rig.replies << FakeTransport::reply(200, reply);
        rig.show();
        QCOMPARE(rig.ids(), QStringList {"n01"});
        QCOMPARE(rig.loadMore() != nullptr, more);
    }

    void unreadFilter()
    {
        // Every third of thirty is unread, which makes ten: few enough for one page, so the
        // filtered list has no "Load more" row.
        Rig rig(several(30, [](int n) { return n % 3 == 0; }));
        rig.show();
        QCOMPARE(rig.ids().size(), 20);

        rig.button(QStringLiteral("unread"))->click();
        QVERIFY(rig.panel->unreadOnly());
        // The spinner replaces the old list at once, so items from the previous filter are not
        // shown under the new one.
        QCOMPARE(rig.panel->content(), NotificationsPanel::Content::spinner);
        rig.settle();
        QCOMPARE(rig.sent().last(), QStringLiteral("GET /notifications?limit=20&unread=true"));
        const QStringList unread {"n03", "n06", "n09", "n12", "n15", "n18", "n21", "n24", "n27", "n30"};
        QCOMPARE(rig.ids(), unread);
        QCOMPARE(rig.panel->moreRow(), nullptr);

        // A load of "All" still on its way when the filter changes again is dropped.
        rig.transport->hold = [](const HTTPRequest &request) { return !request.url.query().contains("unread"); };
        rig.button(QStringLiteral("all"))->click();
        QCOMPARE(rig.panel->content(), NotificationsPanel::Content::spinner);
        // This request carries "unread" in its query and so passes the hold, which lets the newer
        // load finish while the older one is still waiting.
        rig.button(QStringLiteral("unread"))->click();
        rig.settle();
        // The late reply now arrives after the newer one. If the panel took it, twenty items of
        // "All" would replace the ten unread ones.
        rig.transport->release();
        QTest::qWait(20);
        QCOMPARE(rig.ids(), unread);
        QCOMPARE(rig.panel->moreRow(), nullptr);

        rig.transport->hold = {};
        rig.button(QStringLiteral("all"))->click();
        rig.settle();
        QCOMPARE(rig.sent().last(), QStringLiteral("GET /notifications?limit=20"));
        QCOMPARE(rig.ids().size(), 20);
        QCOMPARE(rig.ids().first(), QStringLiteral("n01"));

        // A further page under the filter asks for unread ones too.
        rig.stored = several(30);
        rig.button(QStringLiteral("unread"))->click();
        rig.settle();
        // With all thirty unread the filter fills a first page and leaves ten for the second.
        rig.loadMore()->click();
        rig.settle();
        QCOMPARE(rig.sent().last(), QStringLiteral("GET /notifications?cursor=20&limit=20&unread=true"));
        QCOMPARE(rig.ids().size(), 30);
    }

    void empty_data()
    {
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("title");
        QTest::newRow("all") << false << "No notifications yet";
        QTest::newRow("unread") << true << "No unread notifications";
    }

    void empty()
    {
        QFETCH(bool, unreadOnly);
        QFETCH(QString, title);
        // Nothing at all, or only read ones under the filter.
        Rig rig(unreadOnly ? several(2, [](int) { return false; }) : QList<NotificationItem>());
        rig.show();
        rig.panel->setUnreadOnly(unreadOnly);
        rig.settle();
        QCOMPARE(rig.panel->content(), NotificationsPanel::Content::empty);
        QCOMPARE(rig.panel->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), title);
        QCOMPARE(rig.panel->findChild<QLabel *>(QStringLiteral("emptySymbol"))->property("symbol"),
                 QStringLiteral("bell.slash"));
        // There is nothing unread in either case, so marking all has nothing to do and the button
        // is off.
        QVERIFY(!rig.button(QStringLiteral("markAllRead"))->isEnabled());
    }

    void failedLoad()
    {
        // A failed further page shows the server's message in place of the list, which stays in
        // the state; the next good load clears it.
        Rig rig(several(25));
        rig.show();
        // Queued only after the first page has loaded, so the failure hits the request for the
        // second page.
        rig.replies << FakeTransport::reply(503, R"({"error":{"code":"DOWN","message":"Try again soon."}})");
        rig.loadMore()->click();
        rig.settle();
        QCOMPARE(rig.panel->content(), NotificationsPanel::Content::error);
        QCOMPARE(rig.panel->findChild<ErrorText *>(QStringLiteral("error"))->text(), QStringLiteral("Try again soon."));
        QCOMPARE(rig.ids().size(), 20);
        // The cursor is unchanged too, so the failed page has not been skipped.
        QCOMPARE(rig.panel->cursor(), QStringLiteral("20"));
        // Changing the filter starts the next load, and as the queue is empty again the paging
        // server answers it.
        rig.panel->setUnreadOnly(true);
        rig.settle();
        QCOMPARE(rig.panel->error(), std::nullopt);
        QCOMPARE(rig.panel->content(), NotificationsPanel::Content::list);
    }

    void markAllRead_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }

    void markAllRead()
    {
        QFETCH(bool, fails);
        Rig rig(several(4, [](int n) { return n != 2; }));
        rig.failReads = fails;
        rig.show();
        rig.panel->setUnreadOnly(true);
        rig.settle();
        QCOMPARE(rig.ids(), (QStringList {"n01", "n03", "n04"}));
        QAbstractButton *markAll = rig.button(QStringLiteral("markAllRead"));
        QVERIFY(markAll->isEnabled());
        // Taken after the loads above, so the later comparison counts only the reads caused by
        // marking.
        const int reads = rig.bellReads();

        markAll->click();
        QTRY_COMPARE(rig.sent().filter("POST"), QStringList {"POST /notifications/read-all"});
        // sent() builds one line per request in the same order, so an index found there also fits
        // the transport's list.
        QCOMPARE(*rig.transport->requests[rig.sent().indexOf("POST /notifications/read-all")].body, QByteArray("{}"));
        if (fails) {
            // Nothing is marked before the server takes it; the refusal is shown above the list.
            QTRY_COMPARE(rig.panel->markError(), std::optional<QString>("Broken."));
            QVERIFY(rig.panel->findChild<QWidget *>(QStringLiteral("markError"))->isVisible());
            QCOMPARE(rig.unreadIds(), (QStringList {"n01", "n03", "n04"}));
            QVERIFY(markAll->isEnabled());
            QCOMPARE(rig.bellReads(), reads);
            return;
        }
        // An accepted marking makes the store ask for the count once more. After a refusal,
        // checked above, it does not ask.
        QTRY_COMPARE(rig.bellReads(), reads + 1);
        QVERIFY(!rig.panel->markError());
        QVERIFY(!rig.panel->findChild<QWidget *>(QStringLiteral("markError"))->isVisible());
        // Still listed under the filter, now drawn as read; the store's count is the server's.
        QCOMPARE(rig.ids(), (QStringList {"n01", "n03", "n04"}));
        QCOMPARE(rig.unreadIds(), QStringList());
        // The server's reply carries no time, so the read time comes from the clock given to the
        // panel's host.
        QCOMPARE(rig.panel->items().first().readAt, fixedNow);
        QVERIFY(!markAll->isEnabled());
        QVERIFY(!rig.row("n01")->unread());
        QTRY_COMPARE(rig.store->bellCount(), qint64(7));
    }

    void open_data()
    {
        QTest::addColumn<bool>("unread");
        QTest::addColumn<std::optional<QString>>("link");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<int>("bellReads");
        QTest::addColumn<QStringList>("followed");
        QTest::addColumn<int>("closes");

        // The clicked item has the id "n/1", whose slash must be encoded to remain one path
        // segment.
        const QStringList read {"POST /notifications/n%2F1/read"};
        const std::optional<QString> none;
        const std::optional<QString> message(QStringLiteral("/messages/c1/m4"));
        const std::optional<QString> document(QStringLiteral("/suite/docs/d1"));
        QTest::newRow("read, no link") << false << none << false << QStringList() << 0 << QStringList() << 0;
        QTest::newRow("unread, no link") << true << none << false << read << 1 << QStringList() << 0;
        // A refused marking changes nothing and keeps the panel open on its reason.
        QTest::newRow("unread, refused") << true << none << true << read << 0 << QStringList() << 0;
        // The link is followed even though the marking failed; just the closing is held back.
        QTest::newRow("unread, in-app link, refused") << true << message << true << read << 0 << QStringList {*message}
                                                      << 0;
        QTest::newRow("unread, in-app link") << true << message << false << read << 1 << QStringList {*message} << 1;
        QTest::newRow("read, in-app link") << false << message << false << QStringList() << 0 << QStringList {*message}
                                           << 1;
        // A link the program has no place for is not followed and leaves the panel open.
        QTest::newRow("unread, other link") << true << document << false << read << 1 << QStringList {*document} << 0;
        // A full web address goes through the same follow callback. The rig declines it, so the
        // panel stays open, and the test also checks that the panel does not open a browser on its
        // own.
        QTest::newRow("web address") << false << std::optional<QString>("https://example.org/") << false << QStringList()
                                     << 0 << QStringList {"https://example.org/"} << 0;
    }

    void open()
    {
        QFETCH(bool, unread);
        QFETCH(std::optional<QString>, link);
        QFETCH(bool, fails);
        QFETCH(QStringList, posts);
        QFETCH(int, bellReads);
        QFETCH(QStringList, followed);
        QFETCH(int, closes);

        NotificationItem clicked = notification(1, unread, link);
        clicked.id = QStringLiteral("n/1");
        // The clicked item is second in the list, so the checks below find it at index 1. "n02"
        // stays unread and shows that only the clicked one changes.
        Rig rig({notification(2, true), clicked});
        rig.failReads = fails;
        rig.show();
        const int before = rig.bellReads();
        rig.row("n/1")->click();
        QTRY_COMPARE(rig.followed, followed);
        QTRY_COMPARE(rig.bellReads() - before, bellReads);
        // Rows that expect zero pass the waiting comparisons at once. This pause gives a surplus
        // request or close time to show up before the exact checks.
        QTest::qWait(20);

        QCOMPARE(rig.sent().filter("POST"), posts);
        QCOMPARE(rig.closes, closes);
        QCOMPARE(rig.opened, QList<QUrl>());
        QCOMPARE(rig.panel->markError(), fails ? std::optional<QString>("Broken.") : std::nullopt);
        if (unread && !fails) {
            QCOMPARE(rig.unreadIds(), QStringList {"n02"});
            QCOMPARE(rig.panel->items()[1].readAt, fixedNow);
        } else if (unread) {
            QCOMPARE(rig.unreadIds(), (QStringList {"n02", "n/1"}));
        } else {
            // The whole item is compared, so opening a read notification must not replace its
            // earlier read time with the present one.
            QCOMPARE(rig.panel->items()[1], clicked);
        }
    }

    void fullPage()
    {
        Rig rig;
        rig.show();
        rig.button(QStringLiteral("fullPage"))->click();
        // The page address keeps the scheme and host of the API address but drops its /api/v1
        // path.
        QCOMPARE(rig.opened, QList<QUrl> {QUrl("https://api.test/notifications")});
        QCOMPARE(rig.closes, 1);
    }

    void rows()
    {
        // Twenty repeats of 25 characters give 500, far more than three lines can hold.
        const QString longBody = QStringLiteral("A long body that runs on ").repeated(20);
        Rig rig({notification(1, true, std::nullopt, longBody), notification(2, false, std::nullopt, QString())});
        rig.show();
        NotificationRow *unread = rig.row("n01");
        NotificationRow *read = rig.row("n02");
        // Font weight tells a screen reader nothing, so the unread state has to be part of the
        // accessible name.
        QCOMPARE(unread->accessibleName(), QStringLiteral("Title 1, unread"));
        QCOMPARE(read->accessibleName(), QStringLiteral("Title 2"));
        QCOMPARE(unread->findChild<QLabel *>(QStringLiteral("title"))->font().weight(), QFont::DemiBold);
        QCOMPARE(read->findChild<QLabel *>(QStringLiteral("title"))->font().weight(), QFont::Normal);
        QCOMPARE(unread->findChild<QLabel *>(QStringLiteral("age"))->text(), QStringLiteral("1 minute ago"));

        // No body line for an empty body; a long one is cut at three lines.
        QCOMPARE(read->findChild<ClampedText *>(), nullptr);
        auto *body = unread->findChild<ClampedText *>(QStringLiteral("body"));
        const QStringList lines = body->lines(body->width());
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The widget must be exactly as tall as its clamped text needs at the width it was given,
        // with no room kept for the lines cut off.
        QCOMPARE(body->height(), body->heightForWidth(body->width()));
        // Three lines is an upper limit: a short text stays at one line and gets no ellipsis.
        QCOMPARE(ClampedText(QStringLiteral("Short"), 3).lines(300), QStringList {"Short"});
    }

    // Scrolled to the end, the list stops at its last row: wrapped titles and clamped bodies
    // take no more height than they draw in.
    void theListEndsAtItsLastRow_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one page") << NotificationsPanel::pageSize;
        // Five items beyond a page bring in the "Load more" row, so the case above ends at a
        // notification and this one at that row.
        QTest::newRow("a further page") << NotificationsPanel::pageSize + 5;
    }

    void theListEndsAtItsLastRow()
    {
        QFETCH(int, count);
        const QStringList bodies {QString(), QStringLiteral("Short."),
                                  QStringLiteral("A body just long enough to wrap onto a second line here."),
                                  QStringLiteral("A long body that runs on ").repeated(8)};
        QList<NotificationItem> list;
        // Bodies repeat every four items and titles every three, so twelve rows pass before a
        // pairing returns. Item 4 has an empty body and one sentence before its title, while item
        // 3 has the longest body and a bare title.
        for (int n = 1; n <= count; ++n) {
            NotificationItem item = notification(n, n % 2 == 0, std::nullopt, bodies.at(n % bodies.size()));
            item.title = QStringLiteral("Ada assigned you a task in the quarterly planning board ").repeated(n % 3);
            item.title += QStringLiteral("Title %1").arg(n);
            list << item;
        }
        Rig rig(list);
        rig.show();
        auto *area = rig.panel->findChild<QScrollArea *>(QStringLiteral("list"));
        // The scroll bar can narrow the viewport and so change how texts wrap, which is why
        // heights are compared only once it is visible.
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        QWidget *last = rig.panel->moreRow() ? rig.panel->moreRow() : rig.panel->rows().last();
        QCOMPARE(last->isVisible(), true);
        // The content must have the height its layout asks for at this width. Anything more would
        // show as an empty strip below the last row.
        QTRY_COMPARE(area->widget()->height(), area->widget()->heightForWidth(area->viewport()->width()));

        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // The row's lower edge is turned into viewport coordinates after scrolling to the end.
        // With a viewport 400 high and a bottom margin of 8 it should lie at 392, give or take one
        // pixel for rounding.
        const int lastBottom = last->mapTo(area->viewport(), QPoint(0, last->height())).y();
        const int bottomMargin = area->widget()->layout()->contentsMargins().bottom();
        QVERIFY2(qAbs(area->viewport()->height() - bottomMargin - lastBottom) <= 1,
                 qPrintable(QStringLiteral("last row ends at %1 in a viewport of %2").arg(lastBottom).arg(
                     area->viewport()->height())));
    }

    void relativeAges_data()
    {
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << fixedNow.addSecs(-30) << "30 seconds ago";
        QTest::newRow("one minute") << fixedNow.addSecs(-60) << "1 minute ago";
        // Units are cut off, not rounded: 359 seconds is one short of six minutes and still reads
        // as five.
        QTest::newRow("minutes") << fixedNow.addSecs(-5 * 60 - 59) << "5 minutes ago";
        QTest::newRow("hour and a half") << fixedNow.addSecs(-90 * 60) << "1 hour ago";
        QTest::newRow("hours") << fixedNow.addSecs(-23 * 3600) << "23 hours ago";
        QTest::newRow("one day") << fixedNow.addDays(-1) << "1 day ago";
        QTest::newRow("six days") << fixedNow.addDays(-6) << "6 days ago";
        // Thirteen days hold one full week; the six days left over are dropped.
        QTest::newRow("thirteen days") << fixedNow.addDays(-13) << "1 week ago";
        // Months are counted on the calendar. From 1 May back to 1 April is one month, though only
        // 30 days.
        QTest::newRow("a month back on the calendar") << fixedNow.addMonths(-1) << "1 month ago";
        // From 2 April it is 29 days and not yet a calendar month, so the text falls back to four
        // full weeks of 28 days.
        QTest::newRow("one day short of a month") << fixedNow.addMonths(-1).addDays(1) << "4 weeks ago";
        QTest::newRow("years") << fixedNow.addYears(-2).addDays(-3) << "2 years ago";
        // Times ahead are cut towards zero as well, so the five extra seconds do not make it four
        // hours.
        QTest::newRow("future") << fixedNow.addSecs(3 * 3600 + 5) << "in 3 hours";
    }

    void relativeAges()
    {
        QFETCH(QDateTime, created);
        QFETCH(QString, text);
        // The present is passed in as an argument, so this needs neither a rig nor a panel.
        QCOMPARE(relativeAge(created, fixedNow), text);
    }
};

IVRA_TEST(TestNotificationsPanel)
#include "tst_notificationspanel.moc"
