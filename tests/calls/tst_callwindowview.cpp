// The call window over a call store with scripted media: header, tiles and stage, control bar,
// chat panel, sheets and the control confirmation.
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "CallRig.h"
#include "calls/CallWindowView.h"
#include "calls/ControlSurface.h"
#include "calls/DevicesMenu.h"
#include "calls/InviteGuests.h"
#include "calls/PeopleButton.h"
#include "calls/SharePicker.h"
#include "calls/VideoView.h"
#include "chat/ChatFixture.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ImageCache.h"
#include "viewkit/StatusDot.h"
#include "viewkit/Theme.h"

namespace {

// "7:u-bo:va;8:u-bo-screen:v": uid, account and v (video) / a (audio) per stream.
QList<RemoteParticipant> streams(const QString &text)
{
    // An empty text gives an empty list, since empty entries are skipped. Each remaining entry
    // needs both colons, because all three parts are read without a check.
    QList<RemoteParticipant> list;
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Empty parts are kept here, so "7:u-bo:" still has a third part and means a stream with
        // neither video nor audio.
        const QStringList parts = entry.split(QLatin1Char(':'));
        list << RemoteParticipant {parts[0].toULongLong(), parts[1], parts[2].contains(QLatin1Char('v')),
                                   parts[2].contains(QLatin1Char('a'))};
    }
    return list;
}

// A tile as "<id> <label>" with " v" for video and " m" for muted.
QString describe(const Tile *tile)
{
    QString text = tile->item().id + QLatin1Char(' ') + tile->item().label;
    if (tile->item().video)
        text += QStringLiteral(" v");
    if (tile->item().muted)
        text += QStringLiteral(" m");
    return text;
}

// Stand-in video pictures for the screenshots: a person against a wall, a desktop with windows.
QImage picture(QSize size, bool own)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wall(0, 0, size.width(), size.height());
    wall.setColorAt(0, own ? QColor(70, 90, 120) : QColor(120, 95, 70));
    wall.setColorAt(1, own ? QColor(30, 40, 60) : QColor(60, 45, 35));
    painter.fillRect(image.rect(), wall);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the painter would draw an outline around both ellipses.
    painter.setPen(Qt::NoPen);
    painter.setBrush(own ? QColor(220, 185, 160) : QColor(180, 130, 100));
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() * 0.42), size.height() * 0.16, size.height() * 0.2);
    painter.setBrush(own ? QColor(40, 90, 160) : QColor(160, 60, 60));
    // The centre lies below the lower edge, so only the shoulders show. They begin at 1.05 - 0.42
    // = 0.63 of the height, just under the head, which ends at 0.42 + 0.2 = 0.62.
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() * 1.05), size.height() * 0.38, size.height() * 0.42);
    return image;
}

QImage screen(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(36, 84, 120));
    painter.fillRect(QRect(0, 0, size.width(), 28), QColor(30, 30, 30));
    // The windows have fixed positions that reach to x 1460 and y 900, so a smaller picture than
    // the 1600 by 1000 used below would cut them off. The second is painted over the corner of the
    // first.
    const QList<QRect> windows {QRect(120, 110, 820, 560), QRect(700, 300, 760, 600)};
    for (const QRect &window : windows) {
        painter.fillRect(window, QColor(245, 245, 245));
        painter.fillRect(QRect(window.topLeft(), QSize(window.width(), 34)), QColor(220, 220, 220));
        for (int line = 0; line < 12; ++line)
            painter.fillRect(QRect(window.left() + 30, window.top() + 70 + line * 36, window.width() / 2 + (line % 3) * 60, 14),
                             QColor(190, 190, 195));
    }
    return image;
}

// Ties a shown call window to a CallRig store and its scripted media. The window holds plain
// pointers to the store and the image cache, and its panel maker captures the rig itself. It is
// therefore declared last, so that it is destroyed first, and the rig must stay where it was
// built.
struct WindowRig {
    explicit WindowRig(ChatStore *chat = nullptr)
    {
        // The panel maker stands in for the real chat: it notes the conversation id and returns a
        // label with that id as its text. Tests can thus tell both how often a panel was made and
        // which conversation the present one belongs to.
        window = std::make_unique<CallWindowView>(calls.store.get(), chat, &images,
                                                  [this](const QString &id, QWidget *parent) -> QWidget * {
                                                      panels << id;
                                                      return new QLabel(id, parent);
                                                  });
        window->resize(800, 600);
        // The window has to be shown, because a child of a hidden window reports isVisible() as
        // false and many checks rely on that.
        window->show();
    }
    // Looks a child up by its object name and type. The result is null when either does not match,
    // and the tests use it without a check, so renaming a widget in the window means renaming it
    // here too.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    RoundButton *button(const QString &name) const { return find<RoundButton>(name); }
    // An active call, its media connected (live) or held while connecting.
    void open(const Call &call, bool live)
    {
        // The hold and the reply to the join request are both set before join(), since joining is
        // what sends the request and starts the media.
        calls.media->holdConnect = !live;
        calls.on(QStringLiteral("POST /messaging/calls/%1/join").arg(call.id), joinData(call));
        calls.store->join(call, QStringLiteral("Launch"), true);
        if (live)
            [&] { QTRY_VERIFY(calls.store->view() && calls.store->view()->liveAt); }();
        else
            [&] { QTRY_VERIFY(calls.media->log.contains(QStringLiteral("connect camera"))); }();
    }
    // An active call in `conversation`, live.
    Call goLive(const QString &id = QStringLiteral("k1"), const QString &conversation = QStringLiteral("c1"))
    {
        // The call is started by Bo, so the own account is never the caller here. Tests about the
        // caller's "Calling…" text build their call themselves.
        const Call call = makeCall(id, QStringLiteral("active"), bo, conversation);
        calls.live(call);
        // QTRY_VERIFY leaves its function with a bare return when it fails, which does not compile
        // in a function that returns a Call. The lambda gives it a void function to leave. A
        // failure is recorded, but goLive() itself carries on and still returns the call.
        [&] { QTRY_VERIFY(calls.store->view() && calls.store->view()->liveAt); }();
        return call;
    }
    // Replaces all remote streams at once and then reports the change by hand through the media
    // the store holds. It needs a call whose media already exists, so use it after open() or
    // goLive().
    void setRemote(const QString &text)
    {
        calls.media->participants = streams(text);
        calls.store->media()->onChange();
    }
    bool ended() const { return find<QLabel>(QStringLiteral("endedText"))->isVisible(); }

