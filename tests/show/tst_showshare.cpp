// Sharing a presentation: the bodies the editor sends and the presentation it keeps, the share
// panel's organization link through its local and saved states, copying it, a failed save, and
// the whole road against the stand-in server, where only the owner shares.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "ShowRig.h"
#include "service/AccountRecords.h"
#include "service/URLSessionTransport.h"
#include "show/ShowControls.h"
#include "show/ShowInspector.h"
#include "show/ShowSharePanel.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/LinkField.h"
#include "viewkit/PublicLinkControl.h"
#include "viewkit/ToggleSwitch.h"

using namespace ShowTests;
using TestSupport::awaitTask;

namespace {

// The deck as the server returns it after a sharing request: with these shares and links.
QByteArray sharedJson(const QList<ShowShare> &shares, const std::optional<QString> &token,
                      const std::optional<QString> &publicPath = std::nullopt)
{
    QJsonObject object = JSON::parse(deckJson(presentation(slides(1)))).toObject();
    QJsonArray list;
    for (const ShowShare &share : shares)
        list.append(QJsonObject {{"id", share.id}, {"name", share.name}, {"access", share.access}});
    object.insert("sharedWith", list);
    if (token)
        object.insert("linkToken", *token);
    if (publicPath)
        object.insert("publicPath", *publicPath);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ShowPresentation sharedDeck(const std::optional<QString> &token)
{
    ShowPresentation deck = presentation(slides(1));
    deck.sharedWith = {{"u9", "Ravi", "edit"}};
    deck.linkToken = token;
    return deck;
}

QJsonObject sentBody(const HTTPRequest &request)
{
    return JSON::parse(*request.body).toObject();
}

// A share panel shown over an editor whose server answers the people with Bea and Ravi and each
// sharing save with `answered` (or refuses it).
struct ShareRig {
    EditorRig rig;
    QWidget window;
    ShowSharePanel *panel;
    QByteArray answered;
    bool refuse = false;

    explicit ShareRig(const ShowPresentation &deck) : rig(deck)
    {
        rig.transport->handler = [this](const HTTPRequest &request) {
            if (request.url.path().endsWith(QStringLiteral("/slides/people")))
                return FakeTransport::data("[{\"id\":\"u2\",\"name\":\"Bea\"},{\"id\":\"u9\",\"name\":\"Ravi\"}]");
            return refuse ? refusal(422, QStringLiteral("Share with at most 50 people.")) : FakeTransport::data(answered);
        };
        panel = new ShowSharePanel(*rig, &window);
        window.resize(320, 700);
        window.show();
    }

    bool rowShown() const { return !panel->findChild<QWidget *>(QStringLiteral("linkRow"))->isHidden(); }
    bool hintShown() const { return !panel->findChild<QWidget *>(QStringLiteral("offHint"))->isHidden(); }
    // Saves the sharing through the picker once it has the colleagues; the last request sent.
    HTTPRequest save()
    {
        AccessSharePicker *picker = panel->picker();
        // Without the colleagues the picker saves nothing, and the request checked is another.
        if (!QTest::qWaitFor([picker] { return picker->list().has_value(); }))
            qWarning("The colleagues did not load.");
        awaitTask(picker->save());
        return rig.transport->requests.last();
    }
};

} // namespace

class TestShowShare : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theRequestBodies_data()
    {
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("nobody, link off") << true << false << false << "/sharing"
                                          << QByteArray("{\"sharedWith\":[],\"link\":false}");
        QTest::newRow("two, link on") << true << true << false << "/sharing"
                                      << QByteArray("{\"sharedWith\":[{\"userId\":\"u9\",\"access\":\"edit\"},"
                                                    "{\"userId\":\"u2\",\"access\":\"view\"}],\"link\":true}");
        QTest::newRow("public on") << false << true << false << "/public"
                                   << QByteArray("{\"enabled\":true,\"regenerate\":false}");
        QTest::newRow("public reset") << false << true << true << "/public"
                                      << QByteArray("{\"enabled\":true,\"regenerate\":true}");
        QTest::newRow("public off") << false << false << false << "/public"
                                    << QByteArray("{\"enabled\":false,\"regenerate\":false}");
    }
    void theRequestBodies()
    {
        QFETCH(bool, sharing);
        QFETCH(bool, first);
        QFETCH(bool, second);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        EditorRig rig(sharedDeck(std::nullopt));
        const QByteArray answered =
            sharedJson({{"u2", "Bea", "view"}}, QStringLiteral("tok"), QStringLiteral("/shared/slides/pub"));
        rig.transport->handler = [&answered](const HTTPRequest &) { return FakeTransport::data(answered); };
        QSignalSpy metas(&*rig, &ShowEditor::metaChanged);
        QSignalSpy decks(&*rig, &ShowEditor::deckChanged);
        const QList<std::pair<QString, QString>> shares =
            first ? QList<std::pair<QString, QString>> {{"u9", "edit"}, {"u2", "view"}} : QList<std::pair<QString, QString>> {};
        if (sharing)
            awaitTask(rig->saveSharing(shares, first));
        else
            awaitTask(rig->savePublicLink(first, second));
        QCOMPARE(rig.transport->requests.size(), 1);
        const HTTPRequest &sent = rig.transport->requests.first();
        QCOMPARE(sent.method, QByteArray("PUT"));
        QCOMPARE(sent.url.path(), QStringLiteral("/api/v1/slides/presentations/d1") + path);
        QCOMPARE(sentBody(sent), JSON::parse(body).toObject());
        // The returned presentation is kept whole; the deck and the save status are untouched.
        QCOMPARE(metas.size(), 1);
        QCOMPARE(rig->meta().sharedWith, (QList<ShowShare> {{"u2", "Bea", "view"}}));
        QCOMPARE(rig->meta().linkToken, QStringLiteral("tok"));
        QCOMPARE(rig->meta().publicPath, QStringLiteral("/shared/slides/pub"));
        QCOMPARE(decks.size(), 0);
        QCOMPARE(rig->status(), ShowEditor::Status::saved);
    }

