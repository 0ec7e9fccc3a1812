// Presenter mode: where it starts and where its windows go (one screen, and two real screens in a
// run of its own), the key table, the stage click, the notes window's controls and texts, a
// focused text view keeping its keys, and how presenting ends: Escape after the key, either
// window closing, the stop button and a second presentation, each reporting its position once.
#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "show/ShowImages.h"
#include "show/ShowPresenter.h"
#include "show/SlideCanvas.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"

#include "ShowRig.h"

namespace {

// Slides "s0" … with a heading each ("Title 1" …) and the notes given, the first with a picture.
QList<ShowSlide> deckOf(const QStringList &notes)
{
    QList<ShowSlide> slides;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        // Element and slide ids count from 0, while the heading text counts from 1 like the
        // numbers shown to the user.
        ShowElement heading = ShowTests::box(QStringLiteral("h%1").arg(i));
        heading.paragraphs = {ShowParagraph {{ShowRun {QStringLiteral("Title %1").arg(i + 1), {}}}, false}};
        QList<ShowElement> elements {heading};
        // Only slide 0 gets a picture, "img-0", so a test starting on a later slide can tell
        // whether pictures of slides not on show are requested too.
        if (i == 0) {
            ShowElement picture = ShowTests::box(QStringLiteral("p"), 0, 0, 10, 10, QStringLiteral("image"));
            picture.imageId = QStringLiteral("img-%1").arg(i);
            elements.append(picture);
        }
        ShowSlide slide = ShowTests::slide(QStringLiteral("s%1").arg(i), elements);
        slide.notes = notes[i];
        slides.append(slide);
    }
    return slides;
}

// Holds what a presenter needs and collects in closes the position each presentation reports when
// it ends. The members are built in the order declared: api uses transport, and images uses api
// and timers, so they must stay in this order.
struct PresenterRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    ShowImages images {api, timers};
    QList<qsizetype> closes;

    ~PresenterRig()
    {
        // The running presenter is shared by the whole program and its callback points into this
        // rig. It has to be stopped while closes still exists, or it would carry over into the
        // next test and report to a rig that is gone.
        if (ShowPresenter *running = ShowPresenter::current())
            running->stop();
        // Objects given to deleteLater() are destroyed here, while images and the other members
        // are still alive; they would otherwise wait for a later event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        transport->settle();
    }
    // Needs at least one slide: an empty list opens nothing, and current() could then be null. The
    // reference returned is good only until the presenter is deleted, so tests that look at it
    // after the end hold a QPointer.
    ShowPresenter &start(const QList<ShowSlide> &slides, qsizetype at = 0)
    {
        ShowPresenter::start(QStringLiteral("Plan"), slides, {QStringLiteral("aurora"), std::nullopt}, QStringLiteral("d1"),
                             images, at, [this](qsizetype index) { closes.append(index); });
        return *ShowPresenter::current();
    }
};

// Looks in the notes window first and then in the slide window. A missing child aborts the whole
// run, so callers can use the result without a null check.
template <typename T>
T *find(const ShowPresenter &presenter, const QString &name)
{
    T *found = presenter.notesWindow()->findChild<T *>(name);
    if (!found)
        found = presenter.stageWindow()->findChild<T *>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

// Hands the key straight to the presenter, without going through a window, and returns whether the
// presenter used it. Tests of how keys reach it use QTest::keyClick instead.
bool handled(ShowPresenter &presenter, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
    return presenter.handle(event);
}

} // namespace

class TestShowPresenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startingKeepsThePositionWithinTheSlides_data()
    {
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<qsizetype>("index");
        // Three slides allow the positions 0 to 2: -3 is raised to 0 and 99 lowered to 2.
        QTest::newRow("before the first") << qsizetype(-3) << qsizetype(0);
        QTest::newRow("inside") << qsizetype(1) << qsizetype(1);
        QTest::newRow("past the last") << qsizetype(99) << qsizetype(2);
    }
    void startingKeepsThePositionWithinTheSlides()
    {
        QFETCH(qsizetype, at);
        QFETCH(qsizetype, index);
        PresenterRig rig;
        ShowPresenter &presenter = rig.start(deckOf({"a", "b", "c"}), at);
        QCOMPARE(presenter.index(), index);
        QCOMPARE(presenter.stageWindow()->windowTitle(), QStringLiteral("Presenting Plan"));
        QCOMPARE(presenter.notesWindow()->windowTitle(), QStringLiteral("Speaker notes"));
        QVERIFY(presenter.stageWindow()->isVisible());
        QVERIFY(presenter.notesWindow()->isVisible());
        QVERIFY(presenter.notesWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Every slide's pictures are asked for at once.
        QVERIFY(rig.images.state(QStringLiteral("d1"), QStringLiteral("img-0")));
    }

    // With one screen the slide fills it and the notes window sits in its lower right corner.
    void oneScreenHoldsBoth()
    {
        PresenterRig rig;
        ShowPresenter &presenter = rig.start(deckOf({"a"}));
        QScreen *screen = QGuiApplication::primaryScreen();
        // Full screen may take effect only after the window system has answered, so this waits for
        // it.
        QTRY_VERIFY(presenter.stageWindow()->isFullScreen());
        QCOMPARE(presenter.stageWindow()->geometry(), screen->geometry());
        // The slide covers the whole screen, but the notes window is placed within the available
        // area, which leaves out panels and docks.
        const QRect area = screen->availableGeometry();
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the edge.
        // Taking 540 and 480 from it leaves a margin of 20 beside a window of 520 by 460.
        QCOMPARE(presenter.notesWindow()->geometry(),
                 QRect(area.right() + 1 - 540, area.bottom() + 1 - 480, 520, 460));
    }

    void noSlidesOpenNothing()
    {
        PresenterRig rig;
        ShowPresenter &running = rig.start(deckOf({"a", "b"}), 1);
        // Called directly and not through the rig, so that this presentation has a callback of its
        // own which fails the test if it is ever run.
        ShowPresenter::start(QStringLiteral("Empty"), {}, {}, QStringLiteral("d2"), rig.images, 0,
                             [&](qsizetype) { QFAIL("an empty presentation ended"); });
        // The refused start must also leave the presentation already running in place, with no
        // position reported.
        QCOMPARE(ShowPresenter::current(), &running);
        QVERIFY(rig.closes.isEmpty());
    }

    void placement_data()
    {
        QTest::addColumn<QList<QRect>>("frames");
        // main and stage are indexes into frames: the screen the user works on and the one that
        // gets the slide.
        QTest::addColumn<qsizetype>("main");
        QTest::addColumn<qsizetype>("stage");
        QTest::addColumn<QRect>("notes");
        // On this screen alone the notes go to the corner: x is 1280 - 540 = 740 and y is 800 -
        // 480 = 320.
        const QRect left(0, 0, 1280, 800);
        const QRect right(1280, 0, 1920, 1080);
        // Each available area leaves out a 30-pixel panel at the top.
        QTest::newRow("one screen") << QList<QRect> {left} << qsizetype(0) << qsizetype(0) << QRect(740, 320, 520, 460);
        // The notes are centred in the available area of the working screen, which is 1280 by 770
        // from y 30. Its centre is (640, 415), and taking off half the window, 260 and 230, gives
        // (380, 185).
        QTest::newRow("two, working on the first") << QList<QRect> {left, right} << qsizetype(0) << qsizetype(1)
                                                   << QRect(380, 185, 520, 460);
        // Here the available area is 1920 by 1050 from (1280, 30), with its centre at (2240, 555),
        // so the notes start at (1980, 325).
        QTest::newRow("two, working on the second") << QList<QRect> {left, right} << qsizetype(1) << qsizetype(0)
                                                    << QRect(1980, 325, 520, 460);
        // With two screens to choose from, the slide takes the first that is not the working one.
        // The notes follow the third screen down: its available area starts at y 830, so y is 830
        // + 385 - 230 = 985.
        QTest::newRow("three, working on the last") << QList<QRect> {left, right, left.translated(0, 800)} << qsizetype(2)
                                                    << qsizetype(0) << QRect(380, 985, 520, 460);
        // An index of -1 gives the same result as working on the first screen.
        QTest::newRow("unknown main screen") << QList<QRect> {left, right} << qsizetype(-1) << qsizetype(1)
                                             << QRect(380, 185, 520, 460);
    }
    void placement()
    {
        QFETCH(QList<QRect>, frames);
        QFETCH(qsizetype, main);
        QFETCH(qsizetype, stage);
        QFETCH(QRect, notes);
        QList<QRect> available;
        // Cuts 30 pixels off the top only; right and bottom edges stay as they are.
        for (const QRect &frame : frames)
            available.append(frame.adjusted(0, 30, 0, 0));
        const std::optional<ShowPresenter::Placement> placed = ShowPresenter::placement(frames, available, main);
        QVERIFY(placed);
        QCOMPARE(placed->stage, stage);
        QCOMPARE(placed->notes, notes);
        // Without any screen there is no placement, and the result is empty.
        QVERIFY(!ShowPresenter::placement({}, {}, 0));
    }

    void theKeyTable_data()
    {
        QTest::addColumn<int>("key");
        // Held as a plain int and turned back into keyboard modifiers when the key is sent.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("to");
        QTest::addColumn<bool>("used");
        // The deck has four slides, so index 3 is the last. A forward key there moves nothing but
        // still counts as used.
        for (const int key : {int(Qt::Key_Space), int(Qt::Key_PageDown), int(Qt::Key_Right), int(Qt::Key_Down)}) {
            const QString name = QKeySequence(key).toString();
            QTest::addRow("%s on", qPrintable(name)) << key << 0 << qsizetype(1) << qsizetype(2) << true;
            QTest::addRow("%s on the last", qPrintable(name)) << key << 0 << qsizetype(3) << qsizetype(3) << true;
        }
        // The same holds backwards: on index 0 these keys are used without moving.
        for (const int key : {int(Qt::Key_PageUp), int(Qt::Key_Left), int(Qt::Key_Up)}) {
            const QString name = QKeySequence(key).toString();
            QTest::addRow("%s back", qPrintable(name)) << key << 0 << qsizetype(2) << qsizetype(1) << true;
            QTest::addRow("%s on the first", qPrintable(name)) << key << 0 << qsizetype(0) << qsizetype(0) << true;
        }
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << qsizetype(2) << qsizetype(0) << true;
        QTest::newRow("End") << int(Qt::Key_End) << 0 << qsizetype(1) << qsizetype(3) << true;
        QTest::newRow("modifiers are not looked at") << int(Qt::Key_Right) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                                     << qsizetype(0) << qsizetype(1) << true;
        // Keys outside the table are reported as unused and leave the position alone.
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << qsizetype(1) << qsizetype(1) << false;
        QTest::newRow("a letter") << int(Qt::Key_N) << 0 << qsizetype(1) << qsizetype(1) << false;
        QTest::newRow("a digit") << int(Qt::Key_1) << 0 << qsizetype(1) << qsizetype(1) << false;
    }
    void theKeyTable()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, to);
        QFETCH(bool, used);
        PresenterRig rig;
        ShowPresenter &presenter = rig.start(deckOf({"a", "b", "c", "d"}), from);
        QCOMPARE(handled(presenter, key, Qt::KeyboardModifiers(modifiers)), used);
        QCOMPARE(presenter.index(), to);
        // A repeat counts like a press.
        handled(presenter, Qt::Key_Right, Qt::NoModifier, true);
        // The repeated Right goes one further than the row's result, but not past the last index:
        // after "Home" it is 1, after "End" it stays 3.
        QCOMPARE(presenter.index(), std::min<qsizetype>(to + 1, 3));
        QVERIFY(rig.closes.isEmpty());
    }

    // Keys pressed in either window reach the presenter first.
    void keysOfEitherWindowMove()
    {
        PresenterRig rig;
        ShowPresenter &presenter = rig.start(deckOf({"a", "b", "c"}));
        QTest::keyClick(presenter.stageWindow(), Qt::Key_Right);
        QCOMPARE(presenter.index(), 1);
        // Space on a button would normally press it, and this one ends the presentation. Moving to
        // slide 2 with nothing reported shows that the presenter takes the key before the button
        // sees it.
        QTest::keyClick(find<QPushButton>(presenter, QStringLiteral("presenterStop")), Qt::Key_Space);
        QCOMPARE(presenter.index(), 2);
        QTest::keyClick(presenter.notesWindow(), Qt::Key_Home);
        QCOMPARE(presenter.index(), 0);
        QVERIFY(rig.closes.isEmpty());
    }

    // Escape stops once the key has been handled: the position is reported once and both
    // windows go.
    void escapeStopsAfterTheKey()
    {
        PresenterRig rig;
        ShowPresenter &presenter = rig.start(deckOf({"a", "b", "c"}), 2);
        // These pointers turn null once the windows are deleted, which the last check waits for.
        const QPointer<QWidget> stage = presenter.stageWindow();
        const QPointer<QWidget> notes = presenter.notesWindow();
        QTest::keyClick(stage, Qt::Key_Escape);
        // Right after the key nothing has ended yet: stopping is left to the event loop, so the
        // windows are not taken down while one of them is still dealing with the key.
        QVERIFY(rig.closes.isEmpty());
        QCOMPARE(ShowPresenter::current(), &presenter);
        // QTRY_COMPARE runs the event loop, which lets the pending stop happen; the position
        // reported is the one it started on, 2.
        QTRY_COMPARE(rig.closes, QList<qsizetype> {2});
        QVERIFY(!ShowPresenter::current());
        QTRY_VERIFY(!stage && !notes);
    }

    void closingEitherWindowEndsPresenting_data()
    {
        QTest::addColumn<bool>("notes");
        QTest::newRow("notes window") << true;
        QTest::newRow("slide window") << false;
    }
    void closingEitherWindowEndsPresenting()
    {
        QFETCH(bool, notes);
        PresenterRig rig;
        ShowPresenter &presenter = rig.start(deckOf({"a", "b", "c"}), 1);
        const QPointer<QWidget> closed = notes ? presenter.notesWindow() : presenter.stageWindow();
        const QPointer<QWidget> other = notes ? presenter.stageWindow() : presenter.notesWindow();
        // The presenter outlives its end for a while, and this pointer lets the test reach it
        // until it is deleted.
        const QPointer<ShowPresenter> ended(&presenter);
        closed->close();
        // Unlike Escape, closing a window reports at once, before close() returns. The other
        // window is hidden and current() is null by then too.
        QCOMPARE(rig.closes, QList<qsizetype> {1});
        QVERIFY(!other->isVisible());
        QVERIFY(!ShowPresenter::current());
        // A second stop and an Escape sent to the hidden window must both do nothing. The list is
        // compared again after everything has been deleted, so a late second report would show up
        // as well.
        ended->stop();
        QTest::keyClick(other, Qt::Key_Escape);
        QTRY_VERIFY(!ended && !closed && !other);
        QCOMPARE(rig.closes, QList<qsizetype> {1});
    }

    void aSecondPresentationEndsTheFirst()
    {
        PresenterRig rig;
        ShowPresenter &first = rig.start(deckOf({"a", "b", "c"}), 1);
        const QPointer<QWidget> firstStage = first.stageWindow();
        // Moves from 1 to 2, so the report can be told apart from the starting position.
        first.next();
        ShowPresenter &second = rig.start(deckOf({"x", "y"}), 0);
        // Starting the second ends the first before start() returns. The single entry is the first
        // one's last position; the second has reported nothing.
        QCOMPARE(rig.closes, QList<qsizetype> {2});
        QVERIFY(&second != &first);
        QCOMPARE(ShowPresenter::current(), &second);
        QVERIFY(!firstStage->isVisible());
        QVERIFY(second.stageWindow()->isVisible());
    }

    // A click anywhere on the slide's area moves on, and stays on the last slide.
    void aClickOnTheSlideMovesOn()
    {
        PresenterRig rig;
        ShowPresenter &presenter = rig.start(deckOf({"a", "b"}));
        auto *stage = find<QAbstractButton>(presenter, QStringLiteral("presenterStage"));
        // The name is built from the slide's number and its heading, so it has to change with each
        // move.
        QCOMPARE(stage->accessibleName(), QStringLiteral("Slide 1: Title 1"));
        QCOMPARE(stage->accessibleDescription(), QStringLiteral("Next slide"));
        // The point (3, 3) lies in the 8-pixel border around the canvas, so this click hits the
        // button's own area and not the drawn slide.
        QTest::mouseClick(stage, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(presenter.index(), 1);
        QCOMPARE(stage->accessibleName(), QStringLiteral("Slide 2: Title 2"));
        // Without a point the click lands in the middle, over the canvas. It has to reach the
        // button as well, and on the last slide it changes nothing.
        QTest::mouseClick(stage, Qt::LeftButton);
        QCOMPARE(presenter.index(), 1);
        auto *canvas = stage->findChild<SlideCanvas *>();
        QCOMPARE(canvas->slide().id, QStringLiteral("s1"));
        QCOMPARE(canvas->geometry(), stage->rect().adjusted(8, 8, -8, -8));
    }

    void theNotesWindowFollowsTheSlide()
    {
        PresenterRig rig;
        // The three notes cover separate cases: several lines with an indent, no text at all, and
        // spaces only.
        ShowPresenter &presenter = rig.start(deckOf({"First notes\n  indented", "", "   "}));
        auto *previous = find<QPushButton>(presenter, QStringLiteral("presenterPrevious"));
        auto *next = find<QPushButton>(presenter, QStringLiteral("presenterNextButton"));
        auto *position = find<QLabel>(presenter, QStringLiteral("presenterPosition"));
        auto *notes = find<QLabel>(presenter, QStringLiteral("presenterNotesText"));
        auto *now = find<SlideCanvas>(presenter, QStringLiteral("presenterNow"));
        auto *following = find<SlideCanvas>(presenter, QStringLiteral("presenterNext"));
        auto *end = find<QWidget>(presenter, QStringLiteral("presenterEnd"));
        QCOMPARE(previous->property("symbol").toString(), QStringLiteral("chevron.left"));
        QCOMPARE(next->property("symbol").toString(), QStringLiteral("chevron.right"));

        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QCOMPARE(position->text(), QStringLiteral("1 of 3"));
        QCOMPARE(position->accessibleName(), QStringLiteral("Slide 1: Title 1, 1 of 3"));
        // Line break and leading spaces are kept as written.
        QCOMPARE(notes->text(), QStringLiteral("First notes\n  indented"));
        QCOMPARE(now->slide().id, QStringLiteral("s0"));
        QCOMPARE(following->slide().id, QStringLiteral("s1"));
        // The preview of the next slide and the end marker take turns: exactly one of them is
        // visible, and on the last slide it is the marker.
        QVERIFY(following->isVisible() && !end->isVisible());

        next->click();
        QCOMPARE(presenter.index(), 1);
        QVERIFY(previous->isEnabled());
        // The placeholder stands in for an empty text only; the spaces on the third slide are
        // shown as they are.
        QCOMPARE(notes->text(), QStringLiteral("No notes on this slide."));
        next->click();
        QCOMPARE(notes->text(), QStringLiteral("   "));
        QCOMPARE(position->text(), QStringLiteral("3 of 3"));
        QVERIFY(!next->isEnabled());
        QVERIFY(!following->isVisible() && end->isVisible());
        previous->click();
        QCOMPARE(presenter.index(), 1);

        find<QPushButton>(presenter, QStringLiteral("presenterStop"))->click();
        // The stop button reports before click() returns, with the position reached by going back
        // from 2 to 1.
        QCOMPARE(rig.closes, QList<qsizetype> {1});
    }

    void oneSlideDisablesBothButtons()
    {
        PresenterRig rig;
        // The only slide is both the first and the last, so neither direction is open and the end
        // marker shows at once.
        ShowPresenter &presenter = rig.start(deckOf({""}));
        QVERIFY(!find<QPushButton>(presenter, QStringLiteral("presenterPrevious"))->isEnabled());
        QVERIFY(!find<QPushButton>(presenter, QStringLiteral("presenterNextButton"))->isEnabled());
        QVERIFY(find<QWidget>(presenter, QStringLiteral("presenterEnd"))->isVisible());
        QCOMPARE(find<QLabel>(presenter, QStringLiteral("presenterPosition"))->text(), QStringLiteral("1 of 1"));
    }

    // While a text view has a presenter window's focus, its keys stay with it.
    void aFocusedTextViewKeepsItsKeys()
    {
        PresenterRig rig;
        ShowPresenter &presenter = rig.start(deckOf({"a", "b"}));
        // The notes window owns the field and deletes it along with itself.
        auto *field = new QLineEdit(presenter.notesWindow());
        field->setText(QStringLiteral("word"));
        field->show();
        field->setFocus();
        QCOMPARE(presenter.notesWindow()->focusWidget(), field);
        // Each of these keys would move or stop the presentation if the presenter took it.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_End, Qt::Key_Escape})
            QTest::keyClick(field, key);
        // A stop asked for by Escape happens only in the event loop, so it must run before the
        // checks or they would pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(presenter.index(), 0);
        QCOMPARE(ShowPresenter::current(), &presenter);
        // setText() leaves the cursor at the end, so the space typed first is added after "word".
        QCOMPARE(field->text(), QStringLiteral("word "));

        // Once the field has lost the focus, the same window's keys move the slides again.
        field->clearFocus();
        QTest::keyClick(presenter.notesWindow(), Qt::Key_Right);
        QCOMPARE(presenter.index(), 1);
    }
};

