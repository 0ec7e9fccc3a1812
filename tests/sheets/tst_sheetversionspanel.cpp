// The versions panel over a fake server: the list as sent, saving and restoring after the pending
// edits are saved (and saying so when they could not be), failures, and what a viewer sees.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include "WorkbookRig.h"
#include "service/HTTPTransport.h"
#include "sheets/SheetVersionsPanel.h"
#include "support/TestMain.h"
#include "viewkit/ConfirmingButton.h"

using namespace SheetTests;

namespace {

// Revision, author and time are the same for each version made here, so rows differ just in id,
// label, automatic flag and cell count.
QJsonObject versionJson(const QString &id, const QString &label, bool automatic, qint64 cells)
{
    return {{"id", id},           {"label", label},        {"auto", automatic},
            {"revision", 3},      {"cells", cells},        {"createdBy", "Asha"},
            {"createdAt", "2024-03-05T14:30:00Z"}};
}

// Wraps the array as the body of a successful reply, the shape used for loading the list and for
// the answer to a save.
HTTPReply versionList(const QJsonArray &list)
{
    return FakeTransport::data(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Matches both the list request and the save, which share this path and differ by method. A
// restore ends in "/restore" and does not match.
bool isVersions(const HTTPRequest &request)
{
    return request.url.path().endsWith(QStringLiteral("/versions"));
}

// The panel's rows once the old list is gone.
QList<QWidget *> versionRows(SheetVersionsPanel &panel)
{
    // Rows dropped with deleteLater() stay children of the panel until their deferred delete is
    // handled. Without this step findChildren() could count old rows together with new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return panel.findChildren<QWidget *>(QStringLiteral("version"));
}

// A missing label gives a null string, which compares equal to an empty one. Tests that need to
// know whether the label exists look it up themselves.
QString childText(QWidget *row, const char *name)
{
    const auto *label = row->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// Visibility is taken relative to the panel, which is never shown here. A missing widget also
// counts as not shown, which the viewer's checks rely on.
bool versionShown(const QWidget &panel, const char *name)
{
    const QWidget *widget = panel.findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(&panel);
}

} // namespace

class TestSheetVersionsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and data row. The cell counts are grouped by the default
    // locale, so "1,234" needs a fixed one, and cleanup() puts the C locale back for whatever runs
    // next.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Rows in the server's order, with the untitled and automatic forms; a viewer gets neither
    // the save row nor restore buttons.
    void theListAsSent_data()
    {
        QTest::addColumn<QString>("access");
        QTest::newRow("editor") << "edit";
        QTest::newRow("viewer") << "view";
    }
    void theListAsSent()
    {
        QFETCH(QString, access);
        WorkbookRig rig(workbook({}, access));
        // Set before the panel is built, because the panel asks for its list on construction
        // without being told to.
        rig.transport->handler = [](const HTTPRequest &) {
            return versionList({versionJson("v2", "", true, 1), versionJson("v1", "Sent to finance", false, 1234)});
        };
        SheetVersionsPanel panel(*rig.book);
        // The reply cannot have been handled yet, since the event loop first runs in the wait
        // below.
        QVERIFY(versionShown(panel, "loading"));
        QVERIFY(QTest::qWaitFor([&] { return panel.versions().has_value(); }));
        const QList<QWidget *> listed = versionRows(panel);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(childText(listed[0], "title"), QStringLiteral("Untitled version"));
        // An automatic version is marked by a label that exists in its row alone, so the check is
        // on presence, not on text.
        QVERIFY(listed[0]->findChild<QLabel *>(QStringLiteral("automatic")));
        QCOMPARE(childText(listed[1], "title"), QStringLiteral("Sent to finance"));
        QVERIFY(!listed[1]->findChild<QLabel *>(QStringLiteral("automatic")));
        QVERIFY(childText(listed[0], "detail").endsWith(QStringLiteral(" by Asha · 1 cell")));
        QVERIFY(childText(listed[1], "detail").endsWith(QStringLiteral(" · 1,234 cells")));
        QVERIFY(!versionShown(panel, "loading"));
        const bool editor = access != QLatin1StringView("view");
        QCOMPARE(versionShown(panel, "saveVersion"), editor);
        // The restore button is found by its type. For a viewer it must be absent from the row,
        // not just hidden.
        QCOMPARE(listed[0]->findChild<ConfirmingButton *>() != nullptr, editor);
        // Building the panel and its rows must cost one request.
        QCOMPARE(rig.sent("GET", "/versions").size(), 1);
    }

    void theCellCount_data()
    {
        QTest::addColumn<qint64>("cells");
        QTest::addColumn<QString>("ending");
        // Zero takes the plural and one alone takes the singular. The last row adds the grouping
        // comma.
        QTest::newRow("none") << qint64(0) << " · 0 cells";
        QTest::newRow("one") << qint64(1) << " · 1 cell";
        QTest::newRow("two") << qint64(2) << " · 2 cells";
        QTest::newRow("grouped") << qint64(1234) << " · 1,234 cells";
    }
    void theCellCount()
    {
        QFETCH(qint64, cells);
        QFETCH(QString, ending);
        SheetVersionDTO dto;
        dto.createdBy = QStringLiteral("Asha");
        // Given in UTC. The check on the date asks just for the year, which stays 2024 in whatever
        // zone and format the text uses.
        dto.createdAt = QDateTime(QDate(2024, 3, 5), QTime(14, 30), QTimeZone::utc());
        dto.cells = cells;
        const QString detail = SheetVersionsPanel::detail(dto);
        QVERIFY2(detail.endsWith(QStringLiteral(" by Asha") + ending), qPrintable(detail));
        QVERIFY2(detail.contains(QStringLiteral("2024")), qPrintable(detail));
    }

    // A name of blanks goes out as the empty text; the answer replaces the list, the field
    // empties and the done line shows. The button is off while the save runs.
    void savingAVersion()
    {
        WorkbookRig rig;
        rig.transport->handler = [](const HTTPRequest &request) {
            // The first load gets an empty list and the save gets one version, so a row seen later
            // can have come just from the answer to the save.
            if (request.method == "POST" && isVersions(request))
                return versionList({versionJson("v9", "", false, 0)});
            return versionList({});
        };
        SheetVersionsPanel panel(*rig.book);
        QVERIFY(QTest::qWaitFor([&] { return panel.versions().has_value(); }));
        auto *field = panel.findChild<QLineEdit *>(QStringLiteral("label"));
        auto *button = panel.findChild<QPushButton *>(QStringLiteral("saveVersion"));
        field->setText(QStringLiteral(" \t "));
        // Holds back the save's reply so that the busy state can be looked at. Set after the first
        // load, and limited to POST, so other requests pass.
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        button->click();
        // Once the request is held the save has started and cannot finish until release(), which
        // makes the two checks below independent of timing.
        QVERIFY(QTest::qWaitFor([&] { return rig.transport->held() == 1; }));
        QVERIFY(panel.busy());
        QVERIFY(!button->isEnabled());
        rig.transport->release();
        QVERIFY(QTest::qWaitFor([&] { return !panel.busy(); }));
        QVERIFY(button->isEnabled());
        const QList<HTTPRequest> posted = rig.sent("POST", "/versions");
        QCOMPARE(posted.size(), 1);
        // The blanks are trimmed away, but the label key is still sent.
        QCOMPARE(JSON::parse(*posted[0].body).toObject(), (QJsonObject {{"label", ""}}));
        QCOMPARE(panel.done(), QStringLiteral("Version saved."));
        QCOMPARE(field->text(), QString());
        QCOMPARE(childText(versionRows(panel).value(0), "title"), QStringLiteral("Untitled version"));
    }

    // A pending edit that cannot reach the server stops both actions before their request, and
    // the panel says why.
    void unsavedEditsStopSaveAndRestore()
    {
        WorkbookRig rig;
        rig.transport->handler = [](const HTTPRequest &request) -> HTTPReply {
            // Saving cells fails as if the connection were down, while the versions requests would
            // still succeed. If either action went on regardless, its request would be recorded
            // and the counts below would show it.
            if (isSave(request))
                throw TransportError("down");
            return versionList({versionJson("v1", "Monday", false, 4)});
        };
        SheetVersionsPanel panel(*rig.book);
        QVERIFY(QTest::qWaitFor([&] { return panel.versions().has_value(); }));
        // Leaves an unsaved edit in the book, which both actions have to save before they send
        // anything of their own.
        rig.type(0, 0, QStringLiteral("1"));
        panel.findChild<QLineEdit *>(QStringLiteral("label"))->setText(QStringLiteral("Friday"));

        // The task is started but not awaited; the event loop inside qWaitFor() carries it on.
        QCoro::Task<> saving = panel.save();
        QVERIFY(QTest::qWaitFor([&] { return !panel.busy(); }));
        QCOMPARE(panel.problem(), SheetVersionsPanel::unsavedSaveText());
        QCOMPARE(panel.done(), std::nullopt);
        QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("label"))->text(), QStringLiteral("Friday"));
        QVERIFY(versionShown(panel, "problem"));

        QCoro::Task<> restoring = panel.restore(QStringLiteral("v1"));
        // A problem is already showing from the save, so the wait is for the restore's own text
        // and not for the presence of a problem.
        QVERIFY(QTest::qWaitFor([&] { return panel.problem() == SheetVersionsPanel::unsavedRestoreText(); }));
        QCOMPARE(rig.sent("POST", "/versions").size(), 0);
        QCOMPARE(rig.sent("POST", "/restore").size(), 0);
        // The failed attempts must not lose the typed value.
        QCOMPARE(inputAt(*rig.book, 0, 0), QStringLiteral("1"));
    }

