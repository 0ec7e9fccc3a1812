/*
 * Checks the control that turns a public link on or off, resets it and copies it. A click calls
 * the owner's save action with two flags; the control is busy until that coroutine ends, and then
 * shows either a message or a problem. The link and the switch follow the path the owner sets
 * through setPath(), not the click. LinkOwner plays the owner: it records each save, can hold it
 * back until released, and can make it fail.
 */
#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "service/APIError.h"
#include "viewkit/ErrorText.h"
#include "viewkit/PublicLinkControl.h"
#include "viewkit/ToggleSwitch.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;

namespace {

// The owner's save action, which can wait for the test or fail, in a window placed by hand.
class LinkOwner : public QObject {
    Q_OBJECT

public:
    bool hold = false;
    // Null means success. It is kept between saves, so each later one would fail in the same way.
    std::exception_ptr failure;
    // One pair per save, in call order: enabled, then regenerate.
    QList<std::pair<bool, bool>> saves;
    // The parent of the control that make() returns. The tests declare the control after the
    // owner, so the control is destroyed first and leaves this widget's children; the other way
    // round it would be deleted twice.
    QWidget host;

    // Both branches suspend, so the control meets a save that ends later, as a real request would;
    // a wait of 0 ms ends on a coming turn of the event loop. The failure is thrown after the wait
    // and therefore reaches the control through the task.
    QCoro::Task<> save(bool enabled, bool regenerate)
    {
        saves.append({enabled, regenerate});
        if (hold)
            co_await qCoro(this, &LinkOwner::released);
        else
            co_await QCoro::sleepFor(0ms);
        if (failure)
            std::rethrow_exception(failure);
    }

    std::unique_ptr<PublicLinkControl> make(std::optional<QString> path)
    {
        host.resize(540, 260);
        auto control = std::make_unique<PublicLinkControl>(
            std::move(path), QStringLiteral("note"),
            [](const QString &p) { return QUrl(QStringLiteral("https://suite.example.com")).resolved(QUrl(p)); },
            [this](bool enabled, bool regenerate) { return save(enabled, regenerate); }, &host);
        // The host has no layout, so the control needs its size set here; the shortening of long
        // links depends on it.
        control->setGeometry(10, 10, 520, 240);
        host.show();
        return control;
    }

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

// The widgets are found by object name, which makes those names part of what the tests rely on.
// After a rename findChild() returns null, and the callers use the pointer unchecked.
ToggleSwitch *toggle(PublicLinkControl &control)
{
    return control.findChild<ToggleSwitch *>(QStringLiteral("publicSwitch"));
}

QPushButton *button(PublicLinkControl &control, const char *name)
{
    return control.findChild<QPushButton *>(QLatin1String(name));
}

// isVisibleTo() tells whether the widget would show if the control did, so the answer does not
// hang on the host window. A widget that does not exist counts as not shown.
bool shown(PublicLinkControl &control, const char *name)
{
    QWidget *widget = control.findChild<QWidget *>(QLatin1String(name));
    return widget && widget->isVisibleTo(&control);
}

} // namespace

class TestPublicLinkControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void explanationNamesTheThing()
    {
        QCOMPARE(PublicLinkControl::explanation(QStringLiteral("workbook")),
                 QStringLiteral("Anyone with the link can view this workbook without signing in. They can’t change it, "
                                "comment, or see its history or who it’s shared with."));
    }