// The slide goes to the screen other than that of the window the user works in, and the notes
// window is centred on that one. Run with one screen, the class runs itself again with two.
class TestShowPresenterScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSlideGoesToTheOtherScreen()
    {
        if (QGuiApplication::screens().size() < 2) {
            // The second run is known by its platform setting. If it still has one screen the test
            // fails here; starting itself again would never end.
            QVERIFY2(!qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("configfile")),
                     "the second screen did not come");
            // Checks that fail inside the helper leave only the helper, so nothing may follow it
            // here.
            return runWithTwoScreens();
        }
        const QList<QScreen *> screens = QGuiApplication::screens();
        // Each screen takes its turn as the working one, which rules out a fixed choice of screen.
        for (const int working : {0, 1}) {
            PresenterRig rig;
            // Stands for the window the user works in. It has to be active on its screen before
            // presenting starts, hence the wait below.
            QWidget host;
            host.setScreen(screens[working]);
            host.setGeometry(QRect(screens[working]->geometry().topLeft() + QPoint(50, 50), QSize(400, 300)));
            host.show();
            host.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&host));
            ShowPresenter &presenter = rig.start(deckOf({"a"}));
            // With indexes 0 and 1, 1 - working is always the other screen.
            QScreen *other = screens[1 - working];
            QCOMPARE(presenter.stageWindow()->screen(), other);
            QTRY_COMPARE(presenter.stageWindow()->geometry(), other->geometry());
            const QRect area = screens[working]->availableGeometry();
            // The notes window is 520 by 460, so taking half of each, 260 and 230, from the centre
            // of the area gives its corner.
            QCOMPARE(presenter.notesWindow()->geometry(),
                     QRect(area.x() + area.width() / 2 - 260, area.y() + area.height() / 2 - 230, 520, 460));
            QCOMPARE(presenter.notesWindow()->screen(), screens[working]);
        }
    }

