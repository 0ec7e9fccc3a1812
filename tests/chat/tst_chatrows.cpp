/*
 * Checks how conversations and message hits become text, rectangles and pixels, and how photos
 * reach the list. Most tests call the static functions of ChatRowView and MessageResultRow on
 * hand-built values, passing the result of fonts() on to height(), geometry() and paint(), so no
 * list widget is needed. Measurements depend on the application font, which FixedFont replaces for
 * the length of a test. The last test instead runs a ChatListModel over an ImageCache whose fetch
 * function counts its calls.
 */
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "ChatFixture.h"
#include "chat/ChatListModel.h"
#include "chat/ChatRowView.h"
#include "chat/MessageResultRow.h"
#include "support/Images.h"
#include "support/TestMain.h"
#include "viewkit/Avatar.h"
#include "viewkit/CountBadge.h"
#include "viewkit/ImageCache.h"
#include "viewkit/StatusDot.h"
#include "viewkit/Theme.h"

namespace {

// The id is "c1" each time, so a test that puts several of these into one model has to give them
// ids of their own.
Conversation conversation(ConversationKind kind, const QString &name, qint64 unread = 0)
{
    Conversation c = chatConversation(QStringLiteral("c1"), kind, unread);
    c.name = name;
    return c;
}

// A fixed font for the measuring tests.
struct FixedFont {
    // Initialised before the constructor body sets the new font, so it holds the previous one for
    // the destructor to restore. A FixedFont has to be created before fonts() is called, or the
    // measured fonts are still the old ones.
    QFont before = QApplication::font();
    explicit FixedFont(qreal points = 13)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~FixedFont() { QApplication::setFont(before); }
};

QByteArray png(QColor color)
{
    return TestSupport::pngOf(QSize(8, 8), color);
}

} // namespace

class TestChatRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void previewAndSpokenLabel_data()
    {
        QTest::addColumn<Conversation>("row");
        // An empty optional means there is no presence to speak of, which differs from offline:
        // offline is spoken as part of the label.
        QTest::addColumn<std::optional<PresenceState>>("status");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("label");

        Conversation group = conversation(ConversationKind::group, QStringLiteral("Launch plan"));
        group.memberCount = 5;
        QTest::newRow("group without messages") << group << std::optional<PresenceState>() << "5 members" << "Launch plan";
        QTest::newRow("direct without messages") << conversation(ConversationKind::direct, QStringLiteral("Grace"))
                                                 << std::optional(PresenceState::offline) << "No messages yet"
                                                 << "Grace, offline";
        QTest::newRow("channel without messages") << conversation(ConversationKind::channel, QStringLiteral("general"))
                                                  << std::optional<PresenceState>() << "No messages yet" << "#general";
        Conversation unread = conversation(ConversationKind::direct, QStringLiteral("Grace"), 3);
        unread.lastMessagePreview = QStringLiteral("See you");
        // Fixes the spoken order: name, status, unread count, message. The rows above have no
        // unread messages and so no count in their labels.
        QTest::newRow("unread with a preview") << unread << std::optional(PresenceState::onLeave) << "See you"
                                               << "Grace, on leave, 3 unread, See you";
    }

    void previewAndSpokenLabel()
    {
        QFETCH(Conversation, row);
        QFETCH(std::optional<PresenceState>, status);
        QFETCH(QString, preview);
        QFETCH(QString, label);
        QCOMPARE(ChatRowView::previewText(row), preview);
        QCOMPARE(ChatRowView::accessibility(row, status), label);
    }

    void rowGeometry()
    {
        FixedFont fixed;
        const ChatRowView::Fonts fonts = ChatRowView::fonts();
        const QRectF content(16, 0, 260, ChatRowView::height(fonts));
        // With the 13 point font a row is 52 high. The painting test further down relies on this
        // number for its image and content sizes.
        QCOMPARE(ChatRowView::height(fonts), 52.0);

        Conversation c = conversation(ConversationKind::direct, QStringLiteral("Grace"), 3);
        const ChatRowView::Geometry dated = ChatRowView::geometry(c, QStringLiteral("Yesterday"), content, fonts);
        // The avatar is 34 square and centred in the height: (52 - 34) / 2 = 9. The title starts
        // 10 after its right edge: 16 + 34 + 10 = 60.
        QCOMPARE(dated.avatar, QRectF(16, 9, 34, 34));
        QCOMPARE(dated.title.left(), 60.0);
        QCOMPARE(dated.date.right(), content.right());
        // Date and badge hug the right edge at 16 + 260 = 276. The title and the preview each give
        // way to their neighbour and stop 4 short of it.
        QCOMPARE(dated.title.right(), dated.date.left() - 4);
        QCOMPARE(dated.badge.size(), QSizeF(CountBadge::badgeSize(QStringLiteral("3"), CountBadge::badgeFont())));
        QCOMPARE(dated.badge.right(), content.right());
        QCOMPARE(dated.preview.right(), dated.badge.left() - 4);
        QVERIFY(dated.secondBaseline > dated.firstBaseline);
        // Both text lines keep at least 3 clear of the row's top and bottom edges.
        QVERIFY(dated.title.top() >= content.top() + 3 && dated.preview.bottom() <= content.bottom() - 3);

        // With nothing unread and no date text, both rectangles come out empty and the texts run
        // to the right edge, without leaving the gap of 4.
        c.unreadCount = 0;
        const ChatRowView::Geometry plain = ChatRowView::geometry(c, QString(), content, fonts);
        QVERIFY(plain.date.isEmpty());
        QVERIFY(plain.badge.isEmpty());
        QCOMPARE(plain.title.right(), content.right());
        QCOMPARE(plain.preview.right(), content.right());
    }

    void largerTextMakesTallerRows()
    {
        FixedFont fixed(24);
        const ChatRowView::Fonts fonts = ChatRowView::fonts();
        const qreal height = ChatRowView::height(fonts);
        // 52 is not a fixed height: the row grows with the font, and the margins of 3 checked
        // below must hold in the taller row as well.
        QVERIFY(height > 52);
        const ChatRowView::Geometry shape = ChatRowView::geometry(conversation(ConversationKind::group, QStringLiteral("G"), 1),
                                                                  QStringLiteral("Mon"), QRectF(0, 0, 300, height), fonts);
        QVERIFY(shape.title.top() >= 3);
        QVERIFY(shape.preview.bottom() <= height - 3);
    }

    void onlyDirectRowsDrawPresence_data()
    {
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<bool>("dot");
        QTest::newRow("direct") << ConversationKind::direct << true;
        QTest::newRow("group") << ConversationKind::group << false;
    }

    void onlyDirectRowsDrawPresence()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(bool, dot);
        FixedFont fixed;
        QPalette palette = Theme::lightPalette();
        palette.setColor(QPalette::Window, Qt::white);
        const Conversation c = conversation(kind, QStringLiteral("Grace Hopper"));
        QImage image(300, 52, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QRectF content(10, 0, 280, 52);
        // Both kinds are painted with the same away status, so a missing dot on the group comes
        // from its kind and not from a missing status.
        ChatRowView::paint(painter, content, {&c, PresenceState::away, std::nullopt, QString()},
                           ChatRowView::fonts(), palette, false);
        // Painting has to end before the pixels are read.
        painter.end();

        const QPointF origin = ChatRowView::geometry(c, QString(), content, ChatRowView::fonts()).avatar.topLeft();
        // Finds the dot's centre by adding its place inside a 34 avatar to the avatar's corner.
        // The dot is requested for the group too, so both kinds are probed at the same pixel.
        const QPoint centre = (origin + Avatar::geometry(34, true).dot.center()).toPoint();
        const QColor away = StatusDot::fill(PresenceState::away, palette);
        QCOMPARE(image.pixelColor(centre) == away, dot);
    }

    void messageHitTexts()
    {
        Message m = chatMessage(QStringLiteral("m1"), 1, QStringLiteral("user-grace"), QStringLiteral("c3"));
        m.sender.name = QStringLiteral("Grace");
        m.body = QStringLiteral("Ship it");
        // Late in the day on purpose: 23:30 UTC is May 1, but in a zone one hour ahead it would
        // already be May 2.
        m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(23, 30), QTimeZone::utc());
        Conversation channel = chatConversation(QStringLiteral("c3"), ConversationKind::channel);
        channel.name = QStringLiteral("general");
        // The name is found through the message's conversation id, "c3". A list that is absent and
        // a list without that id end in the same general word.
        QCOMPARE(MessageResultRow::conversationName(m, QList<Conversation> {channel}), QStringLiteral("#general"));
        QCOMPARE(MessageResultRow::conversationName(m, std::nullopt), QStringLiteral("Conversation"));
        QCOMPARE(MessageResultRow::conversationName(m, QList<Conversation> {}), QStringLiteral("Conversation"));
        QCOMPARE(MessageResultRow::bodyText(m), QStringLiteral("Grace: Ship it"));
        // The date alone, in the local zone (UTC in tests).
        QCOMPARE(MessageResultRow::dateText(m), QStringLiteral("May 1, 2024"));
        // The conversation name is passed in ready-made, so the "#" is spoken just as the caller
        // formatted it.
        QCOMPARE(MessageResultRow::accessibility(m, QStringLiteral("#general")),
                 QStringLiteral("#general, Grace: Ship it, May 1, 2024"));
    }

    void messageHitTakesAtMostTwoLines()
    {
        FixedFont fixed;
        const MessageResultRow::Fonts fonts = MessageResultRow::fonts();
        const QFontMetricsF metrics(fonts.body);
        Message m = chatMessage(QStringLiteral("m1"), 1);
        m.body = QStringLiteral("short");
        // Only the width matters here; the height a hit needs is a result, returned in the
        // geometry.
        const QRectF content(0, 0, 240, 0);
        const MessageResultRow::Geometry one = MessageResultRow::geometry(m, content, fonts);
        // Six repeats make 198 characters, far more than two lines of 240 can hold, yet the body
        // may grow by just one line over the short text.
        m.body = QStringLiteral("a much longer message that wraps ").repeated(6);
        const MessageResultRow::Geometry two = MessageResultRow::geometry(m, content, fonts);
        // Explicit line breaks count against the same limit: three short lines get the height of
        // two.
        m.body = QStringLiteral("one\ntwo\nthree");
        const MessageResultRow::Geometry breaks = MessageResultRow::geometry(m, content, fonts);
        QCOMPARE(two.body.height() - one.body.height(), metrics.lineSpacing());
        QCOMPARE(breaks.body.height(), two.body.height());
        QVERIFY(two.height > one.height);
        QVERIFY(one.date.right() <= content.right() && one.name.right() <= one.date.left());
    }

    void photosLoadOnceAndRepaintTheirRows()
    {
        int fetches = 0;
        // The outer lambda counts at the moment of the call and is no coroutine itself. The inner
        // one captures nothing and takes the path as a parameter, because parameters are kept in
        // the coroutine's frame while captures would die with the temporary lambda.
        ImageCache cache([&fetches](QString path) -> QCoro::Task<QByteArray> {
            ++fetches;
            return [](QString path) -> QCoro::Task<QByteArray> {
                co_return path.endsWith(QLatin1String("broken")) ? QByteArray("no image") : png(Qt::red);
            }(std::move(path));
        });
        // The model is given a pointer, so the cache is declared first and is destroyed after it.
        ChatListModel model(&cache);
        Conversation withPhoto = conversation(ConversationKind::group, QStringLiteral("Photo"));
        withPhoto.id = QStringLiteral("p");
        withPhoto.avatarUrl = QStringLiteral("/files/photo");
        Conversation broken = withPhoto;
        broken.id = QStringLiteral("b");
        broken.avatarUrl = QStringLiteral("/files/broken");
        Conversation none = conversation(ConversationKind::group, QStringLiteral("Plain"));
        none.id = QStringLiteral("n");
        ChatListModel::Content content;
        // Statuses are matched to conversations by position, one entry for each row shown.
        content.shown = {none, withPhoto, broken};
        content.statuses = {std::nullopt, std::nullopt, std::nullopt};
        model.setContent(content);

        // Attached after setContent, so the count covers only what the photos cause.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(model.photo(none), std::nullopt);
        // Three answers are possible: no value when the conversation has no photo, a null image
        // while it is loading or after it failed, and the picture itself once loaded.
        const std::optional<QImage> first = model.photo(withPhoto);
        QVERIFY(first && first->isNull());
        QVERIFY(model.photo(broken)->isNull());
        QTRY_COMPARE(changed.count(), 1);
        // Row 1 is withPhoto. The broken photo in row 2 brings no repaint, since its placeholder
        // doesn't change.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.photo(withPhoto)->pixelColor(0, 0), QColor(Qt::red));
        // The photo that failed keeps its placeholder and is not asked for again.
        QTest::qWait(10);
        QVERIFY(model.photo(broken)->isNull());
        // Each of the two photos was asked for twice, before and after loading, but fetched once;
        // the failure is remembered like a success.
        QCOMPARE(fetches, 2);
    }
};

IVRA_TEST(TestChatRows)
#include "tst_chatrows.moc"
