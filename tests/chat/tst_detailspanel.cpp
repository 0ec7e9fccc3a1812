/*
 * Checks the details panel of a conversation: the controls each role sees, renaming, the photo,
 * leaving, deleting and closing. Each test builds a PanelRig around one conversation record, sets
 * the server's reply or failure before the click that sends the request, and finds the panel's
 * widgets by object name. It then compares what was sent, what the store holds and what the panel
 * shows. Leaving and deleting go through a confirmation box, opened and answered with the two
 * helpers below, and FakeDialogs stands in for the file chooser.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "PanelRig.h"
#include "chat/MemberRow.h"
#include "support/TestMain.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FakeDialogs.h"

// Needed for these optionals to be columns of a test table: addColumn and QFETCH work only with
// types known to Qt's meta-type system. The macro has to stand outside any namespace and before
// the first use.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Opens the button's confirmation (the offscreen platform warns once about its size hints).
QMessageBox *confirmation(ConfirmingButton *button)
{
    // This is an expectation as well as a filter: Qt Test fails a test in which an ignored message
    // never arrives. Call the helper only where the click really opens a box. The click returns
    // while the box is still open, so the caller can read its texts and then answer it.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    button->click();
    return button->confirmation();
}

// Matches the whole button text, so "Leave" does not find "Leave…". QFAIL marks the test as failed
// but returns only from this helper; the calling test runs on.
void choose(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text) {
            button->click();
            return;
        }
    QFAIL(qPrintable("no button " + text));
}

// resize sets the length without writing any content, which keeps the files of about 5 MB cheap.
// Failure ends the program through qFatal, because QFAIL uses a bare return and cannot stand in a
// function that returns a value.
QString writeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot write the test file");
    return path;
}

} // namespace

class TestDetailsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsByRole_data()
    {
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<std::optional<bool>>("isAdmin");
        QTest::addColumn<QString>("deleteText");  // empty: no delete action

        QTest::newRow("admin of a group") << ConversationKind::group << std::optional(true) << "Delete group…";
        QTest::newRow("admin of a channel") << ConversationKind::channel << std::optional(true) << "Delete channel…";
        QTest::newRow("member") << ConversationKind::group << std::optional(false) << "";
        // A record without the flag must be treated like a plain member, not like an admin.
        QTest::newRow("admin flag absent") << ConversationKind::channel << std::optional<bool>() << "";
    }

    void controlsByRole()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(std::optional<bool>, isAdmin);
        QFETCH(QString, deleteText);
        PanelRig rig(panelConversation(kind, isAdmin));
        // The expected role is read from the table's delete text, so a new admin row needs a
        // non-empty one.
        const bool admin = !deleteText.isEmpty();

        QCOMPARE(rig.panel->isAdmin(), admin);
        QCOMPARE(rig.shown("changePhoto"), admin);
        QCOMPARE(rig.shown("renameButton"), admin);
        QCOMPARE(rig.shown("addToggle"), admin);
        QCOMPARE(rig.panel->leaveButton()->text(), QString("Leave…"));
        // For a non-admin the delete button does not exist at all, so deleteButton() is null,
        // whereas the leave button is there for everyone.
        QCOMPARE(rig.panel->deleteButton() != nullptr, admin);
        if (admin)
            QCOMPARE(rig.panel->deleteButton()->text(), deleteText);
        // The title puts a # before a channel's name and shows a group's name as it is.
        QCOMPARE(rig.find<QLabel>("detailsTitle")->text(),
                 kind == ConversationKind::channel ? QString("#news") : QString("Launch plan"));
        // Counts the rows that offer actions: of three members an admin gets 3 - 1 = 2, a plain
        // member none.
        int offering = 0;
        for (MemberRow *row : rig.panel->findChildren<MemberRow *>())
            offering += row->offersActions() ? 1 : 0;
        QCOMPARE(offering, admin ? 2 : 0);  // never on the viewer's own row
        QCOMPARE(rig.find<QLabel>("membersTitle")->text(), QString("3 MEMBERS"));
    }

    // The leave message follows from whether one can come back alone. Private channels and groups
    // need an admin, so they share a text; a public channel can be joined again. A channel with no
    // visibility set counts as public, and a group shows no visibility line.
    void visibilityAndLeaveTexts_data()
    {
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<std::optional<QString>>("visibility");
        QTest::addColumn<QString>("label");  // empty: no visibility line
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("leaveMessage");

        const QString again = "An admin will have to add you again.";
        QTest::newRow("private channel") << ConversationKind::channel << std::optional<QString>("private")
                                         << "Private: only members can find it" << "lock" << again;
        QTest::newRow("public channel") << ConversationKind::channel << std::optional<QString>("public")
                                        << "Public: anyone on the team can join" << "globe"
                                        << "You can join it again from Browse channels.";
        QTest::newRow("channel, visibility absent")
            << ConversationKind::channel << std::optional<QString>() << "Public: anyone on the team can join" << "globe"
            << "You can join it again from Browse channels.";
        QTest::newRow("group") << ConversationKind::group << std::optional<QString>() << "" << "" << again;
    }

    void visibilityAndLeaveTexts()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(std::optional<QString>, visibility);
        QFETCH(QString, label);
        Conversation conversation = panelConversation(kind, false);
        conversation.visibility = visibility;
        PanelRig rig(conversation);

        QCOMPARE(rig.shown("visibility"), !label.isEmpty());
        // The text and symbol are compared only where a line is expected, so the empty symbol of
        // the group row is never checked.
        if (!label.isEmpty()) {
            QCOMPARE(rig.find<QLabel>("visibilityText")->text(), label);
            QTEST(rig.find<QLabel>("visibilitySymbol")->property("symbol").toString(), "symbol");
        }
        QMessageBox *box = confirmation(rig.panel->leaveButton());
        QVERIFY(box);
        QCOMPARE(box->text(), "Leave " + conversation.title() + "?");
        QTEST(box->informativeText(), "leaveMessage");
        // Cancelling must send nothing, so no request containing "leave" may have been recorded.
        choose(box, "Cancel");
        QVERIFY(rig.h.sentRequests().filter("leave").isEmpty());
    }

    void removePhotoOnlyWithAPhoto()
    {
        // No address, an empty one and a real one: only the last counts as a photo, so an empty
        // string must hide the button just as a missing value does.
        for (const std::optional<QString> &photo : {std::optional<QString>(), std::optional<QString>(""),
                                                    std::optional<QString>("/photos/c1.png")}) {
            Conversation conversation = panelConversation();
            conversation.avatarUrl = photo;
            PanelRig rig(conversation);
            QCOMPARE(rig.shown("removePhoto"), photo && !photo->isEmpty());
        }
        // Removing sends DELETE and shows the record returned.
        Conversation conversation = panelConversation();
        conversation.avatarUrl = "/photos/c1.png";
        PanelRig rig(conversation);
        Conversation without = conversation;
        without.avatarUrl.reset();
        // The reply is the same record without its photo address. The button disappears because of
        // that record, and once it has, the store can be read without further waiting.
        rig.answer("DELETE /messaging/conversations/c1/photo", without);
        rig.find<QPushButton>("removePhoto")->click();
        QTRY_VERIFY(!rig.shown("removePhoto"));
        QCOMPARE(rig.h.store->details().value("c1").avatarUrl, std::nullopt);
    }

    // For a group the topic field is hidden, yet the test still fills it with "ignored" to prove
    // that the body carries only the name. For a channel an emptied topic is sent as an empty
    // string rather than left out. The spaces around the name belong to the expected body, since
    // nothing is trimmed before sending.
    void renaming_data()
    {
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<QString>("typedTopic");
        QTest::addColumn<QJsonObject>("body");

        QTest::newRow("group: the name only")
            << ConversationKind::group << "ignored" << QJsonObject {{"name", " New name "}};
        QTest::newRow("channel: name and an empty topic")
            << ConversationKind::channel << "" << QJsonObject {{"name", " New name "}, {"topic", ""}};
        QTest::newRow("channel: name and topic")
            << ConversationKind::channel << "Weekly" << QJsonObject {{"name", " New name "}, {"topic", "Weekly"}};
    }

    void renaming()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(QString, typedTopic);
        Conversation conversation = panelConversation(kind);
        conversation.topic = "Old topic";
        PanelRig rig(conversation);
        // The reply holds "New name" while " New name " is typed. That difference lets the checks
        // at the end tell the server's record from the text in the field.
        Conversation renamed = conversation;
        renamed.name = "New name";
        renamed.topic = typedTopic;
        rig.answer("PATCH /messaging/conversations/c1", renamed);

        rig.find<QToolButton>("renameButton")->click();
        QVERIFY(rig.panel->renaming());
        auto *name = rig.find<QLineEdit>("nameField");
        auto *topic = rig.find<QLineEdit>("topicField");
        // The field starts with the bare name, not with the title, which for a channel has the #
        // in front.
        QCOMPARE(name->text(), conversation.name);
        QCOMPARE(name->placeholderText(), kind == ConversationKind::channel ? QString("Channel name") : QString("Group name"));
        QCOMPARE(topic->isVisibleTo(rig.panel), kind == ConversationKind::channel);
        QCOMPARE(topic->text(), QString("Old topic"));
        QVERIFY(!rig.shown("detailsTitle"));

        // Sent exactly as typed; Return saves.
        name->setText(" New name ");
        topic->setText(typedTopic);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!rig.panel->renaming());
        QTEST(rig.h.bodyOf("PATCH /messaging/conversations/c1"), "body");
        // One press of Return must give exactly one request.
        QCOMPARE(rig.h.countOf("PATCH /messaging/conversations/c1"), 1);
        // The returned record is stored, in the details and the list, and shown.
        QCOMPARE(rig.h.store->details().value("c1").name, QString("New name"));
        QCOMPARE(rig.h.store->conversations()->at(0).name, QString("New name"));
        QCOMPARE(rig.panel->conversation().name, QString("New name"));
        QVERIFY(rig.find<QLabel>("detailsTitle")->text().endsWith("New name"));
    }

    void failedSaveKeepsTheForm()
    {
        PanelRig rig(panelConversation());
        rig.h.fail("PATCH /messaging/conversations/c1", 500);
        rig.find<QToolButton>("renameButton")->click();
        rig.find<QLineEdit>("nameField")->setText("Typed");
        rig.find<QPushButton>("saveRename")->click();
        // The error appears only once the failed reply is in, hence the wait. After it the form
        // must still be open with the typed text, so the user can try again.
        QTRY_COMPARE(rig.panel->error(), std::optional<QString>("Refused by the server."));
        QVERIFY(rig.shown("detailsError"));
        QVERIFY(rig.panel->renaming());
        QCOMPARE(rig.find<QLineEdit>("nameField")->text(), QString("Typed"));

        // Cancel keeps the error; the next success clears it.
        rig.find<QPushButton>("cancelRename")->click();
        QVERIFY(!rig.panel->renaming());
        QVERIFY(rig.panel->error());
        Conversation renamed = panelConversation();
        renamed.name = "Typed";
        // Sets a successful answer for the same request that failed above, so the second save goes
        // through.
        rig.answer("PATCH /messaging/conversations/c1", renamed);
        rig.find<QToolButton>("renameButton")->click();
        // Reopening the form starts from the stored name. The "Typed" left behind by the cancelled
        // attempt must not come back.
        QCOMPARE(rig.find<QLineEdit>("nameField")->text(), QString("Launch plan"));
        rig.find<QLineEdit>("nameField")->setText("Typed");
        rig.find<QPushButton>("saveRename")->click();
        QTRY_COMPARE(rig.panel->error(), std::nullopt);
        QVERIFY(!rig.shown("detailsError"));
    }

    void photo_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("contentType");  // empty: refused, nothing sent

        // The limit is inclusive: 5 * 1024 * 1024 = 5242880 bytes is still sent, and 5242881 is
        // refused.
        QTest::newRow("exactly 5 MB") << "me.jpg" << qint64(5242880) << "image/jpeg";
        QTest::newRow("one byte more") << "me.jpg" << qint64(5242881) << "";
        QTest::newRow("png") << "me.png" << qint64(10) << "image/png";
        QTest::newRow("webp") << "me.webp" << qint64(10) << "image/webp";
        // The content type is taken from the file name. An extension that is not known, or none at
        // all, falls back to image/png.
        QTest::newRow("unknown extension") << "me.zzqx" << qint64(10) << "image/png";
        QTest::newRow("no extension") << "photo" << qint64(10) << "image/png";
    }

    void photo()
    {
        QFETCH(QString, fileName);
        QFETCH(qint64, size);
        QFETCH(QString, contentType);
        QTemporaryDir dir;
        FakeDialogs dialogs;
        // The path the fake file dialog hands back; it has to be set before the click on
        // changePhoto.
        dialogs.openAnswer = writeFile(dir, fileName, size);
        PanelRig rig(panelConversation());
        Conversation updated = panelConversation();
        updated.avatarUrl = "/photos/c1.png";
        rig.answer("PUT /messaging/conversations/c1/photo", updated);

        rig.find<QPushButton>("changePhoto")->click();
        QCOMPARE(dialogs.filtersAsked.size(), 1);
        QVERIFY(dialogs.filtersAsked[0].join(' ').contains("*.webp"));
        // A file that is too large is refused before any request, so the error is there right
        // after the click. The short wait runs the event loop, giving a request sent by mistake
        // the chance to be counted.
        if (contentType.isEmpty()) {
            QCOMPARE(rig.panel->error(), std::optional<QString>("Photos can be up to 5 MB."));
            QTest::qWait(5);
            QCOMPARE(rig.h.countOf("PUT /messaging/conversations/c1/photo"), 0);
            return;
        }
        // The remove button shows up when the returned record with its photo address has been
        // taken over, so waiting for it means the upload is finished.
        QTRY_VERIFY(rig.shown("removePhoto"));
        const HTTPRequest &sent = rig.h.transport->requests.last();
        QCOMPARE(sent.method, QByteArray("PUT"));
        QCOMPARE(sent.header("Content-Type"), contentType.toUtf8());
        // The body is as long as the file, so the photo travels as the bare request body and not
        // wrapped in a form.
        QCOMPARE(sent.body->size(), size);
        QCOMPARE(sent.url.hasQuery(), false);
        QCOMPARE(rig.h.store->details().value("c1").avatarUrl, updated.avatarUrl);
    }

    // No openAnswer is set here, so the dialog gives no file. That has to end quietly: no upload
    // and no error text.
    void photoCancelled()
    {
        FakeDialogs dialogs;
        PanelRig rig(panelConversation());
        rig.find<QPushButton>("changePhoto")->click();
        QTest::qWait(5);
        QCOMPARE(rig.h.countOf("PUT /messaging/conversations/c1/photo"), 0);
        QCOMPARE(rig.panel->error(), std::nullopt);
    }

    // Both actions with both outcomes. The request text serves to set up the failure, to count the
    // calls and to look up the body, so it must match method and path exactly.
    void leavingAndDeleting_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("fails");

        QTest::newRow("leave") << false << "POST /messaging/conversations/c1/leave" << false;
        QTest::newRow("leave fails") << false << "POST /messaging/conversations/c1/leave" << true;
        QTest::newRow("delete") << true << "DELETE /messaging/conversations/c1" << false;
        QTest::newRow("delete fails") << true << "DELETE /messaging/conversations/c1" << true;
    }

    void leavingAndDeleting()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, request);
        QFETCH(bool, fails);
        PanelRig rig(panelConversation());
        // Gives the store a message for c1, so the last check on success, that no messages are
        // held, has something to prove.
        rig.h.store->add("c1", {chatMessage("m1", 1)});
        if (fails)
            rig.h.fail(request, 500);

        ConfirmingButton *button = deleting ? rig.panel->deleteButton() : rig.panel->leaveButton();
        QMessageBox *box = confirmation(button);
        if (deleting) {
            QCOMPARE(box->text(), QString("Delete Launch plan?"));
            QCOMPARE(box->informativeText(),
                     QString("Every message and file in it is deleted for everyone. This cannot be undone."));
        }
        choose(box, deleting ? "Delete" : "Leave");
        QTRY_COMPARE(rig.h.countOf(request), 1);
        // Leaving posts an empty JSON object; the body of a delete is not looked at.
        if (!deleting)
            QCOMPARE(rig.h.bodyOf(request), QJsonObject {});
        if (fails) {
            // A refusal must change nothing: the panel stays open with the error, no navigation
            // happens, and the conversation remains in both the details and the list.
            QTRY_COMPARE(rig.panel->error(), std::optional<QString>("Refused by the server."));
            QCOMPARE(rig.closes, 0);
            QVERIFY(rig.navigation.went->isEmpty());
            QVERIFY(rig.h.store->details().contains("c1"));
            QCOMPARE(rig.h.store->conversations()->size(), 1);
            return;
        }
        // On success the panel asks to close exactly once and navigates once. The store then drops
        // all it held for c1: the list entry, the details and the messages.
        QTRY_COMPARE(rig.closes, 1);
        QCOMPARE(rig.navigation.wentTo(), QStringList {"-"});
        QVERIFY(rig.h.store->conversations()->isEmpty());
        QVERIFY(!rig.h.store->details().contains("c1"));
        QVERIFY(!rig.h.store->holdsMessages("c1"));
    }

    void idsGoIntoPathsAsOneSegment()
    {
        Conversation conversation = panelConversation();
        // The id holds characters with a meaning in URLs. Each slash has to become %2F and the
        // question mark %3F, giving ..%2Fx%2Fy%3Fz, or the id would spread over several path
        // segments and start a query.
        conversation.id = "../x/y?z";
        PanelRig rig(conversation);
        choose(confirmation(rig.panel->leaveButton()), "Leave");
        QTRY_COMPARE(rig.h.countOf("POST /messaging/conversations/..%2Fx%2Fy%3Fz/leave"), 1);
    }

    void followsTheStoredRecord()
    {
        PanelRig rig(panelConversation(ConversationKind::group, false));
        QVERIFY(!rig.shown("renameButton"));
        // Someone made the viewer an admin and renamed it: the panel shows the server's version.
        Conversation changed = panelConversation(ConversationKind::group, true);
        changed.name = "Renamed";
        // The panel follows the store directly, so no waiting is needed. It must also create the
        // delete button, which did not exist while the viewer was a plain member.
        rig.h.store->setDetails(changed);
        QCOMPARE(rig.find<QLabel>("detailsTitle")->text(), QString("Renamed"));
        QVERIFY(rig.shown("renameButton"));
        QVERIFY(rig.panel->deleteButton());
    }

    void escapeCloses()
    {
        PanelRig rig(panelConversation());
        rig.host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.host));
        rig.find<QToolButton>("renameButton")->click();
        // Escape is pressed inside the open rename form, and it closes the whole panel rather than
        // just the form.
        QTest::keyClick(rig.find<QLineEdit>("nameField"), Qt::Key_Escape);
        QCOMPARE(rig.closes, 1);
        QCOMPARE(rig.find<QToolButton>("closeDetails")->accessibleName(), QString("Close details"));
    }
};

IVRA_TEST(TestDetailsPanel)
#include "tst_detailspanel.moc"
