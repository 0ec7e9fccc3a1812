/*
 * Checks a single scrolling row of removable chips and the layout of one chip. A removal makes a
 * full round: a click or key press on a chip calls back into the owner with the chip's id, the
 * owner drops that item and hands the shortened list back through setItems(), and the tests then
 * read the chips again. The tests look at the result right after the input, so the whole round has
 * to finish inside the event that started it.
 */
#include <QScrollBar>
#include <QTest>

#include "viewkit/FlowChips.h"
#include "support/TestMain.h"

namespace {

// An owner that removes what its chips ask to remove, as the sheets do.
struct Owner {
    // The chips are a child of `window`, which deletes them. Their callback holds `this`, so an
    // owner has to stay where it was built and not be copied or moved.
    QWidget window;
    FlowChips *chips;
    QStringList removed;

    explicit Owner(const QList<FlowChips::Item> &items, int width = 400)
    {
        chips = new FlowChips(items, [this](const QString &id) { remove(id); }, &window);
        // The row gets exactly the height it asks for, so the width a test passes alone decides
        // whether the chips overflow.
        chips->setGeometry(0, 0, width, chips->sizeHint().height());
        window.resize(width, 60);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not exposed");
    }

    // Runs inside the click of the very chip being removed, so setItems() is called while that
    // chip's handler is still on the stack. The id is noted first, which lets a test see the
    // request itself as well as its effect. Items sharing an id would go together.
    void remove(const QString &id)
    {
        removed << id;
        QList<FlowChips::Item> items = chips->items();
        items.removeIf([&](const FlowChips::Item &item) { return item.id == id; });
        chips->setItems(items);
    }

    QStringList labels() const
    {
        QStringList list;
        for (QAbstractButton *chip : chips->chips())
            list << chip->text();
        return list;
    }
};

// Ids and texts count from zero: people(2) gives u0 "Person number 0" and u1 "Person number 1".
QList<FlowChips::Item> people(int count)
{
    QList<FlowChips::Item> items;
    for (int index = 0; index < count; ++index)
        items.append({QStringLiteral("u%1").arg(index), QStringLiteral("Person number %1").arg(index)});
    return items;
}

} // namespace

class TestFlowChips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneLineOfChipsInItemOrder()
    {
        Owner owner(people(12), 300);
        const QList<QAbstractButton *> chips = owner.chips->chips();
        QCOMPARE(chips.size(), 12);
        QCOMPARE(chips.at(2)->text(), "Person number 2");
        QCOMPARE(chips.at(2)->accessibleName(), "Person number 2, remove");
        QCOMPARE(chips.at(2)->property("symbol"), "xmark");

        // Never wrapped: the row keeps one chip's height and places the chips side by side.
        QCOMPARE(owner.chips->sizeHint().height(), FlowChip::height());
        for (int index = 1; index < chips.size(); ++index) {
            QCOMPARE(chips.at(index)->y(), chips.first()->y());
            // QRect::right() is the last pixel inside the chip, hence the 1: a chip at x 0 that is
            // 100 wide has right() 99, and the next one starts at 100 plus the spacing.
            QCOMPARE(chips.at(index)->x(), chips.at(index - 1)->geometry().right() + 1 + FlowChips::spacing);
        }
        // Twelve chips do not fit into 300 pixels, so there is a range to scroll although neither
        // bar is shown.
        QVERIFY(owner.chips->horizontalScrollBar()->maximum() > 0);
        QVERIFY(!owner.chips->horizontalScrollBar()->isVisible());
        QVERIFY(!owner.chips->verticalScrollBar()->isVisible());
    }

    void theChipsParts()
    {
        FlowChip chip(QStringLiteral("Mira Holt"));
        // Through the FlowChip type, geometry() gives the chip's inner parts, not the widget's
        // rectangle as in the test above. These are floating-point rectangles whose right() is the
        // true edge, so no 1 is added below.
        const FlowChip::Geometry parts = chip.geometry();
        QCOMPARE(parts.label.left(), FlowChip::insetX);
        QCOMPARE(parts.mark.left(), parts.label.right() + FlowChip::gap);
        QCOMPARE(qreal(parts.size.width()), parts.mark.right() + FlowChip::insetX);
        // At least the text's advance, so the label is not cut; a width rounded up is fine too.
        QVERIFY(parts.label.width() >= QFontMetricsF(chip.font()).horizontalAdvance(chip.text()));
        QVERIFY(parts.mark.top() >= 0 && parts.mark.bottom() <= parts.size.height());
        QCOMPARE(chip.sizeHint(), parts.size);
    }

    void clickingAnywhereRemoves()
    {
        Owner owner({{"a", "Ada"}, {"b", "Bo"}, {"c", "Cy"}});
        QAbstractButton *bo = owner.chips->chips().at(1);
        // On the label.
        QTest::mouseClick(bo, Qt::LeftButton, {}, QPoint(int(FlowChip::insetX) + 2, bo->height() / 2));
        QCOMPARE(owner.removed, QStringList {"b"});
        QCOMPARE(owner.labels(), (QStringList {"Ada", "Cy"}));
        // On the cross.
        QAbstractButton *cy = owner.chips->chips().at(1);
        // Aims about ten pixels in from the right edge: for a chip 100 wide the centre is 49, and
        // 49 + 50 - 10 = 89.
        QTest::mouseClick(cy, Qt::LeftButton, {}, cy->rect().center() + QPoint(cy->width() / 2 - 10, 0));
        QCOMPARE(owner.removed, (QStringList {"b", "c"}));
        QCOMPARE(owner.labels(), QStringList {"Ada"});
    }

    void removingFromTheKeyboard()
    {
        Owner owner({{"a", "Ada"}, {"b", "Bo"}, {"c", "Cy"}});
        owner.window.activateWindow();
        owner.chips->chips().first()->setFocus(Qt::TabFocusReason);
        // A widget has focus only in an active window, and activation arrives through the event
        // loop, so this waits.
        QTRY_VERIFY(owner.chips->chips().first()->hasFocus());
        // Keys go to whatever has the focus now, since removing a chip moves the focus to another
        // one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(owner.chips->chips().at(1)->hasFocus());

        // Space removes the focused chip; the focus goes to the chip now in its place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(owner.removed, QStringList {"b"});
        QVERIFY(owner.chips->chips().at(1)->hasFocus());
        QCOMPARE(owner.chips->chips().at(1)->text(), "Cy");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(owner.removed, (QStringList {"b", "c"}));
        // Cy was the last chip, so none moved into its place and the focus falls back to the one
        // before it.
        QVERIFY(owner.chips->chips().first()->hasFocus());
    }

    void aFocusedChipScrollsIntoView()
    {
        Owner owner(people(12), 200);
        QScrollBar *bar = owner.chips->horizontalScrollBar();
        QCOMPARE(bar->value(), 0);
        owner.window.activateWindow();
        owner.chips->chips().last()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(bar->value() > 0);
        // Compared without waiting, so the row has to jump to the end in one step; an animated
        // scroll would still be on its way here.
        QCOMPARE(bar->value(), bar->maximum());
    }
};

IVRA_TEST(TestFlowChips)
#include "tst_flowchips.moc"
