// Sharing a workbook and its public link over a fake server: the bodies sent, what the store takes
// from the answers, failures that change nothing, and the panel that hands both to its controls.
#include <QComboBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "WorkbookRig.h"
#include "service/APIError.h"
#include "service/HTTPTransport.h"
#include "sheets/SheetPanelView.h"
#include "sheets/SheetSharePanel.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/PublicLinkControl.h"

using namespace SheetTests;
using SharePairs = QList<std::pair<QString, QString>>;

namespace {

WorkbookShare shareOf(const QString &userId, const QString &name, const QString &role)
{
    return {userId, name, role};
}

// The workbook shared with Ravi (edit) and Bea (view), in that order, with a public link.
WorkbookDTO shareWorkbook()
{
    WorkbookDTO dto = workbook();
    dto.workbook.shares = {shareOf("u9", "Ravi", "edit"), shareOf("u2", "Bea", "view")};
    dto.workbook.publicPath = QStringLiteral("/shared/sheets/old");
    return dto;
}

// The server's metadata answer: the workbook as loaded with other shares and link, and a name
// the store must not take.
HTTPReply shareAnswer(const QList<WorkbookShare> &shares, const std::optional<QString> &publicPath)
{
    WorkbookMeta meta = shareWorkbook().workbook;
    meta.name = QStringLiteral("Renamed elsewhere");
    meta.shares = shares;
    meta.publicPath = publicPath;
    return FakeTransport::data(jsonText(meta));
}

SharePairs sharePairs(const QStringList &shares)
{
    SharePairs list;
    for (const QString &entry : shares)
        list.append({entry.section(u':', 0, 0), entry.section(u':', 1)});
    return list;
}

QJsonObject shareBody(const HTTPRequest &request)
{
    return JSON::parse(*request.body).toObject();
}

// The names of the picker's rows, top to bottom.
QStringList shareRowNames(AccessSharePicker &picker)
{
    QStringList names;
    const auto *rows = picker.findChild<QFormLayout *>();
    for (int row = 0; rows && row < rows->rowCount(); ++row)
        if (QLayoutItem *item = rows->itemAt(row, QFormLayout::LabelRole))
            names.append(qobject_cast<QLabel *>(item->widget())->text());
    return names;
}

} // namespace

