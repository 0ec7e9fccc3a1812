/*
 * Checks writing in an open conversation: the composer, the typing line under the messages,
 * editing one's last message with Up, and dropping files. The widget tests build a WritingRig,
 * which sets up canned server replies first and then shows a ConversationView over the harness's
 * store. They wait for the composer before touching it, since it depends on loaded data, then
 * drive the view with key clicks, drag events or typing events and read the widgets back. The
 * typing line's wording is also tested alone, from a table.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/Composer.h"
#include "chat/ConversationView.h"
#include "chat/MessageRow.h"
#include "chat/MessagesView.h"
#include "chat/TypingLine.h"
#include "chat/Uploads.h"
#include "support/TestMain.h"

namespace {

// The tests rely on user-ada being the signed-in user: the mention list is expected to hold only
// Grace and Alan, and Up edits Ada's messages. Keep memberCount equal to the length of members.
Conversation launchPlan()
{
    Conversation group = chatConversation("c1", ConversationKind::group, 0, 2);
    group.name = "Launch plan";
    group.memberCount = 3;
    group.members = QList<ConversationMember> {chatMember("user-ada", "Ada"), chatMember("user-grace", "Grace"),
                                               chatMember("user-alan", "Alan")};
    return group;
}

// A connected store with the group open on screen, its messages loaded.
struct WritingRig {
    explicit WritingRig(const QList<Message> &messages = {chatMessage("m1", 1), chatMessage("m2", 2)})
    {
        h.startWith({launchPlan()}, true);
        const QByteArray page = chatPage(messages, false);
        // Replies are registered before the view is created, so requests it makes while opening
        // already have an answer. The lambda captures the page by value because it is called after
        // this constructor has returned.
        h.on("GET /messaging/conversations/c1/messages", [page](const HTTPRequest &) { return FakeTransport::reply(200, page); });
        h.on("GET /messaging/conversations/c1", JSON::serialize(JSON::write(launchPlan()).toObject()));
        view = new ConversationView(&navigation, "c1", &host);
        view->setGeometry(0, 0, 900, 600);
        host.resize(900, 600);
        host.show();
    }

    QString file(const QString &name)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return file.fileName();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // host goes, taking its child view with it, while the navigation and the store the view uses
    // still exist.
    ChatHarness h;
    FakeNavigation navigation {h.store.get()};
    QWidget host;
    ConversationView *view;
    QTemporaryDir dir;
};

// The caller owns the result. The web address added after the files makes the list one longer than
// the paths, so two files give three URLs, and the drop test expects two attachments. The text is
// there so that a text field could also want the same drag.
QMimeData *filesAndText(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    urls << QUrl("https://example.com/page");
    data->setUrls(urls);
    data->setText(paths.join('\n'));
    return data;
}

} // namespace

class TestConversationWriting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Names come out in the order of the ids, not sorted: u2, u1 gives "Bob, Ann". Nobody typing
    // gives a single space rather than an empty string. Ids without a name each become "Someone"
    // and are not merged, so two of them give the word twice.
    void typingLine_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nobody") << QStringList() << " ";
        QTest::newRow("one") << QStringList({"u1"}) << "Ann is typing…";
        QTest::newRow("two") << QStringList({"u2", "u1"}) << "Bob, Ann are typing…";
        QTest::newRow("three") << QStringList({"u1", "u2", "u3"}) << "Ann, Bob, Cy are typing…";
        QTest::newRow("not a member") << QStringList({"u9"}) << "Someone is typing…";
        QTest::newRow("two unknown") << QStringList({"u8", "u9"}) << "Someone, Someone are typing…";
    }

    void typingLine()
    {
        QFETCH(QStringList, ids);
        const QHash<QString, QString> names {{"u1", "Ann"}, {"u2", "Bob"}, {"u3", "Cy"}};
        QTEST(TypingLine::line(ids, names), "expected");
    }

    void theComposerWritesToTheOpenConversation()
    {
        WritingRig rig;
        // QTRY_VERIFY keeps running the event loop until the condition holds, which lets the
        // canned replies arrive. A plain QVERIFY here could see a null composer.
        QTRY_VERIFY(rig.view->composer());
        Composer *composer = rig.view->composer();
        QTRY_VERIFY(composer->isVisible());
        QCOMPARE(composer->conversation().id, QString("c1"));
        QCOMPARE(composer->textView()->placeholder(), QString("Message Launch plan"));
        // Everyone but the user can be mentioned.
        QCOMPARE(composer->people(), QList<MentionPerson>({{"user-grace", "Grace", std::nullopt},
                                                           {"user-alan", "Alan", std::nullopt}}));
        // The view and its composer must share one uploads object, so that files dropped on the
        // view are the ones the composer holds.
        QCOMPARE(composer->uploads(), rig.view->uploads());
        // The composer stands at the foot, the typing line right above it.
        TypingLine *line = rig.view->typingLine();
        QVERIFY(line->isVisible());
        QCOMPARE(line->height(), TypingLine::lineHeight);
        // Both edges are mapped into the view's coordinates before they are compared. Equal values
        // mean that the line's bottom touches the composer's top with no gap or overlap.
        QCOMPARE(line->mapTo(rig.view, QPoint(0, line->height())).y(), composer->mapTo(rig.view, QPoint(0, 0)).y());

        Message answered = chatMessage("m2", 2, "user-grace");
        rig.view->setReplyTo(answered);
        QCOMPARE(composer->replyTo()->id, QString("m2"));
        QCOMPARE(rig.view->replyTo()->id, QString("m2"));
    }

    // Up in an empty composer edits the user's last message in its row.
    void upEditsTheLastOwnMessage()
    {
        // The newest message is Grace's, so Up has to pass over m3 and open m2, while m1, also
        // Ada's, stays closed.
        WritingRig rig({chatMessage("m1", 1, "user-ada"), chatMessage("m2", 2, "user-ada"), chatMessage("m3", 3, "user-grace")});
        QTRY_VERIFY(rig.view->composer() && rig.view->composer()->isVisible());
        auto *list = rig.view->findChild<MessagesView *>();
        // The key is pressed only once all three messages are loaded; before that there may be no
        // own message to edit.
        QTRY_COMPARE(list->messages().size(), 3);
        QTest::keyClick(rig.view->composer()->textView(), Qt::Key_Up);
        auto *row = qobject_cast<MessageRow *>(list->rowWidget("m2"));
        QVERIFY(row);
        QVERIFY(row->editing());
        QCOMPARE(row->draft(), QString("body m2"));
        QVERIFY(!qobject_cast<MessageRow *>(list->rowWidget("m1"))->editing());
    }

    // Saving an edit, or leaving it, hands the keyboard back to the composer.
    void theKeyboardComesBackToTheComposer()
    {
        WritingRig rig({chatMessage("m1", 1, "user-ada"), chatMessage("m2", 2, "user-ada"), chatMessage("m3", 3, "user-grace")});
        // A widget gets keyboard focus only in the active window, so the hasFocus checks below
        // depend on this activation.
        QApplication::setActiveWindow(&rig.host);
        QVERIFY(QTest::qWaitForWindowActive(&rig.host));
        QTRY_VERIFY(rig.view->composer() && rig.view->composer()->isVisible());
        QWidget *text = rig.view->composer()->textView();
        QTRY_VERIFY(text->hasFocus());
        auto *list = rig.view->findChild<MessagesView *>();
        QTRY_COMPARE(list->messages().size(), 3);
        // Plays the server for the save: it returns m2 with the body that was sent, so the edit
        // succeeds and the row can leave its editing state.
        rig.h.link->answer = [](const QString &, const JSONValue &payload) {
            Message changed = chatMessage("m2", 2, "user-ada");
            changed.body = chatObject(payload).value("body").toString();
            return JSONValue::fromJson(JSON::write(changed));
        };
        // The first round saves with Return, the second gives up with Escape. The row is looked up
        // anew each time rather than kept across the save.
        for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
            QTest::keyClick(text, Qt::Key_Up);
            auto *row = qobject_cast<MessageRow *>(list->rowWidget("m2"));
            QVERIFY(row && row->editing());
            QWidget *field = row->findChild<QWidget *>("editField");
            QTRY_VERIFY(field->hasFocus());
            QTest::keyClick(field, end);
            QTRY_VERIFY(!row->editing());
            QTRY_VERIFY(text->hasFocus());
        }
    }

    void theTypingLineNamesWhoIsTyping()
    {
        WritingRig rig;
        TypingLine *line = rig.view->typingLine();
        QTRY_VERIFY(rig.view->composer());
        QCOMPARE(line->text(), QString(" "));
        // The store tells the line at once, so the text is compared without waiting. The stranger
        // is no member and shows as "Someone", after Grace, who began first.
        rig.h.store->apply(TypingEvent {"c1", "user-grace", true});
        QCOMPARE(line->text(), QString("Grace is typing…"));
        rig.h.store->apply(TypingEvent {"c1", "user-stranger", true});
        QCOMPARE(line->text(), QString("Grace, Someone are typing…"));
        // Alan is a member of c1, but this event belongs to another conversation and must leave
        // the line as it was.
        rig.h.store->apply(TypingEvent {"other", "user-alan", true});
        QCOMPARE(line->text(), QString("Grace, Someone are typing…"));
        rig.h.store->apply(TypingEvent {"c1", "user-grace", false});
        rig.h.store->apply(TypingEvent {"c1", "user-stranger", false});
        QCOMPARE(line->text(), QString(" "));
    }

    void droppedFilesBecomeAttachments()
    {
        WritingRig rig;
        QTRY_VERIFY(rig.view->composer());
        // Named out of alphabetical order on purpose: the attachments must keep the order of the
        // drop, b.txt before a.txt.
        const QStringList files {rig.file("b.txt"), rig.file("a.txt")};
        std::unique_ptr<QMimeData> data(filesAndText(files));

        // The events are sent straight to the view, without a real drag. They only point at the
        // mime data, so the unique_ptr has to outlive both.
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rig.view, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(rig.view->dragging());
        auto *overlay = rig.view->findChild<QWidget *>("dropOverlay");
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->accessibleName(), QString("Drop files to send to Launch plan"));
        QCOMPARE(overlay->geometry(), rig.view->rect());

        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rig.view, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(!rig.view->dragging());
        QVERIFY(!overlay->isVisible());
        QTRY_COMPARE(rig.view->uploads()->items().size(), 2);
        QCOMPARE(rig.view->uploads()->items()[0].name, QString("b.txt"));
        QCOMPARE(rig.view->uploads()->items()[1].name, QString("a.txt"));

        // Text alone is not a drop of the view.
        QMimeData text;
        text.setText("words");
        QDragEnterEvent words(QPoint(300, 300), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rig.view, &words);
        QVERIFY(!words.isAccepted());
        QVERIFY(!rig.view->dragging());
    }

    void filesDraggedOverTheTextAreTheViews()
    {
        WritingRig rig;
        QTRY_VERIFY(rig.view->composer());
        // Drag events over a text edit reach its viewport, so that is the widget the test sends
        // them to. The view must still be the one that reports dragging.
        QWidget *field = rig.view->composer()->textView()->viewport();
        std::unique_ptr<QMimeData> data(filesAndText({rig.file("c.txt")}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(rig.view->dragging());
        QDragLeaveEvent leave;
        QApplication::sendEvent(rig.view, &leave);
        QVERIFY(!rig.view->dragging());

        // Dragged text is the field's own.
        QMimeData text;
        text.setText("words");
        QDragEnterEvent words(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &words);
        QVERIFY(words.isAccepted());
        QVERIFY(!rig.view->dragging());
    }
};

// A Q_OBJECT class declared in a .cpp needs its moc output included in the same file, after the
// class.
IVRA_TEST(TestConversationWriting)
#include "tst_conversationwriting.moc"
