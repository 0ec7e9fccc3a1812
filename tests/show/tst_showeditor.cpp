// The presentation editor's state and editing operations: the new editor, the current slide
// clamped, element and slide operations with their limits, selection after each, and the brand
// colour against the theme background (kept when the script cannot measure it).
#include <QSignalSpy>
#include <QTest>

#include "ShowRig.h"
#include "support/TestMain.h"

using namespace ShowTests;

namespace {

// Whether a change was counted since the editor was made: it waits for the save timer.
bool counted(const EditorRig &rig)
{
    // Both parts are needed: the status shows that the change was noticed, and the single timer
    // that a save is scheduled, with several edits sharing one timer instead of adding their own.
    return rig->status() == ShowEditor::Status::pending && rig.timers.pending().size() == 1;
}

// The script's reply to themeColors in the brand colour tests. Its background, #ffffff, is the
// value they expect to be passed on to contrastRatio.
const QByteArray whiteTheme =
    R"({"name":"W","background":"#ffffff","surface":"#eeeeee","text":"#000000","muted":"#555555","accent":"#0369a1","secondary":"#6d28d9","headingFont":"display"})";

} // namespace

// Each test builds its own EditorRig, whose script, timers and ids are under the test's control.
// New ids run n1, n2 and so on, and a script call with no answer set fails, so answers are given
// before the operation that needs them.
class TestShowEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aNewEditorStartsAtTheFirstSlideSaved()
    {
        EditorRig rig;
        QCOMPARE(rig->current(), 0);
        QVERIFY(!rig->selected());
        QCOMPARE(rig->status(), ShowEditor::Status::saved);
        QCOMPARE(rig->tab(), QStringLiteral("edit"));
        QCOMPARE(rig->newLayout(), QStringLiteral("title-content"));
        // The fixture's time of change does not depend on its slides, so an empty presentation
        // serves for the comparison.
        QCOMPARE(rig->savedAt(), presentation({}).updatedAt);
        QCOMPARE(rig->revision(), 4);
        QCOMPARE(rig->deck().title, QStringLiteral("Plan"));
        rig->setCurrent(7);
        // The default deck has three slides, so position 7 is read as 2, the last one.
        QCOMPARE(rig->at(), 2);
        // Ids are 16 lower-case hexadecimal digits, and two calls in a row must differ.
        QVERIFY(ShowEditor::makeId().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$"))));
        QVERIFY(ShowEditor::makeId() != ShowEditor::makeId());
    }

    // The copy is shifted by 40 on each axis on its own, if it still ends within 1600 by 900. From
    // x 1160 with width 400 it ends at exactly 1600 and moves; from x 1200 it would end at 1640,
    // so x stays while y still moves.
    void duplicatingAnElementMovesItWhereItFits_data()
    {
        QTest::addColumn<QList<qint64>>("from");  // x, y, w, h
        QTest::addColumn<QList<qint64>>("to");    // x, y of the copy
        QTest::newRow("both fit") << QList<qint64> {100, 100, 200, 100} << QList<qint64> {140, 140};
        QTest::newRow("x would overflow") << QList<qint64> {1200, 100, 400, 100} << QList<qint64> {1200, 140};
        QTest::newRow("x fits exactly") << QList<qint64> {1160, 100, 400, 100} << QList<qint64> {1200, 140};
        QTest::newRow("y would overflow") << QList<qint64> {100, 800, 200, 100} << QList<qint64> {140, 800};
        QTest::newRow("y fits exactly") << QList<qint64> {100, 760, 200, 100} << QList<qint64> {140, 800};
    }
    void duplicatingAnElementMovesItWhereItFits()
    {
        QFETCH(QList<qint64>, from);
        QFETCH(QList<qint64>, to);
        // The second element shows where the copy goes: to the end of the list, not next to its
        // source.
        EditorRig rig(presentation({slide("s0", {box("a", from[0], from[1], from[2], from[3]), box("b")})}));
        rig->setSelected(QStringLiteral("a"));
        // Starts on another tab, so that the return to "edit" after duplicating can be seen.
        rig->setTab(QStringLiteral("design"));
        rig->duplicateElement();
        QCOMPARE(rig.ids(0), (QStringList {"a", "b", "n1"}));
        const ShowElement copy = rig->deck().slides[0].elements[2];
        QCOMPARE((QList<qint64> {copy.x, copy.y}), to);
        QCOMPARE(copy.w, from[2]);
        QCOMPARE(rig->selected(), QStringLiteral("n1"));
        QCOMPARE(rig->tab(), QStringLiteral("edit"));
        QVERIFY(counted(rig));
    }

    void aFullSlideTakesNoDuplicate()
    {
        QList<ShowElement> many;
        // 49 elements leave room for one more, so the first duplicate succeeds and the second
        // meets the limit of 50.
        for (int i = 0; i < 49; ++i)
            many.append(box(QStringLiteral("e%1").arg(i)));
        EditorRig rig(presentation({slide("s0", many)}));
        rig->setSelected(QStringLiteral("e0"));
        QVERIFY(!rig->full());
        rig->duplicateElement();
        QCOMPARE(rig->deck().slides[0].elements.size(), 50);
        QVERIFY(rig->full());
        // The first duplicate selected its copy. Selecting e0 again makes it visible that the
        // refused one leaves the selection alone.
        rig->setSelected(QStringLiteral("e0"));
        rig->duplicateElement();
        QCOMPARE(rig->deck().slides[0].elements.size(), 50);
        QCOMPARE(rig->selected(), QStringLiteral("e0"));
    }

    void aDeckHoldsAtMostAHundredSlides()
    {
        EditorRig full(presentation(slides(100)));
        // The script is ready to copy, so it is the limit, not a failed call, that stops
        // duplicateSlide.
        answer(full.logic, "copySlide", ShowJSON::bytes(ShowJSON::slide(slide("x"))));
        full->insert(slide("new"));
        full->duplicateSlide();
        QCOMPARE(full->deck().slides.size(), 100);
        // A refused operation must not count as a change, or it would start a save with nothing
        // new in it.
        QCOMPARE(full->status(), ShowEditor::Status::saved);
        QVERIFY(full.timers.pending().isEmpty());

        EditorRig room(presentation(slides(99)));
        room->setCurrent(4);
        // The editor accepts an id that no element has; it is set here so that insert has a
        // selection to clear.
        room->setSelected(QStringLiteral("gone"));
        room->insert(slide("new"));
        QCOMPARE(room->deck().slides.size(), 100);
        // The new slide goes right after the current one: from position 4 to 5, which also becomes
        // the current position.
        QCOMPARE(room->deck().slides[5].id, QStringLiteral("new"));
        QCOMPARE(room->current(), 5);
        QVERIFY(!room->selected());
        QVERIFY(counted(room));
    }

    void duplicatingASlideGivesFreshIdsAfterTheCurrentOne()
    {
        EditorRig rig(presentation({slide("s0"), slide("s1", {box("a"), box("b")}), slide("s2")}));
        // The script answers with the ids it was given; the editor replaces every one of them.
        answer(rig.logic, "copySlide", ShowJSON::bytes(ShowJSON::slide(slide("s1", {box("a"), box("b")}))));
        rig->setCurrent(1);
        rig->duplicateSlide();
        // The slide takes its new id before its elements do, hence n1 for the slide and n2 and n3
        // for its boxes. The copy stands after its source and becomes current.
        QCOMPARE(rig.slideIds(), (QStringList {"s0", "s1", "n1", "s2"}));
        QCOMPARE(rig.ids(2), (QStringList {"n2", "n3"}));
        QCOMPARE(rig->current(), 2);
        QVERIFY(counted(rig));

        // No answer is set for copySlide, so the call fails and the deck stays as it was, with no
        // change counted.
        EditorRig broken;
        broken->duplicateSlide();
        QCOMPARE(broken->deck().slides.size(), 3);
        QCOMPARE(broken->status(), ShowEditor::Status::saved);
    }

    void deletingASlideKeepsOneAndMovesToThePreviousOne()
    {
        EditorRig one(presentation(slides(1)));
        // The only slide cannot be deleted, so a deck is never left empty by this.
        one->deleteSlide();
        QCOMPARE(one->deck().slides.size(), 1);
        QCOMPARE(one->status(), ShowEditor::Status::saved);

        EditorRig rig;
        rig->setSelected(QStringLiteral("x"));
        rig->deleteSlide();
        QCOMPARE(rig.slideIds(), (QStringList {"s1", "s2"}));
        // There is no slide before the first, so the position stays 0 and now means s1.
        QCOMPARE(rig->current(), 0);
        QVERIFY(!rig->selected());
        rig->setCurrent(9);  // beyond the end: the last slide is the current one
        // Of the two slides left, position 9 stands for s2. That one is deleted, and the current
        // position moves back to 0.
        rig->deleteSlide();
        QCOMPARE(rig.slideIds(), (QStringList {"s1"}));
        QCOMPARE(rig->current(), 0);
    }

    void stackingExchangesTwoPlacesWithinTheSlide()
    {
        EditorRig rig(presentation({slide("s0", {box("a"), box("b"), box("c")})}));
        QVERIFY(!rig->canMoveElement(1));  // nothing selected
        rig->setSelected(QStringLiteral("c"));
        QVERIFY(!rig->canMoveElement(1));
        // The topmost element has no place above it, so the move is ignored and nothing is
        // counted.
        rig->moveElement(1);
        QCOMPARE(rig->status(), ShowEditor::Status::saved);
        // c at place 2 changes with a at place 0, giving c, b, a. A shift would have given c, a,
        // b.
        rig->moveElement(-2);
        QCOMPARE(rig.ids(0), (QStringList {"c", "b", "a"}));  // an exchange, not a shift
        QCOMPARE(rig->selected(), QStringLiteral("c"));
        QVERIFY(!rig->canMoveElement(-1));
        rig->setSelected(QStringLiteral("not-here"));
        // An id that is not on the slide has no place to move from.
        QVERIFY(!rig->canMoveElement(1));
    }

    void movingASlideFollowsIt()
    {
        EditorRig rig;
        // The first slide cannot move further up; the order and the saved status stay.
        rig->moveSlide(-1);
        QCOMPARE(rig.slideIds(), (QStringList {"s0", "s1", "s2"}));
        QCOMPARE(rig->status(), ShowEditor::Status::saved);
        rig->setSelected(QStringLiteral("a"));
        rig->moveSlide(2);
        // Slides are exchanged too: s0 and s2 change places and s1 stays, where a shift would give
        // s1, s2, s0. The current position goes along with s0.
        QCOMPARE(rig.slideIds(), (QStringList {"s2", "s1", "s0"}));
        QCOMPARE(rig->current(), 2);
        // Moving keeps the selection, unlike inserting or deleting a slide.
        QCOMPARE(rig->selected(), QStringLiteral("a"));
        rig->moveSlide(1);
        QCOMPARE(rig->current(), 2);
    }

    // Every call counts, also when no element has the id.
    void elementEditsCountEvenWhenNothingMatches()
    {
        EditorRig rig(presentation({slide("s0", {box("a"), box("b")})}));
        rig->setSelected(QStringLiteral("a"));
        rig->setElement(box("zz", 5, 5, 5, 5));
        QCOMPARE(rig->deck().slides[0].elements, (QList<ShowElement> {box("a"), box("b")}));
        QVERIFY(counted(rig));
        QCOMPARE(rig->selected(), QStringLiteral("a"));
        // The element is matched by its own id, not by the selection: b is replaced while a is
        // selected.
        rig->setElement(box("b", 1, 2, 3, 4));
        QCOMPARE(rig->deck().slides[0].elements[1], box("b", 1, 2, 3, 4));
        rig->remove(QStringLiteral("zz"));
        // Removing clears the selection even when the id matched nothing and the selected element
        // is still there.
        QVERIFY(!rig->selected());
        rig->add(box("c"));
        QCOMPARE(rig.ids(0), (QStringList {"a", "b", "c"}));
        QCOMPARE(rig->selected(), QStringLiteral("c"));
        QCOMPARE(rig->element(), box("c"));
        // The function changes the deck in place through the reference it is given.
        rig->editDeck([](ShowEditor::Deck &deck) { deck.slides[0].notes = QStringLiteral("n"); });
        QCOMPARE(rig->deck().slides[0].notes, QStringLiteral("n"));
    }

    void choosingAThemeKeepsABrandColourThatReads_data()
    {
        QTest::addColumn<std::optional<QString>>("brand");
        QTest::addColumn<std::optional<QByteArray>>("contrast");  // the script's reply; none: it throws
        QTest::addColumn<std::optional<QString>>("kept");
        QTest::addColumn<bool>("notice");
        const std::optional<QString> brand = QStringLiteral("#336699");
        QTest::newRow("no brand colour") << std::optional<QString>() << std::optional<QByteArray>() << std::optional<QString>() << false;
        // The limit of 3 is inclusive: 3 keeps the colour, 2.99 drops it and tells the user.
        QTest::newRow("exactly 3") << brand << std::optional<QByteArray>("3") << brand << false;
        QTest::newRow("below 3") << brand << std::optional<QByteArray>("2.99") << std::optional<QString>() << true;
        // Not measured is not unreadable: the brand colour stays and nothing blames the contrast.
        QTest::newRow("script fails") << brand << std::optional<QByteArray>() << brand << false;
        // A reply that is not a JSON number, such as null or the string "3", is treated like a
        // failed call.
        QTest::newRow("null reply") << brand << std::optional<QByteArray>("null") << brand << false;
        QTest::newRow("text reply") << brand << std::optional<QByteArray>("\"3\"") << brand << false;
    }
    void choosingAThemeKeepsABrandColourThatReads()
    {
        QFETCH(std::optional<QString>, brand);
        QFETCH(std::optional<QByteArray>, contrast);
        QFETCH(std::optional<QString>, kept);
        QFETCH(bool, notice);
        ShowPresentation deck = presentation(slides(1));
        deck.theme.brandColor = brand;
        EditorRig rig(deck);
        // Both answers are in place before chooseTheme, which asks the script for the theme's
        // colours first and then for the contrast.
        answer(rig.logic, "themeColors", whiteTheme);
        answer(rig.logic, "contrastRatio", contrast);
        const std::optional<QString> said = rig->chooseTheme(QStringLiteral("ember"));
        QCOMPARE(rig->deck().theme, (ShowTheme {"ember", kept}));
        QCOMPARE(said.has_value(), notice);
        if (notice)
            QVERIFY(said->startsWith(QStringLiteral("Your brand colour does not read")));
        // Choosing a theme counts as a change in every row, whether or not the brand colour
        // survives.
        QVERIFY(counted(rig));
        // Each recorded call is an array of the function's name and its array of arguments, so
        // [1][0] is the first argument.
        const QJsonArray asked = calls(rig.logic);
        if (brand) {
            // The new theme without a brand colour gives the background the colour is measured on.
            QCOMPARE(asked[0].toArray()[1].toArray()[0].toObject()["brandColor"], QJsonValue());
            QCOMPARE(asked[1].toArray()[1].toArray(), (QJsonArray {*brand, "#ffffff"}));
        } else {
            // Without a brand colour there is nothing to measure, so the script is not called at
            // all.
            QVERIFY(asked.isEmpty());
        }
    }

    // A newly picked colour needs a measured contrast. If the script fails it is not taken,
    // whereas chooseTheme keeps a colour the deck already has.
    void aBrandColourIsTakenInLowerCaseWhenItReads_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("contrast");
        QTest::addColumn<std::optional<QString>>("brand");
        QTest::newRow("reads") << std::optional<QByteArray>("4.5") << std::optional<QString>("#abcdef");
        QTest::newRow("does not read") << std::optional<QByteArray>("1.2") << std::optional<QString>();
        QTest::newRow("not measured") << std::optional<QByteArray>() << std::optional<QString>();
    }
    void aBrandColourIsTakenInLowerCaseWhenItReads()
    {
        QFETCH(std::optional<QByteArray>, contrast);
        QFETCH(std::optional<QString>, brand);
        EditorRig rig;
        answer(rig.logic, "themeColors", whiteTheme);
        answer(rig.logic, "contrastRatio", contrast);
        rig->pickBrand(QStringLiteral("#ABCDEF"));
        QCOMPARE(rig->deck().theme.brandColor, brand);
        // A colour that is turned down leaves the deck unchanged, so no save is scheduled.
        QCOMPARE(counted(rig), brand.has_value());
    }
};

IVRA_TEST(TestShowEditor)
#include "tst_showeditor.moc"