    CallRig calls;
    ImageCache images;
    QStringList panels;  // the conversation of every chat panel made
    std::unique_ptr<CallWindowView> window;
};

} // namespace

// Most tests build a WindowRig of their own, script the replies, drive the store or click a
// button, and then read the widgets by object name. status(), people() and tileViews() do without
// the window and test its parts directly. Changes that pass through a request or the media are
// awaited with QTRY macros, while changes the window must show at once are checked plainly, so the
// choice of macro is part of the test.
class TestCallWindowView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void status_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("startedBy");
        QTest::addColumn<int>("liveFor");  // seconds; INT_MIN: not live
        QTest::addColumn<QString>("expected");
        QTest::newRow("calling") << "ringing" << me << INT_MIN << "Calling…";
        // "Calling…" is only for the account that started the call. Everyone else sees
        // "Connecting…" while it rings.
        QTest::newRow("ringing someone else's") << "ringing" << bo << INT_MIN << "Connecting…";
        QTest::newRow("active, not live") << "active" << me << INT_MIN << "Connecting…";
        QTest::newRow("just live") << "active" << me << 0 << "0:00";
        QTest::newRow("59 s") << "active" << me << 59 << "0:59";
        QTest::newRow("a minute") << "active" << me << 60 << "1:00";
        // 75 * 60 + 2 seconds stay in minutes and do not turn into 1:15:02.
        QTest::newRow("no hours") << "active" << me << 75 * 60 + 2 << "75:02";
        // liveAt ends up 29.6 seconds after now, as can happen when two clocks disagree. The
        // length then stays at zero instead of going negative.
        QTest::newRow("live in the future") << "active" << me << -30 << "0:00";
    }
    void status()
    {
        QFETCH(QString, status);
        QFETCH(QString, startedBy);
        QFETCH(int, liveFor);
        QFETCH(QString, expected);
        // The time is handed to statusText() as an argument, so the expected lengths do not depend
        // on when the test runs.
        const QDateTime now(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
        CallStore::View view;
        view.call = makeCall(QStringLiteral("k1"), status, startedBy);
        if (liveFor != INT_MIN)
            view.liveAt = now.addSecs(-liveFor).addMSecs(-400);  // part seconds are cut off
        QCOMPARE(CallWindowView::statusText(view, me, now), expected);
        QCOMPARE(CallWindowView::kindText(view.call), QStringLiteral("Video call ·"));
        view.call.kind = QStringLiteral("audio");
        QCOMPARE(CallWindowView::kindText(view.call), QStringLiteral("Voice call ·"));
    }

    // From no call to a live one and back: the ended state, the header, the length once live.
    void states()
    {
        WindowRig rig;
        QVERIFY(rig.ended());
        QCOMPARE(rig.find<QLabel>(QStringLiteral("endedText"))->text(), QStringLiteral("The call has ended"));

        // Holding the connection keeps the window in the state between joining and live long
        // enough to check its header.
        rig.calls.media->holdConnect = true;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("ringing"), me);
        rig.calls.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        rig.calls.store->join(call, QStringLiteral("Launch"), true);
        // Read straight after join() without waiting: the window must leave the ended state before
        // the server has answered.
        QVERIFY(!rig.ended());
        QCOMPARE(rig.find<QLabel>(QStringLiteral("callTitle"))->text(), QStringLiteral("Launch"));
        QCOMPARE(rig.find<QLabel>(QStringLiteral("callKind"))->text(), QStringLiteral("Video call ·"));
        QCOMPARE(rig.find<QLabel>(QStringLiteral("callStatus"))->text(), QStringLiteral("Calling…"));
        // The same label is kept for the checks before and after the call goes live. It exists
        // from the start and is only hidden.
        auto *length = rig.find<QLabel>(QStringLiteral("callLength"));
        QVERIFY(!length->isVisible());

        // Waits until the media has been asked to connect, so that the gate opens on a connection
        // that is really being held.
        QTRY_VERIFY(!rig.calls.media->log.filter(QStringLiteral("connect")).isEmpty());
        rig.calls.media->connectGate.open();
        QTRY_VERIFY(rig.calls.store->view()->liveAt);
        QVERIFY(length->isVisible());
        // The length takes the place of the status text; the two are not shown together.
        QVERIFY(!rig.find<QLabel>(QStringLiteral("callStatus"))->isVisible());
        QCOMPARE(length->accessibleName(), QStringLiteral("Call length"));
        // The real clock runs here, so only the form is checked: minutes of any length, a colon
        // and two digits for the seconds.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+:\\d\\d$")).match(length->text()).hasMatch(),
                 qPrintable(length->text()));

        // Leaving shows the ended state at once, without waiting for the reply to the leave
        // request.
        rig.calls.store->leave();
        QVERIFY(rig.ended());
    }

    void tiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<QString>("stage");   // the stage's label; empty: the grid
        QTest::addColumn<QString>("picture");  // "screen", a uid, or empty
        QTest::newRow("own tile first") << "video" << true << false << "7:u-bo:va"
                                        << QStringList {"me You v", "7 Bo v"} << "" << "";
        // In a voice call the own tile has no video although the call is live.
        QTest::newRow("voice call") << "audio" << true << false << "7:u-bo:a"
                                    << QStringList {"me You", "7 Bo"} << "" << "";
        QTest::newRow("not live") << "video" << false << false << "" << QStringList {"me You"} << "" << "";
        // Nothing follows the last colon, so Bo sends neither video nor audio: his tile stays,
        // marked as muted and without a picture.
        QTest::newRow("muted, video off") << "video" << true << false << "7:u-bo:"
                                          << QStringList {"me You v", "7 Bo m"} << "" << "";
        // Bo's screen arrives as a second stream with its own uid. It goes on the stage and gets
        // no tile, so he still appears once in the strip.
        QTest::newRow("screen on stage") << "video" << true << false << "7:u-bo:va;8:u-bo-screen:v"
                                         << QStringList {"me You v", "7 Bo v"} << "Bo's screen" << "8";
        // A screen account that sends no video gives neither a stage nor a tile, and the grid
        // stays.
        QTest::newRow("screen without video") << "video" << true << false << "8:u-bo-screen:a"
                                              << QStringList {"me You v"} << "" << "";
        // There is one stage, and the first screen in the list takes it. The second is not shown
        // as a tile either.
        QTest::newRow("two screens") << "video" << true << false << "8:u-bo-screen:v;9:u-ada-x-screen:v"
                                     << QStringList {"me You v"} << "Bo's screen" << "8";
        // The own shared screen goes before Bo's, although his stream was there first. Bo has no
        // camera stream in this row, so only the own tile is left.
        QTest::newRow("sharing") << "video" << true << true << "8:u-bo-screen:v"
                                 << QStringList {"me You v"} << "Your screen" << "screen";
    }
    void tiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, live);
        QFETCH(bool, sharing);
        QFETCH(QString, remote);
        QFETCH(QStringList, tiles);
        QFETCH(QString, stage);
        QFETCH(QString, picture);
        WindowRig rig;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        call.kind = kind;
        rig.open(call, live);
        if (live)
            rig.setRemote(remote);
        if (sharing) {
            // startShare() sends this request, so the reply must be in place before it is called.
            rig.calls.on(QStringLiteral("POST /messaging/calls/k1/control/share"), callData(call));
            TestSupport::awaitTask(rig.calls.store->startShare(ShareSource::display(1)));
            QVERIFY(rig.calls.store->view()->sharing);
        }
        CallContent *content = rig.window->content();
        QStringList shown;
        for (const Tile *tile : content->tiles())
            shown << describe(tile);
        QCOMPARE(shown, tiles);
        // The stage and the grid exclude each other, and an empty label in the data stands for the
        // grid.
        QCOMPARE(content->showsStage(), !stage.isEmpty());
        if (!stage.isEmpty()) {
            QCOMPARE(content->findChild<TileLabel *>(QStringLiteral("screenLabel"))->text(), stage);
            // The small tiles sit in the strip under the stage.
            QCOMPARE(content->tiles().first()->cell().size(), QSizeF(171, 96));
            // The strip is 8 higher than the 96 of its tiles. Their width follows from 16:9: 96 *
            // 16 / 9 = 170.7, rounded to 171.
            QCOMPARE(content->findChild<QWidget *>(QStringLiteral("tileStrip"))->height(), 104);
        }
        // The media notes the targets it was asked to render, small tiles included. Only the stage
        // asks for the local screen or for a remote stream with fit set, so this picks out its
        // requests. In "screen on stage", uid 7 is dropped for having fit off and uid 8 is kept.
        QList<VideoTarget> stageTargets;
        for (const VideoTarget &target : std::as_const(rig.calls.media->rendered)) {
            const auto *remoteTarget = std::get_if<VideoTarget::Remote>(&target.value);
            if (std::holds_alternative<VideoTarget::LocalScreen>(target.value) || (remoteTarget && remoteTarget->fit))
                stageTargets << target;
        }
        // The picture on stage is the last one asked for.
        const std::optional<VideoTarget> onStage = stageTargets.isEmpty() ? std::nullopt : std::optional(stageTargets.last());
        // Turns the row's text into a target: nothing when empty, the local screen for "screen",
        // otherwise the remote stream with that uid and fit set, as the stage asks for it.
        const std::optional<VideoTarget> expected = picture.isEmpty() ? std::nullopt
                                                    : picture == QLatin1StringView("screen")
                                                        ? std::optional(VideoTarget::localScreen())
                                                        : std::optional(VideoTarget::remote(picture.toULongLong(), true));
        QVERIFY(onStage == expected);
    }

    void controlBar_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QStringList>("controls");  // visible, in order; "-" marks a disabled one
        QTest::newRow("video, live") << "video" << true
                                     << QStringList {"Mute", "Turn camera off", "Microphone, speaker and camera",
                                                     "Share screen", "Invite by email", "Chat", "Leave call"};
        // A voice call hides the camera button altogether instead of disabling it.
        QTest::newRow("voice, live") << "audio" << true
                                     << QStringList {"Mute", "Microphone, speaker and camera", "Share screen",
                                                     "Invite by email", "Chat", "Leave call"};
        // Until the call is live, the controls that need media are disabled. Inviting, the chat
        // and leaving work from the start.
        QTest::newRow("video, connecting")
            << "video" << false
            << QStringList {"-Mute", "-Turn camera off", "-Microphone, speaker and camera", "-Share screen",
                            "Invite by email", "Chat", "Leave call"};
    }
    void controlBar()
    {
        QFETCH(QString, kind);
        QFETCH(bool, live);
        QFETCH(QStringList, controls);
        WindowRig rig;
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        call.kind = kind;
        rig.open(call, live);
        QStringList shown;
        // findChildren() gives the buttons in the order of the bar's child list, and that order is
        // compared too. Adding a button to the bar or moving one means changing the lists above.
        for (RoundButton *button : rig.find(QStringLiteral("controlBar"))->findChildren<RoundButton *>()) {
            if (button->isVisible())
                shown << (button->isEnabled() ? QString() : QStringLiteral("-")) + button->toolTip();
        }
        QCOMPARE(shown, controls);
        QCOMPARE(rig.button(QStringLiteral("leaveButton"))->tint(),
                 Theme::color(Theme::SystemColor::red, rig.window->palette()));

        // A disabled control does nothing; the enabled ones flip their labels.
        rig.button(QStringLiteral("muteButton"))->click();
        // The row's live flag is also the expected result: the click mutes a live call and leaves
        // a connecting one as it was.
        QCOMPARE(rig.calls.store->view()->muted, live);
        if (live) {
            QCOMPARE(rig.button(QStringLiteral("muteButton"))->toolTip(), QStringLiteral("Unmute"));
            QCOMPARE(rig.button(QStringLiteral("muteButton"))->property("symbol").toString(),
                     QStringLiteral("mic.slash.fill"));
            QVERIFY(rig.button(QStringLiteral("muteButton"))->isChecked());
        }
        // This runs for the connecting row as well, so the chat has to open before the call is
        // live.
        rig.button(QStringLiteral("chatButton"))->click();
        QCOMPARE(rig.button(QStringLiteral("chatButton"))->toolTip(), QStringLiteral("Hide chat"));
        QVERIFY(rig.button(QStringLiteral("chatButton"))->isOn());
    }

    // The chat panel widens the window by its width, is made anew for another conversation, and
    // stays shown from one call to the next.
    void chatPanel()
    {
        WindowRig rig;
        rig.goLive();
        const int narrow = rig.window->width();
        rig.button(QStringLiteral("chatButton"))->click();
        QVERIFY(rig.window->showChat());
        QCOMPARE(rig.panels, QStringList {QStringLiteral("c1")});
        // The panel gets its final width only once the layout has run, so this check waits.
        QTRY_COMPARE(rig.window->chatPanel()->width(), CallWindowView::chatWidth);
        // The window grows by the panel and one pixel more, so the tiles keep their room when the
        // chat opens.
        QCOMPARE(rig.window->width(), narrow + CallWindowView::chatWidth + 1);
        QVERIFY(rig.find(QStringLiteral("mainColumn"))->width() >= 520);

        rig.button(QStringLiteral("chatButton"))->click();
        // Hiding the chat drops the panel instead of keeping it hidden. The window must also give
        // back exactly the width it took, or it would grow with every toggle.
        QVERIFY(!rig.window->chatPanel());
        QCOMPARE(rig.window->width(), narrow);
        QCOMPARE(rig.window->minimumWidth(), 560);

        rig.button(QStringLiteral("chatButton"))->click();
        // The call ends with the chat open. The wish to see the chat outlives the call, so the
        // next one opens with a panel without another click.
        rig.calls.store->leave();
        QVERIFY(rig.ended());
        QVERIFY(rig.window->showChat());
        rig.goLive(QStringLiteral("k2"), QStringLiteral("c2"));
        // The first "c1" is the first opening, the second the reopening after the panel was
        // dropped. The next call adds "c2", and leaving added nothing.
        QCOMPARE(rig.panels, (QStringList {QStringLiteral("c1"), QStringLiteral("c1"), QStringLiteral("c2")}));
        QCOMPARE(qobject_cast<QLabel *>(rig.window->chatPanel())->text(), QStringLiteral("c2"));
    }

    // The sheets open from their buttons and close when the call goes; sharing stops instead.
    void sheets()
    {
        WindowRig rig;
        const Call call = rig.goLive();
        rig.button(QStringLiteral("inviteButton"))->click();
        QVERIFY(rig.window->inviting());
        QVERIFY(rig.window->inviteSheet()->isVisible());
        // The sheet blocks only the call window, so other windows of the program stay usable while
        // it is open.
        QCOMPARE(rig.window->inviteSheet()->windowModality(), Qt::WindowModal);
        QVERIFY(rig.button(QStringLiteral("inviteButton"))->isOn());
        // Dismissing the sheet itself, without its button, must also clear the window's inviting
        // state.
        rig.window->inviteSheet()->reject();
        QVERIFY(!rig.window->inviting());

        rig.button(QStringLiteral("shareButton"))->click();
        QVERIFY(rig.window->picking());
        QVERIFY(rig.window->sharePicker()->isVisible());
        rig.window->sharePicker()->reject();
        QVERIFY(!rig.window->picking());

        rig.calls.on(QStringLiteral("POST /messaging/calls/k1/control/share"), callData(call));
        TestSupport::awaitTask(rig.calls.store->startShare(ShareSource::display(1)));
        QCOMPARE(rig.button(QStringLiteral("shareButton"))->toolTip(), QStringLiteral("Stop sharing"));
        // While a screen is shared the same button stops the sharing. The check on sharePicker()
        // below makes sure that no picker opens along the way.
        rig.button(QStringLiteral("shareButton"))->click();
        QTRY_VERIFY(rig.calls.media->log.contains(QStringLiteral("stopShare")));
        QVERIFY(!rig.window->sharePicker());

        rig.button(QStringLiteral("inviteButton"))->click();
        // A guarded pointer is needed because leaving destroys the sheet. It turns null at that
        // moment, where a plain pointer would be left dangling, and the wait allows for a deletion
        // that comes later from the event loop.
        QPointer<InviteGuests> sheet = rig.window->inviteSheet();
        rig.calls.store->leave();
        QVERIFY(rig.ended());
        QTRY_VERIFY(!sheet);
        QVERIFY(!rig.window->inviting());
    }

    void leaveShortcut()
    {
        WindowRig rig;
        rig.goLive();
        rig.window->activateWindow();
        // Shortcuts only reach an active window, so the key press has to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        // The focus sits on a button that has nothing to do with leaving, which shows that the
        // shortcut works across the whole window.
        QWidget *elsewhere = rig.button(QStringLiteral("chatButton"));
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(rig.ended());
        // The window ends the call at once, but the request goes out later. Exactly one may be
        // sent.
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/leave")), 1);
    }

    // Waiting guests and control requests as banners; only "Allow" in the alert grants control.
    void banners()
    {
        WindowRig rig;
        Call call = rig.goLive();
        // Only guests still waiting get a banner. Dan is connected already, so one banner is
        // expected for two guests.
        call.guests = {Call::Guest {QStringLiteral("g1"), QStringLiteral("Cleo"), QStringLiteral("waiting")},
                       Call::Guest {QStringLiteral("g2"), QStringLiteral("Dan"), QStringLiteral("connected")}};
        rig.calls.store->update(call);
        QCOMPARE(rig.window->content()->banners().size(), 1);
        QCOMPARE(rig.window->content()->banners()[0]->text(), QStringLiteral("Cleo (guest) is waiting"));
        rig.find<QPushButton>(QStringLiteral("admitGuest"))->click();
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/guests/g1/admit")), 1);
        // Cleo is taken out before the call is sent round again, so the single banner counted
        // below can only be the control request.
        call.guests.removeFirst();

        rig.calls.on(QStringLiteral("POST /messaging/calls/k1/control/share"), callData(call));
        TestSupport::awaitTask(rig.calls.store->startShare(ShareSource::display(1)));
        // The record holds the account that shares, the one in control, the accounts that ask and
        // a time. Here the own screen is shared, nobody controls it yet and Bo asks.
        call.control = Call::Control {me, std::nullopt, {bo}, std::nullopt};
        rig.calls.store->update(call);
        QCOMPARE(rig.window->content()->banners().size(), 1);
        QCOMPARE(rig.window->content()->banners()[0]->text(), QStringLiteral("Bo wants to control your screen"));
        // Clicks "Allow" on the banner, which by itself grants nothing and only opens the alert.
        // Returns the alert if it is visible and asks about Bo, otherwise null. It is run again
        // for each of the three answers, since every answer closes the alert.
        const auto allowBanner = [&]() -> QMessageBox * {
            rig.find<QPushButton>(QStringLiteral("allowControl"))->click();
            return rig.window->confirmControl() == bo && rig.window->controlAlert()->isVisible() ? rig.window->controlAlert()
                                                                                                  : nullptr;
        };
        QMessageBox *alert = allowBanner();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Let Bo control your screen?"));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("They can move your pointer and type on this computer until you press Esc or Stop."));
        alert->findChild<QPushButton *>(QStringLiteral("dontAllow"))->click();
        QVERIFY(!rig.window->confirmControl());
        // Escape has to count as a refusal, like "Don't allow".
        QTest::keyClick(allowBanner(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.window->confirmControl());
        // Requests are sent later, so a count of zero taken at once would prove little. The pause
        // gives a wrongly sent approval time to show up.
        QTest::qWait(20);
        QCOMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/control/approve")), 0);
        allowBanner()->findChild<QPushButton *>(QStringLiteral("allow"))->click();
        QVERIFY(!rig.window->confirmControl());
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/control/approve")), 1);
        // The approval must name the account that asked, since several can ask at the same time.
        QCOMPARE(rig.calls.bodyOf(QStringLiteral("POST /messaging/calls/k1/control/approve"))
                     .value(QStringLiteral("userId")).toString(), bo);

        // Denying takes one click on the banner; the alert is only for allowing.
        rig.find<QPushButton>(QStringLiteral("denyControl"))->click();
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/control/deny")), 1);
        // With Bo in control and nobody asking any more, the banner gives way to the strip.
        call.control = Call::Control {me, bo, {}, QDateTime::currentDateTimeUtc()};
        rig.calls.store->update(call);
        QVERIFY(rig.window->content()->banners().isEmpty());
        auto *strip = rig.find<ControlStrip>(QStringLiteral("controlledStrip"));
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(), QStringLiteral("Bo controls your screen"));
    }

    // Watching Bo's screen: asking, waiting, then controlling with the input surface.
    void viewerControl()
    {
        WindowRig rig;
        Call call = rig.goLive();
        rig.setRemote(QStringLiteral("7:u-bo:va;8:u-bo-screen:v"));
        auto *ask = rig.find<QPushButton>(QStringLiteral("askControl"));
        QVERIFY(!ask->isVisible());  // no control record yet
        call.control = Call::Control {QStringLiteral("u-zed"), std::nullopt, {}, std::nullopt};
        rig.calls.store->update(call);
        QVERIFY(!ask->isVisible());  // someone else's record
        // The button needs a record that names the owner of the screen on stage. Bo's fits, where
        // the missing record and the one of "u-zed" did not.
        call.control = Call::Control {bo, std::nullopt, {}, std::nullopt};
        rig.calls.store->update(call);
        QVERIFY(ask->isVisible());
        QCOMPARE(ask->text(), QStringLiteral("Ask for control"));
        ask->click();
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/control/request")), 1);
        // The own id among those asking turns the button into a disabled notice, so that nobody
        // asks twice.
        call.control->requestedByUserIds = {me};
        rig.calls.store->update(call);
        QCOMPARE(ask->text(), QStringLiteral("Waiting for Bo…"));
        QVERIFY(!ask->isEnabled());

        // The own account is now the controller. The ask button goes, and the strip and the
        // surface that takes pointer and keys come in.
        call.control = Call::Control {bo, me, {}, QDateTime::currentDateTimeUtc()};
        rig.calls.store->update(call);
        QVERIFY(!ask->isVisible());
        auto *strip = rig.find<ControlStrip>(QStringLiteral("controllingStrip"));
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(), QStringLiteral("You control Bo's screen"));
        QVERIFY(rig.window->content()->surface());
        strip->stopButton()->click();
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/calls/k1/control/release")), 1);
        // The test plays the server's part here: the stop button sent the release, and the record
        // without a controller then takes the surface away.
        call.control->controllerUserId.reset();
        rig.calls.store->update(call);
        QVERIFY(!rig.window->content()->surface());
    }

    // A permission problem is shown as text; this desktop has no settings page to offer for it.
    void problem()
    {
        WindowRig rig;
        // Set before the call starts, because the problem comes up while the media is being
        // connected.
        rig.calls.media->missing = {MediaPermission::camera};
        rig.goLive();
        QTRY_VERIFY(rig.calls.store->view()->problem);
        QVERIFY(rig.find(QStringLiteral("callProblem"))->isVisible());
        // The window shows the store's text unchanged, so the wording is kept in one place.
        QCOMPARE(rig.find<QLabel>(QStringLiteral("problemText"))->text(), *rig.calls.store->view()->problem);
        QVERIFY(!rig.find(QStringLiteral("openSettings"))->isVisible());
    }

    void people()
    {
        ChatHarness chat;
        chat.startWith({chatConversation(QStringLiteral("c1"))});
        // Answers every request with Bo as the only account online, which is why Ada and Cy get no
        // dot.
        chat.link->answer = [](const QString &, const JSONValue &) {
            return JSONValue(JSONValue::Object {{bo, JSONValue(QStringLiteral("online"))}});
        };
        // "u-fay" has no name here on purpose: if the declined account slipped into the list, it
        // would show up as "?".
        const QHash<QString, QString> names {{me, QStringLiteral("Ada")}, {bo, QStringLiteral("Bo")},
                                             {QStringLiteral("u-cy"), QStringLiteral("Cy")},
                                             {QStringLiteral("u-eve"), QStringLiteral("Eve")}};
        PeopleButton button(chat.store.get(), [&](const QString &id) { return names.value(id, QStringLiteral("?")); });
        CallStore::View view;
        view.call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        view.call.connectedUserIds = {me, bo, QStringLiteral("u-cy")};
        // Three rules meet in this list. Bo is connected already and drops out, "u-fay" has
        // declined and drops out, and "u-eve", invited twice, is listed twice.
        view.call.invitedUserIds = {bo, QStringLiteral("u-eve"), QStringLiteral("u-fay"), QStringLiteral("u-eve")};
        view.call.declinedUserIds = {QStringLiteral("u-fay")};
        view.call.guests = {Call::Guest {QStringLiteral("g1"), QStringLiteral("Cleo"), QStringLiteral("connected")},
                            Call::Guest {QStringLiteral("g2"), QStringLiteral("Dan"), QStringLiteral("waiting")}};
        button.setView(view);
        button.show();
        // Three connected accounts and the one connected guest make 4. Dan is still waiting and
        // does not count, nor do those who were only invited.
        QCOMPARE(button.text(), QStringLiteral("4"));
        QCOMPARE(button.toolTip(), QStringLiteral("People in the call"));
        QCOMPARE(button.property("symbol").toString(), QStringLiteral("person.2"));

        const auto texts = [&](const QString &name) {
            QStringList list;
            for (const QLabel *label : button.popover()->findChildren<QLabel *>(name))
                list << label->text();
            return list;
        };
        // Queries may have been sent while the chat started, so the checks below count from this
        // number on.
        const int before = chat.link->requestEvents().count(QStringLiteral("status:query"));
        button.click();
        QVERIFY(button.isOpen());
        QStringList rows;
        for (const QWidget *row : button.popover()->findChildren<QWidget *>(QStringLiteral("person")))
            rows << row->findChild<QLabel *>()->text();
        QCOMPARE(rows, (QStringList {QStringLiteral("Ada"), QStringLiteral("Bo"), QStringLiteral("Cy")}));
        QCOMPARE(texts(QStringLiteral("guest")), QStringList {QStringLiteral("Cleo (guest)")});
        QCOMPARE(texts(QStringLiteral("notJoined")), (QStringList {QStringLiteral("Eve"), QStringLiteral("Eve")}));
        QCOMPARE(chat.link->requestEvents().count(QStringLiteral("status:query")), before + 1);
        // The answer puts a dot beside Bo alone.
        QTRY_COMPARE(button.popover()->findChildren<StatusDot *>().size(), 1);
        QCOMPARE(button.popover()->findChildren<StatusDot *>()[0]->toolTip(), QStringLiteral("Online"));

        button.setOpen(false);
        button.click();
        // Each opening asks for the status again, so the dots are not left over from the last
        // time.
        QCOMPARE(chat.link->requestEvents().count(QStringLiteral("status:query")), before + 2);

        // The popover is open at this point and has to follow the new view. With nobody left to
        // join, the divider goes along with the rows.
        view.call.invitedUserIds = {bo};
        button.setView(view);
        QVERIFY(texts(QStringLiteral("notJoined")).isEmpty());
        QVERIFY(!button.popover()->findChild<QFrame *>(QStringLiteral("divider")));
    }

    void devicesMenu()
    {
        WindowRig rig;
        auto *devices = rig.find<DevicesMenu>(QStringLiteral("devicesMenu"));
        QCOMPARE(devices->property("symbol").toString(), QStringLiteral("slider.horizontal.3"));
        devices->refill();
        QVERIFY(devices->menu()->isEmpty());  // no media yet

        const auto mic = MediaDevice::Kind::microphone;
        // Both microphones have the same name, so only the id can tell which one is in use.
        rig.calls.media->devices = {{mic, QStringLiteral("m1"), QStringLiteral("USB")},
                                    {MediaDevice::Kind::speaker, QStringLiteral("s1"), QStringLiteral("Speakers")},
                                    {mic, QStringLiteral("m2"), QStringLiteral("USB")}};
        rig.calls.media->current.insert(mic, QStringLiteral("m2"));
        rig.goLive();
        // Lists the menu as text: "# " marks a section heading, "✓ " the device in use, and
        // separators are left out.
        const auto entries = [&] {
            QStringList list;
            for (const QAction *action : devices->menu()->actions()) {
                if (action->isSeparator())
                    continue;
                const bool checked = action->property("symbol").toString() == QLatin1StringView("checkmark");
                list << (action->property("section").toBool() ? QStringLiteral("# ") : QString())
                            + (checked ? QStringLiteral("✓ ") : QString()) + action->text();
            }
            return list;
        };
        // Opening the menu fills it, so it now shows the devices of the call that went live after
        // refill() found none.
        devices->click();
        QCOMPARE(entries(), (QStringList {"# Microphone", "USB", "✓ USB", "# Speaker", "Speakers"}));
        // Entry 0 is the heading, so entry 1 is the first "USB", which is m1.
        devices->menu()->actions()[1]->trigger();
        QVERIFY(rig.calls.media->log.contains(QStringLiteral("selectDevice m1")));
        // The menu is closed and opened again to have it filled anew; the mark then moves to the
        // microphone just chosen.
        devices->menu()->hide();
        devices->click();
        QCOMPARE(entries(), (QStringList {"# Microphone", "✓ USB", "USB", "# Speaker", "Speakers"}));
        devices->menu()->hide();
    }

    // The tile's own drawing rules: avatar size by cell height, the muted badge cut to one line.
    void tileViews()
    {
        ImageCache images;
        Tile tile(nullptr, &images);
        TileItem item;
        item.id = QStringLiteral("7");
        item.person = CallStore::Person {QStringLiteral("Bo"), std::nullopt};
        item.label = QStringLiteral("Bo with a name far too long to fit inside a small tile's badge");
        item.muted = true;
        // A cell height of 120 is where the avatar changes size. 119.9 still gives the small one
        // of 36, and 120 gives 72.
        tile.setCell(QRectF(0, 0, 171, 119.9));
        tile.setItem(item);
        QCOMPARE(tile.findChild<QWidget *>(QStringLiteral("tileAvatar"))->width(), 36);
        // Only the cell changes here and no item is set again, so setCell() alone must update the
        // avatar.
        tile.setCell(QRectF(0, 0, 171, 120));
        QCOMPARE(tile.findChild<QWidget *>(QStringLiteral("tileAvatar"))->width(), 72);
        QCOMPARE(tile.box(), QRectF(0, 0, 171, 120));
        QCOMPARE(tile.label()->property("symbol").toString(), QStringLiteral("mic.slash.fill"));
        // The badge stays at least 12 narrower than the cell, however long the name is.
        QVERIFY(tile.label()->width() <= 171 - 12);
        QVERIFY(tile.label()->shownText().endsWith(QChar(0x2026)));
        // Only the visible text is cut. The accessible name keeps the whole label and says "Muted"
        // in words, since a screen reader does not see the symbol.
        QCOMPARE(tile.accessibleName(), QStringLiteral("Muted, ") + item.label);
        item.muted = false;
        tile.setItem(item);
        QVERIFY(tile.label()->property("symbol").toString().isEmpty());
        // A name with room for it shows whole, with or without the muted mark.
        tile.setCell(QRectF(0, 0, 411, 231));
        for (const QString &name : {QStringLiteral("Grace Hopper"), QStringLiteral("Ada Lovelace"), QStringLiteral("Bo")}) {
            // The muted mark takes room from the name. Going from unmuted to muted on the same
            // tile shows that the badge widens for it instead of cutting the name.
            for (const bool muted : {false, true}) {
                item.label = name;
                item.muted = muted;
                tile.setItem(item);
                QCOMPARE(tile.label()->shownText(), name);
            }
        }

        const QPalette palette;
        const QColor red(Qt::red);
        // A button with a tint of its own, like the red leave button, looks the same switched on
        // or off. Without a tint the fill has to show the state.
        QCOMPARE(RoundButton::fill(true, red, palette), RoundButton::fill(false, red, palette));
        QCOMPARE(RoundButton::ink(true, red, palette), RoundButton::ink(false, red, palette));
        QVERIFY(RoundButton::fill(true, std::nullopt, palette) != RoundButton::fill(false, std::nullopt, palette));
    }

    // Not a check: with IVRA_CALL_SHOTS=<folder> it saves the window with two people and with a
    // shared screen, light and dark, for a person to look at.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("IVRA_CALL_SHOTS");
        if (folder.isEmpty())
            QSKIP("IVRA_CALL_SHOTS is not set");
        for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            // The scheme is set before the window is built, so every widget starts out with the
            // right colours.
            Theme::apply(scheme);
            const QString suffix = scheme == Theme::Scheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            WindowRig rig;
            rig.window->resize(980, 660);
            // The window reads the time through this function, and a fixed one keeps the running
            // clock out of the pictures.
            rig.window->now = [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 17, 42), QTimeZone::utc()); };
            Call call = rig.goLive();
            call.connectedUserIds = {me, bo};
            rig.calls.store->update(call);
            rig.setRemote(QStringLiteral("7:u-bo:v"));
            // Gives a picture to each tile that shows video; tiles without it have no view and are
            // passed over. The id "me" picks the second set of colours. It is run again once the
            // streams have changed.
            const auto paintFrames = [&] {
                for (Tile *tile : rig.window->content()->tiles())
                    if (tile->video())
                        tile->video()->setFrame(picture(QSize(640, 360), tile->item().id == QLatin1StringView("me")));
            };
            paintFrames();
            // Lets the event loop lay out and paint before the window is grabbed.
            QTest::qWait(50);
            // Saving does not create the folder, so the test fails here when it does not exist.
            QVERIFY(rig.window->grab().save(folder + QStringLiteral("/call-two") + suffix));

            rig.setRemote(QStringLiteral("7:u-bo:v;8:u-bo-screen:v"));
            // A record naming Bo as the one who shares brings the button to ask for control into
            // the picture.
            call.control = Call::Control {bo, std::nullopt, {}, std::nullopt};
            rig.calls.store->update(call);
            paintFrames();
            // The stage is not among the tiles, so paintFrames() does not reach it.
            rig.window->content()->stagePicture()->setFrame(screen(QSize(1600, 1000)));
            QTest::qWait(50);
            QVERIFY(rig.window->grab().save(folder + QStringLiteral("/call-stage") + suffix));
        }
        // The theme applies to the whole program, so it is set back to light after the dark round.
        Theme::apply(Theme::Scheme::light);
    }
};

IVRA_TEST(TestCallWindowView)
#include "tst_callwindowview.moc"
