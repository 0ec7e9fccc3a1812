// The editor workspace: leaving (save first, ask when that fails, by "All presentations" and by
// every other route), the save banners, the title limit, the status line, the add row and its
// limit, image picking, presenting, and tasks that outlive the workspace.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "WorkspaceRig.h"
#include "show/ShowControls.h"
#include "show/ShowRules.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ErrorText.h"
#include "viewkit/LeaveGuard.h"
#include "viewkit/SuiteFiles.h"

using namespace ShowTests;
using namespace std::chrono_literals;
using TestSupport::awaitTask;

namespace {

// Types into the real field, so the text takes the same way into the editor as a user's. Selecting
// everything first makes it replace the old title. Typing an empty string would send no key at
// all, so the selection is deleted with Backspace instead.
void typeTitle(const WorkspaceRig &rig, const QString &text)
{
    auto *title = rig.find<QLineEdit>(QStringLiteral("title"));
    title->setFocus();
    title->selectAll();
    if (text.isEmpty())
        QTest::keyClick(title, Qt::Key_Backspace);
    else
        QTest::keyClicks(title, text);
}

// Leaving may have to wait for a save, so the click returns before the outcome is known; callers
// wait for `closed` or for the question.
void pressBack(const WorkspaceRig &rig)
{
    rig.find<QPushButton>(QStringLiteral("allPresentations"))->click();
}

// Reads the body without checking that there is one, so it is meant for save requests, which carry
// the title.
QString sentTitle(const HTTPRequest &request)
{
    return JSON::parse(*request.body).toObject()[QStringLiteral("title")].toString();
}

// Asks whether the widget would show if the workspace did, because most tests leave the workspace
// itself unshown and isVisible() would be false throughout. A widget that does not exist counts as
// not shown.
bool shownIn(const WorkspaceRig &rig, const QString &name)
{
    QWidget *widget = rig.find(name);
    return widget && widget->isVisibleTo(rig.workspace.get());
}

// Refuses every save with `status`.
void refuseSaves(WorkspaceRig &rig, int status)
{
    // Requests other than saves still get a presentation, so a test can have saving fail while
    // loading works.
    rig.transport->handler = [status](const HTTPRequest &request) {
        if (isSave(request))
            return refusal(status, QStringLiteral("Refused."));
        return FakeTransport::data(deckJson(presentation(slides(1), 9)));
    };
}

// Makes the editor meet a conflict on its next save.
void conflict(WorkspaceRig &rig)
{
    // The refusing handler stays in place after this helper returns. A test that wants a later
    // save to work has to set its own handler.
    refuseSaves(rig, 409);
    typeTitle(rig, QStringLiteral("Mine"));
    // The rig's timers move when told to, so no real time passes. 1200 ms is enough for the save
    // after an edit to go out, while 500 ms is not, as another test here checks.
    rig.timers.advance(1200ms);
    QTRY_COMPARE(rig.editor().status(), ShowEditor::Status::conflict);
}

// The file dialogs answered by the test; the filters each was opened with are kept.
struct PickedFiles {
    // Taken before the constructor puts its own dialogs in place, so the destructor has the former
    // ones to put back.
    SuiteFiles::Dialogs before = SuiteFiles::dialogs();
    // Left unset, the dialog behaves as if the user had cancelled it.
    std::optional<QString> answer;
    QList<QStringList> filters;

    PickedFiles()
    {
        // Starts from a copy of the present dialogs, so the one for opening a file is replaced and
        // the others go on as before.
        SuiteFiles::Dialogs dialogs = before;
        dialogs.chooseFileToOpen = [this](QWidget *, const QStringList &offered) {
            filters.append(offered);
            return answer;
        };
        SuiteFiles::setDialogs(dialogs);
    }
    // The dialogs are shared by the whole program and the replacement captures this object, so
    // leaving it in place would let a later test call into a destroyed one.
    ~PickedFiles() { SuiteFiles::setDialogs(before); }
    PickedFiles(const PickedFiles &) = delete;
    PickedFiles &operator=(const PickedFiles &) = delete;
};

} // namespace