    // The restore goes out with an empty object after the pending edit is saved; the store
    // adopts the answer with its notice and no history, and the list loads again.
    void restoringAVersion()
    {
        WorkbookRig rig;
        rig.transport->handler = [](const HTTPRequest &request) {
            if (isSave(request))
                return syncReply(syncDTO(6));
            // The restored workbook holds C3 alone, so the 1 typed into A1 must vanish when the
            // store takes this answer.
            if (request.url.path().endsWith(QStringLiteral("/restore")))
                return workbookReply(workbook({cellDTO(s1, 2, 2, QStringLiteral("old"))}));
            return versionList({versionJson("v1", "Monday", false, 4)});
        };
        SheetVersionsPanel panel(*rig.book);
        QVERIFY(QTest::qWaitFor([&] { return panel.versions().has_value(); }));
        rig.type(0, 0, QStringLiteral("1"));
        QCoro::Task<> restoring = panel.restore(QStringLiteral("v1"));
        // The first GET is the panel's opening load and the second comes from the restore, so two
        // of them mean the reload has been sent.
        QVERIFY(QTest::qWaitFor([&] { return rig.sent("GET", "/versions").size() == 2; }));
        // The reload's reply may still be on its way at that point. Waiting for it lets the panel
        // settle before its state is read.
        QVERIFY(QTest::qWaitFor([&] { return rig.transport->inFlight() == 0; }));
        const QList<HTTPRequest> restores = rig.sent("POST", "/versions/v1/restore");
        QCOMPARE(restores.size(), 1);
        QCOMPARE(JSON::parse(*restores[0].body).toObject(), QJsonObject());
        QCOMPARE(rig.saves().size(), 1);
        // The save went first.
        const auto &sent = rig.transport->requests;
        // Gives the position of the first POST with this ending in the order the requests were
        // sent, or -1 if there was none.
        const auto firstOf = [&sent](const QString &suffix) {
            for (qsizetype i = 0; i < sent.size(); ++i)
                if (sent[i].method == "POST" && sent[i].url.path().endsWith(suffix))
                    return i;
            return qsizetype(-1);
        };
        // Needed before the comparison: with no save at all, -1 would still be less than the
        // restore's position and the order check would pass.
        QVERIFY(firstOf(QStringLiteral("/cells")) >= 0);
        QVERIFY(firstOf(QStringLiteral("/cells")) < firstOf(QStringLiteral("/restore")));
        QCOMPARE(inputAt(*rig.book, 2, 2), QStringLiteral("old"));
        QCOMPARE(inputAt(*rig.book, 0, 0), QString());
        // The edit made before the restore can no longer be undone, since its history belonged to
        // the replaced contents.
        QVERIFY(rig.book->undoStack().isEmpty());
        QCOMPARE(rig.book->notice(),
                 QStringLiteral("Version restored. What it replaced is kept as an automatic version."));
        QCOMPARE(panel.problem(), std::nullopt);
    }

