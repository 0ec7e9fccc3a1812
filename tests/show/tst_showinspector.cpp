// The inspector's choice of panel by tab, selection and ownership, with its segments and the
// element row; the slide panel's background and notes; the design panel's theme, brand colour,
// draft and contrast line.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ShowRig.h"
#include "show/ShowControls.h"
#include "show/ShowDesignPanel.h"
#include "show/ShowElementPanel.h"
#include "show/ShowInspector.h"
#include "show/ShowSharePanel.h"
#include "show/ShowSlidePanel.h"
#include "support/TestMain.h"
#include "viewkit/ColorWell.h"
#include "viewkit/ModeSegment.h"
#include "viewkit/Shade.h"

using namespace ShowTests;

// QFETCH and addColumn need the enum as a meta type. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(ShowInspector::Panel)

namespace {

// What the script is made to answer for the theme's colours. The tests rely on two of its values:
// the name "Aurora" as the menu entry, and the accent #0369a1 as the candidate when there is no
// brand colour.
const QByteArray inspectedTheme =
    "{\"name\":\"Aurora\",\"background\":\"#ffffff\",\"surface\":\"#eeeeee\",\"text\":\"#000000\","
    "\"muted\":\"#555555\",\"accent\":\"#0369a1\",\"secondary\":\"#6d28d9\",\"headingFont\":\"display\"}";

// Two elements on the first slide allow a change of selection, and the empty second slide a change
// of slide. The access string decides ownership: "owner" or, for a deck shared with the user,
// "edit".
ShowPresentation inspectedDeck(const QString &access, const std::optional<QString> &brand = std::nullopt)
{
    ShowPresentation deck = presentation({slide(QStringLiteral("s0"), {box("a"), box("b")}), slide(QStringLiteral("s1"))});
    deck.access = access;
    deck.theme.brandColor = brand;
    return deck;
}

struct InspectorRig {
    // The order of these two members matters: the inspector is built on the rig's editor, so the
    // rig must be constructed first, and it is then destroyed last.
    EditorRig rig;
    ShowInspector inspector;

    explicit InspectorRig(const ShowPresentation &deck) : rig(deck), inspector(*rig) { }

    // Looks a part up by its object name and gives null when there is none, which the tests also
    // use to check that a part is absent.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return inspector.findChild<T *>(name);
    }
    // The segments carry the key of their tab as object name.
    ModeSegment *segment(const QString &key) const { return find<ModeSegment>(key); }
};

} // namespace