    // The organization link's address is the REST host's, its token one encoded segment.
    void theLinkIsOnTheRestHost()
    {
        EditorRig rig(sharedDeck(QStringLiteral("a/b c")));
        QCOMPARE(rig->linkURL()->toString(QUrl::FullyEncoded), QStringLiteral("https://api.test/suite/slides/l/a%2Fb%20c"));
        QCOMPARE(rig->webURL(QStringLiteral("/shared/slides/x")).toString(), QStringLiteral("https://api.test/shared/slides/x"));
        EditorRig none(sharedDeck(std::nullopt));
        QVERIFY(!none->linkURL());
    }

    // On, switched off locally, saved off: the row, the hint and the body follow.
    void switchingTheLinkOff()
    {
        ShareRig t(sharedDeck(QStringLiteral("tok")));
        QVERIFY(t.panel->linkOn());
        QVERIFY(t.rowShown());
        QVERIFY(!t.hintShown());
        QCOMPARE(t.panel->findChild<LinkField *>(QStringLiteral("link"))->link(),
                 QStringLiteral("https://api.test/suite/slides/l/tok"));
        QCOMPARE(t.panel->picker()->chosen().value(QStringLiteral("u9")), QStringLiteral("edit"));

        t.panel->findChild<ToggleSwitch *>(QStringLiteral("linkSwitch"))->click();
        QVERIFY(!t.panel->linkOn());
        QVERIFY(!t.rowShown());
        QVERIFY(t.hintShown());
        QCOMPARE(t.rig.transport->count(QStringLiteral("/sharing")), 0);  // nothing goes out before the save

        t.answered = sharedJson({{"u9", "Ravi", "edit"}}, std::nullopt);
        const HTTPRequest sent = t.save();
        QCOMPARE(sentBody(sent).value("link"), QJsonValue(false));
        QVERIFY(!t.panel->link());
        QVERIFY(!t.panel->linkOn());
        QVERIFY(!t.hintShown());
        QVERIFY(!t.rowShown());
    }

    // Switched on without a token: no row until a saved presentation carries one.
    void switchingTheLinkOn()
    {
        ShareRig t(sharedDeck(std::nullopt));
        QVERIFY(!t.panel->linkOn());
        t.panel->toggleLink();
        QVERIFY(t.panel->linkOn());
        QVERIFY(!t.rowShown());
        QVERIFY(!t.hintShown());
        t.answered = sharedJson({}, QStringLiteral("new"));
        QCOMPARE(sentBody(t.save()).value("link"), QJsonValue(true));
        QVERIFY(t.rowShown());
        QCOMPARE(t.panel->linkText(), QStringLiteral("https://api.test/suite/slides/l/new"));
    }

    // Saving without touching the switch sends the link the presentation has.
    void anUntouchedSwitchSendsTheLinkAsItIs_data()
    {
        QTest::addColumn<bool>("token");
        QTest::newRow("with a link") << true;
        QTest::newRow("without") << false;
    }
    void anUntouchedSwitchSendsTheLinkAsItIs()
    {
        QFETCH(bool, token);
        ShareRig t(sharedDeck(token ? std::optional<QString>(QStringLiteral("tok")) : std::nullopt));
        t.answered = sharedJson({}, std::nullopt);
        QCOMPARE(sentBody(t.save()).value("link"), QJsonValue(token));
    }

