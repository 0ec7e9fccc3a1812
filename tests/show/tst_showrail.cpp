// The slide rail and the workspace's rail column: thumbnails and picking, the slide operations
// with their limits, the delete confirmation, the layout of new slides, and keeping the current
// slide in view.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "WorkspaceRig.h"
#include "show/ShowRail.h"
#include "show/ShowRailColumn.h"
#include "show/ShowRules.h"
#include "support/TestMain.h"
#include "viewkit/ConfirmingButton.h"

using namespace ShowTests;

namespace {

// Drives the rail through real button clicks and compares what the editor and the rail show
// afterwards. A workspace test builds its own WorkspaceRig from a small deck, puts the editor on a
// slide, presses a button found by object name, then reads slide ids, current index and row marks
// back. Deleting takes a longer path, because its click opens a question that has to be answered
// before the deck changes. Slide positions are zero-based throughout, while the texts shown to the
// user count from one. One test builds a ShowRail with no workspace around it, to show that the
// rail by itself reports a click without moving the mark.
QPushButton *railAction(const WorkspaceRig &rig, const QString &name)
{
    // The search starts at the rail column, so a button of the same name elsewhere in the
    // workspace can't be picked up. The name has to match exactly: findChild() gives null
    // otherwise, and the callers that click or query the result do so without checking.
    return rig.workspace->findChild<ShowRailColumn *>()->findChild<QPushButton *>(name);
}

// Presses "Delete" and answers its question with the button titled `answer`.
void answerDelete(const WorkspaceRig &rig, const QString &answer, QString *question = nullptr)
{
    // The cast gives null both when no such button exists and when it is of another class, so the
    // check below covers the two cases.
    auto *button = qobject_cast<ConfirmingButton *>(railAction(rig, QStringLiteral("deleteSlide")));
    // A failed QVERIFY leaves only this helper. The calling test is marked as failed but runs on.
    QVERIFY(button);
    // The click has to return with the question still open, since the box is fetched and answered
    // by the lines after it. A box run in a blocking loop would never let them be reached.
    button->click();
    QMessageBox *box = button->confirmation();
    QVERIFY(box);
    // The text is copied before a choice is clicked, while the box is still certain to be there.
    if (question)
        *question = box->text();
    // The title is matched exactly. An answer that fits no button clicks nothing, and the question
    // then stays open.
    for (QAbstractButton *choice : box->buttons())
        if (choice->text() == answer)
            choice->click();
}

} // namespace

