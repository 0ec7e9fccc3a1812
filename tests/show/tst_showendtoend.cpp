// The presentation records, save body and list store against the stand-in server: Ada's seeded
// decks read, a deck written by the save body is stored and read back the same, a stale revision
// is a conflict, a seeded picture downloads, a created deck can be deleted, and two editors of one
// deck meet a conflict that a reload resolves.
#include <QTemporaryDir>
#include <QTest>

#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/ShowRequests.h"
#include "service/URLSessionTransport.h"
#include "show/ShowEditor.h"
#include "show/ShowJSON.h"
#include "show/ShowStore.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

// Drives the client classes over real HTTP against a server process that is started once and
// signed in to once. All tests share m_server, m_api and the decks the server holds, so their
// order matters: Qt runs the slots as declared, and the list test must see the seeded titles
// before the save test renames a deck. Tests that create a deck delete it again, because the list
// is also checked by its size. Failures surface in two ways: direct API calls throw APIError,
// while the store and the editor report through their own problem or status.
class TestShowEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The server has to be up first, since the client is built from
    // its URL, and the login has to finish before use() can hand over the tokens that the later
    // requests rely on.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.output()));
        m_api = std::make_unique<APIClient>(m_server.apiUrl(), std::make_shared<URLSessionTransport>());
        const JSONValue credentials =
            JSONValue::Object {{"email", QStringLiteral("ada@example.com")}, {"password", QStringLiteral("demo-pass-1")}};
        m_api->use(awaitTask(m_api->post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                   QStringLiteral("org-demo"));
    }
    // The client is released while its server is still running, the reverse of the order of setup.
    void cleanupTestCase()
    {
        m_api.reset();
        m_server.stop();
    }

    void theSeededListReads()
    {
        ShowStore store(*m_api);
        awaitTask(store.load());
        // A failed load is reported through problem() and not thrown, so it is checked before
        // value() is called on the list.
        QVERIFY2(!store.problem(), qPrintable(store.problem().value_or(QString())));
        QStringList titles;
        // Joining title and access lets one comparison cover the order, the names and the user's
        // rights. It also fixes that index 1 below is "Quarterly review", the deck expected to
        // have a cover.
        for (const ShowSummary &deck : store.decks().value())
            titles.append(deck.title + QLatin1Char('/') + deck.access);
        QCOMPARE(titles, (QStringList {"Design principles/edit", "Quarterly review/owner", "Team onboarding/owner"}));
        QVERIFY(store.decks()->at(1).cover);
    }

    // What the save body writes is what the server gives back, element by element.
    void aSavedDeckReadsBackTheSame()
    {
        // Each call fetches the deck anew, so the later comparison is with what the server stored
        // and not with a local copy.
        const auto load = [this] {
            return awaitTask(call<ShowPresentation>(*m_api, ShowRequests::presentation(QStringLiteral("deck-onboarding"))));
        };
        ShowPresentation deck = load();
        ShowSlide slide = deck.slides.first();
        ShowElement quote = slide.elements.first();
        // The text mixes what a JSON writer can get wrong: curly quotes outside ASCII, a
        // backslash, an emoji outside the 16-bit range and a tab. The negative x below checks that
        // a position off the slide survives as well.
        quote.paragraphs = {ShowParagraph {{ShowRun {QStringLiteral("“Welcome” \\ 😀\t"), {"bold"}}}, true}};
        quote.x = -40;
        // The new slide takes one element from each of the first two seeded slides, so the seed
        // must have a second slide with at least two elements. The saved deck shrinks to this
        // single slide.
        slide.elements = {quote, ShowElement(deck.slides[1].elements[1])};
        slide.notes = QStringLiteral("Line one\nLine two");
        const QList<ShowSlide> slides {slide};
        // The empty optional must come back empty, not as some default value.
        const ShowTheme theme {"dusk", std::nullopt};
        // The body carries the revision that was read, which the server compares with its own. A
        // save raises it by exactly one.
        const QByteArray body = ShowJSON::bytes(ShowJSON::body(deck.revision, QStringLiteral("Onboarding"), theme, slides));
        const ShowSaved saved = awaitTask(m_api->upload<ShowSaved>(ShowRequests::savePath(deck.id), body,
                                                                   "application/json", {}, "PUT"));
        QCOMPARE(saved.revision, deck.revision + 1);

        const ShowPresentation reread = load();
        QCOMPARE(reread.title, QStringLiteral("Onboarding"));
        QCOMPARE(reread.theme, theme);
        QCOMPARE(reread.slides, slides);
        QCOMPARE(reread.updatedAt, saved.updatedAt);

        try {
            // The same bytes again still name the old revision: had the deck been read at 4, the
            // server would now be at 5 and answer 409.
            awaitTask(m_api->upload<ShowSaved>(ShowRequests::savePath(deck.id), body, "application/json", {}, "PUT"));
            QFAIL("a stale revision was saved");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 409);
        }
    }

    void aSeededPictureDownloads()
    {
        const QUrl url = ShowRequests::imageURL(m_api->baseURL(), "deck-onboarding", "img-floor-plan");
        const QByteArray picture = awaitTask(m_api->download(url));
        QVERIFY(picture.startsWith("\x89PNG\r\n\x1a\n"));
        try {
            // Two dots as an image id must not climb to the parent path, where another resource
            // could answer. The request has to end in 404.
            awaitTask(m_api->download(ShowRequests::imageURL(m_api->baseURL(), "deck-onboarding", "..")));
            QFAIL("dots named another path");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 404);
        }
    }

    void aCreatedDeckCanBeDeleted()
    {
        ShowStore store(*m_api);
        // The blanks and the line break around the title are trimmed on creation, so "  Launch\n"
        // becomes "Launch".
        const ShowPresentation made = awaitTask(store.create(QStringLiteral("  Launch\n"), QStringLiteral("ember")));
        QCOMPARE(made.title, QStringLiteral("Launch"));
        QCOMPARE(made.access, QStringLiteral("owner"));
        awaitTask(store.load());
        const auto found = std::find_if(store.decks()->cbegin(), store.decks()->cend(),
                                        [&made](const ShowSummary &deck) { return deck.id == made.id; });
        QVERIFY(found != store.decks()->cend());
        awaitTask(store.remove(*found));
        QCOMPARE(store.message(), std::optional<QString>("Deleted “Launch”."));
        QVERIFY(!store.problem());
        // Loading again asks the server, so the count of three shows that the deck is gone there
        // too and only the seeded ones remain.
        awaitTask(store.load());
        QCOMPARE(store.decks()->size(), 3);
    }

    // One editor uploads a picture and saves; the other, still on the old revision, meets the
    // conflict, reloads, and has the first one's deck.
    void twoEditorsOfOneDeckMeetAConflict()
    {
        ShowStore store(*m_api);
        const ShowPresentation made = awaitTask(store.create(QStringLiteral("Shared"), QStringLiteral("aurora")));
        // Saves only when asked: the debounce never runs out within the test.
        ShowEditor first(*m_api, made, std::chrono::minutes(10));
        // Both editors start from the same copy and thus the same revision, which is what makes
        // the second save stale.
        ShowEditor second(*m_api, made, std::chrono::minutes(10));

        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("dot.PNG"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A PNG signature and 64 zero bytes are no complete picture, yet the upload has to accept
        // them, along with the upper-case file suffix.
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));
        file.close();
        awaitTask(first.upload(picture));
        QVERIFY2(!first.uploadError(), qPrintable(first.uploadError().value_or(QString())));
        first.editDeck([](ShowEditor::Deck &deck) { deck.title = QStringLiteral("Shared, first"); });
        // The uploaded picture and the new title travel in one save, hence a revision only one
        // higher.
        QVERIFY(awaitTask(first.saveNow()));
        QCOMPARE(first.status(), ShowEditor::Status::saved);
        QCOMPARE(first.revision(), made.revision + 1);

        second.editDeck([](ShowEditor::Deck &deck) { deck.title = QStringLiteral("Shared, second"); });
        // A conflict makes saveNow() return false and sets the status; it does not throw.
        QVERIFY(!awaitTask(second.saveNow()));
        QCOMPARE(second.status(), ShowEditor::Status::conflict);
        // Reloading gives up the second editor's own title and takes over the first one's deck and
        // revision.
        awaitTask(second.reload());
        QCOMPARE(second.status(), ShowEditor::Status::saved);
        QCOMPARE(second.deck(), first.deck());
        QCOMPARE(second.revision(), first.revision());
        // The upload appended its element to the first slide, so the picture is the last one
        // there.
        const ShowElement image = second.deck().slides[0].elements.last();
        QCOMPARE(image.type, QStringLiteral("image"));
        const QByteArray stored = awaitTask(m_api->download(ShowRequests::imageURL(m_api->baseURL(), made.id, *image.imageId)));
        QVERIFY(stored.startsWith("\x89PNG"));

        awaitTask(store.load());
        const auto found = std::find_if(store.decks()->cbegin(), store.decks()->cend(),
                                        [&made](const ShowSummary &deck) { return deck.id == made.id; });
        QVERIFY(found != store.decks()->cend());
        awaitTask(store.remove(*found));
    }

private:
    // Declared before m_api, so that destruction in reverse order releases the client first even
    // if cleanupTestCase() did not run.
    DevServer m_server;
    std::unique_ptr<APIClient> m_api;
};

IVRA_TEST(TestShowEndToEnd)
#include "tst_showendtoend.moc"