class TestShowInspector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thePanelFollowsTabSelectionAndOwnership_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<ShowInspector::Panel>("panel");
        using P = ShowInspector::Panel;
        QTest::newRow("edit, nothing selected") << "edit" << false << true << P::slide;
        QTest::newRow("edit, an element") << "edit" << true << false << P::element;
        // The design tab wins over a selected element, while the selection itself stays as it was.
        QTest::newRow("design keeps the selection aside") << "design" << true << false << P::design;
        QTest::newRow("sharing, owner") << "share" << true << true << P::share;
        // The sharing tab is the owner's alone. For others it falls back to what the edit tab
        // would show: the slide, or the element if one is selected.
        QTest::newRow("sharing, not the owner") << "share" << false << false << P::slide;
        QTest::newRow("sharing, not the owner, an element") << "share" << true << false << P::element;
        QTest::newRow("an unknown tab") << "history" << false << true << P::slide;
    }
    void thePanelFollowsTabSelectionAndOwnership()
    {
        QFETCH(QString, tab);
        QFETCH(bool, selected);
        QFETCH(bool, owner);
        QFETCH(ShowInspector::Panel, panel);
        // The pure choice is checked first, then the real inspector with the same inputs, so a
        // failure shows whether the rule or its use is wrong.
        QCOMPARE(ShowInspector::choose(tab, selected, owner), panel);

        InspectorRig t(inspectedDeck(owner ? QStringLiteral("owner") : QStringLiteral("edit")));
        if (selected)
            t.rig->setSelected(QStringLiteral("b"));
        t.rig->setTab(tab);
        QCOMPARE(t.inspector.panel(), panel);
        // Indexed by the enum's value, so the names must stand in the order of
        // ShowInspector::Panel; a new enumerator needs its class name at the same place.
        const char *types[] = {"ShowSlidePanel", "ShowElementPanel", "ShowDesignPanel", "ShowSharePanel"};
        QCOMPARE(t.inspector.content()->metaObject()->className(), types[int(panel)]);
        QCOMPARE(t.find("elementRow") != nullptr, panel == ShowInspector::Panel::element);
        // The first label follows the selection and not the panel: with an element selected, the
        // design tab still has "Element" beside it. "Sharing" appears for the owner only.
        QCOMPARE(t.inspector.segments(), owner ? (QStringList {selected ? "Element" : "Slide", "Design", "Sharing"})
                                               : (QStringList {selected ? "Element" : "Slide", "Design"}));
        // Only the segment of the tab shown is chosen; a tab without a segment chooses none.
        QCOMPARE(t.segment(QStringLiteral("edit"))->isChecked(), tab == u"edit");
        QCOMPARE(t.segment(QStringLiteral("design"))->isChecked(), tab == u"design");
        QCOMPARE(t.segment(QStringLiteral("share"))->isChecked(), tab == u"share" && owner);
    }

    // Selecting, "Done", the design tab and back: the element row and its panel come and go,
    // and each element gets a panel of its own.
    void selectingAndLeavingAnElement()
    {
        InspectorRig t(inspectedDeck(QStringLiteral("owner")));
        t.rig->setSelected(QStringLiteral("a"));
        QCOMPARE(t.find<QLabel>("description")->text(), QStringLiteral("Text box: empty"));
        // A QPointer becomes null when its widget is deleted, so comparing with it later is valid
        // even if the old panel is already gone.
        const QPointer<QWidget> first = t.inspector.content();
        // Typing changes the deck, which the inspector follows. Building a new panel for that
        // would take the editor, its cursor and its focus away in the middle of a word.
        t.find<ShowTextArea>("text")->editor()->insertPlainText(QStringLiteral("Agenda"));
        QCOMPARE(t.inspector.content(), first.data());  // an edit keeps the panel
        QCOMPARE(t.find<QLabel>("description")->text(), QStringLiteral("Text box: Agenda"));

        t.rig->setSelected(QStringLiteral("b"));
        QVERIFY(t.inspector.content() != first.data());
        QCOMPARE(qobject_cast<ShowElementPanel *>(t.inspector.content())->el().id, QStringLiteral("b"));

        t.segment(QStringLiteral("design"))->click();
        QCOMPARE(t.rig->tab(), QStringLiteral("design"));
        // Switching to the design tab must not clear the selection, or coming back could not show
        // element b again.
        QCOMPARE(t.rig->selected(), QStringLiteral("b"));
        t.segment(QStringLiteral("edit"))->click();
        QCOMPARE(t.inspector.panel(), ShowInspector::Panel::element);
        QCOMPARE(qobject_cast<ShowElementPanel *>(t.inspector.content())->el().id, QStringLiteral("b"));

        t.find<QPushButton>("done")->click();
        QVERIFY(!t.rig->selected());
        QCOMPARE(t.inspector.panel(), ShowInspector::Panel::slide);
        QCOMPARE(t.inspector.segments().first(), QStringLiteral("Slide"));
    }

    // Typing left unfinished in a field of one element is dropped when another is selected.
    void unfinishedTypingStaysWithItsPanel()
    {
        InspectorRig t(inspectedDeck(QStringLiteral("owner")));
        t.inspector.resize(310, 900);
        t.inspector.show();
        t.inspector.activateWindow();
        // Key focus, and the loss of it when the panel goes, needs an active window; without one
        // the field would not behave as under a user's hands.
        QVERIFY(QTest::qWaitForWindowActive(&t.inspector));
        t.rig->setSelected(QStringLiteral("a"));
        QLineEdit *left = t.find<ShowNumberField>("x")->field();
        left->setFocus();
        left->selectAll();
        // The keys replace the selected text, but neither Return nor a change of focus has
        // finished the edit yet.
        QTest::keyClicks(left, QStringLiteral("999"));
        t.rig->setSelected(QStringLiteral("b"));
        // Had the old field handed over its 999 while closing, x would no longer be 100 and the
        // status would have left saved.
        QCOMPARE(t.rig->deck().slides[0].elements[0].x, qint64(100));
        QCOMPARE(t.rig->status(), ShowEditor::Status::saved);
    }

    // Deleting from the element panel leaves the slide panel, the old panel going afterwards.
    void deletingTheElementShowsTheSlide()
    {
        InspectorRig t(inspectedDeck(QStringLiteral("owner")));
        t.rig->setSelected(QStringLiteral("a"));
        const QPointer<QWidget> panel = t.inspector.content();
        // The button sits inside the panel that its own click makes obsolete, so the panel has to
        // outlive the click handler and be deleted later.
        t.find<QPushButton>("delete")->click();
        QCOMPARE(t.inspector.panel(), ShowInspector::Panel::slide);
        QCOMPARE(t.rig.ids(0), QStringList {"b"});
        // Objects passed to deleteLater go when the event loop handles the deferred deletion. The
        // test does not return to a loop here, so it delivers those events itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!panel);
    }

    // The layout line, the background and the notes of the current slide.
    void theSlidePanelEditsTheCurrentSlide()
    {
        ShowPresentation deck = inspectedDeck(QStringLiteral("owner"));
        // A layout name that the label must show exactly as stored, whereas the first slide's
        // label reads "Blank".
        deck.slides[1].layout = QStringLiteral("poster");
        deck.slides[1].notes = QStringLiteral("Say hello");
        InspectorRig t(deck);
        QCOMPARE(t.find<QLabel>("layout")->text(),
                 QStringLiteral("Layout: Blank. Select an element on the slide to change it."));
        t.rig->setCurrent(1);
        QCOMPARE(t.find<QLabel>("layout")->text(),
                 QStringLiteral("Layout: poster. Select an element on the slide to change it."));
        QCOMPARE(t.find<ShowTextArea>("notes")->text(), QStringLiteral("Say hello"));
        QComboBox *background = t.find<ShowPicker>("background")->menu();
        QStringList labels;
        for (int i = 0; i < background->count(); ++i)
            labels.append(background->itemText(i));
        QCOMPARE(labels, (QStringList {"Background", "Panel", "Accent", "Second accent"}));
        // The signal stands for a user's choice: setCurrentIndex would not emit activated. Entry 2
        // is "Accent", stored as "accent".
        Q_EMIT background->activated(2);
        QCOMPARE(t.rig->deck().slides[1].background, QStringLiteral("accent"));
        QCOMPARE(t.rig->deck().slides[0].background, QStringLiteral("background"));
        QCOMPARE(t.rig->status(), ShowEditor::Status::pending);
    }

    // Notes keep their first 10,000 characters; a keystroke past them changes nothing but counts.
    void longNotesAreCut()
    {
        InspectorRig t(inspectedDeck(QStringLiteral("owner")));
        QPlainTextEdit *notes = t.find<ShowTextArea>("notes")->editor();
        // Dereferencing the rig gives its editor, so &* yields the editor's address for the spy.
        QSignalSpy changes(&*t.rig, &ShowEditor::deckChanged);
        notes->insertPlainText(QString(12000, u'n'));
        QCOMPARE(t.rig->deck().slides[0].notes, QString(10000, u'n'));
        QCOMPARE(notes->toPlainText(), QString(10000, u'n'));
        // The insertion is one edit and so one change. Cutting the text back to 10,000 in the
        // editor must not be reported as a second one.
        QCOMPARE(changes.size(), 1);
        // At the end, the typed characters fall behind the limit and are dropped; typed further
        // in, they would push other characters out.
        notes->moveCursor(QTextCursor::End);
        QTest::keyClicks(notes, QStringLiteral("xy"));
        QCOMPARE(t.rig->deck().slides[0].notes, QString(10000, u'n'));
        // One change from the insertion and one from each of the two keys, although the notes stay
        // the same: 1 + 2 = 3.
        QCOMPARE(changes.size(), 3);
    }

    // Without a brand colour the accent is the candidate; a pick below 3:1 stays a draft shown in
    // red while the deck keeps its colour; one at 3:1 is stored.
    void theBrandColourNeedsContrast()
    {
        InspectorRig t(inspectedDeck(QStringLiteral("edit")));
        // The answers have to be in place before the tab is opened, since the panel asks for the
        // colours and the contrast while it fills itself.
        answer(t.rig.logic, "themeColors", inspectedTheme);
        answer(t.rig.logic, "contrastRatio", "5.44");
        t.rig->setTab(QStringLiteral("design"));
        auto *design = qobject_cast<ShowDesignPanel *>(t.inspector.content());
        QVERIFY(design);
        QCOMPARE(t.find<ShowPicker>("theme")->menu()->itemText(0), QStringLiteral("Aurora"));
        QCOMPARE(t.find<QLabel>("candidate")->text(), QStringLiteral("#0369a1"));
        QCOMPARE(t.find<ColorWell>("brandWell")->color(), QColor("#0369a1"));
        // The inspector is never shown in this test, so isVisible would be false for all its
        // parts. isHidden tells whether this one was hidden explicitly.
        QVERIFY(t.find("useAccent")->isHidden());
        // The ratio is shown with one decimal: 5.44 becomes 5.4.
        QCOMPARE(t.find<QLabel>("contrast")->text(),
                 QStringLiteral("Replaces the accent. Contrast with the background: 5.4:1."));

        // Set before the pick, which measures the contrast anew. 2.4 is below 3, so the colour is
        // kept as a draft and does not reach the deck.
        answer(t.rig.logic, "contrastRatio", "2.4");
        design->pick(QColor("#FFCC00"));
        QVERIFY(!t.rig->deck().theme.brandColor);
        // The colour is kept in lower case, so #FFCC00 becomes #ffcc00.
        QCOMPARE(design->draft(), QStringLiteral("#ffcc00"));
        QCOMPARE(t.find<QLabel>("candidate")->text(), QStringLiteral("#ffcc00"));
        QCOMPARE(t.find<QLabel>("contrast")->text(),
                 QStringLiteral("Not used: 2.4:1 contrast with the background is too low. Pick one with at least 3:1."));
        QCOMPARE(t.find<QLabel>("contrast")->property("shade").toInt(), int(Shade::red));
        QVERIFY(t.find("useAccent")->isHidden());

        // Exactly 3 is enough: the limit itself passes.
        answer(t.rig.logic, "contrastRatio", "3");
        design->pick(QColor("#0b6e4f"));
        QCOMPARE(t.rig->deck().theme.brandColor, QStringLiteral("#0b6e4f"));
        QCOMPARE(t.find<QLabel>("contrast")->text(),
                 QStringLiteral("Replaces the accent. Contrast with the background: 3.0:1."));
        QCOMPARE(t.find<QLabel>("contrast")->property("shade").toInt(), int(Shade::secondary));
        QVERIFY(!t.find("useAccent")->isHidden());

        // Going back to the accent clears both the stored colour and the draft, and the candidate
        // is the theme's accent again.
        t.find<QPushButton>("useAccent")->click();
        QVERIFY(!t.rig->deck().theme.brandColor);
        QVERIFY(!design->draft());
        QCOMPARE(t.find<QLabel>("candidate")->text(), QStringLiteral("#0369a1"));
    }

    // A theme on which the brand colour does not read drops it with a notice and clears the
    // draft; leaving the tab forgets both.
    void aThemeThatDropsTheBrandColour()
    {
        InspectorRig t(inspectedDeck(QStringLiteral("owner"), QStringLiteral("#0b6e4f")));
        answer(t.rig.logic, "themeColors", inspectedTheme);
        answer(t.rig.logic, "contrastRatio", "2");
        t.rig->setTab(QStringLiteral("design"));
        auto *design = qobject_cast<ShowDesignPanel *>(t.inspector.content());
        // A draft that fails the contrast is put in place first, so that the theme change below
        // has something to clear. The pick alone brings up no notice.
        design->pick(QColor("#ffee00"));
        QCOMPARE(design->draft(), QStringLiteral("#ffee00"));
        QVERIFY(t.find("note")->isHidden());

        QComboBox *themes = t.find<ShowPicker>("theme")->menu();
        // The entry is found by its theme id and not by a fixed position, and activated is emitted
        // as if the user had chosen it.
        Q_EMIT themes->activated(themes->findData(QStringLiteral("midnight")));
        QCOMPARE(t.rig->deck().theme, (ShowTheme {"midnight", std::nullopt}));
        QVERIFY(!t.find("note")->isHidden());
        QCOMPARE(t.find<QLabel>("note")->text(),
                 QStringLiteral("Your brand colour does not read on this theme’s background, so the theme’s accent is used instead."));
        QVERIFY(!design->draft());
        QVERIFY(t.find("useAccent")->isHidden());

        design->pick(QColor("#ffee00"));
        t.rig->setTab(QStringLiteral("edit"));
        t.rig->setTab(QStringLiteral("design"));
        // Changing the tab replaced the panel, so the earlier pointer must not be used any more
        // and is fetched again.
        design = qobject_cast<ShowDesignPanel *>(t.inspector.content());
        QVERIFY(!design->draft());
        QVERIFY(!design->note());
        QVERIFY(t.find("note")->isHidden());
    }

    // Without the script the themes go by their ids and no colour reads.
    void withoutTheScriptNoColourIsUsed()
    {
        InspectorRig t(inspectedDeck(QStringLiteral("owner")));
        t.rig->setTab(QStringLiteral("design"));
        QComboBox *themes = t.find<ShowPicker>("theme")->menu();
        QCOMPARE(themes->itemText(0), QStringLiteral("aurora"));
        QCOMPARE(themes->currentText(), QStringLiteral("aurora"));
        // With no answer from the script the ratio counts as 1, below 3, so even the theme's own
        // accent is reported as not used.
        QCOMPARE(t.find<QLabel>("contrast")->text(),
                 QStringLiteral("Not used: 1.0:1 contrast with the background is too low. Pick one with at least 3:1."));
    }
};

IVRA_TEST(TestShowInspector)
#include "tst_showinspector.moc"
