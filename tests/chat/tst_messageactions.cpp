/*
 * Checks what a message row lets the user do and what follows from doing it, using the real
 * toolbar, menu, reactions and accessibility actions. The helpers above the class turn each
 * surface into a plain list of strings, so one expected list can be held against them in turn.
 * Actions that reach the server go out through the rig's link; its answer changes the rig's store,
 * and rig.follow must then run before the row is compared with the new state. Hover, the picker
 * and the editor share the toolbar, so several tests depend on the exact order of pointer events,
 * key presses and event processing.
 */
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "RowRig.h"
#include "chat/EmojiPicker.h"
#include "chat/MessageActions.h"
#include "service/APIError.h"
#include "support/TestMain.h"

namespace {

// These lead the list for a row that offers anything, whoever sent the message. offered() appends
// each case's extra labels and compares whole lists, so changing the order here changes the order
// the tests demand.
const QStringList alwaysOffered {"React with 👍", "React with ❤️", "React with 😂", "Add reaction", "Reply"};

// The result is shared and const because the row's context holds on to it; menuOf and the picker
// test reach the same parts again through row->context().parts.
std::shared_ptr<const MessageRowParts> realParts()
{
    return std::make_shared<const MessageRowParts>(MessageActions::parts(nullptr));
}

QStringList labels(const QList<MessageActions::Action> &actions)
{
    QStringList names;
    for (const MessageActions::Action &action : actions)
        names << action.label;
    return names;
}

// Gives null both when the row has no accessibility interface and when that interface has no
// actions. offered() verifies the pointer first; the other tests use it directly. Qt's
// accessibility cache owns the interface, so callers must not delete it.
QAccessibleActionInterface *accessible(MessageRow *row)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
    return face ? face->actionInterface() : nullptr;
}

// The menu's items as texts, "|" for a divider and "React[…]" for the submenu's items.
QStringList menuOf(MessageRow *row)
{
    QMenu menu;
    // The menu is filled but not shown, so nothing blocks waiting for a choice, and it goes away
    // with its actions at the end of the function.
    row->context().parts->menu(*row, menu);
    QStringList items;
    for (QAction *action : menu.actions()) {
        // Dividers are tested first because they are actions too, and would otherwise end up in
        // the list as an ordinary text.
        if (action->isSeparator()) {
            items << "|";
        } else if (action->menu()) {
            // Only one level of nesting is unfolded: a submenu "React" holding two items A and B
            // becomes the single string "React[A,B]".
            QStringList inner;
            for (QAction *item : action->menu()->actions())
                inner << item->text();
            items << action->text() + "[" + inner.join(",") + "]";
        } else {
            items << action->text();
        }
    }
    return items;
}

// Answers reaction toggles as the server does for `who`.
void answerToggles(RowRig &rig, const QString &who)
{
    // The closure keeps a reference to the rig, which owns the link it is installed on, and a copy
    // of the name, which the caller may pass as a temporary.
    rig.h.link->answer = [&rig, who](const QString &event, const JSONValue &payload) -> JSONValue {
        // Any other request gets an empty value, so a test that needs a real answer to something
        // else has to install its own.
        if (event != "reaction:toggle")
            return JSONValue();
        const QJsonObject fields = payload.toJson().toObject();
        const QString id = fields["messageId"].toString();
        const QString emoji = fields["emoji"].toString();
        Message message;
        // The toggle starts from the store's present copy, so a second click builds on the result
        // of the first. With no match the answer is made from a default message.
        for (const Message &stored : rig.h.store->messages("c1"))
            if (stored.id == id)
                message = stored;
        bool found = false;
        for (qsizetype i = 0; i < message.reactions.size(); ++i) {
            Reaction &reaction = message.reactions[i];
            if (reaction.emoji != emoji)
                continue;
            found = true;
            // removeAll reports how many entries went. With 😂 held by Grace and `who` being Ada it
            // removes 0, so Ada is added and the count becomes 2; the next toggle removes 1 and
            // the count is 1 again.
            if (reaction.userIds.removeAll(who) == 0)
                reaction.userIds << who;
            // Taken from the list rather than stepped up or down, so the count and the names
            // cannot drift apart in the answer.
            reaction.count = reaction.userIds.size();
        }
        // An emoji the message does not carry yet starts as a new reaction with `who` as its one
        // holder.
        if (!found)
            message.reactions.append({emoji, 1, {who}});
        // Toggling off the last holder leaves a count of 0, and such a reaction is dropped whole.
        // It happens after the loop, so the indexes used there stay valid.
        message.reactions.removeIf([](const Reaction &reaction) { return reaction.count == 0; });
        return JSONValue::fromJson(JSON::write(message));
    };
}

