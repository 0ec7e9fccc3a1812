// The version history panel: its rows and restore controls by access and save state, the empty
// and failed lists, reloading on a new save, previews that move and close, and restoring with the
// version the saver holds when the user confirms.
#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "WriterFixtures.h"
#include "WriterPanelRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "writer/WriterHistoryPanel.h"
#include "writer/WriterReadView.h"

using namespace WriterFixtures;
using namespace WriterPanelTests;

namespace {

// Title and author are fixed by the id, so the detail line of a row can be foretold: v2 with 1234
// words reads as Ada, 1,234 words and "Plan v2".
WriterVersionSummary versionSummary(const QString &id, int hour, qint64 words = 12)
{
    return {id, at(hour), QStringLiteral("Ada"), QStringLiteral("Plan ") + id, words};
}

// Adds one paragraph whose id and text come from the version's id: v2 gives the block "v2-p" with
// "Text of v2". A preview thus tells which version it was loaded from.
WriterVersion fullVersion(const WriterVersionSummary &summary)
{
    return {summary.id,    summary.savedAt, summary.savedBy, summary.title, summary.words,
            {para(summary.id + QStringLiteral("-p"), {run(QStringLiteral("Text of ") + summary.id)})}};
}

// Three versions, newest first; each request answered from the lists below.
struct HistoryRig : PanelRig {
    // The tests pick versions by place: index 1 is v2 and index 2 is v1. The first counts as the
    // latest and has no restore button.
    QList<WriterVersionSummary> versions {versionSummary("v3", 11), versionSummary("v2", 10, 1234), versionSummary("v1", 9)};
    bool refuseList = false;
    // While unset, a restore is answered with document(); a test sets it to have the restore
    // refused.
    std::optional<HTTPReply> restoreReply;
    // The panel reads this through a callback, so a change made after make() still counts.
    qint64 current = 8;
    // Collects what the panel hands to its callback, so the size tells how often the page was
    // given a document.
    QList<WriterDocument> restored;
    // Null until make() has run, and the helpers below use it unchecked, so call make() first.
    WriterHistoryPanel *panel = nullptr;

    HistoryRig()
    {
        // The handler reads the rig's fields as it answers, so a test may change the list or the
        // refusals between two requests.
        transport->handler = [this](const HTTPRequest &request) {
            const QString path = request.url.path();
            if (path.endsWith(QStringLiteral("/versions")))
                return refuseList ? refusedWith(500, QStringLiteral("The history is not available."))
                                  : answerWith(JSON::write(versions));
            // A restore address ends in "/restore" and matches neither of the other patterns, so
            // the method tells it apart.
            if (request.method == "POST")
                return restoreReply.value_or(answerWithRecord(document()));
            // as_const keeps the loop from detaching the shared list.
            for (const WriterVersionSummary &summary : std::as_const(versions))
                if (path.endsWith(QStringLiteral("/versions/") + summary.id))
                    return answerWithRecord(fullVersion(summary));
            // An id outside the list ends here; the failed preview of "v0" relies on it.
            return refusedWith(404, QStringLiteral("The version was not found."));
        };
    }

    // Opens the panel with the key at(9), so a later at(12) counts as a new save. Without a busy
    // reason nothing stands in the way of restoring.
    WriterHistoryPanel &make(bool canRestore = true, std::optional<QString> busy = std::nullopt)
    {
        // Both callbacks capture the rig, so it has to outlive a restore still running, even one
        // whose panel is already gone.
        panel = host(new WriterHistoryPanel(
            store, docId, at(9), canRestore, std::move(busy), [this] { return current; }, nullptr,
            [this](const WriterDocument &doc) { restored.append(doc); }));
        return *panel;
    }