    // A refused save keeps the switch where the user put it, and the list and link as they were.
    void aFailedSaveChangesNothing()
    {
        ShareRig t(sharedDeck(QStringLiteral("tok")));
        t.panel->toggleLink();
        t.refuse = true;
        t.save();
        QCOMPARE(t.panel->picker()->problem(), QStringLiteral("Share with at most 50 people."));
        QCOMPARE(t.panel->link(), std::optional<bool>(false));
        QVERIFY(t.hintShown());
        QCOMPARE(t.rig->meta(), sharedDeck(QStringLiteral("tok")));
    }

    // "Copy" puts the whole link on the clipboard and says so, until the panel is made anew.
    void copyingTheLink()
    {
        ShareRig t(sharedDeck(QStringLiteral("tok")));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        t.panel->findChild<QPushButton *>(QStringLiteral("copyLink"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://api.test/suite/slides/l/tok"));
        QCOMPARE(t.panel->findChild<QLabel *>(QStringLiteral("copied"))->text(), QStringLiteral("Link copied."));
        QVERIFY(!t.panel->findChild<QLabel *>(QStringLiteral("copied"))->isHidden());
    }

    // Another tab and back forgets the unsaved switch and the copied line.
    void leavingTheTabForgetsTheLocalState()
    {
        EditorRig rig(sharedDeck(QStringLiteral("tok")));
        ShowInspector inspector(*rig);
        rig->setTab(QStringLiteral("share"));
        auto *panel = qobject_cast<ShowSharePanel *>(inspector.content());
        panel->toggleLink();
        panel->copyLink();
        rig->setTab(QStringLiteral("design"));
        rig->setTab(QStringLiteral("share"));
        panel = qobject_cast<ShowSharePanel *>(inspector.content());
        QVERIFY(!panel->link());
        QVERIFY(!panel->copied());
        QVERIFY(panel->linkOn());
    }

    // Ada shares her deck with Grace and Alan and turns both links on; Grace, who may only view
    // it, is refused.
    void sharingAgainstTheServer()
    {
        DevServer server;
        QVERIFY2(server.start(), qPrintable(server.output()));
        const auto signIn = [&server](const QString &email, const QString &password) {
            auto api = std::make_unique<APIClient>(server.apiUrl(), std::make_shared<URLSessionTransport>());
            const JSONValue credentials = JSONValue::Object {{"email", email}, {"password", password}};
            api->use(awaitTask(api->post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                     QStringLiteral("org-demo"));
            return api;
        };
        const auto load = [](APIClient &api) {
            return awaitTask(api.get<ShowPresentation>(QStringLiteral("/slides/presentations/deck-review")));
        };
        const std::unique_ptr<APIClient> ada = signIn(QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        ShowEditor editor(*ada, load(*ada), std::chrono::minutes(10));
        QVERIFY(!editor.meta().linkToken);

        QWidget window;
        auto *panel = new ShowSharePanel(editor, &window);
        window.show();
        AccessSharePicker *picker = panel->picker();
        QTRY_VERIFY(picker->list().has_value());
        QVERIFY(std::any_of(picker->list()->cbegin(), picker->list()->cend(),
                            [](const SuitePerson &person) { return person.id == u"user-grace"; }));
        picker->choose(QStringLiteral("user-grace"), QStringLiteral("edit"));
        picker->choose(QStringLiteral("user-alan"), QStringLiteral("view"));
        panel->toggleLink();
        awaitTask(picker->save());
        QVERIFY2(!picker->problem(), qPrintable(picker->problem().value_or(QString())));
        QCOMPARE(picker->done(), QStringLiteral("Sharing saved."));
        QVERIFY(editor.meta().linkToken);
        QCOMPARE(panel->linkText(), server.rootUrl().toString() + QStringLiteral("/suite/slides/l/") + *editor.meta().linkToken);

        awaitTask(editor.savePublicLink(true, false));
        QVERIFY(editor.meta().publicPath);
        QCOMPARE(panel->publicLink()->path(), editor.meta().publicPath);

        const ShowPresentation reread = load(*ada);
        QStringList shares;
        for (const ShowShare &share : reread.sharedWith)
            shares.append(share.id + QLatin1Char(':') + share.access);
        shares.sort();
        QCOMPARE(shares, (QStringList {"user-alan:view", "user-grace:edit"}));
        QCOMPARE(reread.linkToken, editor.meta().linkToken);

        const std::unique_ptr<APIClient> grace = signIn(QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        ShowEditor hers(*grace, load(*grace), std::chrono::minutes(10));
        QCOMPARE(hers.meta().access, QStringLiteral("edit"));
        QVERIFY(!hers.meta().linkToken);  // the links are the owner's to see
        try {
            awaitTask(hers.saveSharing({}, false));
            QFAIL("a colleague changed the sharing");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 403);
        }
        QCOMPARE(load(*ada).sharedWith.size(), 2);
    }
};

IVRA_TEST(TestShowShare)
#include "tst_showshare.moc"