    // A failed first load shows its message and no loading line; a failed save keeps the name.
    void failures()
    {
        WorkbookRig rig;
        // Replies with an error from the very first request, so the panel has no earlier list to
        // fall back on.
        rig.transport->handler = [](const HTTPRequest &) { return failure(500, QStringLiteral("The server is down.")); };
        SheetVersionsPanel panel(*rig.book);
        QVERIFY(QTest::qWaitFor([&] { return panel.problem().has_value(); }));
        QCOMPARE(panel.problem(), QStringLiteral("The server is down."));
        // No value means the list was never loaded, which is different from a loaded list with
        // nothing in it.
        QCOMPARE(panel.versions(), std::nullopt);
        QVERIFY(!versionShown(panel, "loading"));

        panel.findChild<QLineEdit *>(QStringLiteral("label"))->setText(QStringLiteral("Friday"));
        // A different message from the first failure, so that seeing it proves the save failed and
        // the old problem was replaced.
        rig.transport->handler = [](const HTTPRequest &) { return failure(403, QStringLiteral("Not yours.")); };
        QCoro::Task<> saving = panel.save();
        // No edit is pending here, so the save reaches the versions request itself and the
        // server's own words are shown.
        QVERIFY(QTest::qWaitFor([&] { return panel.problem() == QStringLiteral("Not yours."); }));
        QVERIFY(!panel.busy());
        QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("label"))->text(), QStringLiteral("Friday"));
    }
};

IVRA_TEST(TestSheetVersionsPanel)
#include "tst_sheetversionspanel.moc"