QList<ReactionChip *> chips(const MessageRow *row)
{
    QList<ReactionChip *> found;
    // isVisibleTo asks whether the chip would show if the row did, so the result does not depend
    // on the window being on screen, while chips hidden on their own account are left out.
    for (ReactionChip *chip : row->findChildren<ReactionChip *>())
        if (chip->isVisibleTo(const_cast<MessageRow *>(row)))
            found << chip;
    return found;
}

} // namespace

class TestMessageActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Toolbar, menu and accessibility actions offer the same actions, in the same order.
    void offered_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("body");
        // Seconds between the message's creation and the rig's clock.
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("canModerate");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("menu");

        // The menu words things differently from the flat list: the quick emojis and the picker
        // share a submenu, a divider precedes the delete entry, and that entry ends in an
        // ellipsis.
        const QString react = "React[👍,❤️,😂,More…]";
        QTest::newRow("own") << ada << "Hello" << 60 << false << QStringList {"Copy text", "Edit", "Delete"}
                             << QStringList {react, "Reply", "Copy text", "Edit", "|", "Delete…"};
        // Without text there is nothing to copy or edit, so only deletion joins the common
        // actions.
        QTest::newRow("own, files only") << ada << "" << 60 << false << QStringList {"Delete"}
                                         << QStringList {react, "Reply", "|", "Delete…"};
        QTest::newRow("own, a second short of a day")
            << ada << "Hello" << 86399 << false << QStringList {"Copy text", "Edit", "Delete"}
            << QStringList {react, "Reply", "Copy text", "Edit", "|", "Delete…"};
        // Editing ends at exactly 86,400 seconds: the case above, at 86,399, still has it. Copying
        // and deleting do not age.
        QTest::newRow("own, a day old") << ada << "Hello" << 86400 << false << QStringList {"Copy text", "Delete"}
                                        << QStringList {react, "Reply", "Copy text", "|", "Delete…"};
        QTest::newRow("another's") << grace << "Hello" << 60 << false << QStringList {"Copy text"}
                                   << QStringList {react, "Reply", "Copy text"};
        // Moderating adds deletion of someone else's message but not editing it.
        QTest::newRow("another's, moderating") << grace << "Hello" << 60 << true << QStringList {"Copy text", "Delete"}
                                               << QStringList {react, "Reply", "Copy text", "|", "Delete…"};
    }

    void offered()
    {
        QFETCH(QString, sender);
        QFETCH(QString, body);
        QFETCH(int, age);
        QFETCH(bool, canModerate);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, menu);

        RowRig rig;
        Message message = chatMessage("m1", 1, sender);
        message.body = body;
        // Each case carries a file, which makes the one with an empty body a message of files
        // only.
        message.attachments = {{"a1", "plan.pdf", "application/pdf", 10}};
        // Counted back from the rig's clock rather than the real one, so the one-second difference
        // at the day limit holds however slowly the test runs.
        message.createdAt = rig.h.now.addSecs(-age);
        MessageRow *row = rig.make(message, std::nullopt, realParts());
        // The inputs are replaced as a whole, so the present ones are copied and only the one
        // field is changed; a fresh struct would lose what the rig had set.
        MessageRow::Inputs inputs = row->inputs();
        inputs.canModerate = canModerate;
        row->setInputs(inputs);

        const QStringList expected = alwaysOffered + extra;
        QCOMPARE(labels(MessageActions::available(*row)), expected);
        QVERIFY(accessible(row));
        QCOMPARE(accessible(row)->actionNames(), expected);
        QCOMPARE(menuOf(row), menu);

        // The toolbar may not exist before the first hover, hence the null check inside the wait.
        QTest::mouseMove(row, QPoint(100, 10));
        QTRY_VERIFY(row->toolbar() && row->toolbar()->isVisible());
        QStringList buttons;
        for (ToolButton *button : row->toolbar()->findChildren<ToolButton *>())
            buttons << button->toolTip();
        QCOMPARE(buttons, expected);
        // Over the row's top-trailing corner, 18 points in from its trailing edge.
        const QRect bar = row->toolbar()->geometry();
        // QRect::right() is one less than the true edge: a rect at 0 with width 600 has right()
        // 599. Adding 1 on both sides compares real edges, so here the bar would have to end at
        // 582.
        QCOMPARE(bar.right() + 1, row->geometry().right() + 1 - 18);
        QCOMPARE(bar.top(), row->geometry().top() - 14);
    }

    // Deleted, pending, failed and edited messages offer nothing; a deleted one keeps its chips.
    void nothingToOffer_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("pending") << "pending";
        QTest::newRow("failed") << "failed";
        QTest::newRow("editing") << "editing";
    }

    void nothingToOffer()
    {
        QFETCH(QString, state);
        RowRig rig;
        Message message = chatMessage("m1", 1, ada);
        message.createdAt = rig.h.now.addSecs(-60);
        message.reactions = {{"👍", 1, {grace}}};
        message.deleted = state == "deleted";
        // A failed message is marked pending as well, so the two states differ only in the failed
        // flag.
        message.pending = state == "pending" || state == "failed";
        message.failed = state == "failed";
        MessageRow *row = rig.make(message, std::nullopt, realParts());
        // Editing is a state of the row and not of the message, so it can only begin once the row
        // exists.
        if (state == "editing")
            row->startEditing();

        QVERIFY(MessageActions::available(*row).isEmpty());
        QVERIFY(accessible(row)->actionNames().isEmpty());
        // Picking normally holds the toolbar open without any hover. Here even that must not bring
        // it up.
        row->setPicking(true);
        QVERIFY(!row->toolbar() || !row->toolbar()->isVisible());
        QCOMPARE(chips(row).size(), 1);
    }

    void chipsNameTheReactors()
    {
        RowRig rig;
        Message message = chatMessage("m1", 1, grace);
        // The reader is Ada. The two unknown ids have no name to show and become "Someone", while
        // her own id becomes "You".
        message.reactions = {{"👍", 3, {ada, "user-x", "user-y"}}, {"😂", 1, {grace}}};
        MessageRow *row = rig.make(message, std::nullopt, realParts());
        const QList<ReactionChip *> shown = chips(row);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0]->own());
        QCOMPARE(shown[0]->toolTip(), "You, Someone, Someone");
        // The spoken name says what a click would do, so it depends on whether the reader is among
        // the holders.
        QCOMPARE(shown[0]->accessibleName(), "👍 3, remove your reaction");
        QVERIFY(!shown[1]->own());
        QCOMPARE(shown[1]->toolTip(), "Grace");
        QCOMPARE(shown[1]->accessibleName(), "😂 1, add your reaction");
        QCOMPARE(shown[0]->height(), 22);
        // With right() at 39 for the first chip, the second has to start at 42 or later.
        QVERIFY(shown[0]->geometry().right() + 4 <= shown[1]->geometry().left() + 1);
    }

    // A chip toggles the user's reaction; nothing changes before the store has the answer.
    void chipTogglesAndFailureShows()
    {
        RowRig rig;
        Message message = chatMessage("m1", 1, grace);
        message.reactions = {{"😂", 1, {grace}}};
        MessageRow *row = rig.make(message, std::nullopt, realParts());
        answerToggles(rig, ada);

        QTest::mouseClick(chips(row).first(), Qt::LeftButton);
        // Read straight after the click, with no event processing between, to show that the chip
        // does not count ahead of the answer.
        QCOMPARE(chips(row).first()->reaction().count, 1);
        QTRY_COMPARE(rig.h.store->messages("c1").constLast().reactions.first().count, 2);
        rig.follow(row);
        // Waits until a single chip is left visible, since first() would otherwise be open to
        // picking an outdated one.
        QTRY_COMPARE(chips(row).size(), 1);
        QCOMPARE(chips(row).first()->reaction().count, 2);
        QVERIFY(chips(row).first()->own());
        QCOMPARE(rig.h.link->requests.constLast().second.toJson().toObject()["emoji"].toString(), "😂");

        rig.h.link->answer = [](const QString &, const JSONValue &) -> JSONValue {
            throw APIError::client("Cannot reach the server.");
        };
        QTest::mouseClick(chips(row).first(), Qt::LeftButton);
        QTRY_COMPARE(row->error(), std::optional<QString>("Cannot reach the server."));
        // The failed toggle changed nothing in the store, so the chip keeps the count from the
        // earlier success.
        QCOMPARE(chips(row).first()->reaction().count, 2);
    }

    // The picker opens from the toolbar and from the menu's "More…", keeps the toolbar while
    // open, and a pick reacts and closes both.
    void pickerReacts()
    {
        RowRig rig;
        MessageRow *row = rig.make(chatMessage("m1", 1, grace), std::nullopt, realParts());
        answerToggles(rig, ada);
        QTest::mouseMove(row, QPoint(100, 10));
        QTRY_VERIFY(row->toolbar() && row->toolbar()->isVisible());
        auto *toolbar = qobject_cast<MessageToolbar *>(row->toolbar());
        QVERIFY(toolbar);
        // The pointer moving from the row onto the toolbar keeps it: the row's leave comes
        // first, then the toolbar's enter, if it is still shown (as the application sends them).
        row->setAttribute(Qt::WA_UnderMouse, false);
        // The events are sent by hand, and so the under-mouse attribute that Qt normally keeps up
        // to date alongside them is set by hand as well.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        if (toolbar->isVisible()) {
            toolbar->setAttribute(Qt::WA_UnderMouse, true);
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(toolbar, &enter);
        }
        // Gives a hide that the leave may have queued the chance to run; the toolbar must survive
        // it.
        QCoreApplication::processEvents();
        QVERIFY(toolbar->isVisible());
        QVERIFY(row->hovered());
        QTest::mouseClick(toolbar->button("Add reaction"), Qt::LeftButton);
        QVERIFY(row->picking());
        QTRY_VERIFY(toolbar->picker() && toolbar->picker()->isVisible());

        toolbar->setAttribute(Qt::WA_UnderMouse, false);
        QCoreApplication::sendEvent(toolbar, &leave);
        // Now the pointer is on neither the row nor the toolbar. Hover ends, and only the open
        // picker keeps the toolbar up.
        QTest::mouseMove(&rig.host, QPoint(5, 290));
        QTRY_VERIFY(!row->hovered());
        QVERIFY(toolbar->isVisible());

        toolbar->picker()->pick("🎉");
        // Waited for, because the picker may be removed a little after the pick and not within the
        // call.
        QTRY_VERIFY(!toolbar->picker());
        QVERIFY(!row->picking());
        QVERIFY(!toolbar->isVisible());
        QTRY_COMPARE(rig.h.store->messages("c1").constLast().reactions.size(), 1);
        QCOMPARE(rig.h.store->messages("c1").constLast().reactions.first().emoji, "🎉");

        // "More…" opens the same picker; closing it any other way stops picking.
        QMenu menu;
        row->context().parts->menu(*row, menu);
        // The first entry is the React submenu and its last item is "More…", in the order that
        // offered_data lays down.
        menu.actions().first()->menu()->actions().last()->trigger();
        QVERIFY(row->picking());
        QTRY_VERIFY(toolbar->picker() && toolbar->picker()->isVisible());
        toolbar->picker()->close();
        QTRY_VERIFY(!row->picking());
    }

    void actionsDoWhatTheySay()
    {
        RowRig rig;
        Message message = chatMessage("m1", 1, ada);
        message.body = "Lunch at noon";
        MessageRow *row = rig.make(message, std::nullopt, realParts());
        int replies = 0;
        MessageRow::Inputs inputs = row->inputs();
        inputs.onReply = [&replies] { ++replies; };
        row->setInputs(inputs);

        accessible(row)->doAction("Reply");
        QCOMPARE(replies, 1);
        accessible(row)->doAction("Copy text");
        QCOMPARE(QGuiApplication::clipboard()->text(), "Lunch at noon");
        accessible(row)->doAction("React with 👍");
        // No answer to the toggle is set up here, so only the sending is checked. The exact list
        // also shows that replying and copying sent nothing.
        QTRY_COMPARE(rig.h.link->requestEvents(), QStringList {"reaction:toggle"});
        accessible(row)->doAction("Delete");
        QTRY_VERIFY(row->deleteConfirmation() && row->deleteConfirmation()->isVisible());
        // Cancelled so that the message is still there for the edit that follows.
        row->deleteConfirmation()->button(QMessageBox::Cancel)->click();
        // Editing comes last because a row being edited offers no actions, as the final check
        // confirms.
        accessible(row)->doAction("Edit");
        QVERIFY(row->editing());
        QCOMPARE(row->draft(), "Lunch at noon");
        QVERIFY(accessible(row)->actionNames().isEmpty());
    }

    // A row edited from its menu ends the edit without hover once the pointer is elsewhere,
    // though Qt still marks it as under the mouse (the menu and the editor took its leave).
    void anEditedRowLetsTheHoverGo()
    {
        RowRig rig;
        Message message = chatMessage("m1", 1, ada);
        message.createdAt = rig.h.now.addSecs(-60);
        MessageRow *row = rig.make(message, std::nullopt, realParts());
        rig.h.link->answer = [](const QString &, const JSONValue &payload) {
            Message changed = chatMessage("m1", 1, ada);
            changed.body = chatObject(payload).value("body").toString();
            return JSONValue::fromJson(JSON::write(changed));
        };
        QTest::mouseMove(row, QPoint(100, 10));
        QTRY_VERIFY(row->hovered() && row->toolbar() && row->toolbar()->isVisible());

        QMenu menu;
        row->context().parts->menu(*row, menu);
        // Found by its text, since its position depends on which other entries the message gets.
        for (QAction *action : menu.actions())
            if (action->text() == "Edit")
                action->trigger();
        QVERIFY(row->editing());
        QTest::mouseMove(&rig.host, QPoint(5, 290));
        // Set again after the pointer has moved off, to recreate the outdated mark. A row that
        // trusted this attribute alone would wrongly stay hovered.
        row->setAttribute(Qt::WA_UnderMouse, true);
        field(row)->setPlainText("New text");
        QTest::keyClick(field(row), Qt::Key_Return);
        QTRY_VERIFY(!row->editing());
        // Lets work queued by the end of the edit finish, so a late return of the hover would be
        // caught.
        QCoreApplication::processEvents();
        QVERIFY(!row->hovered());
        QVERIFY(!row->toolbar()->isVisible());

        // Back under the pointer, it shows them again.
        QTest::mouseMove(row, QPoint(120, 12));
        QTRY_VERIFY(row->hovered() && row->toolbar()->isVisible());
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it for the
// meta-object and the slots to be defined.
IVRA_TEST(TestMessageActions)
#include "tst_messageactions.moc"
