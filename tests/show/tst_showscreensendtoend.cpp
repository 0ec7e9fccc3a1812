// The presentation app's screens against the stand-in server: a deck created from the list opens
// in the workspace, a text box added and typed into is saved 1.2 s later and reads back from the
// server and through the list; a deck shared to view opens in the viewer.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/URLSessionTransport.h"
#include "show/ShowCardParts.h"
#include "show/ShowControls.h"
#include "show/ShowDeckScreen.h"
#include "show/ShowEditor.h"
#include "show/ShowHome.h"
#include "show/ShowList.h"
#include "show/ShowRules.h"
#include "show/ShowScreen.h"
#include "show/ShowSlideFrame.h"
#include "show/ShowStore.h"
#include "show/ShowViewer.h"
#include "show/ShowWorkspace.h"
#include "show/SlideCanvas.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// A signed-in client that, when it goes, first lets every request it has under way end: a screen
// closed at the end of a test may leave a list load running.
struct ShowClient {
    // Declared before the client because members are built in this order and the client's
    // constructor is given the transport. Sharing it lets the destructor ask how many requests
    // still run.
    std::shared_ptr<URLSessionTransport> transport = std::make_shared<URLSessionTransport>();
    std::unique_ptr<APIClient> api;

    ShowClient(const DevServer &server, const QString &email, const QString &password)
        : api(std::make_unique<APIClient>(server.apiUrl(), transport))
    {
        const JSONValue credentials = JSONValue::Object {{"email", email}, {"password", password}};
        // The login is awaited inside the constructor, so a screen built on this client sends its
        // first request already signed in.
        api->use(TestSupport::awaitTask(api->post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                 QStringLiteral("org-demo"));
    }
    ~ShowClient()
    {
        // Keeps the event loop turning for up to 5 seconds so that running requests can end. Tests
        // must declare the client before the screen: locals go in reverse order, so the screen
        // closes first and the client it points to is still there. A timeout only warns and does
        // not fail the test.
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, 5000))
            qWarning("requests still running as the test ends");
    }
    ShowClient(const ShowClient &) = delete;
    ShowClient &operator=(const ShowClient &) = delete;
    // The client stays owned here; whoever gets the pointer must not outlive this object.
    APIClient *get() const { return api.get(); }
    APIClient &operator*() const { return *api; }
};

// Every text of the deck's text boxes, slide by slide.
QStringList deckTexts(const QList<ShowSlide> &slides)
{
    QStringList found;
    for (const ShowSlide &slide : slides)
        for (const ShowElement &element : slide.elements)
            if (element.type == QLatin1String("text"))
                found.append(ShowRules::text(element));
    return found;
}

} // namespace

class TestShowScreensEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One server serves all tests of the class, and what they store stays in it. If it does not
    // start, Qt Test runs none of the tests, and its output is shown as the reason.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase() { m_server.stop(); }

    void aNewDeckIsEditedAndSaved()
    {
        const ShowClient api(m_server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        ShowScreen screen(api.get());
        screen.resize(1200, 800);
        screen.show();
        ShowHome &home = *screen.home();
        QTRY_VERIFY(home.store().decks().has_value());
        // Depends on the server's starting data and on no earlier test having created a deck for
        // Ada; the count of 4 further down builds on it.
        QCOMPARE(home.store().decks()->size(), 3);

        auto *title = home.list()->findChild<QLineEdit *>(QStringLiteral("presentationTitle"));
        title->setText(QStringLiteral("  Launch checklist "));
        QTest::keyClick(title, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(home.deckScreen() && home.deckScreen()->workspace(), 10000);
        ShowEditor &editor = home.deckScreen()->workspace()->editor();
        // Copied, because the id is needed after the workspace and its editor have been left.
        const QString id = editor.meta().id;
        QCOMPARE(*home.openId(), id);
        QCOMPARE(editor.meta().title, QStringLiteral("Launch checklist"));
        QCOMPARE(editor.meta().access, QStringLiteral("owner"));

        // What the workspace's "Text box" and the element panel's text field do.
        QVERIFY(!editor.full());
        editor.add(ShowRules::newElement(QStringLiteral("text"), ShowEditor::makeId()));
        // Adding an element also selects it, so element() returns the new box; value() would throw
        // if nothing were selected.
        const ShowElement added = editor.element().value();
        editor.setElement(ShowRules::setText(added, QStringLiteral("Book the venue")));
        QCOMPARE(editor.status(), ShowEditor::Status::pending);
        // Real time passes here, so the limit has to cover the save delay as well as the request.
        QTRY_COMPARE_WITH_TIMEOUT(editor.status(), ShowEditor::Status::saved, 10000);
        QVERIFY(editor.statusText().startsWith(QStringLiteral("Saved ")));

        // Fetches the deck past the screens, so the check sees what the server stored and not what
        // the editor still holds in memory.
        const std::optional<ShowPresentation> stored = TestSupport::awaitTask(ShowStore::fetch(*api, id));
        QVERIFY(stored);
        QVERIFY2(deckTexts(stored->slides).contains(QStringLiteral("Book the venue")), qPrintable(deckTexts(stored->slides).join('|')));

        // Back through the list, which now holds it, and in again.
        QPointer<ShowWorkspace> workspace = home.deckScreen()->workspace();
        // Leaving has to be agreed to before closed() is emitted, which the test does in the
        // workspace's place. From then on the workspace may be gone, so neither it nor the editor
        // reference above is used again.
        QVERIFY(TestSupport::awaitTask(workspace->tryLeave()));
        Q_EMIT workspace->closed();
        QTRY_VERIFY(home.list() && home.store().decks() && home.store().decks()->size() == 4);
        ShowCardButton *card = nullptr;
        // The assignment sits inside the condition because the macro evaluates it again on every
        // try; the card is set by the try that finds the button.
        QTRY_VERIFY((card = home.list()->findChild<ShowCardButton *>(QStringLiteral("open-") + id)));
        card->click();
        QTRY_VERIFY_WITH_TIMEOUT(home.deckScreen() && home.deckScreen()->workspace(), 10000);
        QVERIFY(deckTexts(home.deckScreen()->workspace()->editor().deck().slides).contains(QStringLiteral("Book the venue")));
    }

    // Grace may only view Ada's "Quarterly review".
    void aDeckSharedToViewOpensInTheViewer()
    {
        const ShowClient api(m_server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        // This screen is never shown. That is enough here, since click() on a button needs no
        // visible window.
        ShowScreen screen(api.get());
        ShowHome &home = *screen.home();
        QTRY_VERIFY(home.store().decks().has_value());
        ShowCardButton *card = home.list()->findChild<ShowCardButton *>(QStringLiteral("open-deck-review"));
        QVERIFY(card);
        QCOMPARE(home.list()->findChild<QWidget *>(QStringLiteral("card-deck-review"))->findChild<ShowBadge *>()->text(),
                 QStringLiteral("Can view"));
        card->click();
        // Also ends on a reported problem, so a failed load is caught at once by the viewer check
        // below instead of using up the 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(home.deckScreen() && (home.deckScreen()->viewer() || home.deckScreen()->problem()), 10000);
        ShowViewer *viewer = home.deckScreen()->viewer();
        QVERIFY(viewer);
        QVERIFY(!home.deckScreen()->workspace());
        QCOMPARE(viewer->findChild<ShowBadge *>(QStringLiteral("access"))->text(), QStringLiteral("Can view"));
        QCOMPARE(viewer->findChild<QLabel *>(QStringLiteral("owner"))->text(), QStringLiteral("Owner: Ada Lovelace"));
        QVERIFY(viewer->findChild<QLabel *>(QStringLiteral("lastEdited"))->text().endsWith(QStringLiteral(" by Ada Lovelace")));
        QCOMPARE(viewer->deck().slides.size(), 4);
        // Positions count from 0, so this is the second slide. The frame and the notes are
        // compared without waiting, so both must follow the change immediately.
        viewer->setCurrent(1);
        QCOMPARE(viewer->findChild<ShowSlideFrame *>(QStringLiteral("slide"))->canvas()->slide().id,
                 viewer->deck().slides.at(1).id);
        QCOMPARE(viewer->findChild<QLabel *>(QStringLiteral("notes"))->text(),
                 QStringLiteral("Start with the revenue; the Berlin customers signed in the last week."));

        viewer->findChild<QToolButton *>(QStringLiteral("allPresentations"))->click();
        QTRY_VERIFY(home.list());
    }

private:
    DevServer m_server;
};

IVRA_TEST(TestShowScreensEndToEnd)
#include "tst_showscreensendtoend.moc"
