// The workbook list against a fake server: its loading, empty, failed and listed states, the
// search, creating (one workbook per name however often Return is pressed) and deleting.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "WorkbookRig.h"
#include "sheets/SheetList.h"
#include "sheets/SheetListStore.h"
#include "support/TestMain.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"

using namespace SheetTests;

namespace {

WorkbookSummary summary(const QString &id, const QString &name, const QString &owner, const QString &access)
{
    return {id, name, {QStringLiteral("u-") + owner, owner}, access, 2, QStringLiteral("2026-03-04T09:30:00.000Z")};
}

// A list over a fake server: GET answers `books` (or `listFailure`), POST `created` (or
// `createFailure`), DELETE `deleteFailure` or null.
struct ListRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    // Declared after the transport it is built with, as members are initialised in declaration
    // order.
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    QList<WorkbookSummary> books {summary("b1", "Quarterly budget", "Ada", "owner"),
                                  summary("b2", "Team headcount", "Alan Turing", "view"),
                                  summary("b3", "Trip costs", "Grace", "edit")};
    // The three failures are looked up when a request arrives, so a test can set or reset one
    // between two requests.
    std::optional<HTTPReply> listFailure;
    std::optional<HTTPReply> createFailure;
    std::optional<HTTPReply> deleteFailure;
    // Null until open() is called; part(), shown(), row(), rows() and loaded() need it.
    std::unique_ptr<SheetList> list;

    ListRig()
    {
        // Captures this, so a rig must stay where it was built, and the destructor has to take the
        // handler away.
        transport->handler = [this](const HTTPRequest &request) {
            // True for the collection itself; a path that ends in a workbook id, as a delete's
            // does, is not matched.
            const bool all = request.url.path().endsWith(QStringLiteral("/sheets/workbooks"));
            if (request.method == "GET" && all)
                return listFailure ? *listFailure : FakeTransport::data(jsonText(books));
            if (request.method == "POST" && all)
                return createFailure ? *createFailure : workbookReply(workbook());
            if (request.method == "DELETE")
                return deleteFailure ? *deleteFailure : FakeTransport::data("null");
            return FakeTransport::data("null");
        };
    }
    ~ListRig()
    {
        // The list goes first, while the client and transport it was built on still exist. The
        // handler is cleared before settle() since it holds a pointer to this rig, and the shared
        // transport can outlive the rig.
        list.reset();
        transport->handler = {};
        transport->settle();
    }
    SheetList &open()
    {
        list = std::make_unique<SheetList>(api);
        return *list;
    }
    // Needs a list of books as well as a quiet transport, and an empty list counts. After a failed
    // load there is none, so such a test waits for problem() instead.
    bool loaded() { return QTest::qWaitFor([this] { return transport->inFlight() == 0 && list->store().books(); }); }

    template <typename T = QWidget>
    T *part(const QString &name) const
    {
        return list->findChild<T *>(name);
    }
    // isVisible() would be false for the parts, because the list itself is not shown as a window
    // here; isVisibleTo() asks whether the part would appear if the list did.
    bool shown(const QString &name) const
    {
        QWidget *widget = part(name);
        return widget && widget->isVisibleTo(list.get());
    }
    // The texts of one workbook row of the table, from the name to the delete control.
    QStringList row(int index) const
    {
        auto *grid = qobject_cast<QGridLayout *>(part("workbookTable")->layout());
        QStringList texts;
        for (int col = 0; col < 6; ++col) {
            // Workbook rows start at grid row 2, which rows() subtracts again. A cell that is
            // neither button nor label adds nothing, so the later texts would move up; the delete
            // column of a shared workbook therefore has to hold one with an empty text.
            QWidget *cell = grid->itemAtPosition(index + 2, col)->widget();
            if (auto *button = qobject_cast<QPushButton *>(cell))
                texts.append(button->text());
            else if (auto *label = qobject_cast<QLabel *>(cell))
                texts.append(label->text());
        }
        return texts;
    }
    int rows() const
    {
        QWidget *table = part("workbookTable");
        // QGridLayout does not lower its row count when widgets are taken out, so the drop to 2
        // rows expected after a delete needs a new layout.
        return table ? qobject_cast<QGridLayout *>(table->layout())->rowCount() - 2 : 0;
    }
    int sent(const QByteArray &method) const
    {
        int count = 0;
        for (const HTTPRequest &request : transport->requests)
            count += request.method == method;
        return count;
    }
};

} // namespace