class TestSheetSharing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each save's body, as the controls hand the store their choices.
    void theBodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("shares");  // "<user id>:<role>"
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("regenerate");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("nobody") << "sharing" << QStringList {} << false << false << "/sharing" << QByteArray(R"({"shares":[]})");
        QTest::newRow("order kept")
            << "sharing" << QStringList {"u9:edit", "u2:view"} << false << false << "/sharing"
            << QByteArray(R"({"shares":[{"role":"edit","userId":"u9"},{"role":"view","userId":"u2"}]})");
        QTest::newRow("link on") << "public" << QStringList {} << true << false << "/public"
                                 << QByteArray(R"({"enabled":true,"regenerate":false})");
        QTest::newRow("link off") << "public" << QStringList {} << false << false << "/public"
                                  << QByteArray(R"({"enabled":false,"regenerate":false})");
        QTest::newRow("link reset") << "public" << QStringList {} << true << true << "/public"
                                    << QByteArray(R"({"enabled":true,"regenerate":true})");
    }
    void theBodies()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, shares);
        QFETCH(bool, enabled);
        QFETCH(bool, regenerate);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        WorkbookRig rig(shareWorkbook());
        rig.transport->handler = [](const HTTPRequest &) { return shareAnswer({}, std::nullopt); };
        if (kind == QLatin1StringView("sharing"))
            TestSupport::awaitTask(rig.book->saveSharing(sharePairs(shares)));
        else
            TestSupport::awaitTask(rig.book->savePublicLink(enabled, regenerate));
        QCOMPARE(rig.transport->requests.size(), 1);
        const HTTPRequest &sent = rig.transport->requests.first();
        QCOMPARE(sent.method, QByteArray("PUT"));
        QCOMPARE(sent.url.path(), QStringLiteral("/api/v1/sheets/workbooks/w1") + path);
        QCOMPARE(shareBody(sent), JSON::parse(body).toObject());
    }

    // Both saves take the answer's shares and link, each as its own change, and nothing else of
    // it; a sharing answer without a link switches the link off.
    void theAnswerIsAdopted_data()
    {
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<QString>("answeredPath");  // empty: the answer has no link
        QTest::newRow("sharing, link gone") << true << "";
        QTest::newRow("sharing, link kept") << true << "/shared/sheets/old";
        QTest::newRow("link reset") << false << "/shared/sheets/new";
    }
    void theAnswerIsAdopted()
    {
        QFETCH(bool, sharing);
        QFETCH(QString, answeredPath);
        const std::optional<QString> publicPath =
            answeredPath.isEmpty() ? std::nullopt : std::optional<QString>(answeredPath);
        WorkbookRig rig(shareWorkbook());
        const QList<WorkbookShare> answered {shareOf("u5", "Chen", "view"), shareOf("u9", "Ravi", "view")};
        rig.transport->handler = [&](const HTTPRequest &) { return shareAnswer(answered, publicPath); };
        QSignalSpy changes(rig.book.get(), &SheetWorkbook::metaChanged);
        if (sharing)
            TestSupport::awaitTask(rig.book->saveSharing({{"u5", "view"}, {"u9", "view"}}));
        else
            TestSupport::awaitTask(rig.book->savePublicLink(true, true));
        QCOMPARE(rig.book->meta().shares, answered);
        QCOMPARE(rig.book->meta().publicPath, publicPath);
        QCOMPARE(rig.book->meta().name, QStringLiteral("Plan"));
        QCOMPARE(changes.size(), publicPath == shareWorkbook().workbook.publicPath ? 1 : 2);
    }

    // A refused save throws the server's error and leaves the shares and the link as they were.
    void aFailedSaveChangesNothing_data()
    {
        QTest::addColumn<bool>("sharing");
        QTest::newRow("sharing") << true;
        QTest::newRow("public link") << false;
    }
    void aFailedSaveChangesNothing()
    {
        QFETCH(bool, sharing);
        WorkbookRig rig(shareWorkbook());
        rig.transport->handler = [](const HTTPRequest &) {
            return failure(403, QStringLiteral("Only the owner of this workbook can do this."));
        };
        QSignalSpy changes(rig.book.get(), &SheetWorkbook::metaChanged);
        try {
            if (sharing)
                TestSupport::awaitTask(rig.book->saveSharing({}));
            else
                TestSupport::awaitTask(rig.book->savePublicLink(false, false));
            QFAIL("the save went through");
        } catch (const APIError &error) {
            QCOMPARE(error.message, QStringLiteral("Only the owner of this workbook can do this."));
        }
        QCOMPARE(rig.book->meta(), shareWorkbook().workbook);
        QCOMPARE(changes.size(), 0);
    }

    void thePeople()
    {
        WorkbookRig rig;
        rig.transport->handler = [](const HTTPRequest &) {
            return FakeTransport::data(R"([{"id":"u2","name":"Bea"},{"id":"u9","name":"Ravi"}])");
        };
        const QList<SuitePerson> people = TestSupport::awaitTask(rig.book->people());
        QCOMPARE(people, (QList<SuitePerson> {{"u2", "Bea"}, {"u9", "Ravi"}}));
        QCOMPARE(rig.transport->requests.size(), 1);
        QCOMPARE(rig.transport->requests[0].method, QByteArray("GET"));
        QCOMPARE(rig.transport->requests[0].url.path(), QStringLiteral("/api/v1/sheets/people"));
        QVERIFY(!rig.transport->requests[0].url.hasQuery());
    }

    // The host's share case is this panel; the picker gets the shares in their stored order with
    // their roles, the link control the workbook's link as an address on the server.
    void thePanelHandsOverTheWorkbook()
    {
        WorkbookRig rig(shareWorkbook());
        // Nobody else on the staff list: the rows are the shares alone, in the order handed over.
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data("[]"); };
        SheetPanelView host(SheetPanel::share, *rig.book);
        auto *panel = qobject_cast<SheetSharePanel *>(host.content());
        QVERIFY(panel);
        host.show();
        QVERIFY(QTest::qWaitFor([&] { return panel->picker()->list().has_value(); }));
        QCOMPARE(shareRowNames(*panel->picker()), (QStringList {"Ravi", "Bea"}));
        QCOMPARE(panel->picker()->access("u9"), QStringLiteral("edit"));
        QCOMPARE(panel->picker()->access("u2"), QStringLiteral("view"));
        QCOMPARE(rig.sent("GET", "/sheets/people").size(), 1);
        QCOMPARE(panel->link()->link(), QStringLiteral("https://api.test/shared/sheets/old"));
    }

    // Saving the sharing through the picker: the answer's missing link switches the control off.
    void aSharingSaveSwitchesTheLinkOff()
    {
        WorkbookRig rig(shareWorkbook());
        rig.transport->handler = [](const HTTPRequest &request) {
            if (request.method == "GET")
                return FakeTransport::data(R"([{"id":"u2","name":"Bea"},{"id":"u9","name":"Ravi"}])");
            return shareAnswer({shareOf("u9", "Ravi", "edit")}, std::nullopt);
        };
        SheetSharePanel panel(*rig.book);
        panel.show();
        QVERIFY(QTest::qWaitFor([&] { return panel.picker()->list().has_value(); }));
        panel.picker()->choose(QStringLiteral("u2"), QStringLiteral("none"));
        panel.findChild<QPushButton *>(QStringLiteral("saveSharing"))->click();
        QVERIFY(QTest::qWaitFor([&] { return panel.picker()->done().has_value(); }));
        const QList<HTTPRequest> put = rig.sent("PUT", "/sharing");
        QCOMPARE(put.size(), 1);
        QCOMPARE(shareBody(put[0]).value("shares").toArray(), (QJsonArray {QJsonObject {{"userId", "u9"}, {"role", "edit"}}}));
        QCOMPARE(rig.book->meta().shares, (QList<WorkbookShare> {shareOf("u9", "Ravi", "edit")}));
        QCOMPARE(panel.link()->path(), std::nullopt);
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("link"))->isVisibleTo(&panel));
    }

    // Resetting the link shows the new one; a refused reset keeps the old one and says why.
    void resettingTheLink()
    {
        WorkbookRig rig(shareWorkbook());
        bool refuse = false;
        rig.transport->handler = [&](const HTTPRequest &request) {
            if (request.method == "GET")
                return FakeTransport::data("[]");
            if (refuse)
                return failure(500, QStringLiteral("Could not reset the link."));
            return shareAnswer(shareWorkbook().workbook.shares, QStringLiteral("/shared/sheets/new"));
        };
        SheetSharePanel panel(*rig.book);
        auto *reset = panel.findChild<QPushButton *>(QStringLiteral("resetLink"));
        reset->click();
        QVERIFY(QTest::qWaitFor([&] { return !panel.link()->busy(); }));
        QCOMPARE(rig.book->meta().publicPath, QStringLiteral("/shared/sheets/new"));
        QCOMPARE(panel.link()->link(), QStringLiteral("https://api.test/shared/sheets/new"));
        QCOMPARE(panel.link()->message(), QStringLiteral("Link reset. The old one no longer works."));

        refuse = true;
        reset->click();
        QVERIFY(QTest::qWaitFor([&] { return panel.link()->problem().has_value(); }));
        QCOMPARE(panel.link()->problem(), QStringLiteral("Could not reset the link."));
        QCOMPARE(rig.book->meta().publicPath, QStringLiteral("/shared/sheets/new"));
        QCOMPARE(panel.link()->link(), QStringLiteral("https://api.test/shared/sheets/new"));
        QCOMPARE(rig.sent("PUT", "/public").size(), 2);
    }
};

IVRA_TEST(TestSheetSharing)
#include "tst_sheetsharing.moc"
