// The document list over a fake server: loading, empty and failed states; each row by the user's
// access (name, badge, tint, delete button); the search; creating (title cut to 160 characters as
// the user sees them, trimmed when sent, one request however often it is started, the failure and
// the "title" field error); deleting after the question, and its failure.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "WriterScreenRig.h"
#include "WriterShots.h"
#include "service/Graphemes.h"
#include "support/TestMain.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "writer/AccessBadge.h"
#include "writer/Writer.h"
#include "writer/WriterListParts.h"
#include "writer/WriterListView.h"

using namespace WriterScreenTests;

namespace {

// Each test builds its own rig, so no documents, failures or held requests carry over from one
// test to the next. Set up the server first and call open() afterwards, because the other helpers
// read through the view that open() creates.
struct WriterListRig {
    WriterServerRig server;
    std::unique_ptr<WriterListView> list;

    // The view is destroyed while the server it was built on still exists, and the transport is
    // settled only after that. A test may therefore end with a request still held or unanswered.
    ~WriterListRig()
    {
        list.reset();
        server.transport->settle();
    }
    WriterListView &open()
    {
        list = std::make_unique<WriterListView>(server.store);
        list->resize(900, 700);
        list->show();
        return *list;
    }
    // An idle transport alone is not enough, because nothing may have been taken over by the view
    // yet. The wait ends when no request is in flight and the view holds either documents or a
    // problem. It returns false on a timeout, so callers wrap it in QVERIFY.
    bool loaded()
    {
        return QTest::qWaitFor(
            [this] { return server.transport->inFlight() == 0 && (list->docs() || list->loadProblem()); });
    }
    // For use after the first load, when docs() is already set and says nothing about a later
    // request. The view may still need a turn of the event loop after this returns, which is why
    // some tests add a short qWait before they look at widgets.
    bool settled()
    {
        return QTest::qWaitFor([this] { return server.transport->inFlight() == 0; });
    }
    // Searches all descendants by object name and returns null when the name is missing or the
    // widget is not a T.
    template <typename T = QWidget> T *part(const QString &name) const { return list->findChild<T *>(name); }
    // Visibility is judged relative to the view, so it does not depend on the window itself being
    // on screen. A part that was never built and one that is hidden both count as not shown.
    bool shown(const QString &name) const
    {
        QWidget *widget = part(name);
        return widget && widget->isVisibleTo(list.get());
    }
    // The ids of the rows on show, top to bottom.
    QStringList rows() const
    {
        // Each pair sorts by its vertical position first and by id second, so two cells at the
        // same height still come out in a fixed order.
        QList<std::pair<int, QString>> found;
        // findChildren follows the object tree, not the screen, hence the sort by position below.
        // Rows are recognised by their title cell: "title-d1" loses its first 6 characters and
        // gives "d1". Hidden cells are left out, which is how a filtered list is read.
        for (QWidget *cell : list->findChildren<QWidget *>())
            if (cell->objectName().startsWith(QLatin1String("title-")) && cell->isVisibleTo(list.get()))
                found.append({ cell->mapTo(list.get(), QPoint()).y(), cell->objectName().mid(6) });
        std::sort(found.begin(), found.end());
        QStringList ids;
        for (const auto &[y, id] : found)
            ids.append(id);
        return ids;
    }
    // Gives an empty string when there is no such part or it is not a QLabel, so a comparison with
    // QString() also passes for a missing label.
    QString text(const QString &name) const
    {
        auto *label = part<QLabel>(name);
        return label ? label->text() : QString();
    }
    // Unlike text(), this needs the part to exist, as the result of the search is used directly.
    QString error(const QString &name) const { return part<ErrorText>(name)->text(); }
};

// The answer button of an open question: the confirming one, or "Cancel".
QAbstractButton *writerListChoice(QMessageBox *question, const QString &text)
{
    // The match is exact, including case, and null is returned when no button has the text. The
    // callers click the result at once, so they must pass a label that the question really has.
    for (QAbstractButton *button : question->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the test of the same name, which then runs once per row.
class TestWriterList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadingEmptyAndFailedStates()
    {
        WriterListRig rig;
        // The hold is set before the view is created, so the very first list request is caught and
        // the loading state lasts as long as the test needs it.
        rig.server.transport->hold = [](const HTTPRequest &) { return true; };
        rig.open();
        QVERIFY(rig.shown("loadingDocuments"));
        QCOMPARE(rig.part("loadingDocuments")->accessibleName(), QStringLiteral("Loading documents"));
        QVERIFY(!rig.shown("documentSearch") && !rig.shown("emptyState") && !rig.shown("loadProblem"));
        // The documents go while the list request is still held. The empty state expected below
        // relies on the reply being made from the server's contents after this point.
        rig.server.documents.clear();
        // The hold is lifted before the release, so requests that follow are answered as well.
        rig.server.transport->hold = {};
        rig.server.transport->release();
        QVERIFY(rig.loaded());
        QVERIFY(rig.shown("emptyState") && !rig.shown("loadingDocuments"));
        QVERIFY(!rig.shown("documentSearch") && !rig.shown("documentTable"));
        QCOMPARE(rig.part("emptySymbol")->property("symbol").toString(), QStringLiteral("doc.text"));

        WriterListRig failing;
        // With this failure the view never gets documents, so loaded() ends through loadProblem()
        // instead.
        failing.server.listFailure = refusal(500, QStringLiteral("The server is down."));
        failing.open();
        QVERIFY(failing.loaded());
        QCOMPARE(failing.error("loadProblem"), QStringLiteral("The server is down."));
        QVERIFY(failing.shown("loadProblem"));
        QVERIFY(!failing.shown("loadingDocuments") && !failing.shown("emptyState") && !failing.shown("documentTable"));
        // The form still works.
        QSignalSpy opened(failing.list.get(), &WriterListView::open);
        failing.part<QLineEdit>("documentTitle")->setText(QStringLiteral("Notes"));
        failing.list->create();
        QVERIFY(opened.wait());
    }

    // What a row shows and allows for each access; the ranks that gate editing and commenting.
    void rowsFollowTheAccess_data()
    {
        // The columns hold the access sent by the server, the owner text and badge expected in the
        // row, and whether the user may delete, edit and comment. Only "owner" may delete.
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("deletes");
        QTest::addColumn<bool>("edits");
        QTest::addColumn<bool>("comments");
        QTest::newRow("owner") << "owner"
                               << "You"
                               << "Owner" << true << true << true;
        QTest::newRow("edit") << "edit"
                              << "Grace Hopper"
                              << "Can edit" << false << true << true;
        QTest::newRow("comment") << "comment"
                                 << "Grace Hopper"
                                 << "Can comment" << false << false << true;
        QTest::newRow("view") << "view"
                              << "Grace Hopper"
                              << "Can view" << false << false << false;
        // An access the client does not know still gets a row. Its raw name becomes the badge, and
        // it allows nothing.
        QTest::newRow("unknown") << "admin"
                                 << "Grace Hopper"
                                 << "admin" << false << false << false;
    }
    void rowsFollowTheAccess()
    {
        QFETCH(QString, access);
        QFETCH(QString, owner);
        QFETCH(QString, badge);
        QFETCH(bool, deletes);
        QFETCH(bool, edits);
        QFETCH(bool, comments);
        // An access without a rank counts as 0 and so falls below both limits. Editing needs at
        // least 3 and commenting at least 2: "edit" passes both, "comment" passes only the second,
        // and "view" passes neither.
        QCOMPARE(Writer::accessRank(access).value_or(0) >= 3, edits);
        QCOMPARE(Writer::accessRank(access).value_or(0) >= 2, comments);

        WriterListRig rig;
        // The server sends the owner's real name even for the user's own document, and the row is
        // expected to show "You" in its place.
        rig.server.documents = { documentOf("x", "Plan", access, access == "owner" ? "Ada Lovelace" : "Grace Hopper") };
        rig.open();
        QVERIFY(rig.loaded());
        QCOMPARE(rig.rows(), QStringList { "x" });
        QCOMPARE(rig.text("owner-x"), owner);
        auto *shownBadge = rig.part<AccessBadge>("access-x");
        QCOMPARE(shownBadge->text(), badge);
        QCOMPARE(shownBadge->isOwner(), access == "owner");
        // The cast tells a real delete button from some other widget with the same name, and it
        // gives null for a missing one too.
        QCOMPARE(qobject_cast<ConfirmingButton *>(rig.part("delete-x")) != nullptr, deletes);
        if (!deletes)
            QCOMPARE(rig.text("delete-x"), QString());
    }

    // lastEdited is static, so this needs neither a server nor a view. The second call must give
    // the same text as the first with the name added at its end, so a known editor never changes
    // how the time is written.
    void lastEditedNamesWhoWhenKnown()
    {
        WriterDocument doc = documentOf("x", "Plan", "owner");
        const QString when = WriterListView::lastEdited(summaryOf(doc));
        QVERIFY(when.contains(QStringLiteral("2026")) && when.contains(QStringLiteral("9:30")));
        QVERIFY(!when.contains(QStringLiteral(" by ")));
        QCOMPARE(WriterListView::lastEdited(summaryOf(doc, QStringLiteral("Grace Hopper"))),
            when + QStringLiteral(" by Grace Hopper"));
    }

    void theSearchTrimsAndIgnoresCase_data()
    {
        // An empty noMatch means that the message must stay hidden, while a filled one must be
        // shown with exactly that text.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("noMatch");
        QTest::newRow("blank") << " \t " << QStringList { "d1", "d2", "d3" } << QString();
        // "Q3 Launch Plan" by title, "Alan Planck" by owner.
        QTest::newRow("title or owner") << "  plan " << QStringList { "d1", "d3" } << QString();
        QTest::newRow("any case") << "GRACE" << QStringList { "d2" } << QString();
        // Accents are not folded: "plän" does not find "Plan", although the case is ignored.
        QTest::newRow("marks count") << "plän" << QStringList {} << "No documents match “plän”.";
        // The message quotes the query after trimming but keeps its capitals, so "  Zebra " is
        // quoted as “Zebra”.
        QTest::newRow("none, quoted as typed") << "  Zebra " << QStringList {} << "No documents match “Zebra”.";
    }
    void theSearchTrimsAndIgnoresCase()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        QFETCH(QString, noMatch);
        WriterListRig rig;
        rig.open();
        QVERIFY(rig.loaded());
        QVERIFY(rig.shown("documentSearch"));
        rig.part<QLineEdit>("documentSearch")->setText(query);
        // Gives the event loop a turn, so that work the view has posted can run before the rows
        // and their positions are read.
        QTest::qWait(1);
        QCOMPARE(rig.rows(), rows);
        QCOMPARE(rig.shown("noMatch"), !noMatch.isEmpty());
        if (!noMatch.isEmpty())
            QCOMPARE(rig.text("noMatch"), noMatch);
        // The table gives way to the message as a whole when nothing matches, so an empty table is
        // never on show.
        QCOMPARE(rig.shown("documentTable"), !rows.isEmpty());
    }

    // 161 characters as the user sees them (each "é" two UTF-16 units) keep 160; the request
    // carries them trimmed, once, and the new document opens.
    void creatingCutsTrimsAndOpens()
    {
        WriterListRig rig;
        rig.open();
        QVERIFY(rig.loaded());
        auto *title = rig.part<QLineEdit>("documentTitle");
        auto *button = rig.part<QPushButton>("createDocument");
        // The button follows the trimmed title: it is off for an empty field and for one with only
        // blanks. The Return key does not go through the button, so it is tried separately and
        // must send nothing.
        QVERIFY(!button->isEnabled());
        title->setText(QStringLiteral(" \t "));
        QVERIFY(!button->isEnabled());
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(rig.server.sent("POST"), 0);

        // A plain "e" followed by a combining acute accent: one character to the user, two UTF-16
        // units in the string. A limit that counted units would cut far too early.
        const QString accent = QStringLiteral("e\u0301");
        // The two leading spaces count towards the limit, because the cut comes before the
        // trimming. The loop adds 159 accented letters to reach 161 characters, or 320 units. The
        // field keeps 160 characters, which are the spaces and 158 letters, and the request
        // carries the 158 letters.
        QString typed = QStringLiteral("  ");
        while (Graphemes::count(typed) < 161)
            typed += accent;
        title->setText(typed);
        QCOMPARE(Graphemes::count(title->text()), WriterListView::titleLimit);
        QCOMPARE(title->text(), Graphemes::prefix(typed, 160));
        QVERIFY(button->isEnabled());

        QSignalSpy opened(rig.list.get(), &WriterListView::open);
        QTest::keyClick(title, Qt::Key_Return);
        // The creating state must be set before the key event returns, without a turn of the event
        // loop, or a quick second attempt could send another request.
        QVERIFY(rig.list->creating() && !button->isEnabled());
        button->click();
        // The click above does nothing on a disabled button. This call goes past the button, so
        // only the view's own check can stop it.
        rig.list->create();
        // The wait counts only signals that arrive after it starts, so the opening has to come
        // with the reply and not from within the key press.
        QVERIFY(opened.wait());
        QCOMPARE(rig.server.sent("POST"), 1);
        // The creation must still be the last request, so loading the list again after it would
        // break this test.
        const QJsonObject body = JSON::parse(*rig.server.transport->requests.last().body).toObject();
        QCOMPARE(body.keys(), QStringList { "title" });
        // The field still holds the cut but untrimmed text at this point, so the trimming must
        // apply to what is sent and leave the field alone.
        QCOMPARE(body["title"].toString(), title->text().trimmed());
        QCOMPARE(opened.first().first().toString(), rig.server.documents.last().id);
        QVERIFY(!rig.list->creating());
    }

    void aFailedCreationShowsTheTitleErrorAndKeepsTheTitle_data()
    {
        // The message for a field is preferred only when that field is "title". With an error for
        // any other field the general message of the refusal is shown.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("title field error") << "title"
                                           << "Titles are at most 160 characters.";
        QTest::newRow("another field") << "owner"
                                       << "The document could not be created.";
    }
    void aFailedCreationShowsTheTitleErrorAndKeepsTheTitle()
    {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        WriterListRig rig;
        // Both rows use the same two messages and differ only in the field name, so the name alone
        // decides which message appears.
        rig.server.createFailure = refusal(422, QStringLiteral("The document could not be created."), field,
            QStringLiteral("Titles are at most 160 characters."));
        rig.open();
        QVERIFY(rig.loaded());
        QSignalSpy opened(rig.list.get(), &WriterListView::open);
        rig.part<QLineEdit>("documentTitle")->setText(QStringLiteral("Roadmap"));
        rig.list->create();
        QVERIFY(rig.settled());
        QCOMPARE(opened.count(), 0);
        QVERIFY(!rig.list->creating());
        QCOMPARE(rig.list->createProblem()->status, 422);
        QVERIFY(rig.shown("createProblem"));
        QCOMPARE(rig.error("createProblem"), shown);
        // The typed title stays and the button is on again, so the user can correct the title and
        // retry without typing it anew.
        QCOMPARE(rig.part<QLineEdit>("documentTitle")->text(), QStringLiteral("Roadmap"));
        QVERIFY(rig.part<QPushButton>("createDocument")->isEnabled());

        // Starting again clears it.
        rig.server.transport->hold = [](const HTTPRequest &) { return true; };
        rig.list->create();
        QVERIFY(!rig.shown("createProblem"));
    }

    void deletingAsksThenRemovesTheRow()
    {
        WriterListRig rig;
        rig.open();
        QVERIFY(rig.loaded());
        auto *remove = rig.part<ConfirmingButton>("delete-d1");
        QVERIFY(remove);
        QCOMPARE(remove->text(), QStringLiteral("Delete"));

        // The click returns while the question is still open, which lets the test read and answer
        // it without a nested event loop.
        remove->click();
        QMessageBox *question = remove->confirmation();
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Delete “Q3 Launch Plan”?"));
        QCOMPARE(question->informativeText(),
            QStringLiteral("The document, its version history, comments and images are deleted for everyone it "
                           "is shared with. This cannot be undone."));
        writerListChoice(question, QStringLiteral("Cancel"))->click();
        // Leaves time for a wrongly sent request to turn up before the count is expected to be
        // zero.
        QTest::qWait(5);
        QCOMPARE(rig.server.sent("DELETE"), 0);

        // Each click asks anew, so the question is fetched again and the pointer from the
        // cancelled one is not reused.
        remove->click();
        QVERIFY(remove->confirmation());
        writerListChoice(remove->confirmation(), QStringLiteral("Delete document"))->click();
        // Waiting for an idle transport alone could end before the deletion has been sent, so the
        // count of requests is part of the condition.
        QVERIFY(
            QTest::qWaitFor([&] { return rig.server.sent("DELETE") == 1 && rig.server.transport->inFlight() == 0; }));
        QVERIFY(rig.server.transport->requests.last().url.path().endsWith(QStringLiteral("/writer/documents/d1")));
        QTest::qWait(1);
        QCOMPARE(rig.rows(), (QStringList { "d2", "d3" }));
        QVERIFY(rig.shown("removeMessage"));
        QCOMPARE(rig.text("removeMessageText"), QStringLiteral("Deleted “Q3 Launch Plan”."));
    }

    void aFailedDeletionKeepsTheRowAndSaysWhy()
    {
        WriterListRig rig;
        rig.open();
        QVERIFY(rig.loaded());
        rig.server.deleteFailure = refusal(403, QStringLiteral("Only the owner can delete this document."));
        // A copy, because the same summary is used for two deletions and the list behind docs()
        // changes when a row goes.
        const WriterSummary first = rig.list->docs()->first();
        // Called directly, this skips the question, which belongs to the button. The task is kept
        // in a variable but never awaited; the work goes on as the event loop runs in settled().
        QCoro::Task<> removing = rig.list->remove(first);
        Q_UNUSED(removing);
        QVERIFY(rig.settled());
        QTest::qWait(1);
        QCOMPARE(rig.list->removeProblem(), std::optional<QString>("Only the owner can delete this document."));
        QVERIFY(rig.shown("removeProblem") && !rig.shown("removeMessage"));
        QCOMPARE(rig.rows(), (QStringList { "d1", "d2", "d3" }));

        // The next deletion clears the message first, then succeeds.
        rig.server.deleteFailure.reset();
        // The hold keeps the second deletion unanswered, so the checks below see the old message
        // gone while the new outcome is still open.
        rig.server.transport->hold = [](const HTTPRequest &) { return true; };
        QCoro::Task<> again = rig.list->remove(first);
        Q_UNUSED(again);
        QVERIFY(!rig.list->removeProblem() && !rig.shown("removeProblem"));
        rig.server.transport->hold = {};
        rig.server.transport->release();
        QVERIFY(rig.settled());
        QCOMPARE(rig.list->removeMessage(), std::optional<QString>("Deleted “Q3 Launch Plan”."));
    }

    // A title longer than two lines ends the second with "…".
    void aLongTitleTakesTwoLines()
    {
        // The link has no parent and is never shown, since the line breaking depends only on its
        // text, its font and the width given.
        WriterTitleLink link(
            QStringLiteral("Quarterly planning of the sales, support and product teams for the board"));
        // The width is measured in the link's own font, so the result does not depend on the fonts
        // of the machine. It fits about two words, far too few for the whole title in two lines.
        const QStringList lines
            = link.lines(QFontMetrics(link.font()).horizontalAdvance(QStringLiteral("Quarterly planning ")));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
        // The height stops at two lines however much text is left over, so a long title cannot
        // stretch its row.
        QCOMPARE(link.heightForWidth(120), 2 * QFontMetrics(link.font()).lineSpacing());
        QCOMPARE(WriterTitleLink(QStringLiteral("Plan")).lines(200), QStringList { "Plan" });
    }

    // Not a check: with IVRA_WRITER_SHOTS=<folder> it saves the list's states, light and dark.
    void screenshots();
};

// The skip leaves the test before any rig is built, so a normal run costs nothing. Otherwise the
// lambda runs for both schemes, and the suffix keeps their files apart.
void TestWriterList::screenshots()
{
    const QString folder = WriterShots::folder();
    if (folder.isEmpty())
        QSKIP("IVRA_WRITER_SHOTS is not set");
    WriterShots::inBothSchemes([&](const QString &suffix) {
        // The short wait lets the view lay out and paint before it is grabbed. A failed save ends
        // only this lambda; Qt Test records the failure and the remaining pictures are still
        // taken.
        const auto save = [&](WriterListRig &rig, const QString &name) {
            QTest::qWait(30);
            QVERIFY(rig.list->grab().save(folder + u'/' + name + suffix));
        };
        {
            WriterListRig rig;
            rig.server.transport->hold = [](const HTTPRequest &) { return true; };
            rig.open();
            save(rig, QStringLiteral("writer-list-loading"));
        }
        {
            WriterListRig rig;
            rig.server.documents.clear();
            rig.open();
            QVERIFY(rig.loaded());
            save(rig, QStringLiteral("writer-list-empty"));
        }
        {
            WriterListRig rig;
            rig.server.listFailure = refusal(500, QStringLiteral("Something went wrong. Try again."));
            rig.open();
            QVERIFY(rig.loaded());
            save(rig, QStringLiteral("writer-list-error"));
        }
        {
            WriterListRig rig;
            // Added to the documents the rig starts with, so the picture shows a cut title and a
            // long owner name next to ordinary rows.
            rig.server.documents.append(documentOf("d4",
                "A very long title for the quarterly planning document of the whole engineering and product "
                "organisation, with its appendices and the notes from every meeting",
                "comment", "Margaret Hamilton-Featherstonehaugh of the Research Department"));
            rig.open();
            QVERIFY(rig.loaded());
            // Set after the load and used up front by create(), so that the refused title and the
            // result of the deletion below appear together in one picture.
            rig.server.createFailure
                = refusal(422, QStringLiteral("Refused."), "title", QStringLiteral("This title is taken."));
            rig.part<QLineEdit>("documentTitle")->setText(QStringLiteral("Roadmap"));
            rig.list->create();
            QVERIFY(rig.settled());
            QCoro::Task<> removing = rig.list->remove(rig.list->docs()->at(2));
            Q_UNUSED(removing);
            QVERIFY(rig.settled());
            save(rig, QStringLiteral("writer-list-documents"));
        }
    });
}

// The class with Q_OBJECT is declared in a source file and not in a header, so the code moc
// generates for it has to be included here, after the class.
IVRA_TEST(TestWriterList)
#include "tst_writerlist.moc"