// Qt Test runs the slots one by one, and a slot with a twin ending in _data once per row of that
// twin. Rigs are local to the tests, so no deck or selection carries over from one row to the
// next.
class TestShowRail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // `at` is the index before the operation and `current` the index after it. Ids starting with
    // "s" come from the starting deck, those starting with "n" belong to slides made by the
    // operation.
    void operations_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("slides");
        QTest::addColumn<int>("current");
        // s1 goes from index 1 to 0 and stays the current slide, so the current index follows it
        // to 0.
        QTest::newRow("move the second of five up")
            << 5 << 1 << "moveUp" << QStringList {"s1", "s0", "s2", "s3", "s4"} << 0;
        QTest::newRow("move down") << 3 << 0 << "moveDown" << QStringList {"s1", "s0", "s2"} << 1;
        // The copy goes in at index 1 + 1 = 2 and becomes current, which pushes s2 to index 3.
        QTest::newRow("duplicate after the current one") << 3 << 1 << "duplicateSlide" << QStringList {"s0", "s1", "n1", "s2"} << 2;
        QTest::newRow("add after the current one") << 3 << 2 << "addSlide" << QStringList {"s0", "s1", "s2", "n3"} << 3;
        // With s1 gone from index 1, the slide before it takes over: 1 - 1 = 0.
        QTest::newRow("delete the second, then the first is current")
            << 3 << 1 << "deleteSlide" << QStringList {"s0", "s2"} << 0;
        // There is no slide before index 0, so the index stays and now names s1.
        QTest::newRow("delete the first, then the new first is current")
            << 2 << 0 << "deleteSlide" << QStringList {"s1"} << 0;
    }
    void operations()
    {
        QFETCH(int, count);
        QFETCH(int, at);
        QFETCH(QString, action);
        QFETCH(QStringList, slides);
        QFETCH(int, current);
        // The qualified name is needed: the fetched list `slides` hides the function of the same
        // name inside this method.
        WorkspaceRig rig(presentation(ShowTests::slides(count)));
        rig.editor().setCurrent(at);
        rig.editor().setSelected(QStringLiteral("x"));
        // Deleting needs an answer to its question, while the other operations act on the click
        // alone.
        if (action == u"deleteSlide")
            answerDelete(rig, QStringLiteral("Delete slide"));
        else
            railAction(rig, action)->click();
        QCOMPARE(rig.slideIds(), slides);
        QCOMPARE(rig.editor().at(), current);
        // Read straight after the click with no waiting, so the operation has to mark the change
        // as pending at once.
        QCOMPARE(rig.editor().status(), ShowEditor::Status::pending);
        // The rail follows: one row per slide, the current one marked.
        ShowRail *rail = rig.workspace->findChild<ShowRail *>();
        // Checked before the loop because row() gives null past the end, and a failed comparison
        // returns before such a row is used.
        QCOMPARE(rail->count(), slides.size());
        // Goes over all rows rather than just the current one, so a mark left behind on the former
        // slide fails too.
        for (qsizetype i = 0; i < slides.size(); ++i)
            QCOMPARE(static_cast<QAbstractButton *>(rail->row(i))->isChecked(), i == current);
    }

    // The moves depend on the position, while duplicating, adding and deleting depend on the
    // number of slides. The last state is whether the limit text is shown, not whether something
    // is enabled.
    void whatIsEnabled_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("at");
        // move up, move down, duplicate, delete, add slide, the limit text
        QTest::addColumn<QList<bool>>("states");
        // A lone slide has no neighbour to change places with and may not be deleted, but it can
        // still be duplicated.
        QTest::newRow("one slide") << 1 << 0 << QList<bool> {false, false, true, false, true, false};
        QTest::newRow("the first of three") << 3 << 0 << QList<bool> {false, true, true, true, true, false};
        QTest::newRow("the last of three") << 3 << 2 << QList<bool> {true, false, true, true, true, false};
        QTest::newRow("99 slides") << 99 << 50 << QList<bool> {true, true, true, true, true, false};
        // At the limit only the operations that would make the deck grow are off. Moving and
        // deleting stay on, since deleting is the way back below 100.
        QTest::newRow("100 slides") << 100 << 50 << QList<bool> {true, true, false, true, false, true};
    }
    void whatIsEnabled()
    {
        QFETCH(int, count);
        QFETCH(int, at);
        QFETCH(QList<bool>, states);
        WorkspaceRig rig(presentation(slides(count)));
        rig.editor().setCurrent(at);
        QList<bool> seen;
        // The names must keep the order of the `states` column, since the two lists are compared
        // position by position.
        for (const char *name : {"moveUp", "moveDown", "duplicateSlide", "deleteSlide", "addSlide"})
            seen.append(railAction(rig, QString::fromLatin1(name))->isEnabled());
        // isHidden() reads the label's own flag. isVisible() would also be false for a label in a
        // window that isn't on screen, and this test never shows the workspace.
        seen.append(!rig.find<QLabel>(QStringLiteral("slideLimit"))->isHidden());
        QCOMPARE(seen, states);
        // The text is set in every row of the table, also while the label is hidden.
        QCOMPARE(rig.find<QLabel>(QStringLiteral("slideLimit"))->text(), QStringLiteral("A presentation can hold 100 slides."));
        if (count == 1)
            QCOMPARE(railAction(rig, QStringLiteral("deleteSlide"))->toolTip(),
                     QStringLiteral("A presentation keeps at least one slide"));
    }

    // Reaches the limit by a click, where whatIsEnabled starts at it, so the buttons and the text
    // have to be updated while the workspace is live.
    void theHundredthSlideIsTheLast()
    {
        WorkspaceRig rig(presentation(slides(99)));
        QPushButton *add = railAction(rig, QStringLiteral("addSlide"));
        add->click();
        QCOMPARE(rig.editor().deck().slides.size(), 100);
        QVERIFY(!add->isEnabled());
        QVERIFY(!railAction(rig, QStringLiteral("duplicateSlide"))->isEnabled());
        QVERIFY(!rig.find<QLabel>(QStringLiteral("slideLimit"))->isHidden());
    }

    void deletingAsksAboutTheCurrentSlide()
    {
        WorkspaceRig rig(presentation(slides(3)));
        // Index 1 is the slide the question calls "slide 2".
        rig.editor().setCurrent(1);
        QString question;
        answerDelete(rig, QStringLiteral("Cancel"), &question);
        QCOMPARE(question, QStringLiteral("Delete slide 2?"));
        QCOMPARE(rig.slideIds(), (QStringList {"s0", "s1", "s2"}));
        // Moving on before the second press shows that the question is worded anew for each press
        // and doesn't keep the earlier number.
        rig.editor().setCurrent(2);
        answerDelete(rig, QStringLiteral("Delete slide"), &question);
        QCOMPARE(question, QStringLiteral("Delete slide 3?"));
        QCOMPARE(rig.slideIds(), (QStringList {"s0", "s1"}));
        // Index 2 was the last slide, so the current index falls back to 2 - 1 = 1.
        QCOMPARE(rig.editor().at(), 1);
    }

    void newSlidesTakeTheChosenLayout()
    {
        WorkspaceRig rig(presentation(slides(3)));
        auto *layouts = rig.find<QComboBox>(QStringLiteral("newSlideLayout"));
        QCOMPARE(layouts->accessibleName(), QStringLiteral("New slide layout"));
        QStringList labels;
        for (int i = 0; i < layouts->count(); ++i)
            labels.append(layouts->itemText(i));
        QCOMPARE(labels, (QStringList {"Title", "Title and content", "Two columns", "Section header", "Image with caption", "Blank"}));
        QCOMPARE(layouts->currentText(), QStringLiteral("Title and content"));
        const int section = layouts->findText(QStringLiteral("Section header"));
        // Setting the index from code doesn't emit activated(), which Qt keeps for choices made by
        // the user, so the signal is emitted by hand on the next line.
        layouts->setCurrentIndex(section);
        Q_EMIT layouts->activated(section);
        // The editor keeps the layout's key, not the label shown in the list.
        QCOMPARE(rig.editor().newLayout(), QStringLiteral("section"));
        QPushButton *add = railAction(rig, QStringLiteral("addSlide"));
        QCOMPARE(add->property("symbol").toString(), QStringLiteral("plus"));
        add->click();
        // The first click puts a slide at index 1 and makes it current, so the second lands at
        // index 2.
        add->click();
        const QList<ShowSlide> &made = rig.editor().deck().slides;
        QCOMPARE(rig.slideIds().mid(0, 3), (QStringList {"s0", made[1].id, made[2].id}));
        QCOMPARE(made[1].layout, QStringLiteral("section"));
        QCOMPARE(made[2].layout, QStringLiteral("section"));
        // The second right after the first.
        QCOMPARE(rig.editor().at(), 2);
        // The ids are compared as text, so the one made later has to sort after the one made
        // earlier.
        QVERIFY(made[2].id.startsWith(u'n') && made[1].id.startsWith(u'n') && made[2].id > made[1].id);
        QVERIFY(!rig.editor().selected());
    }

    void aThumbnailMakesItsSlideCurrent()
    {
        ShowElement titled = box("t");
        titled.paragraphs = {ShowParagraph {{ShowRun {QStringLiteral("Numbers"), {}}}, false}};
        WorkspaceRig rig(presentation({slide("s0"), slide("s1", {titled}), slide("s2")}));
        // Set so that the click below has a selection to clear.
        rig.editor().setSelected(QStringLiteral("t"));
        ShowRail *rail = rig.workspace->findChild<ShowRail *>();
        // The cast is unchecked and relies on the rail's rows being buttons.
        auto *second = static_cast<QAbstractButton *>(rail->row(1));
        QCOMPARE(second->accessibleName(), QStringLiteral("Slide 2: Numbers"));
        QCOMPARE(second->findChild<QLabel *>(QStringLiteral("slideNumber"))->text(), QStringLiteral("2"));
        second->click();
        QCOMPARE(rig.editor().at(), 1);
        QVERIFY(!rig.editor().selected());
        QVERIFY(second->isChecked());
        QVERIFY(!static_cast<QAbstractButton *>(rail->row(0))->isChecked());
        // Clicking the current one again leaves it marked.
        second->click();
        // A plain checkable button would switch itself off on a second click.
        QVERIFY(second->isChecked());
    }

    void theViewersRailOnlyReportsPicks()
    {
        // Images are built on the client and the rail on the images. Locals are destroyed in
        // reverse, so this order keeps what the rail was given alive until the rail is gone.
        APIClient api(QUrl(QStringLiteral("https://api.test/api/v1")), std::make_shared<FakeTransport>());
        ShowImages images(api);
        ShowRail rail(images);
        rail.setSlides(QStringLiteral("d1"), {QStringLiteral("aurora"), std::nullopt}, slides(3));
        // Connected before the click, since a spy records only what is emitted after it was made.
        QSignalSpy picked(&rail, &ShowRail::picked);
        static_cast<QAbstractButton *>(rail.row(2))->click();
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked[0][0].value<qsizetype>(), 2);
        // The caller says which slide is current.
        QVERIFY(static_cast<QAbstractButton *>(rail.row(0))->isChecked());
        QVERIFY(!static_cast<QAbstractButton *>(rail.row(2))->isChecked());
        rail.setCurrent(2);
        QVERIFY(static_cast<QAbstractButton *>(rail.row(2))->isChecked());
        // The shorter list leaves the current index 2 without a slide, and the row for it has to
        // go as well.
        rail.setSlides(QStringLiteral("d1"), {QStringLiteral("aurora"), std::nullopt}, slides(2));
        QCOMPARE(rail.count(), 2);
        QVERIFY(!rail.row(2));
    }

    void theCurrentSlideIsKeptInView()
    {
        WorkspaceRig rig(presentation(slides(30)));
        // The size is fixed and low so that 30 thumbnails can't fit, which the check of the bar's
        // maximum confirms. Without anything to scroll the test would prove nothing.
        rig.workspace->resize(1100, 560);
        rig.workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.workspace.get()));
        ShowRail *rail = rig.workspace->findChild<ShowRail *>();
        QScrollBar *bar = rail->scrollArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->maximum() > 0);
        rig.editor().setCurrent(29);
        railAction(rig, QStringLiteral("addSlide"))->click();
        QCOMPARE(rig.editor().at(), 30);
        QWidget *added = rail->row(30);
        // Maps the row's top left corner into the viewport and asks for the whole row to lie
        // inside, so a half visible thumbnail doesn't count.
        const auto shown = [rail, added] {
            const QRect inViewport(added->mapTo(rail->scrollArea()->viewport(), QPoint()), added->size());
            return rail->scrollArea()->viewport()->rect().contains(inViewport);
        };
        // Retried, because the new row gets its place only once the event loop has run the layout.
        QTRY_VERIFY(shown());
        // A position outside the slides is ignored.
        const int kept = bar->value();
        // The deck now has 31 slides, so the last valid index is 30.
        rail->setCurrent(40);
        // Gives a delayed scroll time to happen, so that an unchanged value means something.
        QTest::qWait(20);
        QCOMPARE(bar->value(), kept);
    }
};

IVRA_TEST(TestShowRail)
#include "tst_showrail.moc"
