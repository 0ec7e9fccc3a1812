/*
 * Drives a real composer widget with simulated keys, clicks and pastes, then checks what it shows
 * and what reaches a fake server link. Each test builds its own rig, which joins a chat store, its
 * fake transport and timers, an upload list and a window. Input goes in through the text view or
 * the composer's buttons; results are read back from the composer, from the shared uploads and
 * from the events recorded on the link. Time and held uploads move only when a test advances the
 * timers or releases the transport, so order matters within a test.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/Composer.h"
#include "chat/EmojiPicker.h"
#include "chat/MentionList.h"
#include "chat/UploadList.h"
#include "chat/Uploads.h"
#include "support/TestMain.h"
#include "viewkit/FakeDialogs.h"

namespace {

// Nine people, so that with "Everyone" in front the unfiltered list has ten candidates and must be
// cut to eight. The id is the first word in lower case: "Alice Smith" becomes "u-alice", which the
// mention checks rely on.
QList<MentionPerson> colleagues()
{
    QList<MentionPerson> people;
    for (const char *name : {"Alice Smith", "Alan Kay", "Bob Stone", "Carol", "Dan", "Erin", "Frank", "Gina", "Hank"})
        people.append({"u-" + QString(name).section(' ', 0, 0).toLower(), name, std::nullopt});
    return people;
}

QStringList mentionNames(const QList<MentionPerson> &people)
{
    QStringList mentionNames;
    for (const MentionPerson &person : people)
        mentionNames << person.name;
    return mentionNames;
}

Conversation launchPlanChat()
{
    Conversation conversation = chatConversation("c1");
    conversation.name = "Launch plan";
    return conversation;
}

// A connected store, a composer at the foot of a window, and the uploads it writes with. The
// server answers uploads with an attachment named after the file; those named "slow…" wait.
struct ComposerRig {
    // The store is started and the upload route installed before the composer exists, so that its
    // first state is already that of a connected chat.
    ComposerRig()
    {
        h.startWith({launchPlanChat()}, true);
        // The id is derived from the file name, so "second.txt" comes back as "att-second.txt" and
        // a test can tell which upload an id in a sent message belongs to.
        h.on("POST /messaging/conversations/c1/attachments", [](const HTTPRequest &request) {
            const QString name = QUrlQuery(request.url).queryItemValue("name", QUrl::FullyDecoded);
            const Attachment attachment {"att-" + name, name, "text/plain", request.body->size()};
            return FakeTransport::data(JSON::serialize(JSON::write(attachment).toObject()));
        });
        // Matches on the query, where the upload's name travels. A held request stays unanswered
        // until a test calls release() on the transport, which is how an upload is kept running
        // for as long as needed.
        h.transport->hold = [](const HTTPRequest &request) { return request.url.query().contains("slow"); };
        // The layout sits below the window, so that the composer's growing never resizes a window.
        auto *page = new QWidget(&window);
        page->setGeometry(0, 0, 700, 500);
        composer = new Composer(&navigation, launchPlanChat(), &uploads, colleagues(), page);
        auto *column = new QVBoxLayout(page);
        // The stretch takes all spare height and pushes the composer down, leaving room above it
        // for the mention list.
        column->addStretch(1);
        column->addWidget(composer);
        window.resize(700, 500);
        window.show();
        // Runs the event loop briefly, so that pending show and layout events are handled before a
        // test reads positions or visibility.
        QTest::qWait(1);
    }

    ComposerTextView *text() const { return composer->textView(); }
    void type(const QString &keys) { QTest::keyClicks(text(), keys); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(text(), key, modifiers); }
    // Adds one byte of content straight to the uploads, without the file dialog. The composer
    // learns of it only through the object they share.
    void attach(const QString &name)
    {
        uploads.add(QByteArray("x"), name, "text/plain", h.store.get(), "c1");
    }
    // "true"/"false" for each typing signal sent.
    QStringList typing() const
    {
        QStringList sent;
        for (const auto &[event, payload] : h.link->sent)
            if (event == "typing" && chatObject(payload)["conversationId"] == "c1")
                sent << (chatObject(payload)["isTyping"].toBool() ? "true" : "false");
        return sent;
    }
    // Payloads of the send requests in order. They are read from the link's requests, while
    // typing() reads its sent events, so neither list disturbs the counts of the other.
    QList<QJsonObject> sends() const
    {
        QList<QJsonObject> sent;
        for (const auto &[event, payload] : h.link->requests)
            if (event == "message:send")
                sent << chatObject(payload);
        return sent;
    }

    // Declared first because navigation's initializer reads h.store. Members are destroyed in
    // reverse order, so the window, and with it the composer it owns through the page, goes before
    // the uploads, navigation and store that the composer points to.
    ChatHarness h;
    FakeNavigation navigation {h.store.get()};
    Uploads uploads;
    QWidget window;
    Composer *composer;
};

QStringList strings(const QJsonValue &array)
{
    QStringList list;
    for (const QJsonValue &value : array.toArray())
        list << value.toString();
    return list;
}

// Returns every checked row rather than the first, so a comparison with a single name also fails
// when no row or more than one is highlighted.
QStringList activeRows(MentionList *list)
{
    QStringList checked;
    for (QAbstractButton *row : list->rows())
        if (row->isChecked())
            checked << row->accessibleName();
    return checked;
}

} // namespace

// QTest runs each private slot as a test of its own. No state is kept in the class; a fresh rig in
// each slot keeps text, uploads and recorded events from leaking into the next.
class TestComposer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theMentionListFollowsWhatIsTyped()
    {
        ComposerRig rig;
        QCOMPARE(rig.text()->placeholder(), QString("Message Launch plan"));
        MentionList *list = rig.composer->mentionList();
        rig.type("hi @");
        // The pair holds the text after the at-sign, still empty, and the offset of the at-sign
        // itself: "hi @" has it at 3.
        QCOMPARE(rig.composer->query(), std::optional(std::pair<QString, qsizetype>("", 3)));
        // Eight rows at most: "Everyone" takes one, seven colleagues follow in the order given,
        // and Gina and Hank fall off the end.
        QCOMPARE(mentionNames(rig.composer->options()),
                 QStringList({"Everyone", "Alice Smith", "Alan Kay", "Bob Stone", "Carol", "Dan", "Erin", "Frank"}));
        QVERIFY(list->isVisible());
        QCOMPARE(list->options().size(), 8);
        // Above the composer, indented, with a gap between them.
        const QPoint corner = rig.composer->mapTo(&rig.window, QPoint(0, 0));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge that
        // the gap is measured from.
        QCOMPARE(list->geometry().bottom() + 1, corner.y() - Composer::mentionGap);
        QCOMPARE(list->x(), corner.x() + Composer::mentionIndent);

        rig.type("al");
        QCOMPARE(mentionNames(list->options()), QStringList({"Alice Smith", "Alan Kay"}));
        // Escape hides the list but keeps "@al" in the text. The dismissal lasts only until the
        // query changes: the next letter makes it "ali" and the list is back.
        rig.key(Qt::Key_Escape);
        QVERIFY(rig.composer->mentionsDismissed());
        QVERIFY(!list->isVisible());
        rig.type("i");
        QCOMPARE(mentionNames(list->options()), QStringList({"Alice Smith"}));
        QVERIFY(list->isVisible());
        rig.type(" ");
        QVERIFY(!list->isVisible());

        // An at-sign inside a word starts no mention.
        rig.type("mail@a");
        // "a" would match several colleagues, so an empty result here comes from the letter before
        // the at-sign and not from a lack of matches.
        QVERIFY(rig.composer->options().isEmpty());
    }

    // The highlight wraps at both ends: Up from row 0 goes to row 7, the last of eight, and Down
    // from there returns to row 0.
    void upAndDownMoveTheHighlightAround()
    {
        ComposerRig rig;
        MentionList *list = rig.composer->mentionList();
        rig.type("@");
        QCOMPARE(activeRows(list), QStringList({"Everyone"}));
        rig.key(Qt::Key_Up);
        QCOMPARE(activeRows(list), QStringList({"Frank"}));
        QCOMPARE(rig.composer->mentionIndex(), 7);
        rig.key(Qt::Key_Down);
        QCOMPARE(activeRows(list), QStringList({"Everyone"}));
        rig.key(Qt::Key_Up);
        // The list shrinks below the highlight: the last row is highlighted.
        rig.type("a");
        // Matching looks anywhere in the name and ignores case, so "a" also finds Carol and Hank.
        // Gina and Hank, cut off before, now fit: seven rows remain, and the highlight at 7 is
        // pulled back to 6.
        QCOMPARE(mentionNames(list->options()), QStringList({"Alice Smith", "Alan Kay", "Carol", "Dan", "Frank", "Gina", "Hank"}));
        QCOMPARE(activeRows(list), QStringList({"Hank"}));
        QCOMPARE(rig.text()->text(), QString("@a"));
    }

    void pickingPutsTheNameInPlaceOfTheQuery()
    {
        ComposerRig rig;
        // The caret at 6 sits right after "@al", so the query is "al" although more text follows.
        rig.text()->replaceText("hi @al tail", 6);
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.text()->text(), QString("hi @Alice Smith  tail"));
        // The query's three characters from offset 3 are replaced by "@Alice Smith " with its
        // trailing space, 13 characters, and the caret lands behind them: 3 + 13 = 16. The space
        // that stood before "tail" is kept, hence two in a row.
        QCOMPARE(rig.text()->caret(), 16);
        QCOMPARE(rig.composer->picked(), (QHash<QString, QString> {{"u-alice", "Alice Smith"}}));
        QVERIFY(rig.composer->options().isEmpty());
        // While the list is open, Return picks a row and must not send as well.
        QVERIFY(rig.sends().isEmpty());

        rig.text()->replaceText("@", 1);
        rig.key(Qt::Key_Tab);
        // Tab picks like Return. "Everyone" is written in lower case, and the number of picked
        // people stays at one.
        QCOMPARE(rig.text()->text(), QString("@everyone "));
        QCOMPARE(rig.composer->picked().size(), 1);

        // A click anywhere on a row picks its person.
        rig.type("@bo");
        QAbstractButton *row = rig.composer->mentionList()->rows().first();
        // Three pixels from the right edge is well away from the start of the row, so this fails
        // if only the name itself reacts to clicks.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, row->height() / 2));
        QCOMPARE(rig.text()->text(), QString("@everyone @Bob Stone "));
        QCOMPARE(rig.composer->picked().value("u-bob"), QString("Bob Stone"));
    }

    // Follows one message from draft to request. Picks, reply and uploads are gathered first,
    // sending is then blocked by a held upload, and after its release a single Return must send
    // everything and clear the draft.
    void sendingCarriesTheTrimmedTextReplyAttachmentsAndMentions()
    {
        ComposerRig rig;
        Message answered = chatMessage("m7", 7, "user-grace");
        answered.sender.name = "Grace Hopper";
        rig.composer->setReplyTo(answered);
        // Created after setReplyTo, so the count checked at the end covers only the clearing of
        // the reply by the send.
        QSignalSpy replies(rig.composer, &Composer::replyToChanged);
        rig.attach("slow-first.txt");
        rig.attach("second.txt");
        // Waits until "second.txt" is done while "slow-first.txt" is still held, which puts their
        // completion in the opposite order to their adding.
        QTRY_COMPARE(rig.uploads.ready().size(), 1);

        rig.type("  @al");
        rig.key(Qt::Key_Down);  // Alan Kay
        rig.key(Qt::Key_Return);
        rig.type("and @bo");
        rig.key(Qt::Key_Return);
        rig.type("and @ca");
        rig.key(Qt::Key_Return);
        // Carol's name is taken out again before sending.
        QString text = rig.text()->text();
        // With the caret at 0 no mention query is open, so the Return below is a request to send
        // and not a pick. The added newline and space give trimming something to remove at the
        // end.
        rig.text()->replaceText(text.remove("@Carol ") + "\n ", 0);

        // Not while an upload runs: nothing is sent and the text stays.
        QVERIFY(!rig.composer->canSend());
        QVERIFY(!rig.composer->sendButton()->isEnabled());
        rig.key(Qt::Key_Return);
        QVERIFY(rig.sends().isEmpty());
        // A refused send still uses up the Return: no line break is added to the draft.
        QCOMPARE(rig.text()->text(), QString("  @Alan Kay and @Bob Stone and \n "));

        rig.h.transport->release();
        QTRY_VERIFY(rig.composer->canSend());
        QVERIFY(rig.composer->sendButton()->isEnabled());
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.sends().size(), 1);
        const QJsonObject sent = rig.sends().first();
        QCOMPARE(sent["body"].toString(), QString("@Alan Kay and @Bob Stone and"));
        QCOMPARE(sent["conversationId"].toString(), QString("c1"));
        QCOMPARE(sent["replyToMessageId"].toString(), QString("m7"));
        // The ids follow the order in which files were added, not the order in which their uploads
        // finished.
        QCOMPARE(strings(sent["attachmentIds"]), QStringList({"att-slow-first.txt", "att-second.txt"}));
        // Carol was picked too, but her name is no longer in the text, so her id is left out. A
        // pick alone does not make a mention.
        QCOMPARE(strings(sent["mentions"]), QStringList({"u-alan", "u-bob"}));

        // Emptied at once, before the store has an answer.
        QCOMPARE(rig.text()->text(), QString());
        QVERIFY(rig.uploads.items().isEmpty());
        QCOMPARE(rig.composer->replyTo(), std::nullopt);
        QCOMPARE(replies.count(), 1);
        QVERIFY(rig.composer->picked().isEmpty());
        QVERIFY(!rig.composer->replyBanner()->isVisible());
        // The message is already in the store, marked as pending, although no answer to the
        // request has come yet.
        QCOMPARE(rig.h.store->messages("c1").last().pending, true);
    }

    // Covers the conditions for sending one by one: some text besides white space or a ready
    // attachment, and a store to hand the message to.
    void nothingToSendKeepsTheText()
    {
        ComposerRig rig;
        rig.text()->replaceText("  \n  ", 5);
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.text()->text(), QString("  \n  "));
        QVERIFY(rig.sends().isEmpty());
        QVERIFY(!rig.composer->sendButton()->isEnabled());

        // Without a store to take it, a message stays where it is.
        rig.navigation.setChat(nullptr);
        rig.text()->replaceText("kept", 4);
        QVERIFY(!rig.composer->sendButton()->isEnabled());
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.text()->text(), QString("kept"));
        // Giving the store back enables the button without any edit, so the composer has to follow
        // changes of the navigation's chat and not just of its text.
        rig.navigation.setChat(rig.h.store.get());
        QVERIFY(rig.composer->sendButton()->isEnabled());

        // Attachments alone make a message with an empty body.
        rig.text()->replaceText(QString(), 0);
        rig.attach("only.txt");
        QTRY_VERIFY(rig.composer->canSend());
        QTest::mouseClick(rig.composer->sendButton(), Qt::LeftButton);
        QCOMPARE(rig.sends().size(), 1);
        QCOMPARE(rig.sends().first()["body"].toString(), QString());
        QCOMPARE(strings(rig.sends().first()["attachmentIds"]), QStringList({"att-only.txt"}));
        // The key is absent when there is no reply, rather than present with an empty value.
        QVERIFY(!rig.sends().first().contains("replyToMessageId"));
    }

    // The fake timers make the interval exact. Signals fall at 0 ms and 3000 ms; the keys typed at
    // 1000 ms and 2999 ms send nothing.
    void typingIsSignalledAtMostEveryThreeSeconds()
    {
        ComposerRig rig;
        rig.type("a");
        QCOMPARE(rig.typing(), QStringList({"true"}));
        rig.h.timers->advance(std::chrono::milliseconds(1000));
        rig.type("b");
        rig.h.timers->advance(std::chrono::milliseconds(1999));
        rig.type("c");
        QCOMPARE(rig.typing(), QStringList({"true"}));
        rig.h.timers->advance(std::chrono::milliseconds(1));
        rig.type("d");
        QCOMPARE(rig.typing(), QStringList({"true", "true"}));

        // Deleting everything is no typing; sending ends it, and the next key starts it again at once.
        rig.h.timers->advance(std::chrono::milliseconds(3000));
        rig.text()->selectAll();
        // The three seconds have passed again, so a signal would be allowed now. That none is sent
        // is due to the text being empty.
        rig.key(Qt::Key_Backspace);
        QCOMPARE(rig.typing().size(), 2);
        rig.type("e");
        // The send reports false and also resets the interval: "f" is signalled at once, with no
        // time advanced since "e".
        rig.key(Qt::Key_Return);
        QCOMPARE(rig.typing(), QStringList({"true", "true", "true", "false"}));
        rig.type("f");
        QCOMPARE(rig.typing(), QStringList({"true", "true", "true", "false", "true"}));
    }

    // Escape and Up act on the composer only when there is something for them to do. In other
    // cases handleKey returns false, which leaves the key to the text view.
    void escapeCancelsTheReplyAndUpAsksToEditTheLastMessage()
    {
        ComposerRig rig;
        Message answered = chatMessage("m7", 7, "user-grace");
        answered.sender.name = "Grace Hopper";
        answered.body = "See you\nat noon";
        rig.composer->setReplyTo(answered);
        QVERIFY(rig.composer->replyBanner()->isVisible());
        // The line break in the quoted body is shown as a space, since the banner puts the reply
        // on one line.
        QCOMPARE(rig.composer->replyBanner()->findChild<QWidget *>("replyText")->accessibleName(),
                 QString("Replying to Grace Hopper: See you at noon"));
        QTRY_COMPARE(QApplication::focusWidget(), rig.text());

        rig.key(Qt::Key_Escape);
        QCOMPARE(rig.composer->replyTo(), std::nullopt);
        QVERIFY(!rig.composer->replyBanner()->isVisible());
        QVERIFY(!rig.composer->handleKey(ComposerKey::escape));

        rig.composer->setReplyTo(answered);
        rig.composer->replyBanner()->findChild<QAbstractButton *>("cancelReply")->click();
        QCOMPARE(rig.composer->replyTo(), std::nullopt);

        Message mine = chatMessage("m8", 8, "user-ada");
        Message deleted = chatMessage("m9", 9, "user-ada");
        deleted.deleted = true;
        // Three later entries stand after m8: one from another sender, one deleted and one
        // pending. The search must step over all of them to reach the last message that can be
        // edited.
        rig.h.store->add("c1", {mine, chatMessage("m10", 10, "user-grace"), deleted, chatPending("p1")});
        QSignalSpy edits(rig.composer, &Composer::editLastRequested);
        rig.key(Qt::Key_Up);
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.first().first().value<Message>().id, QString("m8"));
        rig.type("x");
        // With text in the field Up belongs to the caret, so the key is declined and no second
        // edit is requested.
        QVERIFY(!rig.composer->handleKey(ComposerKey::up));
        QCOMPARE(edits.count(), 1);
    }

    void pastedFilesAndPicturesBecomeAttachments()
    {
        ComposerRig rig;
        QTemporaryDir dir;
        QFile file(dir.filePath("report.txt"));
        file.open(QIODevice::WriteOnly);
        file.write("r");
        file.close();

        auto *copied = new QMimeData;
        copied->setUrls({QUrl::fromLocalFile(file.fileName())});
        // The path is offered as text as well, as file managers often do. The file must win, or
        // the path would end up in the message.
        copied->setText(file.fileName());
        // The clipboard takes ownership of the data, so none of these objects is deleted here, and
        // each new one replaces the last.
        QApplication::clipboard()->setMimeData(copied);
        rig.text()->paste();
        QCOMPARE(rig.text()->text(), QString());
        QCOMPARE(rig.uploads.items().size(), 1);
        QCOMPARE(rig.uploads.items()[0].name, QString("report.txt"));

        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        auto *screenshot = new QMimeData;
        screenshot->setImageData(image);
        QApplication::clipboard()->setMimeData(screenshot);
        rig.text()->paste();
        QCOMPARE(rig.uploads.items().size(), 2);
        const Uploads::Item &pasted = rig.uploads.items()[1];
        QCOMPARE(pasted.name, QString("Pasted image.png"));
        QCOMPARE(pasted.contentType, QString("image/png"));
        // Raw image data has no file name or encoding of its own, so the composer supplies both.
        // Decoding the bytes again shows that they really are PNG.
        QVERIFY(!QImage::fromData(pasted.data, "PNG").isNull());

        auto *words = new QMimeData;
        words->setText("just words");
        QApplication::clipboard()->setMimeData(words);
        rig.text()->paste();
        QCOMPARE(rig.text()->text(), QString("just words"));
        QCOMPARE(rig.uploads.items().size(), 2);
    }

    void attachAsksForFilesUpToTen()
    {
        ComposerRig rig;
        FakeDialogs dialogs;
        QTemporaryDir dir;
        for (const char *name : {"b.txt", "a.txt"}) {
            QFile file(dir.filePath(QString::fromUtf8(name)));
            file.open(QIODevice::WriteOnly);
            file.write("x");
            // Names are stored as "b" then "a", so the check below notices if the chosen files get
            // sorted. Each file is closed, and its byte written out, when it goes out of scope at
            // the end of the pass.
            dialogs.openManyAnswer << file.fileName();
        }
        rig.composer->attachButton()->setFocus();
        rig.composer->attachButton()->click();
        QCOMPARE(dialogs.promptsAsked, QStringList({"Attach"}));
        // The focus was put on the button first, so this shows that attaching hands it back to the
        // text.
        QTRY_COMPARE(QApplication::focusWidget(), rig.text());
        QCOMPARE(rig.uploads.items().size(), 2);
        QCOMPARE(rig.uploads.items()[0].name, QString("b.txt"));
        QVERIFY(rig.composer->uploadList()->isVisible());

        // An empty answer stands for a dialog that was cancelled: the two uploads stay and nothing
        // is added.
        dialogs.openManyAnswer.clear();
        rig.composer->attachButton()->click();
        QCOMPARE(rig.uploads.items().size(), 2);

        // Two files are there already, so seven more make nine and the button stays enabled. The
        // tenth reaches the limit and disables it, while the emoji button is unaffected.
        for (int i = 0; i < 7; ++i)
            rig.attach(QString("f%1.txt").arg(i));
        QVERIFY(rig.composer->attachButton()->isEnabled());
        rig.attach("tenth.txt");
        QVERIFY(!rig.composer->attachButton()->isEnabled());
        QVERIFY(rig.composer->emojiButton()->isEnabled());
    }

    void aPickedEmojiGoesInAtTheSelection()
    {
        ComposerRig rig;
        rig.text()->replaceText("I like it", 2);
        // Selects positions 2 to 6, the word "like", by setting the anchor first and then moving
        // the position with KeepAnchor.
        QTextCursor cursor = rig.text()->textCursor();
        cursor.setPosition(2);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        rig.text()->setTextCursor(cursor);
        // Picked from the pop-up under the emoji button, which then closes.
        rig.composer->emojiButton()->click();
        EmojiPicker *picker = rig.composer->picker();
        QVERIFY(picker && picker->isVisible());
        picker->pick("❤️");
        QCOMPARE(rig.text()->text(), QString("I ❤️ it"));
        // The heart is two UTF-16 units, the sign and its variation selector, so the caret moves
        // from 2 to 4.
        QCOMPARE(rig.text()->caret(), 4);
        // Closing may finish only after the event loop has run, so the check is repeated until the
        // picker is gone.
        QTRY_VERIFY(!rig.composer->picker());
        // A second click on the button closes an open picker.
        rig.composer->emojiButton()->click();
        QVERIFY(rig.composer->picker());
        rig.composer->emojiButton()->click();
        QTRY_VERIFY(!rig.composer->picker());
    }
};

IVRA_TEST(TestComposer)
#include "tst_composer.moc"
