// Opening a presentation: the deck screen's load and its three outcomes (the viewer for view
// access, the workspace with its editor otherwise, the failure with its way back), a screen that
// goes while its load runs, the home switching between the list and a deck screen and reloading
// on the way back, and the viewer's header, slides and notes.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "ScreenRig.h"
#include "show/ShowCardParts.h"
#include "show/ShowControls.h"
#include "show/ShowDeckScreen.h"
#include "show/ShowEditor.h"
#include "viewkit/GroupBox.h"
#include "show/ShowHome.h"
#include "show/ShowImages.h"
#include "show/ShowList.h"
#include "show/ShowRail.h"
#include "show/ShowScreen.h"
#include "show/ShowSlideFrame.h"
#include "show/ShowStore.h"
#include "show/ShowViewer.h"
#include "show/ShowWorkspace.h"
#include "show/SlideCanvas.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"

using namespace ShowScreenTests;

namespace {

// What a test of one deck screen needs: the fake server and the image store built on its API. The
// order of the members matters, since images is initialised from server.api and must be destroyed
// before it. The tests declare the rig ahead of the screen, so the screen goes first.
struct DeckRig {
    ScreenRig server;
    ShowImages images {server.api};

    // The screen has no parent, so the returned pointer is its sole owner. Its load starts without
    // a further call; the tests just wait for it with deckSettled.
    std::unique_ptr<ShowDeckScreen> open(const QString &id)
    {
        return std::make_unique<ShowDeckScreen>(server.api, id, images);
    }
};

// Runs the event loop until the load has ended either way, and returns false when the wait times
// out. A true result does not tell success from failure, so callers check deck() or the views
// afterwards.
bool deckSettled(const ShowDeckScreen &screen)
{
    return QTest::qWaitFor([&] { return screen.deck() || screen.problem(); });
}

// Gives an empty string for a label that is missing, hidden or blank alike. isVisibleTo asks
// whether the label would show if `in` were shown, so the viewer needs no window on the screen.
QString viewerText(const QWidget *in, const QString &name)
{
    auto *label = in->findChild<QLabel *>(name);
    return label && label->isVisibleTo(in) ? label->text() : QString();
}

} // namespace

class TestShowDeckScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theAccessPicksViewerOrWorkspace_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("viewer");
        QTest::newRow("own") << "d1" << false;
        QTest::newRow("shared to edit") << "d2" << false;
        QTest::newRow("shared to view") << "d3" << true;
    }
    void theAccessPicksViewerOrWorkspace()
    {
        QFETCH(QString, id);
        QFETCH(bool, viewer);
        DeckRig rig;
        auto screen = rig.open(id);
        // This has to come before deckSettled runs the event loop, while the reply is still
        // outstanding.
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("loadingPresentation"))->isVisibleTo(screen.get()));
        QVERIFY(deckSettled(*screen));
        // The load must be the first request. Later ones are not compared, so what the opened view
        // fetches does not matter here.
        QCOMPARE(rig.server.transport->requests.first().url.path(), QStringLiteral("/api/v1/slides/presentations/") + id);
        // Together the two comparisons demand exactly one view: for d3 a viewer and no workspace,
        // for d1 and d2 the reverse.
        QCOMPARE(screen->viewer() != nullptr, viewer);
        QCOMPARE(screen->workspace() != nullptr, !viewer);
        if (!viewer) {
            // The workspace's editor holds the loaded presentation.
            QCOMPARE(screen->workspace()->editor().meta().id, id);
            QVERIFY(screen->workspace()->isVisibleTo(screen.get()));
        }
        // Both lead back through the deck screen's close.
        QSignalSpy closed(screen.get(), &ShowDeckScreen::closed);
        // The viewer is left through its real button. For the workspace its signal is emitted
        // directly, so that branch covers just the forwarding by the deck screen.
        if (viewer)
            screen->viewer()->findChild<QToolButton *>(QStringLiteral("allPresentations"))->click();
        else
            Q_EMIT screen->workspace()->closed();
        QCOMPARE(closed.size(), 1);
    }

    void aFailedLoadLeadsBack_data()
    {
        QTest::addColumn<bool>("nullReply");
        QTest::addColumn<QString>("problem");
        QTest::newRow("refused") << false << "You cannot open this presentation.";
        QTest::newRow("null data") << true << "This presentation is no longer available.";
    }
    void aFailedLoadLeadsBack()
    {
        QFETCH(bool, nullReply);
        QFETCH(QString, problem);
        DeckRig rig;
        rig.server.nullDeck = nullReply;
        // The refused row expects the very message given here, which shows that the server's text
        // reaches the user. The null row sets no failure: its request succeeds but carries no
        // presentation.
        if (!nullReply)
            rig.server.loadFailure = ShowTests::refusal(403, QStringLiteral("You cannot open this presentation."));
        auto screen = rig.open(QStringLiteral("d1"));
        QVERIFY(deckSettled(*screen));
        QVERIFY(!screen->deck());
        QVERIFY(!screen->viewer() && !screen->workspace());
        QCOMPARE(screen->findChild<ErrorText *>(QStringLiteral("loadProblem"))->text(), problem);
        QSignalSpy closed(screen.get(), &ShowDeckScreen::closed);
        // The failure's way back is a QPushButton, while the viewer's button of the same name is a
        // QToolButton, so the type given to findChild matters.
        screen->findChild<QPushButton *>(QStringLiteral("allPresentations"))->click();
        QCOMPARE(closed.size(), 1);
    }

    // The screen goes while its presentation is on the way: the reply is dropped.
    void aScreenClosedDuringItsLoadIsLeftAlone()
    {
        DeckRig rig;
        // Holds back the reply to every request until release() is called.
        rig.server.transport->hold = [](const HTTPRequest &) { return true; };
        QWidget host;
        QPointer<ShowDeckScreen> screen = new ShowDeckScreen(rig.server.api, QStringLiteral("d1"), rig.images, &host);
        // Without this wait the screen could be deleted before its request is out, and no reply
        // would be left to arrive late.
        QTRY_COMPARE(rig.server.transport->held(), 1);
        delete screen;
        rig.server.transport->release();
        // Lets the released reply run to its end, so that a late handler has had its chance before
        // the host is searched.
        QTRY_COMPARE(rig.server.transport->inFlight(), 0);
        // The host outlives the screen, so a view wrongly built for the late reply under it would
        // be found here.
        QVERIFY(host.findChildren<ShowWorkspace *>().isEmpty());
        QVERIFY(host.findChildren<ShowEditor *>().isEmpty());
    }

    // A card opens a fresh deck screen; closing it brings back a fresh list with its defaults,
    // and the store loads again.
    void theHomeSwitchesBetweenListAndPresentation()
    {
        ScreenRig server;
        ShowScreen screen(&server.api);
        ShowHome *home = screen.home();
        QVERIFY(home && home->list());
        // The cards depend on the loaded decks, so the list is used after the store has them.
        QTRY_VERIFY(home->store().decks().has_value());
        QPointer<ShowList> list = home->list();
        // Both fields are filled so that the empty fields checked after the return prove a new
        // list, not the old one shown again.
        list->findChild<QLineEdit *>(QStringLiteral("presentationTitle"))->setText(QStringLiteral("Draft"));
        list->findChild<QLineEdit *>(QStringLiteral("presentationSearch"))->setText(QStringLiteral("design"));
        // The focus stays in the app while the list gives way.
        auto *card = list->findChild<ShowCardButton *>(QStringLiteral("open-d2"));
        // A widget has the focus only in an active window, so the screen is really shown and
        // activated before the card is focused.
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        card->setFocus();
        QVERIFY(card->hasFocus());
        card->click();
        // Checked straight after the click, with no event loop in between: home must hold the
        // focus itself by then.
        QVERIFY(home->hasFocus());
        QCOMPARE(home->openId(), std::optional<QString>("d2"));
        QVERIFY(home->deckScreen());
        QCOMPARE(home->deckScreen()->id(), QStringLiteral("d2"));
        QVERIFY(!home->list());
        // home->list() is already null, but the old widget may be destroyed on a later turn of the
        // event loop, hence the wait on the guarded pointer.
        QTRY_VERIFY(!list);
        QTRY_VERIFY(home->deckScreen()->workspace());

        // Counted while the deck is open, so the later comparison covers the requests made by the
        // return: from 3, say, the count must reach 5.
        const int listed = server.transport->count(QStringLiteral("/slides/presentations"));
        QPointer<ShowDeckScreen> deck = home->deckScreen();
        Q_EMIT deck->workspace()->closed();
        QCOMPARE(home->openId(), std::nullopt);
        QVERIFY(home->list());
        // The signal comes from a child of the deck screen, so the screen may outlast the emit and
        // is waited for.
        QTRY_VERIFY(!deck);
        QTRY_COMPARE(server.transport->count(QStringLiteral("/slides/presentations")), listed + 2);
        QVERIFY(home->list()->findChild<QLineEdit *>(QStringLiteral("presentationTitle"))->text().isEmpty());
        QVERIFY(home->list()->findChild<QLineEdit *>(QStringLiteral("presentationSearch"))->text().isEmpty());

        // Opening again makes a new deck screen.
        home->setOpen(QStringLiteral("d3"));
        // d3 is shared to view, so the viewer is the outcome to wait for.
        QTRY_VERIFY(home->deckScreen()->viewer());
        QCOMPARE(home->deckScreen()->viewer()->deck().id, QStringLiteral("d3"));
    }

    // The viewer's header names the access, the owner and the last change; the rail picks the
    // slide, whose notes show only when it has some.
    void theViewerShowsTheChosenSlide()
    {
        // The viewer gets its presentation directly, with no load; the rig is here for its images.
        DeckRig rig;
        ShowPresentation deck = deckOf("d3", "Team headcount", "view", "Alan Turing", 3);
        deck.updatedBy = QStringLiteral("Grace");
        ShowViewer viewer(deck, rig.images);
        QCOMPARE(viewerText(&viewer, "deckTitle"), QStringLiteral("Team headcount"));
        auto *badge = viewer.findChild<ShowBadge *>(QStringLiteral("access"));
        QCOMPARE(badge->text(), QStringLiteral("Can view"));
        QVERIFY(!badge->accent());
        QCOMPARE(viewerText(&viewer, "owner"), QStringLiteral("Owner: Alan Turing"));
        // The expected text comes from the same function, so the form of the time is not fixed
        // here. The next check pins the ending with the name.
        QCOMPARE(viewerText(&viewer, "lastEdited"), ShowViewer::lastEdited(deck.updatedAt, QStringLiteral("Grace")));
        QVERIFY(viewerText(&viewer, "lastEdited").endsWith(QStringLiteral(" by Grace")));
        QVERIFY(viewer.findChild<QPushButton *>(QStringLiteral("present")));

        // The canvas is fetched once and read again after each change of slide, so the viewer has
        // to reuse it rather than build a new one.
        auto *canvas = viewer.findChild<ShowSlideFrame *>(QStringLiteral("slide"))->canvas();
        auto *notes = viewer.findChild<GroupBox *>(QStringLiteral("speakerNotes"));
        QCOMPARE(canvas->slide().id, QStringLiteral("s0"));
        QVERIFY(!notes->isVisibleTo(&viewer));
        // Positions count from 0 and spoken names from 1: picking 1 shows s1, announced as "Slide
        // 2".
        Q_EMIT viewer.findChild<ShowRail *>(QStringLiteral("rail"))->picked(1);
        QCOMPARE(viewer.current(), 1);
        QCOMPARE(canvas->slide().id, QStringLiteral("s1"));
        QCOMPARE(viewer.findChild<ShowSlideFrame *>(QStringLiteral("slide"))->accessibleName(),
                 QStringLiteral("Slide 2: Point 2"));
        QVERIFY(notes->isVisibleTo(&viewer));
        QCOMPARE(viewerText(&viewer, "notes"), QStringLiteral("Mention the numbers."));
        // A position past the end shows the last slide.
        viewer.setCurrent(7);
        // Three slides end at position 2, so 7 becomes 2.
        QCOMPARE(viewer.current(), 2);
        QCOMPARE(canvas->slide().id, QStringLiteral("s2"));

        // With no known editor the name is left out along with its " by ".
        QVERIFY(!ShowViewer::lastEdited(deck.updatedAt, std::nullopt).contains(QStringLiteral(" by ")));
    }
};

IVRA_TEST(TestShowDeckScreen)
#include "tst_showdeckscreen.moc"
