/*
 * Checks the rail at three levels: the geometry and colours that RailLabel computes, single
 * entries drawn or clicked alone, and a whole Rail bound to an AppModel. Navigation and unread
 * totals flow from the model into the entries, and clicks and keys flow back through the entries
 * into the model's navigation. Rendered pixels are compared with palette colours, so the light
 * palette is set before the first test runs. Tests that change the application font or the
 * settings opener put them back, because both are shared by the whole process.
 */
#include <QApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <cmath>

#include "AppModelFixture.h"
#include "viewkit/CountBadge.h"
#include "shell/Rail.h"
#include "shell/RailLabel.h"
#include "shell/SettingsButton.h"
#include "viewkit/Theme.h"
#include "support/TestMain.h"

namespace {

// The image keeps a device pixel ratio of 1, so a point in the widget's coordinates is also the
// pixel index to read.
QImage grab(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

} // namespace

class TestRail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The pixel tests take their expected colours from Theme::lightPalette(), so the application
    // has to draw with the same one whatever the desktop's theme is.
    void initTestCase() { QApplication::setPalette(Theme::lightPalette()); }

    void entryLabelsAndBadges_data()
    {
        QTest::addColumn<qint64>("badge");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("badgeText");
        QTest::newRow("none") << qint64(0) << "Chat" << "";
        QTest::newRow("negative") << qint64(-2) << "Chat" << "";
        QTest::newRow("three") << qint64(3) << "Chat, 3 unread" << "3";
        QTest::newRow("99") << qint64(99) << "Chat, 99 unread" << "99";
        // Only the drawn text is capped. The spoken name keeps the exact number, so 100 reads
        // "Chat, 100 unread" while the badge shows "99+". Counts of zero and below give neither.
        QTest::newRow("100 is capped") << qint64(100) << "Chat, 100 unread" << "99+";
        QTest::newRow("large") << qint64(12345) << "Chat, 12345 unread" << "99+";
    }

