// The presentations list over a fake server: its loading, empty and failed states, the cards
// (cover, access badge, owner, slide count, date, delete for owners only), the search, creating
// (one request however often Return is pressed, the title trimmed and cut, the theme chosen,
// field errors shown) and deleting after the question.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ScreenRig.h"
#include "show/ShowCardParts.h"
#include "show/ShowControls.h"
#include "show/ShowImages.h"
#include "show/ShowList.h"
#include "show/ShowLogic.h"
#include "show/ShowSlideFrame.h"
#include "show/ShowStore.h"
#include "show/SlideCanvas.h"
#include "support/TestMain.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"

using namespace ShowScreenTests;

namespace {

// A list over the rig's server with its own store and picture cache.
struct ListScreen {
    // The order of the members matters: the store and the pictures are built on the server's API,
    // so the server must come first and be destroyed after them.
    ScreenRig server;
    ShowStore store {server.api};
    ShowImages images {server.api};
    std::unique_ptr<ShowList> list;

    // The list refers to the store and the pictures, so it goes first. The transport is then
    // settled while both still exist, since members are destroyed only after this body has run.
    ~ListScreen()
    {
        list.reset();
        server.transport->settle();
    }
    // Opening again replaces the previous list. The list is given a size but is never shown, which
    // is why the helpers below ask for visibility relative to it.
    ShowList &open(ShowLogic *logic = nullptr)
    {
        list = std::make_unique<ShowList>(store, images, nullptr, logic);
        list->resize(900, 700);
        return *list;
    }
    bool loaded()
    {
        // Both halves are needed. Nothing in flight may also mean that the request has not gone
        // out yet, and a list or an error in the store may come from an earlier load.
        return QTest::qWaitFor([this] { return server.transport->inFlight() == 0 && (store.decks() || store.problem()); });
    }
    template <typename T = QWidget>
    T *part(const QString &name) const
    {
        return list->findChild<T *>(name);
    }
    bool shown(const QString &name) const
    {
        // isVisible would be false throughout, as the list itself is not shown; isVisibleTo tells
        // whether the part would appear together with it. A part that does not exist counts as not
        // shown.
        QWidget *widget = part(name);
        return widget && widget->isVisibleTo(list.get());
    }
    // The ids of the cards on show, in their order.
    QStringList cards() const
    {
        QStringList ids;
        // When the whole grid is hidden there are no cards on show, even if the layout still holds
        // some.
        QWidget *grid = part("presentationCards");
        if (!grid->isVisibleTo(list.get()))
            return ids;
        // Counts what is in the layout without asking each card whether it is hidden, so a card
        // that the search filters out has to leave the layout as well. The id is what follows the
        // first dash: card-d1 gives d1.
        for (int i = 0; i < grid->layout()->count(); ++i)
            ids.append(grid->layout()->itemAt(i)->widget()->objectName().section(QLatin1Char('-'), 1));
        return ids;
    }
    QWidget *card(const QString &id) const { return part(QStringLiteral("card-") + id); }
    QString text(const QString &id, const QString &name) const
    {
        // A label that is not there reads as an empty text, so the owner's own card can be
        // expected to have "" for its owner. The card itself must exist.
        auto *label = card(id)->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
};

} // namespace

class TestShowList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // While loading only the spinner shows; then a card for each presentation in the server's
    // order: the owner's with "Owner" in the accent style and a delete button, shared ones with
    // their access and owner's name and no delete button.
    void theCardsShowEachPresentation()
    {
        ListScreen screen;
        // Changed before the list is opened, so that the first load already brings one
        // presentation with a single slide, for the singular "1 slide", and one with none.
        screen.server.decks[1].slides.removeLast();
        screen.server.decks[2].slides.clear();
        ShowList &list = screen.open();
        // Checked before the event loop has run again, while the reply to the first load cannot
        // have been handled.
        QVERIFY(screen.shown("loadingPresentations"));
        QCOMPARE(screen.part("loadingPresentations")->accessibleName(), QStringLiteral("Loading presentations"));
        QVERIFY(!screen.shown("presentationSearch"));
        QVERIFY(screen.loaded());
        QVERIFY(!screen.shown("loadingPresentations"));
        QVERIFY(screen.shown("presentationSearch"));
        QCOMPARE(screen.cards(), (QStringList {"d1", "d2", "d3"}));

        // The expected text comes from the list's own function, so it matches however the date is
        // written; only its beginning and the year are fixed here. The three cards are compared
        // with this one text.
        const QString edited = ShowList::edited(screen.server.decks[0].updatedAt);
        QVERIFY(edited.startsWith(QStringLiteral("Edited ")) && edited.contains(QStringLiteral("2026")));
        struct Expected {
            QString id, badge;
            bool accent;
            QString owner, count;
            bool deletable;
        };
        const QList<Expected> expected {{"d1", "Owner", true, "", "2 slides", true},
                                        {"d2", "Can edit", false, "Grace", "1 slide", false},
                                        {"d3", "Can view", false, "Alan Turing", "0 slides", false}};
        for (const Expected &card : expected) {
            auto *badge = screen.card(card.id)->findChild<ShowBadge *>(QStringLiteral("access"));
            QCOMPARE(badge->text(), card.badge);
            QCOMPARE(badge->accent(), card.accent);
            QCOMPARE(screen.text(card.id, "owner"), card.owner);
            QCOMPARE(screen.text(card.id, "slideCount"), card.count);
            QCOMPARE(screen.text(card.id, "edited"), edited);
            // Searched by type and not by name, so a delete button of any name on a shared card
            // would fail the test.
            QCOMPARE(screen.card(card.id)->findChild<ConfirmingButton *>() != nullptr, card.deletable);
        }
        // The cover is the first slide; without slides, the faint placeholder.
        SlideCanvas *cover = screen.card("d1")->findChild<ShowSlideFrame *>(QStringLiteral("cover"))->canvas();
        // Tested before use: a frame without a slide has no canvas, as the third card shows below.
        QVERIFY(cover);
        QCOMPARE(cover->slide().id, QStringLiteral("s0"));
        QVERIFY(!screen.card("d3")->findChild<ShowSlideFrame *>(QStringLiteral("cover"))->canvas());
        auto *title = screen.card("d2")->findChild<ShowClampedLabel *>(QStringLiteral("title"));
        QCOMPARE(title->text(), QStringLiteral("Design principles"));

        QSignalSpy opened(&list, &ShowList::open);
        auto *open = screen.card("d2")->findChild<ShowCardButton *>(QStringLiteral("open-d2"));
        QCOMPARE(open->accessibleName(), QStringLiteral("Design principles"));
        // Opening is left to whoever listens: the list reports the presentation's id through its
        // signal.
        open->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("d2"));
    }

    void emptyAndFailedLists()
    {
        ListScreen empty;
        empty.server.decks.clear();
        empty.open();
        QVERIFY(empty.loaded());
        QVERIFY(empty.shown("emptyState"));
        QVERIFY(!empty.shown("presentationSearch"));
        QVERIFY(!empty.shown("loadingPresentations"));

        // Before any list arrived: the error alone, without the spinner.
        ListScreen broken;
        // Set before the list is opened, because opening it starts the load.
        broken.server.listFailure = ShowTests::refusal(500, QStringLiteral("The slides are resting."));
        broken.open();
        QVERIFY(broken.loaded());
        QCOMPARE(broken.part<ErrorText>("listProblem")->text(), QStringLiteral("The slides are resting."));
        QVERIFY(broken.shown("listProblem"));
        QVERIFY(!broken.shown("loadingPresentations"));
        QVERIFY(!broken.shown("emptyState"));

        // A failed reload keeps the cards below the error.
        broken.server.listFailure.reset();
        QCoro::Task<> again = broken.store.load();
        QVERIFY(broken.loaded());
        // A load that succeeds takes the earlier error away.
        QVERIFY(!broken.shown("listProblem"));
        broken.server.listFailure = ShowTests::refusal(500, QStringLiteral("Gone again."));
        QCoro::Task<> third = broken.store.load();
        // Waits for the error itself. The store still holds the list from the load before, so
        // loaded() could return before this failure has arrived.
        QVERIFY(QTest::qWaitFor([&] { return broken.store.problem().has_value(); }));
        QVERIFY(broken.shown("listProblem"));
        QCOMPARE(broken.cards().size(), 3);
    }

    void theSearchFiltersByTitleOrOwner_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("noMatch");  // empty: not shown
        // A search of nothing but blanks counts as no search, so all the cards stay.
        QTest::newRow("blank") << " \n " << QStringList {"d1", "d2", "d3"} << "";
        QTest::newRow("title, any case, blanks around") << "  QUARTERLY " << QStringList {"d1"} << "";
        QTest::newRow("owner's name") << "turing" << QStringList {"d3"} << "";
        // The message quotes the search as it was used, without the blank before it and the tab
        // after it.
        QTest::newRow("nothing") << " zebra\t" << QStringList {} << "No presentations match “zebra”.";
    }
    void theSearchFiltersByTitleOrOwner()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, cards);
        QFETCH(QString, noMatch);
        ListScreen screen;
        screen.open();
        QVERIFY(screen.loaded());
        // Remembers the widget itself. Were the card deleted and made anew, this pointer would be
        // null and the comparison at the end would fail.
        QPointer<QWidget> first = screen.card("d1");
        screen.part<QLineEdit>("presentationSearch")->setText(search);
        QCOMPARE(screen.cards(), cards);
        QCOMPARE(screen.shown("noMatch"), !noMatch.isEmpty());
        if (!noMatch.isEmpty())
            QCOMPARE(screen.part<QLabel>("noMatch")->text(), noMatch);
        // Searching only shows and hides the cards it made.
        screen.part<QLineEdit>("presentationSearch")->clear();
        QCOMPARE(screen.card("d1"), first.data());
    }

    // A blank title creates nothing; Return twice sends one request; the title goes trimmed and
    // cut to 160 characters with the chosen theme, and the new presentation opens.
    void creatingOpensTheNewPresentation()
    {
        ListScreen screen;
        ShowList &list = screen.open();
        QVERIFY(screen.loaded());
        auto *title = screen.part<QLineEdit>("presentationTitle");
        auto *create = screen.part<QPushButton>("createPresentation");
        QVERIFY(!create->isEnabled());
        title->setText(QStringLiteral(" \n\t "));
        QVERIFY(!create->isEnabled());
        // Return reaches the list without the button, so the disabled button alone does not stop a
        // blank title; this path is checked as well.
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(screen.server.sent("POST"), 0);

        auto *theme = screen.part<QComboBox>("presentationTheme");
        QCOMPARE(theme->currentData().toString(), QStringLiteral("aurora"));
        // Chosen by its key, so the test does not depend on the order of the themes.
        theme->setCurrentIndex(theme->findData(QStringLiteral("ember")));
        const QString long200 = QString(200, QLatin1Char('x'));
        // Shows that trimming comes before cutting. Cut first, the two leading blanks would use up
        // two of the 160 places, and only 158 letters would be left.
        title->setText(QStringLiteral("  ") + long200 + QStringLiteral(" \n"));
        QVERIFY(create->isEnabled());
        QSignalSpy opened(&list, &ShowList::open);
        QTest::keyClick(title, Qt::Key_Return);
        // The flag is set as soon as the key has been handled, before any reply, and that is what
        // lets the second Return be ignored.
        QVERIFY(list.creating());
        QVERIFY(!create->isEnabled());
        QTest::keyClick(title, Qt::Key_Return);
        // Runs the event loop until the signal comes, so the count below covers whatever both key
        // presses sent.
        QVERIFY(opened.wait());
        QCOMPARE(screen.server.sent("POST"), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("n1"));
        const QJsonObject body = JSON::parse(screen.server.transport->requests.last().body.value_or(QByteArray())).toObject();
        QCOMPARE(body.value("title").toString(), QString(160, QLatin1Char('x')));
        QCOMPARE(body.value("themeId").toString(), QStringLiteral("ember"));
        QVERIFY(title->text().isEmpty());
        QVERIFY(!list.creating());
    }

    void aFailedCreateKeepsTheTitle_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        // An error for the title is shown in its own words, in place of the general message. The
        // second row names a field other than the title, and there the general message is used.
        QTest::newRow("field error for the title")
            << R"({"error":{"code":"VALIDATION","message":"Check the form.","details":[{"path":"title","message":"Too long."}]}})"
            << "Too long.";
        QTest::newRow("other field") << R"({"error":{"code":"VALIDATION","message":"Check the form.","details":[{"path":"themeId","message":"Unknown."}]}})"
                                     << "Check the form.";
    }
    void aFailedCreateKeepsTheTitle()
    {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        ListScreen screen;
        screen.server.createFailure = FakeTransport::reply(422, reply.toUtf8());
        ShowList &list = screen.open();
        QVERIFY(screen.loaded());
        QSignalSpy opened(&list, &ShowList::open);
        screen.part<QLineEdit>("presentationTitle")->setText(QStringLiteral("Plan"));
        // Called directly, since the button and the Return key are covered by the test above.
        list.create();
        // A failed create emits no open signal to wait for, so the end of the running state is
        // awaited instead.
        QVERIFY(QTest::qWaitFor([&] { return !list.creating(); }));
        QCOMPARE(list.createError(), std::optional<QString>(shown));
        QVERIFY(screen.shown("createProblem"));
        QCOMPARE(screen.part<ErrorText>("createProblem")->text(), shown);
        // The title stays and the button is enabled again, so the user can correct it and try once
        // more.
        QCOMPARE(screen.part<QLineEdit>("presentationTitle")->text(), QStringLiteral("Plan"));
        QVERIFY(screen.part<QPushButton>("createPresentation")->isEnabled());
        QCOMPARE(opened.size(), 0);
    }

    // The list may go while its create runs: the reply finds nothing to update.
    void aListClosedDuringACreateIsLeftAlone()
    {
        ListScreen screen;
        screen.open();
        QVERIFY(screen.loaded());
        // Set once the list has loaded, and only for POST, so that just the create is held back.
        screen.server.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        screen.part<QLineEdit>("presentationTitle")->setText(QStringLiteral("Plan"));
        screen.list->create();
        // The request must be on its way before the list is destroyed; otherwise the create would
        // not be caught in the middle.
        QTRY_COMPARE(screen.server.transport->held(), 1);
        QSignalSpy opened(screen.list.get(), &ShowList::open);
        screen.list.reset();
        screen.server.transport->release();
        // Nothing in flight means that the reply was delivered with the list already gone. Code
        // that used the list after its wait would be working on a destroyed object here.
        QTRY_COMPARE(screen.server.transport->inFlight(), 0);
        QCOMPARE(opened.size(), 0);
    }

    // Only after the question: the card goes and the green line names it.
    void deletingAsksFirst()
    {
        ListScreen screen;
        screen.open();
        QVERIFY(screen.loaded());
        auto *remove = screen.part<ConfirmingButton>("delete-d1");
        QCOMPARE(remove->text(), QStringLiteral("Delete"));
        // The click only brings up the question; nothing has been sent until it is answered, as
        // the count of 0 further down confirms.
        remove->click();
        QMessageBox *question = remove->confirmation();
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Delete “Quarterly review”?"));
        QVERIFY(question->informativeText().startsWith(QStringLiteral("The presentation and its images are deleted")));
        QPushButton *confirm = nullptr;
        // The message box returns its buttons in no order to rely on, so the one that deletes is
        // found by its caption.
        for (QAbstractButton *button : question->buttons())
            if (button->text() == QStringLiteral("Delete presentation"))
                confirm = qobject_cast<QPushButton *>(button);
        QVERIFY(confirm);
        QCOMPARE(screen.server.sent("DELETE"), 0);
        confirm->click();
        // The card goes when the server has replied and not at the click, so this is awaited.
        QTRY_COMPARE(screen.cards(), (QStringList {"d2", "d3"}));
        QCOMPARE(screen.server.sent("DELETE"), 1);
        QVERIFY(screen.shown("deleted"));
        QCOMPARE(screen.part<QLabel>("deletedText")->text(), QStringLiteral("Deleted “Quarterly review”."));
    }

    // Each theme shows the name the logic script gives; when the script fails, the empty
    // fallback name, and the entries still select their keys.
    void theThemesAreNamedByTheLogicScript()
    {
        ListScreen named;
        named.open();
        auto *themes = named.part<QComboBox>("presentationTheme");
        QStringList names, keys;
        for (int i = 0; i < themes->count(); ++i) {
            names.append(themes->itemText(i));
            keys.append(themes->itemData(i).toString());
        }
        QCOMPARE(names, (QStringList {"Aurora", "Midnight", "Ember", "Forest", "Dusk"}));
        QCOMPARE(keys, (QStringList {"aurora", "midnight", "ember", "forest", "dusk"}));

        // No answers are scripted for this engine, so asking it for a theme's name fails. Both
        // objects are declared before the list that uses them, and therefore outlive it.
        Logic failing {ShowTests::scriptedEngine};
        ShowLogic logic {failing};
        ListScreen unnamed;
        unnamed.open(&logic);
        themes = unnamed.part<QComboBox>("presentationTheme");
        // A failed name does not remove its entry: all five themes can still be chosen.
        QCOMPARE(themes->count(), 5);
        for (int i = 0; i < themes->count(); ++i)
            QCOMPARE(themes->itemText(i), QString());
        QCOMPARE(themes->itemData(3).toString(), QStringLiteral("forest"));
    }

    // A title that does not fit in two lines ends the second with an ellipsis.
    void aLongTitleTakesTwoLines()
    {
        ShowClampedLabel label(QStringLiteral("Quarterly review of the sales, support and product teams for the board"), 2);
        // The width is measured in the label's own font, so the result does not depend on the
        // fonts of the machine. It takes the first two words, and the rest is far too long for a
        // second line.
        const QStringList lines = label.lines(QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("Quarterly review ")));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
        // A text that fits takes one line, without an ellipsis and without an empty second line.
        QCOMPARE(ShowClampedLabel(QStringLiteral("Plan"), 2).lines(200), QStringList {"Plan"});
    }
};

IVRA_TEST(TestShowList)
#include "tst_showlist.moc"