class TestSheetList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A first showing waits with "Loading workbooks"; the rows then show the owner's own
    // workbook with "You", "Owner" and "Delete", and shared ones with the owner's name, their
    // access and no delete control.
    void theListShowsOwnAndSharedWorkbooks()
    {
        ListRig rig;
        rig.open();
        // Read before the test waits for anything, so the first GET is still unanswered.
        QVERIFY(rig.shown("loadingWorkbooks"));
        QVERIFY(!rig.shown("workbookSearch"));
        QVERIFY(rig.loaded());
        QVERIFY(!rig.shown("loadingWorkbooks"));
        QVERIFY(rig.shown("workbookSearch"));
        QCOMPARE(rig.rows(), 3);
        // Taken from the list's own function: this test checks where the text stands, and
        // lastChangedReadsInternetTimes checks the text itself.
        const QString date = SheetList::lastChanged(QStringLiteral("2026-03-04T09:30:00.000Z"));
        QCOMPARE(rig.row(0), (QStringList {"Quarterly budget", "You", "Owner", "2", date, "Delete"}));
        QCOMPARE(rig.row(1), (QStringList {"Team headcount", "Alan Turing", "Can view", "2", date, ""}));
        QCOMPARE(rig.row(2), (QStringList {"Trip costs", "Grace", "Can edit", "2", date, ""}));
        QVERIFY(rig.part("delete-b1"));
        QVERIFY(!rig.part("delete-b2"));

        QSignalSpy opened(rig.list.get(), &SheetList::open);
        rig.part<QPushButton>("open-b2")->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("b2"));
    }

    void anEmptyOrFailedListShowsNoRows()
    {
        ListRig rig;
        rig.books.clear();
        rig.open();
        QVERIFY(rig.loaded());
        QVERIFY(rig.shown("emptyState"));
        QVERIFY(!rig.shown("workbookSearch"));

        ListRig broken;
        broken.listFailure = failure(500, QStringLiteral("The sheets are resting."));
        broken.open();
        QVERIFY(QTest::qWaitFor([&] { return broken.list->store().problem().has_value(); }));
        QCOMPARE(broken.part<ErrorText>("listProblem")->text(), QStringLiteral("The sheets are resting."));
        QVERIFY(broken.shown("listProblem"));
        QVERIFY(!broken.shown("loadingWorkbooks"));
        QVERIFY(!broken.shown("emptyState"));
        QVERIFY(!broken.shown("workbookSearch"));
    }

    void theSearchMatchesNameOrOwner_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("spaces keep all") << "   " << QStringList {"Quarterly budget", "Team headcount", "Trip costs"};
        // Trimmed to “BUDG”, which is found inside “budget” whatever the case.
        QTest::newRow("any case, inside words") << "\tBUDG " << QStringList {"Quarterly budget"};
        QTest::newRow("the owner's name") << "turing" << QStringList {"Team headcount"};
        // “t” is in all three names and also in the owner Alan Turing; a workbook matching twice
        // is listed once, in the list's own order.
        QTest::newRow("name before owner") << "t" << QStringList {"Quarterly budget", "Team headcount", "Trip costs"};
        QTest::newRow("no hit") << " zebra " << QStringList();
    }
    void theSearchMatchesNameOrOwner()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        ListRig rig;
        rig.open();
        QVERIFY(rig.loaded());
        // The rows are read straight after setText(), so the filter has to work without a pause
        // for typing.
        rig.part<QLineEdit>("workbookSearch")->setText(search);
        QStringList shown;
        for (int row = 0; row < rig.rows(); ++row)
            shown.append(rig.row(row).first());
        QCOMPARE(shown, names);
        QCOMPARE(rig.shown("noMatch"), names.isEmpty());
        // The message quotes the trimmed search, and zebra is the one row that expects no names.
        if (names.isEmpty())
            QCOMPARE(rig.part<QLabel>("noMatch")->text(), QStringLiteral("No workbooks match “zebra”."));
    }

    // The trimmed name is sent once, however often Return is pressed while the request runs,
    // and the new workbook opens.
    void creatingSendsTheTrimmedNameOnce()
    {
        ListRig rig;
        rig.open();
        QVERIFY(rig.loaded());
        auto *name = rig.part<QLineEdit>("workbookName");
        auto *create = rig.part<QPushButton>("createWorkbook");
        name->setText(QStringLiteral(" \t "));
        QVERIFY(!create->isEnabled());
        // Return does not go through the disabled button, so the blank name has to be refused on
        // this way as well.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(rig.sent("POST"), 0);

        QSignalSpy opened(rig.list.get(), &SheetList::open);
        name->setText(QStringLiteral("  2027 budget\t"));
        QVERIFY(create->isEnabled());
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!create->isEnabled());
        // Pressed while the first request is running, when the button is already off; the count of
        // one POST shows that it is ignored.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !opened.isEmpty(); }));
        QCOMPARE(rig.sent("POST"), 1);
        // The last request must still be the create, so opening the new workbook sends nothing on
        // this transport before this point.
        QCOMPARE(JSON::parse(*rig.transport->requests.last().body).toObject().value("name").toString(),
                 QStringLiteral("2027 budget"));
        QCOMPARE(opened.first().first().toString(), QStringLiteral("w1"));
        QVERIFY(QTest::qWaitFor([&] { return create->isEnabled(); }));
    }

    void aRefusedCreateShowsItsReason_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("shown");
        // A message for the name field is shown before the general one. One for another field is
        // not used, and the general text is shown.
        QTest::newRow("the name's own message") << QStringList {"name"} << "changed";
        QTest::newRow("another field") << QStringList {"other"} << "Not now.";
        QTest::newRow("no field") << QStringList() << "Not now.";
    }
    void aRefusedCreateShowsItsReason()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, shown);
        ListRig rig;
        rig.createFailure = failure(422, QStringLiteral("Not now."), paths);
        rig.open();
        QVERIFY(rig.loaded());
        rig.part<QLineEdit>("workbookName")->setText(QStringLiteral("Plan"));
        rig.part<QPushButton>("createWorkbook")->click();
        // creating() has to be true already when click() returns, or this wait would end before
        // the reply.
        QVERIFY(QTest::qWaitFor([&] { return !rig.list->store().creating(); }));
        QCOMPARE(rig.list->store().createError(), shown);
        QCOMPARE(rig.part<QLineEdit>("workbookName")->text(), QStringLiteral("Plan"));
        QVERIFY(rig.part<QPushButton>("createWorkbook")->isEnabled());
    }

    // Confirming removes the row and says so; a refused delete keeps the row; cancelling sends
    // nothing.
    void deletingAsksFirst()
    {
        ListRig rig;
        rig.open();
        QVERIFY(rig.loaded());
        // Finds the button anew for each answer, as the table may have been built again. click()
        // returns with the box still open, so its choices can be pressed from here. A failed check
        // in the lambda leaves the lambda and not the test.
        const auto answer = [&rig](const QString &choice) {
            auto *button = rig.part<ConfirmingButton>("delete-b1");
            button->click();
            QMessageBox *box = button->confirmation();
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("Delete “Quarterly budget”?"));
            for (QAbstractButton *option : box->buttons())
                if (option->text() == choice)
                    option->click();
        };
        answer(QStringLiteral("Cancel"));
        // A request that should not come cannot be waited for, so this gives a wrong one time to
        // appear.
        QTest::qWait(20);
        QCOMPARE(rig.sent("DELETE"), 0);

        rig.deleteFailure = failure(403, QStringLiteral("Only the owner can delete it."));
        answer(QStringLiteral("Delete workbook"));
        QVERIFY(QTest::qWaitFor([&] { return rig.list->store().problem().has_value(); }));
        QCOMPARE(rig.part<ErrorText>("listProblem")->text(), QStringLiteral("Only the owner can delete it."));
        QCOMPARE(rig.rows(), 3);

        rig.deleteFailure.reset();
        answer(QStringLiteral("Delete workbook"));
        QVERIFY(QTest::qWaitFor([&] { return rig.list->store().done().has_value(); }));
        // The fake server still lists b1, so a reload would bring the row back. With the DELETE as
        // the last request, the row was taken out locally.
        QCOMPARE(rig.transport->requests.last().url.path(), QStringLiteral("/api/v1/sheets/workbooks/b1"));
        QCOMPARE(rig.rows(), 2);
        QCOMPARE(rig.row(0).first(), QStringLiteral("Team headcount"));
        QVERIFY(rig.shown("deleted"));
        QCOMPARE(*rig.list->store().done(), QStringLiteral("Deleted “Quarterly budget”."));
    }

    void lastChangedReadsInternetTimes_data()
    {
        QTest::addColumn<QString>("updatedAt");
        // A time that cannot be read is returned as it was, which is what false stands for.
        QTest::addColumn<bool>("formatted");
        QTest::newRow("fractional seconds") << "2026-03-04T09:30:00.123Z" << true;
        QTest::newRow("whole seconds, offset") << "2026-03-04T09:30:00+02:00" << true;
        QTest::newRow("no zone") << "2026-03-04T09:30:00" << false;
        QTest::newRow("not a time") << "yesterday" << false;
        QTest::newRow("impossible date") << "2026-13-44T09:30:00Z" << false;
    }
    void lastChangedReadsInternetTimes()
    {
        QFETCH(QString, updatedAt);
        QFETCH(bool, formatted);
        const QString shown = SheetList::lastChanged(updatedAt);
        QCOMPARE(shown != updatedAt, formatted);
        // Year and month alone are compared: 4 March stays in March in every time zone, while the
        // day and hour may differ.
        if (formatted)
            QVERIFY2(shown.contains(QStringLiteral("2026")) && shown.contains(QStringLiteral("Mar")), qPrintable(shown));
    }
};

IVRA_TEST(TestSheetList)
#include "tst_sheetlist.moc"