    // `press` is the object name of the button to click. A reset sends both flags as true: the
    // link stays on but gets a new address.
    void savesSendTheirFlags_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("regenerate");
        QTest::addColumn<QString>("message");
        QTest::newRow("turn on") << false << "publicSwitch" << true << false << "Public link turned on.";
        QTest::newRow("turn off") << true << "publicSwitch" << false << false
                                  << "Public link turned off. The old link no longer works.";
        QTest::newRow("reset") << true << "resetLink" << true << true << "Link reset. The old one no longer works.";
    }

    void savesSendTheirFlags()
    {
        QFETCH(bool, on);
        QFETCH(QString, press);
        QFETCH(bool, enabled);
        QFETCH(bool, regenerate);
        QFETCH(QString, message);
        LinkOwner owner;
        const auto control = owner.make(on ? std::optional<QString>(QStringLiteral("/p/abc")) : std::nullopt);
        // Looked up as QAbstractButton, the common base, so one line serves both the switch and
        // the push button.
        control->findChild<QAbstractButton *>(press)->click();
        // The message appears once the save has ended, so this also waits for the coroutine.
        QTRY_VERIFY(control->message().has_value());
        QCOMPARE(owner.saves, (QList<std::pair<bool, bool>> {{enabled, regenerate}}));
        QCOMPARE(*control->message(), message);
        QCOMPARE(control->findChild<QLabel *>(QStringLiteral("message"))->text(), message);
        // The switch shows the owner's path, not the click.
        QCOMPARE(toggle(*control)->isChecked(), on);
        // LinkOwner does not call setPath() after a save. After "turn on" the path is therefore
        // still empty and the switch is off again, even though the message reports success.
        QCOMPARE(control->path().has_value(), on);
    }

    void theSwitchFollowsThePath()
    {
        LinkOwner owner;
        const auto control = owner.make(std::nullopt);
        QVERIFY(!toggle(*control)->isChecked());
        QVERIFY(!shown(*control, "link"));
        QCOMPARE(toggle(*control)->text(), QStringLiteral("Anyone with the link can view"));

        // The space in the path has to come back as %20: link() gives the encoded form, ready to
        // paste.
        control->setPath(QStringLiteral("/public/notes/n 1"));
        QVERIFY(toggle(*control)->isChecked());
        QVERIFY(shown(*control, "link"));
        QCOMPARE(control->link(), QStringLiteral("https://suite.example.com/public/notes/n%201"));
        QCOMPARE(control->findChild<QLineEdit *>(QStringLiteral("link"))->accessibleName(), QStringLiteral("Public link"));

        control->setPath(std::nullopt);
        QVERIFY(!toggle(*control)->isChecked());
        QVERIFY(!shown(*control, "link"));
        // Setting the path moves the switch from code, and that must not count as a click, or the
        // owner's update would start another save.
        QVERIFY(owner.saves.isEmpty());
    }

    // `hold` keeps the save open, so the busy state can be examined for as long as the test needs.
    void busyDisablesSavesButNotCopy()
    {
        LinkOwner owner;
        owner.hold = true;
        const auto control = owner.make(QStringLiteral("/p/abc"));
        // Copying first puts a message on show, so there is something for the save to clear.
        button(*control, "copyLink")->click();
        QVERIFY(control->message());
        button(*control, "resetLink")->click();
        // Checked right after the click, so the control has to turn busy before the click returns.
        // Tests that wait for busy to end rely on this: they cannot pass before the save has
        // begun.
        QVERIFY(control->busy());
        QCOMPARE(control->message(), std::nullopt);  // cleared as the save starts
        QVERIFY(!toggle(*control)->isEnabled());
        QVERIFY(!button(*control, "resetLink")->isEnabled());
        QVERIFY(button(*control, "copyLink")->isEnabled());
        toggle(*control)->click();  // disabled: nothing starts
        QTRY_COMPARE(owner.saves.size(), 1);

        owner.release();
        QTRY_VERIFY(!control->busy());
        QVERIFY(toggle(*control)->isEnabled());
        QVERIFY(button(*control, "resetLink")->isEnabled());
        // Counted again after the release, in case the click on the disabled switch had been
        // queued rather than dropped.
        QCOMPARE(owner.saves.size(), 1);
    }

    void aFailedSaveShowsItsProblem_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::newRow("service error") << true;
        QTest::newRow("other error") << false;
    }

    void aFailedSaveShowsItsProblem()
    {
        QFETCH(bool, apiError);
        LinkOwner owner;
        // The same text in two exception types: for an APIError the message is shown without its
        // status or code, for a standard exception the text of what().
        owner.failure = apiError ? std::make_exception_ptr(APIError(403, "FORBIDDEN", "Only the owner can share."))
                                 : std::make_exception_ptr(std::runtime_error("Only the owner can share."));
        const auto control = owner.make(std::nullopt);
        toggle(*control)->click();
        QTRY_VERIFY(!control->busy());
        QCOMPARE(control->problem(), std::optional<QString>(QStringLiteral("Only the owner can share.")));
        QCOMPARE(control->findChild<ErrorText *>()->text(), QStringLiteral("Only the owner can share."));
        QVERIFY(shown(*control, "message") == false);
        // The path did not change, so the switch stays off, and it is enabled again for another
        // try.
        QVERIFY(!toggle(*control)->isChecked());
        QVERIFY(toggle(*control)->isEnabled());
    }

    // The message and the problem are kept apart: copying sets a message but leaves the problem of
    // the failed reset in place.
    void copyPutsTheLinkOnTheClipboardBesideAProblem()
    {
        LinkOwner owner;
        owner.failure = std::make_exception_ptr(APIError(500, "X", "Reset failed."));
        const auto control = owner.make(QStringLiteral("/p/abc"));
        button(*control, "resetLink")->click();
        QTRY_VERIFY(control->problem().has_value());

        // Other text goes in first, so the check below cannot pass on something copied earlier.
        QApplication::clipboard()->setText(QStringLiteral("something else"));
        button(*control, "copyLink")->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://suite.example.com/p/abc"));
        QCOMPARE(control->message(), std::optional<QString>(QStringLiteral("Link copied.")));
        QCOMPARE(control->problem(), std::optional<QString>(QStringLiteral("Reset failed.")));
        QVERIFY(shown(*control, "message"));
    }

    void aLongLinkIsShortenedInTheMiddleUntilFocused()
    {
        LinkOwner owner;
        // More than 300 characters do not fit into a control 520 pixels wide. The distinct end
        // shows that the cut is made in the middle.
        const QString path = QStringLiteral("/p/") + QString(300, QLatin1Char('a')) + QStringLiteral("END");
        const auto control = owner.make(path);
        auto *field = control->findChild<QLineEdit *>(QStringLiteral("link"));
        QVERIFY(field->text().startsWith(QStringLiteral("https://suite")));
        QVERIFY(field->text().endsWith(QStringLiteral("END")));
        // The single ellipsis character, not three dots.
        QVERIFY(field->text().contains(QChar(0x2026)));
        field->setFocus();
        // Focus arrives through the event loop, hence the wait. The full link then replaces the
        // shortened text, so that it can be selected as a whole.
        QTRY_COMPARE(field->text(), control->link());
    }

    void switchGeometry()
    {
        const ToggleSwitch::Geometry off = ToggleSwitch::geometry(QSize(200, 22), 150, false);
        const ToggleSwitch::Geometry on = ToggleSwitch::geometry(QSize(200, 22), 150, true);
        // The track starts 8 after the label, 150 + 8 = 158, and is centred in the height: (22 -
        // 18) / 2 = 2.
        QCOMPARE(off.track, QRectF(158, 2, 30, 18));
        QCOMPARE(off.knob, QRectF(160, 4, 14, 14));
        // The knob keeps 2 from the track's edge on each side: off at 158 + 2 = 160, on at 158 +
        // 30 - 2 - 14 = 172.
        QCOMPARE(on.knob, QRectF(172, 4, 14, 14));
        QCOMPARE(on.label, QRectF(0, 0, 150, 22));
    }
};

// LinkOwner and the test class both use Q_OBJECT inside a .cpp file, so the generated moc code has
// to be included after them.
IVRA_TEST(TestPublicLinkControl)
#include "tst_publiclinkcontrol.moc"
