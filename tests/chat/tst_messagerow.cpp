/*
 * Checks a single message row through its life: header, deleted text, reply quote, editing in
 * place, failed sending, deletion, the call button and the slots for plugged-in parts. Actions on
 * the row travel through the rig's store to a fake link or transport, and the tests look both at
 * the request that left and at the store afterwards. The row shows a changed message only after
 * rig.follow or new inputs, and widgets it replaces linger until deferred deletes are flushed, so
 * those steps come before checks that something is gone. Text formatting and the edit rule are
 * tested as plain functions without a row.
 */
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "RowRig.h"
#include "chat/MessageRow.h"
#include "chat/MessageText.h"
#include "service/APIError.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ConfirmationBox.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Theme.h"

class TestMessageRow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headerOrContinuation()
    {
        RowRig rig;
        Message first = chatMessage("m1", 1, grace);
        // Set explicitly so that the label and the accessible name are checked against a known
        // full name.
        first.sender.name = "Grace Hopper";
        MessageRow *row = rig.make(first);
        QVERIFY(shown(row, "avatar"));
        QCOMPARE(shown<QLabel>(row, "senderName")->text(), "Grace Hopper");
        QCOMPARE(row->accessibleName(), "Grace Hopper, " + MessageText::time(first));

        MessageRow::Inputs inputs = row->inputs();
        inputs.showHeader = false;
        row->setInputs(inputs);
        // Widgets given up with deleteLater remain findable until their delete event runs.
        // processEvents does not reliably deliver those, so they are sent outright before looking
        // for what should be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown(row, "avatar"));
        QVERIFY(!shown(row, "senderName"));
        // A continuation has no header to hold the time. Its label exists from the start but stays
        // blank while the row is not hovered.
        QCOMPARE(shown<QLabel>(row, "hoverTime")->text(), "");
        QCOMPARE(row->layout()->contentsMargins().top(), 1);
    }

    void deletedMessage()
    {
        RowRig rig;
        Message gone = chatMessage("m2", 2, grace);
        gone.deleted = true;
        // A reply whose parent is loaded, so the missing quote further down is due to the deletion
        // and not to the lack of anything to quote.
        gone.replyToMessageId = "m1";
        MessageRow *row = rig.make(gone, chatMessage("m1", 1));
        QCOMPARE(shown<QLabel>(row, "deletedText")->text(), "This message was deleted.");
        QVERIFY(shown<QLabel>(row, "deletedText")->font().italic());
        QVERIFY(!shown(row, "body"));
        QVERIFY(!shown(row, "replyQuote"));
    }

    void replyQuote_data()
    {
        QTest::addColumn<std::optional<Message>>("parent");
        QTest::addColumn<QString>("text");
        // Starts from a parent with no body, since a quote falls back to the number of files only
        // when there is no text to show.
        const auto withFiles = [](int count) {
            Message parent = chatMessage("m1", 1, grace);
            parent.sender.name = "Grace";
            parent.body.clear();
            for (int i = 0; i < count; ++i)
                parent.attachments.append({QString("f%1").arg(i), "a.pdf", "application/pdf", 10});
            return std::optional<Message>(parent);
        };
        // Zero files gives a bare message on which the next lines set just the one thing their
        // case is about.
        std::optional<Message> deleted = withFiles(0);
        deleted->deleted = true;
        std::optional<Message> text = withFiles(0);
        text->body = "Line one\nline two";
        QTest::newRow("not loaded") << std::optional<Message>() << "Reply to an earlier message";
        // The line break turns into a space because the quote is a single line.
        QTest::newRow("text") << text << "Grace: Line one line two";
        QTest::newRow("one file") << withFiles(1) << "Grace: 1 file";
        QTest::newRow("three files") << withFiles(3) << "Grace: 3 files";
        QTest::newRow("no files") << withFiles(0) << "Grace: 0 files";
        QTest::newRow("deleted") << deleted << "Grace: a deleted message";
    }
    void replyQuote()
    {
        QFETCH(std::optional<Message>, parent);
        QFETCH(QString, text);
        RowRig rig;
        Message reply = chatMessage("m2", 2, ada);
        reply.replyToMessageId = "m1";
        MessageRow *row = rig.make(reply, parent);
        auto *quote = shown<QAbstractButton>(row, "replyQuote");
        QVERIFY(quote);
        QCOMPARE(quote->text(), text);
        // Without a loaded parent there is nowhere to go, so the tooltip is empty and the click
        // below must not record a jump.
        QCOMPARE(quote->toolTip(), parent ? "Show the original message" : "");
        QTest::mouseClick(quote, Qt::LeftButton);
        QCOMPARE(rig.jumps, parent ? QStringList {"m1"} : QStringList {});
    }

    void editInPlace()
    {
        RowRig rig;
        const Message original = chatMessage("m1", 1, ada);
        MessageRow *row = rig.make(original);
        // Measured before the editor opens, as the point of comparison for the row growing.
        const int plainHeight = heightAt600(row);
        row->startEditing();
        QVERIFY(field(row));
        QCOMPARE(field(row)->toPlainText(), original.body);
        QVERIFY(!shown(row, "body"));
        QVERIFY(heightAt600(row) > plainHeight);

        // Escape closes it without a word to the server; the draft stays.
        field(row)->setPlainText("half written");
        QTest::keyClick(field(row), Qt::Key_Escape);
        QVERIFY(!row->editing());
        // The closed editor is only scheduled for deletion, so field() could still find it without
        // this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!field(row));
        QVERIFY(shown(row, "body"));
        QCOMPARE(row->draft(), "half written");
        // Still empty here and after the blank attempt, so the single request expected later can
        // only come from the real save.
        QVERIFY(rig.h.link->requests.isEmpty());

        // Only white space: Save is off and Return does nothing.
        row->startEditing();
        // Trimming leaves nothing of this text, which makes it count as empty although the field
        // is not.
        field(row)->setPlainText("  \n ");
        QVERIFY(!shown<QPushButton>(row, "saveEdit")->isEnabled());
        QTest::keyClick(field(row), Qt::Key_Return);
        QVERIFY(row->editing());
        QVERIFY(rig.h.link->requests.isEmpty());

        // Return saves the trimmed text; the store's copy comes back edited.
        rig.h.link->answer = [](const QString &, const JSONValue &payload) {
            // Builds the answer from the body that was sent, so the text seen in the row later
            // proves what went over the link.
            Message changed = chatMessage("m1", 1, ada);
            changed.body = chatObject(payload).value("body").toString();
            changed.editedAt = changed.createdAt.addSecs(30);
            return JSONValue::fromJson(JSON::write(changed));
        };
        field(row)->setPlainText("  New text \n");
        QTest::keyClick(field(row), Qt::Key_Return);
        QTRY_VERIFY(!row->editing());
        QCOMPARE(rig.h.link->requestEvents(), QStringList {"message:edit"});
        QCOMPARE(chatObject(rig.h.link->requests[0].second), QJsonObject({{"messageId", "m1"}, {"body", "New text"}}));
        // The edit has ended and the store is up to date, but the row has yet to be given the
        // store's copy.
        rig.follow(row);
        QVERIFY(shown<QLabel>(row, "body")->text().contains("New text"));
        // The mark must be the last thing inside the text block, after the body and not before it.
        QVERIFY(shown<QLabel>(row, "body")->text().endsWith("(edited)</span></div>"));
        QVERIFY(!row->error());
    }

    void failedEditKeepsTheEditor()
    {
        RowRig rig;
        MessageRow *row = rig.make(chatMessage("m1", 1, ada));
        rig.h.link->answer = [](const QString &, const JSONValue &) -> JSONValue {
            throw APIError::client("Cannot reach the server.");
        };
        row->startEditing();
        field(row)->setPlainText("Changed");
        QTest::mouseClick(shown<QPushButton>(row, "saveEdit"), Qt::LeftButton);
        QTRY_COMPARE(row->error(), std::optional<QString>("Cannot reach the server."));
        // Both the editor and the typed text outlive the failure, so the user can try again
        // without retyping.
        QVERIFY(row->editing());
        QCOMPARE(field(row)->toPlainText(), "Changed");
        QCOMPARE(shown<QLabel>(row, "errorLine")->text(), "Cannot reach the server.");
        // The store keeps the body that chatMessage gave it: the edit is not applied ahead of the
        // server's consent.
        QCOMPARE(rig.h.store->messages("c1").constLast().body, "body m1");
    }

    void failedMessageOffersRetryAndDelete()
    {
        RowRig rig(false);
        // The failure stays in force for later posts as well, which is why the retry below fails
        // again once it is released.
        rig.h.fail("POST /messaging/conversations/c1/messages", 500);
        // The failed message is made by a real attempt to send, so it is in the store with its
        // client id, where retry and discard can find it.
        TestSupport::awaitTask(rig.h.store->send("c1", "Hello there"));
        const Message failed = rig.h.store->messages("c1").constLast();
        QVERIFY(failed.failed);
        MessageRow *row = rig.make(failed);
        QVERIFY(shown(row, "failedNotice"));
        QCOMPARE(shown<QLabel>(row, "failedText")->text(), "Not sent.");
        QVERIFY(!row->actionable());

        // Retry sends the same message again, with its own client message id.
        rig.h.transport->hold = [](const HTTPRequest &) { return true; };
        QTest::mouseClick(shown<QPushButton>(row, "retry"), Qt::LeftButton);
        QTRY_COMPARE(rig.h.transport->held(), 1);
        // The same id as the first attempt lets the server recognise a repeat and not store the
        // message twice.
        QCOMPARE(rig.h.bodyOf("POST /messaging/conversations/c1/messages").value("clientMessageId").toString(),
                 *failed.clientMessageId);
        // While the retry is under way the message no longer counts as failed.
        QVERIFY(!rig.h.store->messages("c1").constLast().failed);
        rig.h.transport->release();
        QTRY_VERIFY(rig.h.store->messages("c1").constLast().failed);
        rig.follow(row);
        QVERIFY(shown(row, "failedNotice"));

        // Delete drops it from the list at once, without a request.
        const int requests = int(rig.h.transport->requests.size());
        QTest::mouseClick(shown<QPushButton>(row, "discard"), Qt::LeftButton);
        QVERIFY(rig.h.store->messages("c1").isEmpty());
        QCOMPARE(rig.h.transport->requests.size(), requests);
    }

    void deleteAsksFirst()
    {
        RowRig rig;
        MessageRow *row = rig.make(chatMessage("m1", 1, ada));
        rig.h.link->answer = [](const QString &, const JSONValue &) {
            Message gone = chatMessage("m1", 1, ada);
            gone.deleted = true;
            return JSONValue::fromJson(JSON::write(gone));
        };
        row->confirmDelete();
        QMessageBox *box = row->deleteConfirmation();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), "Delete this message?");
        QCOMPARE(box->informativeText(), "It's removed for everyone in the conversation.");
        // The explanation keeps the box's readable width, not the short question's, and Delete is red.
        QCOMPARE(box->findChild<QLabel *>("qt_msgbox_informativelabel")->width(), ConfirmationBox::textWidth);
        QCOMPARE(box->findChild<QPushButton *>("confirmDelete")->palette().color(QPalette::ButtonText),
                 Theme::destructiveText(box->palette()));
        // Cancelling must send nothing; the list is checked before the box is opened a second
        // time.
        box->button(QMessageBox::Cancel)->click();
        QVERIFY(rig.h.link->requests.isEmpty());

        row->confirmDelete();
        // The box is asked for again because the earlier pointer belongs to the one already
        // dismissed.
        row->deleteConfirmation()->findChild<QPushButton *>("confirmDelete")->click();
        QTRY_COMPARE(rig.h.link->requestEvents(), QStringList {"message:delete"});
        QTRY_VERIFY(rig.h.store->messages("c1").constLast().deleted);
    }

    void callButtonForTheFirstMeetingLink()
    {
        RowRig rig;
        Message message = chatMessage("m1", 1, grace);
        // The first link is an ordinary one and must be passed over. The second qualifies despite
        // its capitals and is the one opened; the third comes too late.
        message.body = "Notes at https://example.com/doc, call at https://video.example.com/team/JOIN/42 "
                       "or https://MEET.example.org/x.";
        MessageRow *row = rig.make(message);
        auto *call = shown<QPushButton>(row, "joinCall");
        QVERIFY(call);
        QCOMPARE(call->text(), "Join call");
        QCOMPARE(call->property("symbol").toString(), "video.fill");
        // The address is kept as written, capitals included, since the path of a URL can depend on
        // case.
        QCOMPARE(call->property("url").toUrl(), QUrl("https://video.example.com/team/JOIN/42"));

        Message plain = chatMessage("m2", 2, grace);
        // These only begin like the words for joining or meeting, and such longer words must not
        // produce a button.
        plain.body = "See https://example.com/joined and https://example.com/meetups";
        QVERIFY(!shown(rig.make(plain), "joinCall"));
    }

    void richText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("mentions");
        QTest::addColumn<bool>("everyone");
        QTest::addColumn<QString>("html");
        // The closing bracket and the full stop stay outside the link, or it would lead to a wrong
        // address.
        QTest::newRow("link before punctuation")
            << "See (https://example.com/a)." << QStringList {} << false
            << "See (<a href=\"https://example.com/a\" style=\"text-decoration: underline\">https://example.com/a</a>).";
        // Colours come from the style: the first one for others, solid for the text and at 0.140
        // for the background. The ampersand in the body has to be escaped.
        QTest::newRow("mention of another member")
            << "Hi @Grace & co" << QStringList {grace} << false
            << "Hi <span style=\"color:rgba(0,0,255,1.000); background-color:rgba(0,0,255,0.140); font-weight:500\">@Grace</span> &amp; co";
        // A mention of the reader takes the second colour, (255, 128, 0), so it stands out from
        // mentions of others.
        QTest::newRow("mention of the reader")
            << "@Ada look" << QStringList {ada} << false
            << "<span style=\"color:rgba(255,128,0,1.000); background-color:rgba(255,128,0,0.140); font-weight:500\">@Ada</span> look";
        // A mention of everyone includes the reader and gets the same colour. @Grace stays plain
        // because her id is not in the mentions, though her name is known.
        QTest::newRow("everyone, and a name not mentioned")
            << "@everyone and @Grace" << QStringList {} << true
            << "<span style=\"color:rgba(255,128,0,1.000); background-color:rgba(255,128,0,0.140); font-weight:500\">@everyone</span> and @Grace";
    }
    void richText()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, mentions);
        QFETCH(bool, everyone);
        QFETCH(QString, html);
        Message message = chatMessage("m1", 1, grace);
        message.body = body;
        message.mentions = mentions;
        message.mentionsEveryone = everyone;
        const MessageText::Style style {QColor(0, 0, 255), QColor(255, 128, 0), QColor(128, 128, 128), 11};
        QCOMPARE(MessageText::rich(message, {{ada, "Ada"}, {grace, "Grace"}}, ada, style), html);
    }

    void canEdit_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("editable");
        // The limit is exclusive: 86,399 seconds pass and 86,400 do not.
        QTest::newRow("own, 86,399 s old") << true << "text" << 86'399 << true;
        QTest::newRow("own, 86,400 s old") << true << "text" << 86'400 << false;
        QTest::newRow("own, only files") << true << "" << 10 << false;
        QTest::newRow("someone else's") << false << "text" << 10 << false;
    }
    void canEdit()
    {
        QFETCH(bool, mine);
        QFETCH(QString, body);
        QFETCH(int, age);
        QFETCH(bool, editable);
        Message message = chatMessage("m1", 1, ada);
        message.body = body;
        // The present time is a parameter, so the limit is tested to the second without any clock.
        QCOMPARE(MessageRow::canEdit(message, mine, message.createdAt.addSecs(age)), editable);
    }

    // The plugged-in pieces take their places: files under the text, reactions under the failed
    // notice, the toolbar over the row while held open, the menu only while actionable.
    void partsTakeTheirPlaces()
    {
        RowRig rig;
        auto parts = std::make_shared<MessageRowParts>();
        // Counts how often the toolbar is built, to show that the row makes it on demand and keeps
        // it.
        int toolbars = 0;
        // Each part is a function that makes a widget without a parent and leaves it to the row to
        // take it in. The object names are what shown() searches by.
        parts->attachments = [](MessageRow &row) {
            auto *files = new QLabel(QString::number(row.message().attachments.size()) + " files");
            files->setObjectName("files");
            return files;
        };
        parts->reactions = [](MessageRow &) {
            auto *chips = new QLabel("chips");
            chips->setObjectName("chips");
            return chips;
        };
        parts->toolbar = [&toolbars](MessageRow &) {
            ++toolbars;
            auto *bar = new QLabel("toolbar");
            bar->setObjectName("toolbar");
            return bar;
        };
        Message message = chatMessage("m1", 1, grace);
        message.attachments = {{"a1", "a.pdf", "application/pdf", 10}};
        message.reactions = {{"👍", 1, {grace}}};
        MessageRow *row = rig.make(message, std::nullopt, parts);
        QCOMPARE(shown<QLabel>(row, "files")->text(), "1 files");
        const auto below = [row](const QString &upper, const QString &lower) {
            return shown(row, upper)->geometry().bottom() < shown(row, lower)->geometry().top();
        };
        // Layouts are normally worked out later in the event loop; doing it now makes the
        // positions compared below the real ones.
        row->layout()->activate();
        QVERIFY(below("body", "files"));
        QVERIFY(below("files", "chips"));

        // Nothing is built before it is needed, so there is no toolbar at all yet.
        QVERIFY(!row->toolbar());
        row->setPicking(true);
        QVERIFY(row->toolbar() && row->toolbar()->isVisible());
        QCOMPARE(toolbars, 1);
        row->startEditing();
        // Editing outranks picking: the toolbar hides although picking is still on.
        QVERIFY(!row->toolbar()->isVisible());
        row->cancelEditing();
        row->setPicking(false);

        // A deleted message keeps its chips and loses its files.
        Message gone = message;
        gone.deleted = true;
        MessageRow::Inputs inputs = row->inputs();
        inputs.message = gone;
        row->setInputs(inputs);
        // The file label that was dropped has to be really gone before its absence is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown(row, "files"));
        QVERIFY(shown(row, "chips"));
    }
};

IVRA_TEST(TestMessageRow)
#include "tst_messagerow.moc"