class TestShowWorkspace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leavingWithNothingUnsavedClosesAtOnce()
    {
        LeaveAnswers answers;
        WorkspaceRig rig;
        pressBack(rig);
        // The workspace closes through the event loop, even with nothing to save, hence the
        // waiting comparison.
        QTRY_COMPARE(rig.closed, 1);
        QVERIFY(rig.transport->requests.isEmpty());
        QCOMPARE(answers.asked, 0);
    }

    void leavingSoonAfterAnEditSavesItFirst()
    {
        LeaveAnswers answers;
        WorkspaceRig rig;
        typeTitle(rig, QStringLiteral("Plan B"));
        // Too short for the timed save, as the next check confirms, so the one save counted below
        // must come from leaving.
        rig.timers.advance(500ms);
        QVERIFY(rig.saves().isEmpty());
        pressBack(rig);
        QTRY_COMPARE(rig.closed, 1);
        QCOMPARE(rig.saves().size(), 1);
        QCOMPARE(sentTitle(rig.saves().first()), QStringLiteral("Plan B"));
        QCOMPARE(answers.asked, 0);
        // The timer is stopped: nothing goes out later.
        QVERIFY(rig.timers.pending().isEmpty());
    }

    void anEmptyTitleAsksAndCancelStays()
    {
        // The answers are used in turn: the first question is cancelled, the second agrees to
        // leave.
        LeaveAnswers answers({false, true});
        WorkspaceRig rig;
        typeTitle(rig, QString());
        pressBack(rig);
        QTRY_COMPARE(answers.asked, 1);
        QCOMPARE(rig.closed, 0);
        // An editor without a title does not send the save at all. The problem is found locally,
        // and leaving has to ask because the changes cannot be kept.
        QVERIFY(rig.saves().isEmpty());
        QVERIFY(shownIn(rig, QStringLiteral("errorBanner")));
        QCOMPARE(rig.find<ErrorText>(QStringLiteral("saveError"))->text(), QStringLiteral("Add a title to save your changes."));
        QCOMPARE(rig.find<QLabel>(QStringLiteral("statusText"))->text(), QStringLiteral("Not saved"));
        // Still open, with its save timer running.
        QVERIFY(!rig.timers.pending().isEmpty());
        // The title is still empty, so leaving asks again. This time the answer is to leave: the
        // workspace closes without a save, and the save timer stops with it.
        pressBack(rig);
        QTRY_COMPARE(rig.closed, 1);
        QCOMPARE(answers.asked, 2);
        QVERIFY(rig.timers.pending().isEmpty());
    }

    void aConflictAlwaysAsks()
    {
        LeaveAnswers answers({false});
        WorkspaceRig rig;
        conflict(rig);
        QVERIFY(shownIn(rig, QStringLiteral("conflictBanner")));
        QVERIFY(!shownIn(rig, QStringLiteral("errorBanner")));
        // Counted after the conflict, whose refused save is already among the requests. Leaving
        // must add none, since saving again could not settle the conflict, and goes straight to
        // the question.
        const qsizetype sent = rig.transport->requests.size();
        pressBack(rig);
        QTRY_COMPARE(answers.asked, 1);
        QCOMPARE(rig.closed, 0);
        QCOMPARE(rig.transport->requests.size(), sent);
    }

    void aFailedSaveOffersToTryAgain()
    {
        WorkspaceRig rig;
        refuseSaves(rig, 500);
        typeTitle(rig, QStringLiteral("Plan C"));
        rig.timers.advance(1200ms);
        QTRY_VERIFY(shownIn(rig, QStringLiteral("errorBanner")));
        QCOMPARE(rig.find<ErrorText>(QStringLiteral("saveError"))->text(), QStringLiteral("Refused."));
        // From here the server accepts. The button sends the save at once, without the timers
        // being advanced again.
        rig.transport->handler = [](const HTTPRequest &) { return savedReply(5); };
        rig.find<QPushButton>(QStringLiteral("trySavingAgain"))->click();
        QTRY_COMPARE(rig.editor().status(), ShowEditor::Status::saved);
        QVERIFY(!shownIn(rig, QStringLiteral("errorBanner")));
        QVERIFY(rig.find<QLabel>(QStringLiteral("statusText"))->text().startsWith(QStringLiteral("Saved ")));
    }

    void aFailedLoadOfTheNewestShowsUnderTheAddRow()
    {
        WorkspaceRig rig;
        conflict(rig);
        // Refuses everything, so loading the newest version fails too. The conflict stays
        // unresolved and its banner remains, which lets the user try again, as the second half of
        // this test does.
        rig.transport->handler = [](const HTTPRequest &) { return refusal(503, QStringLiteral("The server is busy.")); };
        rig.find<QPushButton>(QStringLiteral("loadNewest"))->click();
        QTRY_COMPARE(rig.find<ErrorText>(QStringLiteral("uploadError"))->text(), QStringLiteral("The server is busy."));
        QVERIFY(shownIn(rig, QStringLiteral("uploadError")));
        QVERIFY(shownIn(rig, QStringLiteral("conflictBanner")));

        // Loading it then drops the local deck and the banner.
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data(deckJson(presentation(slides(2), 9))); };
        rig.find<QPushButton>(QStringLiteral("loadNewest"))->click();
        QTRY_COMPARE(rig.editor().status(), ShowEditor::Status::saved);
        QVERIFY(!shownIn(rig, QStringLiteral("conflictBanner")));
        // The local title was "Mine"; "Plan" and the two slides come from the loaded presentation,
        // so nothing of the local edit is left.
        QCOMPARE(rig.find<QLineEdit>(QStringLiteral("title"))->text(), QStringLiteral("Plan"));
        QCOMPARE(rig.find<QLabel>(QStringLiteral("slideCount"))->text(), QStringLiteral("2 slides"));
    }

    void keepMineSavesOverTheNewest()
    {
        WorkspaceRig rig;
        conflict(rig);
        // Keeping the local deck may need the newest presentation as well as a save, so loads and
        // saves get different replies.
        rig.transport->handler = [](const HTTPRequest &request) {
            return isSave(request) ? savedReply(10) : FakeTransport::data(deckJson(presentation(slides(1), 9)));
        };
        rig.find<QPushButton>(QStringLiteral("keepMine"))->click();
        QTRY_COMPARE(rig.editor().status(), ShowEditor::Status::saved);
        QVERIFY(!shownIn(rig, QStringLiteral("conflictBanner")));
        // Looks at the last save because the refused one that caused the conflict is in the list
        // too.
        QCOMPARE(sentTitle(rig.saves().last()), QStringLiteral("Mine"));
    }

    // Types 150 letters, one emoji and 49 more letters, 200 characters in all. The first 160 stay:
    // 150 + 1 + 9. The emoji takes two UTF-16 units, so the kept string has a size() of 161, which
    // shows that the limit counts whole characters, not units.
    void theTitleKeepsItsFirst160Characters()
    {
        WorkspaceRig rig;
        typeTitle(rig, QString(150, u'a'));
        auto *title = rig.find<QLineEdit>(QStringLiteral("title"));
        // QTest::keyClicks sends one QChar at a time and would split the emoji into its two
        // surrogates, so the key event is built by hand with both in one text.
        QKeyEvent emoji(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("😀"));
        QApplication::sendEvent(title, &emoji);
        QTest::keyClicks(title, QString(49, u'b'));
        const QString kept = QString(150, u'a') + QStringLiteral("😀") + QString(9, u'b');
        QCOMPARE(rig.editor().deck().title, kept);
        QCOMPARE(rig.find<QLineEdit>(QStringLiteral("title"))->text(), kept);
        QCOMPARE(rig.editor().status(), ShowEditor::Status::pending);
    }

    // The badge is accented for the owner, who is not told who owns the presentation; someone who
    // may edit it sees the owner's name. The counts 1 and 2 cover the singular and the plural.
    void theStatusLine_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("accent");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("slides");
        QTest::newRow("owner, one slide") << "owner" << 1 << "Owner" << true << QString() << "1 slide";
        QTest::newRow("editor, two slides") << "edit" << 2 << "Can edit" << false << "Owner: Ada" << "2 slides";
    }
    void theStatusLine()
    {
        QFETCH(QString, access);
        QFETCH(int, count);
        QFETCH(QString, badge);
        QFETCH(bool, accent);
        QFETCH(QString, owner);
        QFETCH(QString, slides);
        // The namespace is needed because the fetched variable `slides` hides the function of that
        // name.
        ShowPresentation deck = presentation(ShowTests::slides(count));
        deck.access = access;
        WorkspaceRig rig(deck);
        auto *shownBadge = rig.find<ShowBadge>(QStringLiteral("accessBadge"));
        QCOMPARE(shownBadge->text(), badge);
        QCOMPARE(shownBadge->accent(), accent);
        QCOMPARE(shownIn(rig, QStringLiteral("owner")), !owner.isEmpty());
        if (!owner.isEmpty())
            QCOMPARE(rig.find<QLabel>(QStringLiteral("owner"))->text(), owner);
        QCOMPARE(rig.find<QLabel>(QStringLiteral("slideCount"))->text(), slides);
        QCOMPARE(rig.find<QLabel>(QStringLiteral("statusText"))->text(), rig.editor().statusText());
        // What follows "Saved " is not fixed by the test, so the label is compared with the
        // editor's own text and that text by its beginning.
        QVERIFY(rig.editor().statusText().startsWith(QStringLiteral("Saved ")));
        typeTitle(rig, QStringLiteral("Next"));
        QCOMPARE(rig.find<QLabel>(QStringLiteral("statusText"))->text(), QStringLiteral("Unsaved changes"));
    }

    void theAddRowAddsEachKind_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"text", "rect", "ellipse", "line", "table"})
            QTest::newRow(kind) << QStringLiteral("add-") + QLatin1String(kind) << QString::fromLatin1(kind);
    }
    void theAddRowAddsEachKind()
    {
        QFETCH(QString, button);
        QFETCH(QString, kind);
        WorkspaceRig rig;
        // Chooses the second slide and another tab first, so that adding to the wrong slide or
        // staying on the old tab would be noticed.
        rig.editor().setCurrent(1);
        rig.editor().setTab(QStringLiteral("design"));
        rig.find<QPushButton>(button)->click();
        // Comparing the whole list shows that exactly one element was added, with the defaults for
        // its kind and the id "n1".
        QCOMPARE(rig.editor().deck().slides[1].elements, (QList<ShowElement> {ShowRules::newElement(kind, QStringLiteral("n1"))}));
        QCOMPARE(rig.editor().selected(), QStringLiteral("n1"));
        QCOMPARE(rig.editor().tab(), QStringLiteral("edit"));
    }

    void aFullSlideDisablesTheAddRow()
    {
        QList<ShowElement> many;
        // Fills the first slide exactly to the limit, while the second has a single element. The
        // message checked below spells the limit out as 50, so changing the constant means
        // changing that text here too.
        for (int i = 0; i < ShowRules::elementsPerSlide; ++i)
            many.append(box(QStringLiteral("e%1").arg(i)));
        WorkspaceRig rig(presentation({slide("s0", many), slide("s1", {box("x")})}));
        const QStringList buttons {"add-text", "add-rect", "add-ellipse", "add-line", "add-table", "add-image"};
        for (const QString &name : buttons)
            QVERIFY2(!rig.find<QPushButton>(name)->isEnabled(), qPrintable(name));
        QVERIFY(shownIn(rig, QStringLiteral("fullText")));
        QCOMPARE(rig.find<QLabel>(QStringLiteral("fullText"))->text(),
                 QStringLiteral("This slide holds 50 elements, the most it can. Delete one to add another."));
        QCOMPARE(rig.find(QStringLiteral("addRow"))->accessibleName(), QStringLiteral("Add to this slide"));
        // The limit belongs to the current slide, so moving to one with room turns the buttons on
        // again and hides the message.
        rig.editor().setCurrent(1);
        for (const QString &name : buttons)
            QVERIFY2(rig.find<QPushButton>(name)->isEnabled(), qPrintable(name));
        QVERIFY(!shownIn(rig, QStringLiteral("fullText")));
    }

    void cancellingTheImagePickerOnlyClearsTheError()
    {
        PickedFiles files;
        WorkspaceRig rig;
        // An error from an earlier attempt is set up first, because opening the picker has to
        // clear it even when nothing is chosen.
        rig.editor().setUploadError(QStringLiteral("Choose a PNG, JPEG or WebP image."));
        QVERIFY(shownIn(rig, QStringLiteral("uploadError")));
        const ShowEditor::Deck before = rig.editor().deck();
        rig.find<QPushButton>(QStringLiteral("add-image"))->click();
        QCOMPARE(files.filters.size(), 1);
        QCOMPARE(files.filters.first(), SuiteFiles::nameFilters({"image/png", "image/jpeg", "image/webp"}));
        QVERIFY(!rig.editor().uploadError());
        QVERIFY(!shownIn(rig, QStringLiteral("uploadError")));
        QCOMPARE(rig.editor().deck(), before);
        QVERIFY(rig.transport->requests.isEmpty());
    }

    void aPickedImageIsUploadedIntoANewElement()
    {
        PickedFiles files;
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("photo.png"));
        // A real picture on disk, since the replaced dialog gives back a path and not the
        // contents. The folder is removed with its object, so it must live until the upload has
        // ended.
        QImage(4, 4, QImage::Format_RGB32).save(picture);
        files.answer = picture;
        WorkspaceRig rig;
        // Holding the upload back keeps the progress line up long enough to be checked; otherwise
        // the reply might arrive first.
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data(R"({"id":"img1"})"); };
        rig.find<QPushButton>(QStringLiteral("add-image"))->click();
        QTRY_COMPARE(rig.transport->held(), 1);
        QVERIFY(shownIn(rig, QStringLiteral("uploading")));
        rig.transport->release();
        QTRY_VERIFY(!rig.editor().uploading());
        QVERIFY(!shownIn(rig, QStringLiteral("uploading")));
        const ShowElement &added = rig.editor().deck().slides[0].elements.last();
        QCOMPARE(added.type, QStringLiteral("image"));
        // The id from the upload's reply ends up in the new element, which is how the slide refers
        // to its picture.
        QCOMPARE(added.imageId, QStringLiteral("img1"));
    }

    void presentingStartsFromTheCurrentSlideAndComesBackWhereItEnded()
    {
        struct Started {
            QString title;
            QList<ShowSlide> slides;
            QString deck;
            qsizetype at = -1;
            std::function<void(qsizetype)> onClose;
        } started;
        // Stands in for the presenter of every workspace and notes what it was given, without
        // opening anything. It captures a local variable, so it is taken away right after the
        // click, before any check that could end the test early.
        ShowWorkspace::setPresenter([&started](const QString &title, const QList<ShowSlide> &slides, const ShowTheme &,
                                               const QString &deck, ShowImages &, qsizetype at,
                                               std::function<void(qsizetype)> onClose) {
            started = Started {title, slides, deck, at, std::move(onClose)};
        });
        WorkspaceRig rig(presentation(slides(5)));
        // The title field is emptied, yet the presenter gets "Plan", so an empty title is not what
        // the presentation is shown under.
        typeTitle(rig, QString());
        rig.editor().setCurrent(1);
        // Does two jobs: it makes an unsaved change that the presented slides must contain, and it
        // leaves an element selected, so the cleared selection after closing means something.
        rig.find<QPushButton>(QStringLiteral("add-rect"))->click();
        rig.find<QPushButton>(QStringLiteral("present"))->click();
        ShowWorkspace::setPresenter({});
        QCOMPARE(started.title, QStringLiteral("Plan"));
        QCOMPARE(started.deck, QStringLiteral("d1"));
        QCOMPARE(started.at, 1);
        // The slides as they are, unsaved changes included.
        QCOMPARE(started.slides, rig.editor().deck().slides);
        QCOMPARE(started.slides[1].elements.size(), 1);
        QVERIFY(rig.editor().selected());
        // Ending at index 3, the fourth of five slides, moves the editor from index 1 to there and
        // drops the selection made on the old slide.
        started.onClose(3);
        QCOMPARE(rig.editor().at(), 3);
        QVERIFY(!rig.editor().selected());
        // Presenting may end after the workspace has gone.
        rig.workspace.reset();
        started.onClose(0);
    }

    // Another section, closing the window or quitting ask the workspace's guard.
    void everyRouteOutSavesFirst()
    {
        LeaveAnswers answers;
        // Declared before the rig so that it is destroyed after it. A QWidget deletes its
        // children, so in the other order the workspace would be deleted by the screen and then
        // once more by the rig.
        QWidget screen;
        WorkspaceRig rig;
        rig.workspace->setParent(&screen);
        typeTitle(rig, QStringLiteral("Plan D"));
        // Asked of the surrounding widget, not of the workspace, so the guard has to be found
        // among its children. The call returns once the save has ended, which is why the checks
        // below need no waiting.
        QVERIFY(LeaveGuard::confirm(&screen));
        QCOMPARE(rig.saves().size(), 1);
        QCOMPARE(sentTitle(rig.saves().first()), QStringLiteral("Plan D"));
        QCOMPARE(rig.editor().status(), ShowEditor::Status::saved);
        QCOMPARE(answers.asked, 0);
    }

    void everyRouteOutAsksWhenTheSaveFails_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("cancel") << false;
        QTest::newRow("leave") << true;
    }
    void everyRouteOutAsksWhenTheSaveFails()
    {
        QFETCH(bool, leave);
        LeaveAnswers answers({leave});
        WorkspaceRig rig;
        refuseSaves(rig, 500);
        typeTitle(rig, QStringLiteral("Plan E"));
        // With the save refused, the guard's result is the user's answer. There is one save and
        // one question: the failed save is not repeated before asking.
        QCOMPARE(LeaveGuard::confirm(rig.workspace.get()), leave);
        QCOMPARE(answers.asked, 1);
        QCOMPARE(rig.saves().size(), 1);
    }

    void goingOffScreenSavesOnceMore()
    {
        WorkspaceRig rig;
        // The workspace has to be on screen before it can go off it, so this test shows it for
        // real and waits for the window.
        rig.workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.workspace.get()));
        typeTitle(rig, QStringLiteral("Plan F"));
        rig.workspace->hide();
        // The timers are not advanced, so this save comes from hiding the workspace, not from the
        // delay after typing.
        QTRY_COMPARE(rig.saves().size(), 1);
        QCOMPARE(sentTitle(rig.saves().first()), QStringLiteral("Plan F"));

        // Going away altogether too, also while that save is still under way.
        typeTitle(rig, QStringLiteral("Plan G"));
        QCOMPARE(rig.editor().status(), ShowEditor::Status::pending);
        rig.workspace.reset();
        // The workspace is gone by now, but its last save must still reach the transport, which
        // the rig keeps.
        QTRY_COMPARE(rig.saves().size(), 2);
        QCOMPARE(sentTitle(rig.saves().last()), QStringLiteral("Plan G"));
    }

    // Tasks started by the workspace end quietly when it has gone meanwhile.
    void tasksOutliveTheirWorkspace()
    {
        // Had the question come up, it would have been answered with leaving, so the false result
        // below cannot come from a cancelled question.
        LeaveAnswers answers({true});
        WorkspaceRig rig;
        typeTitle(rig, QStringLiteral("Plan H"));
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        // Starts leaving without awaiting it. The task stops at its held save, and the workspace
        // is destroyed while the task is still waiting there.
        QCoro::Task<bool> leaving = rig.workspace->tryLeave();
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.workspace.reset();
        rig.transport->release();
        // Released after the workspace has gone, the task reports that it did not leave, and it
        // asks nothing, as there is no workspace left to close.
        QCOMPARE(awaitTask(leaving), false);
        QCOMPARE(answers.asked, 0);

        WorkspaceRig other;
        conflict(other);
        // Set after the conflict has been made, because holding everything earlier would also have
        // held the save that brings it about.
        other.transport->hold = [](const HTTPRequest &) { return true; };
        other.find<QPushButton>(QStringLiteral("loadNewest"))->click();
        QTRY_COMPARE(other.transport->held(), 1);
        other.workspace.reset();
        // The click hands back no task to await, so the held reply is dealt with through the
        // transport. There is no value to compare: the test passes if the load ends without
        // reaching for the destroyed workspace.
        other.transport->settle();
    }
};

IVRA_TEST(TestShowWorkspace)
#include "tst_showworkspace.moc"