    void entryLabelsAndBadges()
    {
        QFETCH(qint64, badge);
        QFETCH(QString, spoken);
        QFETCH(QString, badgeText);
        // Declared before the button because the button's callback holds a reference to it.
        int clicks = 0;
        RailButton button("Chat", "bubble.left.and.bubble.right", false, badge, [&clicks] { ++clicks; });
        QCOMPARE(button.accessibleName(), spoken);
        QCOMPARE(button.size(), QSize(64, 52));
        const RailLabel::Geometry shape = RailLabel::geometry(RailLabel::captionFont(false), badge);
        // An empty badge rectangle is how the geometry says that there is no badge, so it must go
        // together with an empty expected text.
        QCOMPARE(shape.badge.isEmpty(), badgeText.isEmpty());
        if (!badgeText.isEmpty()) {
            QCOMPARE(CountBadge::text(badge), badgeText);
            // 85% of the badge, on the tile's top-right corner, pushed right and up.
            const QSizeF natural = CountBadge::badgeSize(badgeText, CountBadge::badgeFont());
            QCOMPARE(shape.badge.size(), natural * 0.85);
            // A badge of natural width w that ended flush with the tile would have its centre at
            // right - w / 2. The real centre must lie beyond that point.
            QVERIFY(shape.badge.center().x() > shape.tile.right() - natural.width() / 2);
            QVERIFY(shape.badge.top() < shape.tile.top());
            QVERIFY(shape.badge.bottom() > shape.tile.top());
        }

        // The whole frame takes the click; the click never toggles the selection.
        QTest::mouseClick(button.label(), Qt::LeftButton, {}, QPoint(2, 50));
        QCOMPARE(clicks, 1);
        QVERIFY(!button.isChecked());
        // The two clicks land near opposite corners of the 64 by 52 frame, (2, 50) on the label
        // and (60, 2) on the button itself. Both are outside the tile, which spans x from 12 to
        // 52. Selection changes through setSelected, and the second click must leave it on.
        button.setSelected(true);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(60, 2));
        QCOMPARE(clicks, 2);
        QVERIFY(button.isChecked());
    }

    void theBadgeLeavesTheSymbolClear_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<qint64>("badge");
        QTest::addColumn<bool>("selected");
        // Four font sizes, six counts and two selection states make 48 rows. The counts sit on
        // both sides of each change in text length: 9 and 10, then 99 and 100.
        for (const qreal points : {9.0, 10.0, 11.0, 13.0})
            for (const qint64 badge : {1, 9, 10, 99, 100, 12345})
                for (const bool selected : {false, true})
                    QTest::addRow("%gpt, %lld%s", points, badge, selected ? ", selected" : "") << points << badge << selected;
    }

    void theBadgeLeavesTheSymbolClear()
    {
        QFETCH(qreal, points);
        QFETCH(qint64, badge);
        QFETCH(bool, selected);
        // A failing QVERIFY returns from the method at once, so the font is restored by a scope
        // guard rather than by a last line that might not be reached.
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });

        const RailLabel::Geometry shape = RailLabel::geometry(RailLabel::captionFont(selected), badge);
        QVERIFY(!shape.badge.intersects(shape.icon));
        // On the tile's trailing corner, and whole inside the rail: the frame has 4 points on
        // either side and at least the rail's top margin of 10 above it.
        QVERIFY(shape.badge.right() > shape.tile.right());
        QVERIFY(shape.badge.bottom() > shape.tile.top());
        // The geometry is in the label's own coordinates, where the rail's right edge lies past
        // the frame: 64 + (72 - 64) / 2 = 68.
        QVERIFY(shape.badge.right() <= RailLabel::frameSize.width() + (Rail::railWidth - RailLabel::frameSize.width()) / 2);
        QVERIFY(shape.badge.top() >= -10);
    }

    void theBadgeFloatsOverTheRail()
    {
        AppFixture::Fixture fixture;
        fixture.storeAccounts({AppFixture::storedAccount("u1")});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        Rail rail(model);
        rail.resize(Rail::railWidth, 600);
        rail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rail));
        RailButton *chat = rail.entry(Section::chat);
        // The badge widget exists even with nothing unread; it is hidden rather than absent.
        QVERIFY(!chat->badgeView()->isVisible());

        fixture.setUnread(250);
        QWidget *badge = chat->badgeView();
        // No event loop runs between setting the count and this check, so the badge has to appear
        // within the setUnread call.
        QVERIFY(badge->isVisible());
        // Qt clips a child to its parent, so a badge that reaches past its entry's frame must
        // belong to the rail to be drawn whole. Its geometry is therefore in rail coordinates, and
        // the icon is moved by the entry's position before the two are compared.
        QCOMPARE(badge->parentWidget(), &rail);
        const RailLabel::Geometry shape = RailLabel::geometry(RailLabel::captionFont(true), 250);
        const QRectF icon = shape.icon.translated(chat->pos());
        // A widget's geometry is in whole pixels while the icon's rectangle may have fractions.
        // Shrinking the icon by half a point on each side lets rounding pass without accepting a
        // real overlap.
        QVERIFY(!QRectF(badge->geometry()).intersects(icon.adjusted(0.5, 0.5, -0.5, -0.5)));
        QVERIFY(rail.rect().contains(badge->geometry()));
        // Drawn where it is placed: the accent colour in its middle, over the rail.
        const QImage image = rail.grab().toImage();
        // The sample is taken at the horizontal centre but only two pixels below the badge's top,
        // where the fill shows rather than the text.
        QCOMPARE(image.pixelColor(badge->geometry().center().x(), badge->geometry().top() + 2),
                 QApplication::palette().color(QPalette::Active, QPalette::Highlight));
        // And no part of the badge over the symbol.
        fixture.setUnread(0);
        QVERIFY(!badge->isVisible());
        const QImage without = rail.grab().toImage();
        // The pixels wholly inside the symbol's square.
        const QRect symbol(QPoint(int(std::ceil(icon.left())), int(std::ceil(icon.top()))),
                           QPoint(int(std::floor(icon.right())) - 1, int(std::floor(icon.bottom())) - 1));
        // The first image was taken with 250 unread and the second with none, so any difference
        // here would be the badge painted on the symbol. QRect counts both corners as inside,
        // hence the - 1: a symbol from 21.5 to 42.5 covers whole pixels 22 to 41.
        for (int y = symbol.top(); y <= symbol.bottom(); ++y)
            for (int x = symbol.left(); x <= symbol.right(); ++x)
                QCOMPARE(image.pixelColor(x, y), without.pixelColor(x, y));
    }

    void geometryOfTheLook()
    {
        const RailLabel::Geometry shape = RailLabel::geometry(RailLabel::captionFont(false), 0);
        QCOMPARE(shape.tile.size(), QSizeF(40, 28));
        QCOMPARE(shape.tile.center().x(), 32.0);
        QCOMPARE(shape.icon.center(), shape.tile.center());
        // With a caption 13 points high, for example, the stack is 28 + 3 + 13 = 44 points, which
        // leaves 4 above the tile and 4 below the caption.
        QCOMPARE(shape.caption.top(), shape.tile.bottom() + 3);
        // The stack is centred in the 52-point frame.
        QCOMPARE(shape.tile.top(), 52 - shape.caption.bottom());
        QVERIFY(RailLabel::captionFont(true).weight() > RailLabel::captionFont(false).weight());
    }

    void coloursFollowSelectionAndHover()
    {
        const QPalette palette = Theme::lightPalette();
        const QColor accent = palette.color(QPalette::Highlight);
        QColor tint = accent;
        tint.setAlphaF(0.16);
        QCOMPARE(RailLabel::tileFill(true, false, palette), tint);
        // Hovering the selected entry changes nothing.
        QCOMPARE(RailLabel::tileFill(true, true, palette), tint);
        // Only the alpha matters for an idle entry, since a fully transparent fill shows no
        // colour.
        QCOMPARE(RailLabel::tileFill(false, false, palette).alpha(), 0);
        QColor hover = palette.color(QPalette::WindowText);
        hover.setAlphaF(0.06);
        QCOMPARE(RailLabel::tileFill(false, true, palette), hover);
        QCOMPARE(RailLabel::inkColor(true, palette), accent);
        QCOMPARE(RailLabel::inkColor(false, palette), Theme::secondaryText(palette));
    }

    void hoverTintsTheTile()
    {
        QWidget window;
        auto *label = new RailLabel("Calendar", "calendar", false, 0, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Inside the tile, beside the icon.
        const QRectF tile = RailLabel::geometry(RailLabel::captionFont(false), 0).tile;
        // Despite its name, this point is 3 pixels in from the tile's left edge, at half its
        // height. With the tile starting at 12 that is x = 15, where the fill is not covered by
        // the symbol.
        const QPoint tileCentre(int(tile.left()) + 3, int(tile.center().y()));
        // The pointer may rest anywhere when the window shows.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QVERIFY(!label->hover());
        const QImage before = grab(*label);

        // The events are sent straight to the label, which handles them before sendEvent returns.
        // The result depends neither on the real pointer nor on waiting.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(label, &enter);
        QVERIFY(label->hover());
        const QImage hovered = grab(*label);
        QVERIFY(hovered.pixelColor(tileCentre) != before.pixelColor(tileCentre));

        QApplication::sendEvent(label, &leave);
        QVERIFY(!label->hover());
        QCOMPARE(grab(*label).pixelColor(tileCentre), before.pixelColor(tileCentre));
    }

    void theKeyboardReachesAndRunsTheEntries()
    {
        AppFixture::Fixture fixture;
        fixture.storeAccounts({AppFixture::storedAccount("u1")});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        // Created before the rail, so it comes first in the window's tab order and one Tab leads
        // from it into the rail.
        auto *before = new QLineEdit(&window);
        row->addWidget(before);
        auto *rail = new Rail(model, &window);
        row->addWidget(rail);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int opened = 0;
        SettingsButton::setOpener([&opened] { ++opened; });
        // The opener is static and refers to the local counter. The guard, declared after the
        // counter, clears it before the counter goes away, also when a check fails early.
        const auto reset = qScopeGuard([] { SettingsButton::setOpener(nullptr); });

        // Tab reaches the first entry, which shows its focus ring.
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        RailButton *chat = rail->entry(Section::chat);
        QVERIFY(chat->hasFocus());
        QVERIFY(chat->label()->focusRing());
        // The ring is computed with the selected caption font because chat is the section open at
        // the start. Chat is still selected when the same pixel is read again after Down, so the
        // point stays valid there.
        const QRectF ring = RailLabel::focusRingRect(RailLabel::geometry(RailLabel::captionFont(true), 0));
        const QPoint onRing(int(ring.center().x()), int(ring.top()) + 1);
        QCOMPARE(grab(*chat->label()).pixelColor(onRing), Theme::lightPalette().color(QPalette::Highlight));

        // The arrows move from entry to entry; Return and Space run the focused one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        RailButton *calendar = rail->entry(Section::calendar);
        QVERIFY(calendar->hasFocus());
        QVERIFY(!chat->label()->focusRing());
        QVERIFY(grab(*chat->label()).pixelColor(onRing) != Theme::lightPalette().color(QPalette::Highlight));
        QTest::keyClick(calendar, Qt::Key_Return);
        // Down only moved the focus; it is Return that changes the section.
        QCOMPARE(model->navigation()->place().section, Section::calendar);
        QTest::keyClick(calendar, Qt::Key_Down);
        QVERIFY(rail->entry(Section::calls)->hasFocus());
        QTest::keyClick(rail->entry(Section::calls), Qt::Key_Space);
        QCOMPARE(model->navigation()->place().section, Section::calls);
        QTest::keyClick(rail->entry(Section::calls), Qt::Key_Up);
        QVERIFY(calendar->hasFocus());
        // From Calendar the first three presses reach Calls, Apps and Settings. The last two must
        // stay there: if the focus wrapped round, it would end on Calendar again.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The Settings entry ends the rail.
        QVERIFY(rail->settingsEntry()->hasFocus());
        QTest::keyClick(rail->settingsEntry(), Qt::Key_Enter);
        QCOMPARE(opened, 1);
        // Settings runs the opener instead of navigating, so the section stays where Space left
        // it.
        QCOMPARE(model->navigation()->place().section, Section::calls);
    }

    void entriesFollowNavigationAndUnread()
    {
        AppFixture::Fixture fixture;
        fixture.storeAccounts({AppFixture::storedAccount("u1")});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        Rail rail(model);
        QCOMPARE(rail.width(), 72);

        const QStringList titles {"Chat", "Calendar", "Calls", "Apps"};
        // Chat is selected at the start and so has the filled symbol. The calendar symbol is the
        // same in both states.
        const QStringList symbols {"bubble.left.and.bubble.right.fill", "calendar", "phone", "square.grid.2x2"};
        for (int i = 0; i < 4; ++i) {
            RailButton *button = rail.entry(allSections[i]);
            QCOMPARE(button->label()->title(), titles[i]);
            QCOMPARE(button->label()->symbol(), symbols[i]);
            QCOMPARE(button->isChecked(), i == 0);
            QCOMPARE(button->accessibleName(), titles[i]);
        }

        // The chat entry carries the chat store's unread total.
        fixture.setUnread(3);
        QCOMPARE(rail.entry(Section::chat)->label()->badge(), 3);
        QCOMPARE(rail.entry(Section::chat)->accessibleName(), "Chat, 3 unread");
        QCOMPARE(rail.entry(Section::calendar)->label()->badge(), 0);

        // A click goes to the section; the same click again changes nothing.
        QTest::mouseClick(rail.entry(Section::calendar), Qt::LeftButton);
        QCOMPARE(model->navigation()->place().section, Section::calendar);
        // Going to the calendar pushes the chat place onto the back stack. A second click on the
        // open section must not push another entry.
        QCOMPARE(model->navigation()->backStack().size(), 1);
        QVERIFY(rail.entry(Section::calendar)->isChecked());
        QVERIFY(!rail.entry(Section::chat)->isChecked());
        QCOMPARE(rail.entry(Section::chat)->label()->symbol(), "bubble.left.and.bubble.right");
        QCOMPARE(rail.entry(Section::calendar)->label()->symbol(), "calendar");
        QTest::mouseClick(rail.entry(Section::calendar), Qt::LeftButton);
        QCOMPARE(model->navigation()->backStack().size(), 1);

        // Back to the conversation that was open.
        model->navigation()->go(Place {Section::chat, QStringLiteral("c1")});
        QTest::mouseClick(rail.entry(Section::calls), Qt::LeftButton);
        QCOMPARE(rail.entry(Section::calls)->label()->symbol(), "phone.fill");
        QTest::mouseClick(rail.entry(Section::chat), Qt::LeftButton);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(model->navigation()->place(), (Place {Section::chat, QStringLiteral("c1")}));

        // Settings opens the settings window.
        int opened = 0;
        SettingsButton::setOpener([&opened] { ++opened; });
        QTest::mouseClick(rail.settingsEntry(), Qt::LeftButton);
        // Cleared before the check below, which may return early and would otherwise leave the
        // opener holding a reference to a dead local.
        SettingsButton::setOpener(nullptr);
        QCOMPARE(opened, 1);
        QCOMPARE(rail.settingsEntry()->label()->symbol(), "gearshape");
        QCOMPARE(rail.settingsEntry()->toolTip(), "Settings (Ctrl+,)");
        // At the bottom, 10 points above the edge; the sections from 10 points below the top.
        rail.resize(72, 600);
        // This rail is never shown, so its layout has to be run by hand before positions are read.
        rail.layout()->activate();
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // which gives 589 here.
        QCOMPARE(rail.settingsEntry()->geometry().bottom(), 600 - 10 - 1);
        QCOMPARE(rail.entry(Section::chat)->y(), 10);
        // The first entry's top, its height of 52 and a gap of 4 put the second entry at 66.
        QCOMPARE(rail.entry(Section::calendar)->y(), 10 + 52 + 4);
    }
};

IVRA_TEST(TestRail)
#include "tst_rail.moc"