    QList<QWidget *> rows() const { return panel->findChildren<QWidget *>(QStringLiteral("version")); }
    QWidget *row(const QString &id) const
    {
        for (QWidget *row : rows())
            if (row->property("versionId").toString() == id)
                return row;
        return nullptr;
    }
    // Gives null when the row or the button is not there, which lets a test check that a control
    // is absent.
    QPushButton *button(const QString &id, const char *name) const
    {
        QWidget *found = row(id);
        return found ? found->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
    }
    // Asks whether the widget would show if the panel did, so the answer does not hang on the
    // panel being on screen. A widget that does not exist counts as not shown.
    bool shown(const char *name) const
    {
        auto *widget = panel->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisibleTo(panel);
    }
    // Suits only loads that succeed: after a refused one there is no list to wait for, and the
    // test waits for problem() instead.
    void waitForList() const { QTRY_VERIFY(panel->versions().has_value()); }
};

} // namespace

class TestWriterHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The word count is grouped by the default locale, so it is fixed here: 1234 must read 1,234
    // on every machine.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // At most two restore buttons are expected, for v2 and v1. Where the count is 0, the last
    // column is never compared.
    void rowsAndRestoreByAccessAndSaveState_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("restoreButtons");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("owner, saved") << "owner" << false << 2 << true;
        QTest::newRow("editor, saved") << "edit" << false << 2 << true;
        QTest::newRow("editor, unsaved changes") << "edit" << true << 2 << false;
        QTest::newRow("commenter") << "comment" << false << 0 << false;
        QTest::newRow("viewer with unsaved changes around") << "view" << true << 0 << false;
    }

    void rowsAndRestoreByAccessAndSaveState()
    {
        QFETCH(QString, access);
        QFETCH(bool, busy);
        QFETCH(int, restoreButtons);
        QFETCH(bool, enabled);
        HistoryRig rig;
        const std::optional<QString> reason = busy ? std::optional<QString>(WriterHistoryPanel::busyText()) : std::nullopt;
        WriterHistoryPanel &panel = rig.make(WriterPanelAccess::canEdit(access), reason);
        // The list can't have come yet, since no event loop has run since make(), so the loading
        // text is still up.
        QVERIFY(rig.shown("loading"));
        rig.waitForList();
        QVERIFY(!rig.shown("loading"));
        QVERIFY(rig.shown("explanation"));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("explanation"))->text(),
                 QStringLiteral("The last 50 versions are kept. Saves by one person within ten minutes count as one version."));
        // The busy text only for who could restore.
        QCOMPARE(rig.shown("busy"), busy && restoreButtons > 0);
        QCOMPARE(rig.rows().size(), 3);
        QVERIFY(rig.row("v3")->findChild<QWidget *>(QStringLiteral("latest")));
        QVERIFY(!rig.row("v2")->findChild<QWidget *>(QStringLiteral("latest")));
        // The newest version offers no restore, whatever the access.
        QVERIFY(!rig.button("v3", "restore"));

        int found = 0;
        for (const QString &id : {QStringLiteral("v2"), QStringLiteral("v1")}) {
            QCOMPARE(rig.button(id, "preview")->text(), QStringLiteral("Preview"));
            // Without edit access the button is absent, not disabled, so the loop counts those it
            // finds.
            if (QPushButton *restore = rig.button(id, "restore")) {
                ++found;
                QCOMPARE(restore->isEnabled(), enabled);
                // An enabled button is one that asks first; a disabled one is a plain button, for
                // which the cast gives null.
                QCOMPARE(qobject_cast<ConfirmingButton *>(restore) != nullptr, enabled);
            }
        }
        QCOMPARE(found, restoreButtons);
        // The count with the locale's grouping, the title in curly quotes.
        QCOMPARE(rig.row("v2")->findChild<QLabel *>(QStringLiteral("detail"))->text(),
                 QStringLiteral("Ada · 1,234 words · “Plan v2”"));
    }

    void restoreControlsFollowTheSaveState()
    {
        HistoryRig rig;
        WriterHistoryPanel &panel = rig.make(true, WriterHistoryPanel::busyText());
        rig.waitForList();
        QVERIFY(!rig.button("v2", "restore")->isEnabled());
        // The button is looked up anew after this, since an enabled one is of another class than
        // the disabled one it replaces.
        panel.setBusyReason(std::nullopt);
        QVERIFY(rig.button("v2", "restore")->isEnabled());
        QVERIFY(!rig.shown("busy"));
    }

    void noVersionsYet()
    {
        HistoryRig rig;
        // An empty list is still a successful answer, so versions() gets a value and the wait
        // below ends.
        rig.versions.clear();
        rig.make();
        rig.waitForList();
        QVERIFY(rig.shown("empty"));
        QVERIFY(!rig.shown("explanation"));
        QVERIFY(!rig.shown("loading"));
        const QList<QLabel *> texts = rig.panel->findChild<QWidget *>(QStringLiteral("empty"))->findChildren<QLabel *>();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0]->text(), QStringLiteral("No versions yet"));
        QCOMPARE(texts[1]->text(), QStringLiteral("Versions appear here once the document is saved."));
    }

    void aFailedLoadKeepsItsTextAfterANewSave()
    {
        HistoryRig rig;
        rig.refuseList = true;
        WriterHistoryPanel &panel = rig.make();
        QTRY_VERIFY(panel.problem().has_value());
        QCOMPARE(*panel.problem(), QStringLiteral("The history is not available."));
        QVERIFY(rig.shown("problem"));
        QVERIFY(!rig.shown("loading"));
        QVERIFY(rig.rows().isEmpty());

        // A successful save gives a new key: the list comes, the text stays above it.
        rig.refuseList = false;
        panel.setRefreshKey(at(12));
        rig.waitForList();
        QCOMPARE(rig.rows().size(), 3);
        QVERIFY(rig.shown("problem"));
        // One request for the refused load and one for the new key.
        QCOMPARE(rig.sent("GET", QStringLiteral("/writer/documents/doc-1/versions")).size(), 2);
        // The same key loads nothing.
        panel.setRefreshKey(at(12));
        QCOMPARE(rig.sent("GET", QStringLiteral("/versions")).size(), 2);
    }

    void aNewerLoadWinsOverAnEarlierOne()
    {
        HistoryRig rig;
        // The first load is held back; the one after a new save is answered first, with v4 only.
        int loads = 0;
        // Holds only the first request; the count moves on, so later ones go straight through.
        rig.transport->hold = [&loads](const HTTPRequest &) { return ++loads == 1; };
        int answers = 0;
        const QList<WriterVersionSummary> earlier = rig.versions;
        rig.transport->handler = [&answers, earlier](const HTTPRequest &) {
            // Counts answers, not requests: the second load is answered first and gets v4 alone,
            // the held one then gets the three earlier versions.
            return answerWith(JSON::write(++answers == 1 ? QList<WriterVersionSummary> {versionSummary("v4", 12)} : earlier));
        };
        WriterHistoryPanel &panel = rig.make();
        QTRY_COMPARE(rig.transport->held(), 1);
        panel.setRefreshKey(at(12));
        QTRY_VERIFY(panel.versions().has_value());
        rig.transport->release();
        // The late answer has to be through before the checks, or they would pass without having
        // tested anything.
        QTRY_COMPARE(rig.transport->inFlight(), 0);
        QCOMPARE(answers, 2);
        QCOMPARE(panel.versions()->size(), 1);
        QCOMPARE(panel.versions()->first().id, QStringLiteral("v4"));
    }

    void previewsMoveAndClose()
    {
        HistoryRig rig;
        WriterHistoryPanel &panel = rig.make();
        rig.waitForList();
        rig.button("v2", "preview")->click();
        QTRY_VERIFY(panel.preview().has_value());
        QCOMPARE(panel.preview()->id, QStringLiteral("v2"));
        QCOMPARE(rig.sent("GET", QStringLiteral("/writer/documents/doc-1/versions/v2")).size(), 1);
        QCOMPARE(rig.button("v2", "preview")->text(), QStringLiteral("Close preview"));
        auto *view = rig.row("v2")->findChild<WriterReadView *>(QStringLiteral("previewView"));
        QVERIFY(view);
        QCOMPARE(view->blocks(), fullVersion(rig.versions[1]).blocks);

        rig.button("v1", "preview")->click();
        // The dereference counts on the panel holding v2 until v1 has arrived.
        QTRY_COMPARE(panel.preview()->id, QStringLiteral("v1"));
        QVERIFY(!rig.row("v2")->findChild<WriterReadView *>());
        QCOMPARE(rig.button("v2", "preview")->text(), QStringLiteral("Preview"));
        QVERIFY(rig.row("v1")->findChild<WriterReadView *>());

        // Closing drops what is already there, so it needs no request and takes effect within the
        // click; no waiting follows.
        const qsizetype sent = rig.transport->requests.size();
        rig.button("v1", "preview")->click();
        QCOMPARE(panel.preview(), std::nullopt);
        QVERIFY(!rig.row("v1")->findChild<WriterReadView *>());
        QCOMPARE(rig.transport->requests.size(), sent);
    }

    void aFailedPreviewKeepsTheShownOne()
    {
        HistoryRig rig;
        WriterHistoryPanel &panel = rig.make();
        rig.waitForList();
        TestSupport::awaitTask(panel.toggle(rig.versions[1]));
        // The rig has no v0, so the server's 404 becomes the problem text while v2 stays open.
        TestSupport::awaitTask(panel.toggle(versionSummary("v0", 8)));
        QCOMPARE(*panel.problem(), QStringLiteral("The version was not found."));
        QCOMPARE(panel.preview()->id, QStringLiteral("v2"));
    }

    void restoresWithTheVersionHeldWhenConfirmed()
    {
        HistoryRig rig;
        rig.make();
        rig.waitForList();
        // The document was saved twice since the panel opened.
        rig.current = 10;
        // The click only opens the question; the request goes out once the choice in it is
        // confirmed.
        auto *restore = qobject_cast<ConfirmingButton *>(rig.button("v2", "restore"));
        restore->click();
        QMessageBox *asked = restore->confirmation();
        QVERIFY(asked);
        QCOMPARE(asked->text(), QStringLiteral("Restore this version?"));
        QCOMPARE(asked->informativeText(), QStringLiteral("The document goes back to this version. What it says now "
                                                          "stays in the history, so you can undo this."));
        QAbstractButton *confirm = nullptr;
        // Found by its text, since the order of buttons in a message box differs between
        // platforms.
        for (QAbstractButton *choice : asked->buttons())
            if (choice->text() == QStringLiteral("Restore version"))
                confirm = choice;
        QVERIFY(confirm);
        confirm->click();
        QTRY_COMPARE(rig.restored.size(), 1);
        const QList<HTTPRequest> posts = rig.sent("POST", QStringLiteral("/writer/documents/doc-1/versions/v2/restore"));
        QCOMPARE(posts.size(), 1);
        // The panel opened at 8, so the 10 shows that the number is asked for late and not kept
        // from the start.
        QCOMPARE(sentObject(posts[0]), (QJsonObject {{"version", 10}}));
        QCOMPARE(rig.restored[0], document());
    }

    void aRefusedRestoreLeavesTheDocument()
    {
        HistoryRig rig;
        WriterHistoryPanel &panel = rig.make();
        rig.waitForList();
        rig.restoreReply = refusedWith(409, QStringLiteral("Someone else saved this document in the meantime."));
        TestSupport::awaitTask(panel.restore(rig.versions[2]));
        QCOMPARE(*panel.problem(), QStringLiteral("Someone else saved this document in the meantime."));
        QCOMPARE(panel.findChild<ErrorText *>(QStringLiteral("problem"))->text(), *panel.problem());
        // The callback must stay silent on a refusal, or the page would take over a document that
        // was never restored.
        QVERIFY(rig.restored.isEmpty());
    }

    void aRestoreEndingAfterThePanelStillReachesThePage()
    {
        HistoryRig rig;
        rig.make();
        rig.waitForList();
        // Set after the list has come, and holds the restore alone.
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        QCoro::Task<> restoring = rig.panel->restore(rig.versions[1]);
        QTRY_COMPARE(rig.transport->held(), 1);
        // The restore is waiting for its reply at this point. When it goes on, it may no longer
        // touch the panel but still has to call the page's callback. From here on rig.panel
        // dangles, so the helpers that use it are out of bounds.
        delete rig.panel;
        rig.transport->release();
        TestSupport::awaitTask(restoring);
        QCOMPARE(rig.restored.size(), 1);
    }
};

IVRA_TEST(TestWriterHistory)
#include "tst_writerhistory.moc"
