#include <QApplication>
#include <QLineF>
#include <QPainter>
#include <QTest>

#include "viewkit/Avatar.h"
#include "viewkit/CountBadge.h"
#include "viewkit/ImageCache.h"
#include "viewkit/StatusDot.h"
#include "viewkit/Theme.h"
#include "support/TestMain.h"

class TestAvatar : public QObject {
    Q_OBJECT

    // Nothing here loads a photo; a cache without a fetch gives none.
    ImageCache cache;

private Q_SLOTS:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("three words") << "anna maria smith" << "AM";
        QTest::newRow("spaces around") << "  bob  " << "B";
        QTest::newRow("accent") << "émile zola" << "ÉZ";
        QTest::newRow("combining mark") << "e\u0301mile" << "E\u0301";
        QTest::newRow("full upper-casing") << "ßa ßb" << "SSSS";
        QTest::newRow("only spaces split") << "ann\tlee" << "A";
        QTest::newRow("surrogate pair") << "\U0001F600 x" << "\U0001F600X";
        QTest::newRow("empty") << "" << "";
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(Avatar::initials(name), initials);
    }

    void colourFollowsTheScalarSum_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("abc") << "abc" << 4;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("astral") << "\U0001F600" << int(0x1F600 % 10);
        QTest::newRow("Lee") << "Lee" << int((76 + 101 + 101) % 10);
        QTest::newRow("Eel") << "Eel" << int((76 + 101 + 101) % 10);
    }

    void colourFollowsTheScalarSum()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(Avatar::colorIndex(name), index);
    }

    void paletteOrder()
    {
        const QPalette palette = Theme::lightPalette();
        QCOMPARE(Avatar::color(QString(), palette), Theme::color(Theme::SystemColor::indigo, palette));
        QCOMPARE(Avatar::color(QStringLiteral("abc"), palette), Theme::color(Theme::SystemColor::teal, palette));
        QCOMPARE(Avatar::color(QStringLiteral("\t"), palette), Theme::color(Theme::SystemColor::mint, palette));
    }

    void geometry()
    {
        const Avatar::Geometry plain = Avatar::geometry(40, false);
        QCOMPARE(plain.circle, QRectF(0, 0, 40, 40));
        QCOMPARE(plain.initialsPixelSize, 40 * 0.38);
        QCOMPARE(plain.widget, QSize(40, 40));

        // The dot is 0.3 of the avatar, at least 8, on a disc 1.5 wider all round, pushed 2 out.
        const Avatar::Geometry large = Avatar::geometry(40, true);
        QCOMPARE(large.dot, QRectF(28.5, 28.5, 12, 12));
        QCOMPARE(large.dotBackdrop, QRectF(27, 27, 15, 15));
        QCOMPARE(large.widget, QSize(42, 42));
        const Avatar::Geometry small = Avatar::geometry(20, true);
        QCOMPARE(small.dot.size(), QSizeF(8, 8));
    }

    void theDotLeavesTheInitialsClear_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QString>("name");
        for (const qreal size : {22.0, 30.0, 32.0, 36.0, 44.0})
            for (const QString name : {"Mary Williams", "Ada Lovelace", "Émile Zola", "Wu"})
                QTest::addRow("%s at %g", qPrintable(name), size) << size << name;
    }

    void theDotLeavesTheInitialsClear()
    {
        QFETCH(qreal, size);
        QFETCH(QString, name);
        const Avatar::Geometry shape = Avatar::geometry(size, true);
        // Where the white initials are drawn, inside the circle.
        Avatar plain(name, std::nullopt, size, std::nullopt, &cache);
        const QImage image = plain.grab().toImage();
        QRect ink;
        const QPointF middle = shape.circle.center();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (QLineF(middle, QPointF(x + 0.5, y + 0.5)).length() < size / 2 - 1
                    && std::min({pixel.red(), pixel.green(), pixel.blue()}) > 200)
                    ink |= QRect(x, y, 1, 1);
            }
        QVERIFY(!ink.isEmpty());
        QVERIFY2(!QRectF(ink).intersects(shape.dotBackdrop),
                 qPrintable(QStringLiteral("initials %1,%2 %3x%4, dot from %5")
                                .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height()).arg(shape.dotBackdrop.left())));
        QVERIFY(shape.initials.bottom() <= shape.dotBackdrop.top());
        // At the bottom-right edge: the dot's centre lies outside the circle's inner part.
        QVERIFY(QLineF(middle, shape.dot.center()).length() > size / 2 - shape.dot.width() / 2);

        // The same initials, pixel for pixel, once the dot is on.
        Avatar dotted(name, std::nullopt, size, PresenceState::online, &cache);
        QCOMPARE(dotted.size(), shape.widget);
        const QImage withDot = dotted.grab().toImage();
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                QCOMPARE(withDot.pixelColor(x, y), image.pixelColor(x, y));
    }

    void photoOrInitialsAndStatus()
    {
        Avatar initials(QStringLiteral("Ada Lovelace"), QString(), 32, std::nullopt, &cache);
        QVERIFY(!initials.showsPhoto());
        QCOMPARE(initials.size(), QSize(32, 32));
        QVERIFY(initials.accessibleName().isEmpty());

        Avatar photo(QStringLiteral("Ada Lovelace"), QStringLiteral("/files/ada.png"), 32, PresenceState::away, &cache);
        QVERIFY(photo.showsPhoto());
        QCOMPARE(photo.size(), QSize(34, 34));
        auto *dot = photo.findChild<StatusDot *>();
        QVERIFY(dot);
        QCOMPARE(dot->state(), PresenceState::away);
        QCOMPARE(dot->toolTip(), QStringLiteral("Away"));
        QCOMPARE(photo.accessibleName(), QStringLiteral("Away"));

        initials.setStatus(PresenceState::online);
        QCOMPARE(initials.accessibleName(), QStringLiteral("AL, Online"));
    }

    void conversationPictures()
    {
        using Kind = ConversationAvatar::Kind;
        ConversationAvatar channel(QStringLiteral("general"), std::nullopt, Kind::channel, 28, std::nullopt, &cache);
        QCOMPARE(channel.channelMark(), QStringLiteral("#"));
        QVERIFY(!channel.avatar());
        QCOMPARE(channel.size(), QSize(28, 28));

        ConversationAvatar locked(QStringLiteral("board"), QString(), Kind::privateChannel, 28, std::nullopt, &cache);
        QCOMPARE(locked.channelMark(), QStringLiteral("lock.fill"));
        QCOMPARE(locked.property("symbol").toString(), QStringLiteral("lock.fill"));

        ConversationAvatar pictured(QStringLiteral("general"), QStringLiteral("/c.png"), Kind::channel, 28,
                                    std::nullopt, &cache);
        QVERIFY(pictured.channelMark().isEmpty());
        QVERIFY(pictured.avatar() && pictured.avatar()->showsPhoto());

        ConversationAvatar person(QStringLiteral("Grace Hopper"), std::nullopt, Kind::person, 28,
                                  PresenceState::online, &cache);
        QVERIFY(person.avatar() && !person.avatar()->showsPhoto());
        QCOMPARE(person.avatar()->status(), PresenceState::online);
    }

    // Rows that paint their avatars draw what the widgets draw.
    void paintedAvatarsMatchTheWidgets_data()
    {
        using Kind = ConversationAvatar::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<PresenceState>>("status");
        QTest::addColumn<qreal>("size");
        QTest::newRow("initials") << int(Kind::person) << std::optional<PresenceState>() << 34.0;
        QTest::newRow("initials, away") << int(Kind::person) << std::optional(PresenceState::away) << 34.0;
        QTest::newRow("initials, offline ring") << int(Kind::person) << std::optional(PresenceState::offline) << 34.0;
        QTest::newRow("small, online") << int(Kind::person) << std::optional(PresenceState::online) << 20.0;
        QTest::newRow("channel") << int(Kind::channel) << std::optional<PresenceState>() << 34.0;
        QTest::newRow("private channel") << int(Kind::privateChannel) << std::optional<PresenceState>() << 34.0;
    }

    void paintedAvatarsMatchTheWidgets()
    {
        QFETCH(int, kind);
        QFETCH(std::optional<PresenceState>, status);
        QFETCH(qreal, size);
        ConversationAvatar widget(QStringLiteral("Grace Hopper"), std::nullopt, ConversationAvatar::Kind(kind), size,
                                  status, &cache);
        const QImage grabbed = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage painted(grabbed.size(), QImage::Format_ARGB32_Premultiplied);
        // The grab has the window's background.
        painted.fill(widget.palette().color(QPalette::Window));
        QPainter painter(&painted);
        ConversationAvatar::paint(painter, QPointF(0, 0), QStringLiteral("Grace Hopper"), std::nullopt,
                                  ConversationAvatar::Kind(kind), size, status, widget.palette());
        painter.end();
        int differing = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                differing += painted.pixel(x, y) != grabbed.pixel(x, y);
        QCOMPARE(differing, 0);
    }

    void badgeTexts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("5") << qint64(5) << "5";
        QTest::newRow("99") << qint64(99) << "99";
        QTest::newRow("100") << qint64(100) << "99+";
        QTest::newRow("250") << qint64(250) << "99+";
    }

    void badgeTexts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        CountBadge badge(count);
        QCOMPARE(CountBadge::text(count), text);
        QCOMPARE(badge.accessibleName(), QStringLiteral("%1 unread").arg(count));
        QVERIFY(badge.sizeHint().width() >= 18);
        QVERIFY(badge.sizeHint().height() >= 18);
    }

    void badgeGrowsWithItsText()
    {
        const QFont font = CountBadge::badgeFont();
        QCOMPARE(CountBadge::badgeSize(QString(), font), QSize(18, 18));
        const QSize one = CountBadge::badgeSize(QStringLiteral("5"), font);
        const QSize capped = CountBadge::badgeSize(QStringLiteral("99+"), font);
        QVERIFY(capped.width() > one.width());
        QCOMPARE(capped.height(), one.height());
    }
};

IVRA_TEST(TestAvatar)
#include "tst_avatar.moc"
