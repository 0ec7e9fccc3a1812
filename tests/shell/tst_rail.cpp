#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <QTest>

#include "AppModelFixture.h"
#include "viewkit/CountBadge.h"
#include "shell/Rail.h"
#include "shell/RailLabel.h"
#include "shell/SettingsButton.h"
#include "viewkit/Theme.h"
#include "support/TestMain.h"

namespace {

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
        QTest::newRow("100 is capped") << qint64(100) << "Chat, 100 unread" << "99+";
        QTest::newRow("large") << qint64(12345) << "Chat, 12345 unread" << "99+";
    }

    void entryLabelsAndBadges()
    {
        QFETCH(qint64, badge);
        QFETCH(QString, spoken);
        QFETCH(QString, badgeText);
        int clicks = 0;
        RailButton button("Chat", "bubble.left.and.bubble.right", false, badge, [&clicks] { ++clicks; });
        QCOMPARE(button.accessibleName(), spoken);
        QCOMPARE(button.size(), QSize(64, 52));
        const RailLabel::Geometry shape = RailLabel::geometry(RailLabel::captionFont(false), badge);
        QCOMPARE(shape.badge.isEmpty(), badgeText.isEmpty());
        if (!badgeText.isEmpty()) {
            QCOMPARE(CountBadge::text(badge), badgeText);
            // 85% of the badge, on the tile's top-right corner, pushed right and up, inside the frame.
            const QSizeF natural = CountBadge::badgeSize(badgeText, CountBadge::badgeFont());
            QCOMPARE(shape.badge.size(), natural * 0.85);
            QVERIFY(shape.badge.center().x() > shape.tile.right() - natural.width() / 2);
            QVERIFY(shape.badge.top() < shape.tile.top());
            QVERIFY(QRectF(QPointF(0, 0), RailLabel::frameSize).contains(shape.badge));
        }

        // The whole frame takes the click; the click never toggles the selection.
        QTest::mouseClick(button.label(), Qt::LeftButton, {}, QPoint(2, 50));
        QCOMPARE(clicks, 1);
        QVERIFY(!button.isChecked());
        button.setSelected(true);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(60, 2));
        QCOMPARE(clicks, 2);
        QVERIFY(button.isChecked());
    }

    void geometryOfTheLook()
    {
        const RailLabel::Geometry shape = RailLabel::geometry(RailLabel::captionFont(false), 0);
        QCOMPARE(shape.tile.size(), QSizeF(40, 28));
        QCOMPARE(shape.tile.center().x(), 32.0);
        QCOMPARE(shape.icon.center(), shape.tile.center());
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
        const QPoint tileCentre(int(tile.left()) + 3, int(tile.center().y()));
        // The pointer may rest anywhere when the window shows.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QVERIFY(!label->hover());
        const QImage before = grab(*label);

        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(label, &enter);
        QVERIFY(label->hover());
        const QImage hovered = grab(*label);
        QVERIFY(hovered.pixelColor(tileCentre) != before.pixelColor(tileCentre));

        QApplication::sendEvent(label, &leave);
        QVERIFY(!label->hover());
        QCOMPARE(grab(*label).pixelColor(tileCentre), before.pixelColor(tileCentre));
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
        const QStringList symbols {"bubble.left.and.bubble.right.fill", "calendar", "phone", "square.grid.2x2"};
        for (int i = 0; i < 4; ++i) {
            RailButton *button = rail.entry(allSections[i]);
            QCOMPARE(button->label()->title(), titles[i]);
            QCOMPARE(button->label()->symbol(), symbols[i]);
            QCOMPARE(button->isChecked(), i == 0);
            QCOMPARE(button->accessibleName(), titles[i]);
        }

        // The chat entry carries the chat store's unread total.
        const std::shared_ptr<AppFixture::FakeChatStore> chat = fixture.lastChat.lock();
        chat->unread = 3;
        chat->unreadChanged(3);
        QCOMPARE(rail.entry(Section::chat)->label()->badge(), 3);
        QCOMPARE(rail.entry(Section::chat)->accessibleName(), "Chat, 3 unread");
        QCOMPARE(rail.entry(Section::calendar)->label()->badge(), 0);

        // A click goes to the section; the same click again changes nothing.
        QTest::mouseClick(rail.entry(Section::calendar), Qt::LeftButton);
        QCOMPARE(model->place().section, Section::calendar);
        QCOMPARE(model->backStack().size(), 1);
        QVERIFY(rail.entry(Section::calendar)->isChecked());
        QVERIFY(!rail.entry(Section::chat)->isChecked());
        QCOMPARE(rail.entry(Section::chat)->label()->symbol(), "bubble.left.and.bubble.right");
        QCOMPARE(rail.entry(Section::calendar)->label()->symbol(), "calendar");
        QTest::mouseClick(rail.entry(Section::calendar), Qt::LeftButton);
        QCOMPARE(model->backStack().size(), 1);

        // Back to the conversation that was open.
        model->go(Place {Section::chat, QStringLiteral("c1")});
        QTest::mouseClick(rail.entry(Section::calls), Qt::LeftButton);
        QCOMPARE(rail.entry(Section::calls)->label()->symbol(), "phone.fill");
        QTest::mouseClick(rail.entry(Section::chat), Qt::LeftButton);
        QCOMPARE(model->place(), (Place {Section::chat, QStringLiteral("c1")}));

        // Settings opens the settings window.
        int opened = 0;
        SettingsButton::setOpener([&opened] { ++opened; });
        QTest::mouseClick(rail.settingsEntry(), Qt::LeftButton);
        SettingsButton::setOpener(nullptr);
        QCOMPARE(opened, 1);
        QCOMPARE(rail.settingsEntry()->label()->symbol(), "gearshape");
        QCOMPARE(rail.settingsEntry()->toolTip(), "Settings (Ctrl+,)");
        // At the bottom, 10 points above the edge; the sections from 10 points below the top.
        rail.resize(72, 600);
        rail.layout()->activate();
        QCOMPARE(rail.settingsEntry()->geometry().bottom(), 600 - 10 - 1);
        QCOMPARE(rail.entry(Section::chat)->y(), 10);
        QCOMPARE(rail.entry(Section::calendar)->y(), 10 + 52 + 4);
    }
};

IVRA_TEST(TestRail)
#include "tst_rail.moc"
