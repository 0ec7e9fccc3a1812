// The guest invitation sheet: how typed text becomes addresses, and what a send shows.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "CallRig.h"
#include "calls/InviteGuests.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"

namespace {

// Gives a test the sheet over a store that has been told to join call k1. The order in the
// constructor matters: the join route gets its answer before the join, and the sheet is made last,
// so it is built over a store that has a call. noCall() covers the other case and so doesn't use
// this rig.
struct InviteRig {
    InviteRig()
    {
        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        calls.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        calls.store->join(call, QStringLiteral("Launch"), false);
        sheet = std::make_unique<InviteGuests>(calls.store.get());
        sheet->show();
    }
    QLineEdit *field() const { return sheet->findChild<QLineEdit *>(QStringLiteral("emails")); }
    QPushButton *send() const { return sheet->findChild<QPushButton *>(QStringLiteral("send")); }
    QLabel *sent() const { return sheet->findChild<QLabel *>(QStringLiteral("sent")); }
    ErrorText *error() const { return sheet->findChild<ErrorText *>(QStringLiteral("error")); }
    void answer(int invited)
    {
        calls.on(QStringLiteral("POST /messaging/calls/k1/guests"), data(QJsonObject {{QStringLiteral("invited"), invited}}));
    }
    // Reads the addresses from the posted body. A missing "emails" key would also come out as an
    // empty list, since an undefined JSON value converts to no strings.
    QStringList sentEmails() const
    {
        return calls.bodyOf(QStringLiteral("POST /messaging/calls/k1/guests")).value("emails").toVariant().toStringList();
    }

    // Declared before the sheet so that it is destroyed after it: members go in reverse order, and
    // the sheet was given a raw pointer to the store in here.
    CallRig calls;
    std::unique_ptr<InviteGuests> sheet;
};

} // namespace

// Qt Test runs the private slots as tests and takes a test's rows from the slot with the same name
// plus "_data". The class is defined in a source file, so moc's output has to be included at the
// end of the file.
class TestInviteGuests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        const QStringList three {"a@x.io", "b@y.io", "c@z.io"};
        QTest::newRow("comma and space, then semicolon") << "a@x.io, b@y.io;c@z.io" << three;
        QTest::newRow("line feeds") << "a@x.io\nb@y.io\nc@z.io" << three;
        QTest::newRow("carriage returns") << "a@x.io\rb@y.io\rc@z.io" << three;
        QTest::newRow("CRLF line ends") << "a@x.io\r\nb@y.io\r\nc@z.io\r\n" << three;
        // A run of mixed separators counts as one break, and runs at either end add nothing, so
        // this still gives three addresses with no empty ones between them.
        QTest::newRow("runs and ends") << " ,;a@x.io ;\n, b@y.io\r\n\r\n c@z.io;; " << three;
        QTest::newRow("tab stays inside") << "a@x.io\tb@y.io" << QStringList {"a@x.io\tb@y.io"};
        QTest::newRow("repeats stay, case stays") << "a@x.io A@X.io a@x.io" << QStringList {"a@x.io", "A@X.io", "a@x.io"};
        QTest::newRow("only separators") << " , ; \r\n" << QStringList {};
        QTest::newRow("only a line feed") << "\n" << QStringList {};
        // A space that carries an accent is one character, and not a space.
        QTest::newRow("whole characters") << "a@x.io \u0301b@y.io" << QStringList {"a@x.io \u0301b@y.io"};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        QCOMPARE(InviteGuests::split(text), addresses);
    }

    // Only spaces and tabs count as blank; a text of separators is sent, as an empty list.
    void sendEnabled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and tabs") << " \t " << false;
        QTest::newRow("line feed") << "\n" << true;
        QTest::newRow("separators") << ", ;" << true;
        QTest::newRow("address") << "a@x.io" << true;
    }
    void sendEnabled()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        InviteRig rig;
        // Needed for the enabled rows, which go on to click; the rows with a disabled button
        // return before that.
        rig.answer(0);
        rig.field()->setText(text);
        QCOMPARE(rig.send()->isEnabled(), enabled);
        if (!enabled)
            return;
        rig.send()->click();
        QTRY_VERIFY(rig.sent()->isVisible());
        // For "\n" and ", ;" both sides are empty lists: the button goes by the raw text, not by
        // how many addresses split() finds in it.
        QCOMPARE(rig.sentEmails(), InviteGuests::split(text));
    }

    void sent_data()
    {
        QTest::addColumn<int>("invited");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "Invitation sent.";
        QTest::newRow("three") << 3 << "3 invitations sent.";
        QTest::newRow("none") << 0 << "0 invitations sent.";
    }
    void sent()
    {
        QFETCH(int, invited);
        QFETCH(QString, text);
        InviteRig rig;
        // The number in the line comes from the answer, not from the addresses: all rows send the
        // same three, yet an answer of 1 gives "Invitation sent." and 0 gives the plural form.
        rig.answer(invited);
        rig.field()->setText(QStringLiteral("a@x.io, b@y.io\r\nc@z.io"));
        rig.send()->click();
        // Checked right after the click, before the test waits for the answer: the button has to
        // be off already, which keeps a second click from sending the same text again.
        QVERIFY(!rig.send()->isEnabled());
        QTRY_COMPARE(rig.sent()->text(), text);
        QVERIFY(rig.sent()->isVisible());
        QCOMPARE(rig.sentEmails(), QStringList({"a@x.io", "b@y.io", "c@z.io"}));
        QVERIFY(rig.field()->text().isEmpty());
        QVERIFY(!rig.error()->isVisible());
    }

    // A refusal keeps the text for another try; the earlier success line stays above it.
    void failedSend()
    {
        InviteRig rig;
        rig.answer(1);
        rig.field()->setText(QStringLiteral("a@x.io"));
        rig.send()->click();
        QTRY_VERIFY(rig.sent()->isVisible());

        rig.calls.fail(QStringLiteral("POST /messaging/calls/k1/guests"), 400);
        rig.field()->setText(QStringLiteral("b@y.io c@z.io"));
        rig.send()->click();
        QTRY_VERIFY(rig.error()->isVisible());
        QCOMPARE(rig.error()->text(), QStringLiteral("Refused by the server."));
        QCOMPARE(rig.field()->text(), QStringLiteral("b@y.io c@z.io"));
        QCOMPARE(rig.sent()->text(), QStringLiteral("Invitation sent."));
        QVERIFY(rig.sent()->isVisible());
        // Usable again without typing: the retry below clicks it with the refused text still in
        // the field.
        QVERIFY(rig.send()->isEnabled());

        // The next success clears the error.
        rig.answer(2);
        rig.send()->click();
        QTRY_COMPARE(rig.sent()->text(), QStringLiteral("2 invitations sent."));
        QVERIFY(!rig.error()->isVisible());
    }

    // Without an open call nothing is sent, and nobody was invited.
    void noCall()
    {
        CallRig calls;
        InviteGuests sheet(calls.store.get());
        sheet.findChild<QLineEdit *>(QStringLiteral("emails"))->setText(QStringLiteral("a@x.io"));
        sheet.findChild<QPushButton *>(QStringLiteral("send"))->click();
        QTRY_COMPARE(sheet.findChild<QLabel *>(QStringLiteral("sent"))->text(), QStringLiteral("0 invitations sent."));
        // The line on the sheet alone wouldn't show that nothing went out, so the requests are
        // counted too.
        QCOMPARE(calls.count(QStringLiteral("POST /messaging/calls/k1/guests")), 0);
    }
};

IVRA_TEST(TestInviteGuests)
#include "tst_inviteguests.moc"
