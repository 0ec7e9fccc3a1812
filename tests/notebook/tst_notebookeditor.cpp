/*
 * Checks the notebook dialog in both its forms, creating a notebook and changing an existing one,
 * including failed saves, deleting and sharing. EditorRig opens a real NotebookEditor on a real
 * NotebookStore and replaces only the transport; tests work the widgets, found by object name, and
 * the resulting requests come back through the recorded writes. A test then compares three things:
 * the request sent, the state of the dialog, and where the store's list ends up. Replies arrive
 * through the event loop, so outcomes are awaited, and a check that nothing was sent first waits a
 * moment.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "notebook/NotebookEditor.h"
#include "notebook/NotebookStore.h"
#include "service/APIClient.h"
#include "support/FakeTransport.h"
#include "support/TestMain.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/ColorChoice.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Buttons.h"

namespace {

// The colour is fixed to teal and the access to owner, so a reply does not reflect what was sent.
// Tests look at the recorded request to see what the dialog submitted.
QJsonObject bookJson(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"color", "teal"}, {"owner", QJsonObject {{"id", "user-ada"}, {"name", "Ada"}}},
            {"access", "owner"}, {"shares", QJsonArray()}, {"noteCount", 2}};
}

// Goes through QVariant so that one function takes both objects and arrays. A plain string or
// number would give an empty document, because fromVariant() builds only from maps and lists.
QByteArray compact(const QJsonValue &value)
{
    return QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact);
}

// Gives a short form such as "PATCH /notebook/notebooks/b1". The prefix is cut by length, not
// compared, and a query is not part of path(), so list requests match whatever filter they carry.
QString route(const HTTPRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + request.url.path().mid(QStringLiteral("/api/v1").size());
}

// A store whose server holds the notebook "b1"; creating answers with "b-new". A write answers
// with `writeReply` when it is set.
class EditorRig {
public:
    EditorRig()
    {
        transport->handler = [this](const HTTPRequest &request) {
            const QString r = route(request);
            if (request.method != "GET") {
                // A write is recorded before its reply is chosen, so refused writes can be
                // examined too. A set `writeReply` replaces the answer to every write, while reads
                // go on as usual.
                writes << request;
                if (!writeReply.isEmpty())
                    return FakeTransport::reply(writeStatus, writeReply);
            }
            // The list holds "b-new" from the start, so a reload after creating finds the new
            // notebook.
            if (r == u"GET /notebook/notebooks")
                return FakeTransport::data(compact(QJsonArray {bookJson("b1", "Recipes"), bookJson("b-new", "Plans")}));
            if (r == u"GET /notebook/tags")
                return FakeTransport::data("[]");
            if (r == u"GET /notebook/notes")
                return FakeTransport::data("[]");
            if (r == u"GET /notebook/people")
                return FakeTransport::data("[]");
            if (r == u"POST /notebook/notebooks")
                return FakeTransport::data(compact(bookJson("b-new", "Plans")));
            // The prefix match also covers PUT on ".../b1/shares", which is how sharing is
            // answered.
            if (r.startsWith(u"PATCH /notebook/notebooks") || r.startsWith(u"PUT /notebook/notebooks"))
                return FakeTransport::data(compact(bookJson("b1", "Recipes")));
            // Anything else, such as DELETE, gets a JSON null.
            return FakeTransport::data("null");
        };
    }
    ~EditorRig()
    {
        // The editor holds a plain pointer to the store, and the store one to the client, so they
        // go in this order. The wait lets calls still under way finish while the client and
        // transport exist.
        editor.reset();
        store.reset();
        QTest::qWait(20);
    }

    // The same notebook as "b1" in the fake server's list, but handed to the dialog directly, so a
    // test need not load the list first.
    Notebook existing() const
    {
        Notebook book;
        book.id = QStringLiteral("b1");
        book.name = QStringLiteral("Recipes");
        book.color = QStringLiteral("teal");
        book.owner = {QStringLiteral("user-ada"), QStringLiteral("Ada")};
        book.access = QStringLiteral("owner");
        return book;
    }
    // The rig owns the dialog. Opening another one destroys the one before, so a pointer from an
    // earlier call is then no longer valid.
    NotebookEditor *open(std::optional<Notebook> book)
    {
        editor = std::make_unique<NotebookEditor>(store.get(), std::move(book));
        editor->show();
        return editor.get();
    }
    template <typename T = QWidget>
    T *part(const QString &name) const
    {
        T *found = editor->findChild<T *>(name);
        // Aborts the run on a wrong name, so callers can use the result without a null check.
        if (!found)
            qFatal("no part %s", qPrintable(name));
        return found;
    }
    // Asks whether the part is shown within the editor, whatever the state of the window itself.
    // Unlike part(), a missing widget is not fatal here and simply counts as not shown.
    bool shows(const QString &name) const
    {
        const QWidget *found = editor->findChild<QWidget *>(name);
        return found && found->isVisibleTo(editor.get());
    }
    void type(const QString &name) { part<QLineEdit>("name")->setText(name); }
    QJsonObject body(qsizetype index) const { return QJsonDocument::fromJson(*writes.at(index).body).object(); }
    // Presses "Delete notebook", then confirms.
    void confirmDelete()
    {
        editor->deleteButton()->click();
        // The click returns while the question is still open, so the box can be fetched and
        // answered from here. The button is found by its text, which therefore has to match the
        // dialog's wording.
        QMessageBox *box = editor->deleteButton()->confirmation();
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            if (button->text() == u"Delete notebook")
                button->click();
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    // Held by pointer so that the destructor can drop it ahead of the client.
    std::unique_ptr<NotebookStore> store = std::make_unique<NotebookStore>(&api);
    std::unique_ptr<NotebookEditor> editor;
    QList<HTTPRequest> writes;
    QByteArray writeReply;
    // Used only together with a non-empty `writeReply`; the default suits the validation failures.
    int writeStatus = 422;
};

} // namespace

class TestNotebookEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blankNameDisables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and tabs") << "  \t " << false;
        QTest::newRow("a name") << " Plans " << true;
    }
    void blankNameDisables()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        EditorRig rig;
        // Runs the same name through both forms: no notebook means creating, a given one means
        // editing.
        for (const std::optional<Notebook> &book : {std::optional<Notebook>(), std::optional<Notebook>(rig.existing())}) {
            NotebookEditor *editor = rig.open(book);
            rig.type(name);
            QCOMPARE(rig.part<QPushButton>("save")->isEnabled(), enabled);
            // Calls save() directly, past the disabled button, so the dialog has to refuse a blank
            // name by itself. The list of writes is emptied afterwards, since the second pass uses
            // the same rig.
            editor->save();
            QTest::qWait(20);
            QCOMPARE(rig.writes.isEmpty(), !enabled);
            rig.writes.clear();
        }
    }

    void createSendsTrimmedNameAndOpensTheNotebook()
    {
        EditorRig rig;
        NotebookEditor *editor = rig.open(std::nullopt);
        QCOMPARE(rig.part<QLabel>("heading")->text(), QStringLiteral("New notebook"));
        QCOMPARE(rig.part<QPushButton>("save")->text(), QStringLiteral("Create notebook"));
        // Nothing about sharing or deleting while creating.
        QVERIFY(!editor->sharePicker());
        QVERIFY(!editor->deleteButton());
        // A new notebook starts with a cover colour and cannot be without one, so "yellow" is sent
        // below although nobody picked it.
        QCOMPARE(rig.part<ColorChoice>("cover")->value(), std::optional<QString>("yellow"));
        QVERIFY(!rig.part<ColorChoice>("cover")->allowNone());
        rig.type("  Plans\t");
        rig.part<QPushButton>("save")->click();
        QTRY_COMPARE(editor->result(), int(QDialog::Accepted));
        QCOMPARE(route(rig.writes.at(0)), QStringLiteral("POST /notebook/notebooks"));
        QCOMPARE(rig.body(0), (QJsonObject {{"name", "Plans"}, {"color", "yellow"}}));
        QVERIFY(!editor->isVisible());
        // The list shows the new notebook.
        QCOMPARE(rig.store->bookId(), std::optional<QString>("b-new"));
        QCOMPARE(rig.store->view(), QStringLiteral("notes"));
        QCOMPARE(rig.store->tag(), std::optional<QString>());
        QCOMPARE(rig.store->book()->name, QStringLiteral("Plans"));
    }

    void saveExisting()
    {
        EditorRig rig;
        // Set to something other than "notes", the view that creating or deleting switches to, so
        // an unwanted move after saving would show.
        rig.store->setView(QStringLiteral("archived"));
        NotebookEditor *editor = rig.open(rig.existing());
        QCOMPARE(rig.part<QLabel>("heading")->text(), QStringLiteral("Notebook settings"));
        QCOMPARE(rig.part<QLineEdit>("name")->text(), QStringLiteral("Recipes"));
        QCOMPARE(rig.part<ColorChoice>("cover")->value(), std::optional<QString>("teal"));
        QVERIFY(editor->sharePicker());
        rig.type("Cooking ");
        rig.part<QPushButton>("save")->click();
        QTRY_COMPARE(editor->result(), int(QDialog::Accepted));
        QCOMPARE(route(rig.writes.at(0)), QStringLiteral("PATCH /notebook/notebooks/b1"));
        // The colour is sent along although only the name was changed.
        QCOMPARE(rig.body(0), (QJsonObject {{"name", "Cooking"}, {"color", "teal"}}));
        // The list stays where it was.
        QCOMPARE(rig.store->view(), QStringLiteral("archived"));
    }

    // All rows answer with status 422 and differ in where the message belongs. An error on "name"
    // appears under that field alone. One on another field shows the general message, "Check the
    // form.", not its own "Bad colour.". A body that is not JSON falls back to a fixed sentence.
    void saveFailure_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("fieldError");  // empty: none under the name
        QTest::addColumn<QString>("problem");     // empty: no line below the form
        QTest::newRow("on the name")
            << QByteArray(R"({"error":{"code":"VALIDATION","message":"Check the form.","details":[{"path":"name","message":"Name is taken."}]}})")
            << "Name is taken." << "";
        QTest::newRow("on another field")
            << QByteArray(R"({"error":{"code":"VALIDATION","message":"Check the form.","details":[{"path":"color","message":"Bad colour."}]}})")
            << "" << "Check the form.";
        QTest::newRow("no envelope") << QByteArray("<html>") << "" << "Something went wrong. Try again.";
    }
    void saveFailure()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, fieldError);
        QFETCH(QString, problem);
        EditorRig rig;
        rig.writeReply = reply;
        NotebookEditor *editor = rig.open(std::nullopt);
        rig.type(" Plans ");
        rig.part<QPushButton>("save")->click();
        // problem() is set in every row, even when the message appears only under the name, so it
        // can serve as the signal that the save has failed.
        QTRY_VERIFY(editor->problem().has_value());
        QVERIFY(editor->isVisible());
        // Trimming applies to what is sent; the field keeps the text as typed, spaces included.
        QCOMPARE(rig.part<QLineEdit>("name")->text(), QStringLiteral(" Plans "));
        QCOMPARE(rig.shows("fieldError"), !fieldError.isEmpty());
        QCOMPARE(rig.part<QLabel>("fieldError")->text(), fieldError);
        QCOMPARE(rig.shows("problem"), !problem.isEmpty());
        QCOMPARE(rig.part<ErrorText>("problem")->text(), problem);
    }

    void deleteAsksWithStoredName()
    {
        EditorRig rig;
        NotebookEditor *editor = rig.open(rig.existing());
        // This name is typed but not saved, so the question must still say "Recipes", the name the
        // server knows.
        rig.type("Renamed");
        editor->deleteButton()->click();
        QMessageBox *box = editor->deleteButton()->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete Recipes?"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("Your notes in it move to the trash, where you can restore them for 30 days. Notes "
                                "colleagues added stay theirs and are no longer in a notebook."));
        box->reject();
        // Gives a wrongly sent request time to appear before checking that there is none.
        QTest::qWait(20);
        QVERIFY(rig.writes.isEmpty());
    }

    void deleteGoesToAllNotes()
    {
        EditorRig rig;
        // The list shows the very notebook being deleted, so it has to leave it: afterwards no
        // notebook is selected.
        rig.store->go(QStringLiteral("notes"), QStringLiteral("b1"), std::nullopt);
        NotebookEditor *editor = rig.open(rig.existing());
        rig.confirmDelete();
        QTRY_COMPARE(editor->result(), int(QDialog::Accepted));
        QCOMPARE(route(rig.writes.at(0)), QStringLiteral("DELETE /notebook/notebooks/b1"));
        QCOMPARE(rig.store->bookId(), std::optional<QString>());
        QCOMPARE(rig.store->view(), QStringLiteral("notes"));
    }

    void failedDeleteKeepsTheSheet()
    {
        EditorRig rig;
        rig.writeStatus = 403;
        rig.writeReply = R"({"error":{"code":"FORBIDDEN","message":"Only the owner can delete it."}})";
        // Same start as in the successful delete, but here the selection must stay on "b1",
        // because the notebook still exists.
        rig.store->go(QStringLiteral("notes"), QStringLiteral("b1"), std::nullopt);
        NotebookEditor *editor = rig.open(rig.existing());
        rig.confirmDelete();
        QTRY_VERIFY(editor->problem().has_value());
        QVERIFY(editor->isVisible());
        QVERIFY(rig.shows("problem"));
        QCOMPARE(rig.part<ErrorText>("problem")->text(), QStringLiteral("Only the owner can delete it."));
        QCOMPARE(rig.store->bookId(), std::optional<QString>("b1"));
    }

    void sharingSavesThroughTheStore()
    {
        EditorRig rig;
        NotebookEditor *editor = rig.open(rig.existing());
        AccessSharePicker *picker = editor->sharePicker();
        // Both choices are made before waiting for the picker's list, so they have to survive its
        // loading.
        picker->choose(QStringLiteral("user-grace"), QStringLiteral("edit"));
        picker->choose(QStringLiteral("user-bob"), QStringLiteral("view"));
        QTRY_VERIFY(picker->list().has_value());
        QCoro::Task<> saving = picker->save();
        // Waits for either outcome, so a failed save ends the wait early and is reported by the
        // next check instead of as a timeout.
        QTRY_VERIFY(picker->done().has_value() || picker->problem().has_value());
        QVERIFY(!picker->problem());
        QCOMPARE(route(rig.writes.at(0)), QStringLiteral("PUT /notebook/notebooks/b1/shares"));
        const QJsonObject bob {{"userId", "user-bob"}, {"access", "view"}};
        const QJsonObject grace {{"userId", "user-grace"}, {"access", "edit"}};
        // The shares are not sent in the order of choosing: Grace was chosen first, yet Bob leads
        // the array.
        QCOMPARE(rig.body(0), (QJsonObject {{"shares", QJsonArray {bob, grace}}}));
        // Sharing is saved apart from the form, so it neither closes the dialog nor sets its
        // problem.
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->problem());
    }
};

IVRA_TEST(TestNotebookEditor)
#include "tst_notebookeditor.moc"