private:
    void runWithTwoScreens()
    {
        // The folder is removed at the end of this function, which is after the second run has
        // finished reading from it.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const auto screen = [](const char *name, int x, int width, int height) {
            return QJsonObject {{"name", name}, {"x", x}, {"y", 0}, {"width", width}, {"height", height}};
        };
        // The screens stand side by side: the left one is 1280 wide from 0, and the right one
        // starts at 1280.
        const QJsonObject config {{"screens", QJsonArray {screen("left", 0, 1280, 800), screen("right", 1280, 1920, 1080)}}};
        QFile file(folder.filePath(QStringLiteral("screens.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(config).toJson());
        // Closing writes out what is still buffered, so the second run finds the complete file.
        file.close();
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The setting goes into the environment of the second run only. Qt's offscreen platform
        // reads the screens from the file, so no real displays are needed.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + file.fileName());
        run.setProcessEnvironment(environment);
        // Joins errors to normal output, so that a failure message shows both in order.
        run.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same program with the class name as argument, to run this one test class.
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("TestShowPresenterScreens")});
        QVERIFY(run.waitForFinished(60000));
        const QByteArray output = run.readAll();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
        // An exit code of 0 would not prove that the test itself was run; its PASS line does.
        QVERIFY2(output.contains("PASS   : TestShowPresenterScreens::theSlideGoesToTheOtherScreen()"), output.constData());
    }
};

IVRA_TEST(TestShowPresenter)
IVRA_TEST(TestShowPresenterScreens)
#include "tst_showpresenter.moc"
